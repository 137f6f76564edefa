// Option dialogs of the case list, multiple responses, frequencies,
// contingency and agreement tables, breakdown and banner tables.
#include "analysis/option_set.h"
#include "analysis/option_table.h"

namespace {

using VR = VarRequirement;

// The dialog of the case list has a count and a box that makes the count pointless. The table is
// built on the first call and then stays at one address, which lets AddListDialogTables pass out a
// pointer to it; the other tables here are built the same way.
const DialogTable &listCasesTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopList", "opList", "List option", 52, "LIST CASES", VR::Any);
        b.spin("NbCases", "&Number of cases:", "N", 0, 1000000, 0);
        b.check("All", "List &all cases", "ALL", false);
        DialogTable t = b.take();
        // The count is hidden, not cleared, while All is checked. Because update also runs on
        // activation, a restored All hides it before the user touches anything.
        t.update = [](OptionSet &s) { s.setVisible("NbCases", !s.checked("All")); };
        return t;
    }();
    return table;
}

// With no reactions to set, the builder's table is returned as it is. The two boxes are
// independent, and a double click on the group toggles both.
const DialogTable &multipleResponsesTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopMultResp", "opMultResp", "Multiple responses options", 187, "MULTIPLE RESPONSES",
                        VR::Any);
        b.group("GroupBox1", "Options:").toggles();
        b.check("IsMultY", "&Dependent variables as multiple responses", "MULTY", false);
        b.check("IsMultX", "&Independent variables as multiple responses", "MULTX", false);
        return b.take();
    }();
    return table;
}

const DialogTable &frequencyTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopFreq", "opFreq", "Frequency options", 45, "FREQUENCY", VR::Any);
        b.page("Analysis");
        // This group takes in the rows up to endGroup, so a double click on it reaches
        // FrequencyTable but not the boxes for statistics, confidence interval and percentiles
        // that follow.
        b.group("GroupBox1", "Table:").toggles();
        // The table and its sort are set in a script by TABLE and the sort
        // words (see the option application), so they carry no keyword.
        b.check("FrequencyTable", "Frequency &table", "", true);
        b.radioGroup("SortBy", "Sort by:", {"&Value", "&Frequency  "}, "", 0);
        b.radioGroup("TypeOfSort", "Type:", {"&Ascending", "&Descending"}, "", 0);
        b.endGroup();
        b.check("Descriptive", "Descriptive &statistics", "DESC", true);
        b.check("ConfidenceInterval", "Confidence &interval", "CI", true);
        // The label is empty because the ConfidenceInterval box created just before it serves as
        // the caption; NbTiles depends on the Percentiles box in the same way. Keep each pair
        // together when rows are moved.
        b.spin("ConfidenceWidth", "", "@CI,=", 1, 99, 95);
        b.check("Percentiles", "&Percentile table", "NTILES", false);
        b.spin("NbTiles", "", "@NTILES,=", 1, 99, 4);
        b.group("GroupBox4", "Criteria:");
        b.check("MaxNominal", "Suppress frequency table and nominal", "MAXNOMINAL", false);
        // This label continues the caption of MaxNominal above, and the text after the edit ends
        // the sentence: suppress the table and chart if more than 12 values. Changing one of the
        // three pieces means reading them together.
        b.spin("MaxValue", "chart if more than", "@MAXNOMINAL,=", 0, 255, 12).after("values.");
        b.page("Charts");
        b.group("GroupBox2", "Continuous level").toggles();
        b.check("NormalPlot", "&Normal probability plot", "PPLOT", false);
        b.check("Ogive", "Cumulative &distribution", "CUMUL", false);
        // In these captions "&&" shows one ampersand and a single "&" marks the shortcut letter,
        // so the box reads "Box-&-whisker plot" with w as its key.
        b.check("GraphicBoxPlot", "Box-&&-&whisker plot", "BOXPLOT", true);
        b.check("GraphicHistogram", "&Histogram", "HISTOGRAM", true);
        b.spin("NbHisto", "N&umber of bars:", "@HISTOGRAM,NBAR", 1, 100, 10);
        b.check("NormalCurve", "N&ormal curve", "@HISTOGRAM,NORMAL", true);
        // Starting this group ends the previous one, so a double click here toggles the three
        // nominal charts and leaves the continuous ones as they are.
        b.group("GroupBox3", "Nominal level").toggles();
        b.check("PieChart", "&Pie chart", "PIE", false);
        b.check("ParetoChart", "P&areto chart", "PARETO", false);
        b.check("GraphicBarchart", "Barc&hart ", "BARCHART", false);
        DialogTable t = b.take();
        // Entering an empty count gives it a usable value.
        t.entered = [](OptionSet &s, const QString &name) {
            // Zero lies outside the range 1 to 99 of both edits, so no valid entry is overwritten.
            // An emptied NbTiles gets back its default of 4, while ConfidenceWidth gets 80 rather
            // than its default of 95. MaxValue is not treated here because 0 is within its range.
            if (name == QLatin1String("NbTiles") && s.value(name) == 0)
                s.setValue(name, 4);
            else if (name == QLatin1String("ConfidenceWidth") && s.value(name) == 0)
                s.setValue(name, 80);
        };
        return t;
    }();
    return table;
}

// One table serves the contingency and the agreement statistics, with pages for the table, the
// statistics and the chart. Script options are consumed and recorded in creation order, so moving
// a row between groups changes more than its place on screen.
const DialogTable &crosstabTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopCrosstab", "opCrosstab", "Contingency table options", 131, "CROSSTAB", VR::Both);
        b.page("Table");
        b.group("GroupBox1", "Table:").toggles();
        b.check("PrintTable", "&Contingency table", "", true);
        b.radioGroup("SortBy", "Sort by:", {"&Value", "&Frequency"}, "", 0);
        b.radioGroup("TypeOfSort", "Type:", {"&Ascending", "&Descending"}, "", 0);
        b.group("GroupBox2", "Table content:").toggles();
        // The rows of this group that carry "@TABLE" name a word that PrintTable itself lacks: its
        // hint is empty, as for the frequency table.
        b.check("RowPercentage", "&Row percentage", "@TABLE,ROWPCT", true);
        b.check("ColumnPercentage", "C&olumn percentage", "@TABLE,COLPCT", true);
        b.check("TotalPercentage", "&Total percentage", "@TABLE,TOTPCT", false);
        b.check("ExpectedFrequency", "&Expected frequency", "@TABLE,EXPECTED", false);
        b.check("ChiSquareResidual", "Chi-&square residuals", "@TABLE,RESID", false);
        b.check("StandardizedResidual", "St&andardized residuals", "@TABLE,SRESID", false);
        // The base of multiple-response percentages: shown for the
        // multiple-response analyses only.
        b.other("Label1", "Multiple responses percentages:").hidden();
        // Both buttons belong to the radio group MULTIPLERESPONSE, the part of their names before
        // "_". Cases is checked even while the pair is hidden, so a base is set whether or not the
        // buttons are ever shown.
        b.radio("MultipleResponse_Cases", "Cases", "ONCASES", true).hidden();
        b.radio("MultipleResponse_responses", "Responses", "ONRESPONSES", false).hidden();
        b.check("AdjustedResidual", "Adjusted residuals", "@TABLE,ARESID", false);
        b.page("Statistics");
        // The hints of the two Rater groups start with "@&INTER" and those of the Cross groups
        // with "@&CROSSTAB". A statistic added to a group needs the prefix its neighbours have.
        b.group("Rater1", "Nominal measures:").toggles();
        b.check("PctAgree", "&Percentage of agreement", "@&INTER,PCTAGREE", false);
        b.check("Kappa", "Cohen's &Kappa", "@&INTER,KAPPA", false);
        b.check("ScottPi", "&Scott's pi", "@&INTER,SCOTT", false);
        b.check("NominalFree", "&Free marginal", "@&INTER,NFREE", false);
        b.group("Rater2", "Ordinal measures:").toggles();
        b.check("Krippendorf1", "&Krippendorff's r bar", "@&INTER,KRBAR", false);
        b.check("Krippendorf2", "Krippendorff's &R", "@&INTER,KR", false);
        b.check("OrdinalFree", "Free &marginal", "@&INTER,OFREE", false);
        // The Cross groups are created as 2, 3, 1. The numbers in their names carry no order; the
        // sequence of these calls does.
        b.group("Cross2", "Interval statistic:").toggles();
        b.check("Pearson", "&Pearson's correlation", "@&CROSSTAB,PEARSON", false);
        b.group("Cross3", "Ordinal statistics:").toggles();
        b.check("Rho", "Spearman's &Rho", "@&CROSSTAB,RHO", false);
        b.check("Taua", "Kendall's tau-&a", "@&CROSSTAB,TAU-A", false);
        b.check("Taub", "Kendall's tau-&b", "@&CROSSTAB,TAU-B", false);
        b.check("TauC", "&Kendall-Stuart's tau-c", "@&CROSSTAB,TAU-C", false);
        b.check("Gamma", "Goodman-Kruskal's &gamma", "@&CROSSTAB,GAMMA", false);
        b.check("SomersD", "Somers' &d", "@&CROSSTAB,SOMERS", false);
        b.group("Cross1", "Nominal statistics:").toggles();
        b.check("ChiSquare", "Chi-&square", "@&CROSSTAB,CHI2", false);
        b.check("LikelihoodRatio", "&Likelihood ratio", "@&CROSSTAB,LRATIO", false);
        b.check("Contingency", "C&ontingency coefficient", "@&CROSSTAB,CONTINGENCY", false);
        b.check("Phi", "Phi or Cramers' &V", "@&CROSSTAB,PHI", false);
        b.page("Chart");
        b.group("GroupBox3", "Chart").toggles();
        b.check("BarChart", "&Bar chart / Line chart", "BARCHART", false);
        // The line chart has a keyword of its own, so a recorded command keeps it.
        b.radioGroup("GraphType", "Type:", {"&Clustered", "&Overlap", "&Stacked bars", "&100% bars", "&Line chart"},
                     "@BARCHART,,OVERLAP,STACKED,100%,LINE", 0);
        // Here each item has a word, 2D or 3D. In the GraphType hint the five places after
        // "@BARCHART" match its five items, and the first place is empty: Clustered, the default,
        // has no word of its own.
        b.radioGroup("Perspective", "Perspective:", {"&2-D", "&3-D"}, "@BARCHART,2D,3D", 0);
        return b.take();
    }();
    return table;
}

const DialogTable &breakdownTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopBreak", "opBreak", "Breakdown options", 41, "BREAKDOWN", VR::Both);
        b.group("GroupBox1", "Range of X:");
        // The two hints are halves of one bracket, "RANGE(" and ")". RangeFrom must therefore be
        // created right before RangeTo, since creation order is also the order in which options
        // are recorded. Both edits start empty, with no limit entered.
        b.numEdit("RangeFrom", "&From:", "RANGE(", "");
        b.numEdit("RangeTo", "&To:", ")", "");
        b.group("GroupBox2", "Graphic:").toggles();
        b.check("GraphicBoxPlot", "Box-&&-&Whisker plot", "BOXPLOT", true);
        // Without this the Statistics buttons would become part of the Graphic group.
        b.endGroup();
        b.radioGroup("Statistics", "Statistics:", {"&Brief", "&Detailled"}, "BRIEF,DETAIL", 0).columns(2);
        return b.take();
    }();
    return table;
}

// The banner dialog has several sets of radio buttons inside shared groups. What keeps them apart
// is the part of the name before "_", so a new button must repeat the prefix of its set exactly,
// apart from case.
const DialogTable &bannerTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TzkBannerOptions", "zkBannerOptions", "Banner Options", 263, "BANNER", VR::Both);
        b.page("Content");
        b.group("GroupBox1", "Cells content").toggles();
        b.check("Freq", "Frequency count", "FREQ", true);
        b.check("ColPct", "Column percentage", "COL", true);
        b.check("RowPct", "Row percentage", "ROW", false);
        b.check("TotalPct", "Total percentage", "TOTAL", false);
        // Cell contents and column statistics keep separate decimal places, DECPC starting at 1
        // and DECST at 3, although the two edits carry the same label.
        b.spin("CellDecimal", "Decimal places:", "DECPC", 0, 5, 1);
        // The label is set on the first button only and introduces the pair. The stub separator,
        // cell separator and percentage base buttons follow the same pattern, so a button put in
        // front of the first one must take over its label.
        b.radio("Cell_Vertical", "Vertical", "VERTICAL", true).label("Orientation:");
        b.radio("Cell_Horizontal", "Horizontal", "HORIZONTAL", false);
        b.check("PctSymbol", "Print % symbol", "PRINTPCT", false);
        b.group("GroupBox2", "Column statistics").toggles();
        b.check("Mean", "Mean", "MEAN", true);
        b.check("Median", "Median", "MEDIAN", false);
        b.check("Variance", "Variance", "VARIANCE", false);
        b.check("StdDev", "Standard deviation", "STDDEV", true);
        b.check("StdError", "Standard error", "STDERR", false);
        b.check("NbCases", "Valid cases", "VALIDN", true);
        b.spin("StatDecimal", "Decimal places:", "DECST", 0, 5, 3);
        b.group("GroupBox3", "Table totals").toggles();
        b.check("RowTotal", "Row totals           Location:", "RTOTAL", false);
        b.check("ColumnTotal", "Column totals       Location:", "CTOTAL", false);
        // These four buttons share GroupBox3 but form two radio groups, RTOTAL and TOTAL. Left or
        // Right can thus be chosen independently of Top or Bottom; with one common prefix,
        // checking Top would clear Left. Their locations belong to the RowTotal and ColumnTotal
        // boxes above, as the hints show.
        b.radio("RTotal_Left", "Left", "@RTOTAL,TLEFT", true);
        b.radio("RTotal_Right", "Right", "@RTOTAL,TRIGHT", false);
        b.radio("Total_Top", "Top", "@CTOTAL,TTOP", true);
        b.radio("Total_Bottom", "Bottom", "@CTOTAL,TBOTTOM", false);
        b.page("Format && Misc.");
        b.group("GroupBox4", "Table size / lines");
        b.spin("WidthOfCell", "Width of cells:", "WCELL", 6, 15, 8);
        b.spin("WidthOfStub", "Width of stub:", "WSTUB", 12, 40, 25);
        // SEPARATOR and VLINE are likewise two radio groups within GroupBox4. Each has exactly one
        // button checked at the start, Space for the stub and Variables for the cells, though it
        // is the last created and not the first.
        b.radio("Separator_None", "None", "SSNONE", false).label("Stub separator:");
        b.radio("Separator_Line", "Line", "SSLINE", false);
        b.radio("Separator_Space", "Space", "SSSPACE", true);
        b.radio("Vline_none", "None", "CSNONE", false).label("Cell separator:");
        b.radio("Vline_Cells", "Cells", "CSCELL", false);
        b.radio("Vline_Var", "Variables", "CSVAR", true);
        b.group("GroupBox5", "Missing values").toggles();
        b.check("UserMissing", "Include user defined missing values", "MISSING", false);
        b.check("SystemMissing", "Include system missing values (blank cells)", "SYSMIS", false);
        b.group("GroupBox6", "Multiple responses");
        // This box and the MR buttons are separate settings: Responses stays checked as the base
        // even while the box is off, and this table sets no update function to disable the
        // buttons.
        b.check("MultipleResponses", "Dependent variables as multiple responses", "MULTY", false);
        b.radio("MR_Response", "Responses", "MRESPONSE", true).label("Base of percentages:");
        b.radio("MR_Respondent", "Respondents", "MRESPONDENT", false);
        return b.take();
    }();
    return table;
}

} // namespace

void AddListDialogTables(std::vector<const DialogTable *> &tables)
{
    // The first call builds each table and stores the address of its static object, which remains
    // valid until the program ends. The order of these lines is the order the tables take in the
    // common list.
    tables.push_back(&listCasesTable());
    tables.push_back(&multipleResponsesTable());
    tables.push_back(&frequencyTable());
    tables.push_back(&crosstabTable());
    tables.push_back(&breakdownTable());
    tables.push_back(&bannerTable());
}
