// Option dialogs of the t-test, one-way and GLM analysis of variance,
// correlation matrix, simple and multiple regression.
#include "core/message_table.h"
#include "analysis/option_order_grids.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"

namespace {

using VR = VarRequirement;

// The order is tied to the word string "@ERRORCHART,,SD,SE,CIBAR" used beside it in the t-test and
// one-way tables: after the "@ERRORCHART" part come an empty word for None, then SD, SE and CIBAR,
// four words for four items. An item added or moved here needs the same change in both strings.
// The list is a namespace-scope object, so the tables must not be requested from another file's
// static initialiser, which could run before it is constructed.
const QStringList kErrorBarItems = {"None", "Standard deviation", "Standard error", "Confidence interval"};

// The builder collects the rows in the order of the calls, take() hands over the finished
// DialogTable, and rules that are not rows, such as exclusive pairs and the update function, are
// then set on it before it becomes const. The other functions here build their tables in the same
// way.
const DialogTable &ttestTable()
{
    // The lambda runs once, on the first call, and later calls return the same object. Its address
    // stays valid until the program exits, which the pointers stored by AddModelDialogTables
    // depend on.
    static const DialogTable table = [] {
        DialogBuilder b("TopTtest", "opTtest", "T-test options", 68, "T-TEST", VR::Both);
        b.page("Analysis");
        b.radioGroup("Design", "Type of design:", {"&Paired", "&Independent"}, "PAIRED,GROUP", 0).columns(2);
        // In a word string the part after "@" is the keyword of another row, here GROUP from
        // Design, and what follows the comma is this row's own text. The first value carries the
        // opening parenthesis and the second the closing one, so the two rows belong together in
        // this order.
        b.numEdit("Value1", "&Values of X: ", "@GROUP,(", "1");
        b.numEdit("Value2", "&and", "@GROUP,)", "2");
        b.radio("Test_TwoTails", "&Two-tails", "2TAIL", true).label("Direction:");
        b.radio("Test_OneTail", "&One-tail", "1TAIL", false);
        b.spin("ConfidenceWidth", "Confidence i&nterval:", "CI", 1, 99, 95);
        b.page("Chart");
        b.group("GroupBox2", "Graphs").toggles();
        b.check("ErrorBar", "&Mean / Error bar graph", "ERRORCHART", false);
        // The dependence has two levels: BARCHART hangs on ERRORCHART, and UPBAR below hangs on
        // BARCHART. Changing a keyword therefore means changing each "@" string that names it as
        // well.
        b.check("BarChart", "With &barchart", "@ERRORCHART,BARCHART", false);
        // Items count from 0, so the 1 stands for Standard deviation, whose word is SD. The
        // one-way dialog passes 0 for the same list and so starts at None.
        b.list("BarchartType", "&Type of error:", kErrorBarItems, "@ERRORCHART,,SD,SE,CIBAR", 1).created("0");
        b.check("UpperBar", "&Upper error bar only", "@BARCHART,UPBAR", false);
        b.check("DualHistogram", "&Dual histogram", "HISTOGRAM", true);
        b.check("NormalCurve", "N&ormal curve", "@HISTOGRAM,NORMAL", false);
        b.spin("NbHisto", "&Number of bars:", "@HISTOGRAM,NBAR", 2, 100, 10);
        // An empty word marks the choice that has no keyword of its own. Only the vertical
        // orientation can be named, so this pair needs no entry in exclusivePairs.
        b.radio("Orientation_Horizontal", "&Horizontal", "", true);
        b.radio("Orientation_Vertical", "&Vertical", "@HISTOGRAM,VERTICAL", false);
        b.check("LinkBars", "&Link means", "@ERRORCHART,LINK", false);
        DialogTable t = b.take();
        // Both direction buttons have a keyword, so a set of options could name the two at once;
        // the pair records that they exclude each other.
        t.exclusivePairs = {{"1TAIL", "2TAIL"}};
        // Item 1 of Design is Independent (GROUP), the only design for which the two group values
        // are shown; with item 0, Paired, both are hidden. UpperBar is greyed out, not hidden,
        // while the bar chart is off.
        t.update = [](OptionSet &s) {
            const bool independent = s.item("Design") == 1;
            s.setVisible("Value1", independent);
            s.setVisible("Value2", independent);
            s.setEnabled("UpperBar", s.checked("BarChart"));
        };
        return t;
    }();
    return table;
}

const DialogTable &onewayTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpOneway", "OpOneway", "Oneway anova options", 60, "ONEWAY", VR::Both);
        b.page("Analysis");
        // From and To together form one RANGE( ) keyword, the second field supplying only the
        // closing parenthesis. Both start empty, unlike the group values of the t-test, which
        // start at 1 and 2.
        b.numEdit("Value1", "&From:", "RANGE(", "");
        b.numEdit("Value2", "&To:", ")", "");
        b.check("DescriptiveStats", "&Descriptive statistics", "DESC", false);
        b.spin("ConfidenceWidth", "Confidence &interval:", "CI", 1, 99, 95);
        b.list("PostHoc", "&Post hoc tests:",
               {"None", "Least significant difference", "Newman-Keuls test", "Tukey's HSD", "Scheffé's test"},
               ",LSD,N-K,TUKEY,SCHEFFE", 0);
        b.page("Charts");
        b.group("GroupBox2", "Chart options").toggles();
        b.check("OnewayError", "&Mean / Error bar graph", "ERRORCHART", false);
        b.check("OnewayBar", "With &barchart", "@ERRORCHART,BARCHART", true);
        b.list("Ebar1", "Type of &error:", kErrorBarItems, "@ERRORCHART,,SD,SE,CIBAR", 0);
        b.check("OnewayDeviation", "&Deviation chart", "DEVCHART", false);
        b.check("UpperBar", "Upper error bar only", "@BARCHART,UPBAR", false);
        b.check("LinkBars", "&Link means", "@ERRORCHART,LINK", false);
        DialogTable t = b.take();
        // Rows are looked up by the name given to the builder, and the bar chart row is called
        // OnewayBar here, not BarChart as in the t-test. The compiler cannot check these strings,
        // so a renamed row must be changed here too.
        t.update = [](OptionSet &s) { s.setEnabled("UpperBar", s.checked("OnewayBar")); };
        return t;
    }();
    return table;
}

const DialogTable &glmTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopGLMAnova", "opGLMAnova", "GLM ANOVA/ANCOVA options", 47, "GLM ANOVA", VR::Both);
        b.page("Analysis");
        b.group("GroupBox1", "Analysis results:").toggles();
        b.check("ShowStep", "&Show steps", "STEP", true);
        b.check("MultipleRegression", "Multiple &regression", "MULTREG", true);
        b.check("Equation", "&Equation", "EQUATION", true);
        b.spin("ConfidenceWidth", "&Confidence interval:", "CI", 1, 99, 95);
        b.check("AdjustedMean", "&Adjusted means", "MEANS", false);
        b.check("TestOfChange", "&Test of change", "CHANGE", false);
        b.endGroup();
        b.list("Method", "&Method:", {"Regression", "Non-experimental", "Hierarchical"},
               "REGRESSION,NONEXP,HIERARCHICAL", 0);
        b.page("Diagnosis");
        b.group("Residual", " Residual analysis ").toggles();
        b.check("Caseplot", "Residual &caseplot", "CASEPLOT", true);
        b.check("GraphicScatterplot", "&Residual scatterplot", "RPLOT", true);
        b.check("PPlot", "Residual &normal plot", "PPLOT", false);
        b.check("SaveResiduals", "Save &residuals", "SAVE", false);
        b.numEdit("Outliers", "&Outliers:", "@CASEPLOT,OUTLIERS", "0").positive();
        b.check("Durbin", "&Durbin-Watson statistic", "@CASEPLOT,DURBIN", false);
        b.page("Order & Interactions");
        b.grid("OrderGrid", "&Order of entry");
        b.radio("Nominal", "&Nominal", "", true);
        b.radio("Quantitative", "&Quantitative", "", false);
        b.other("SpinButton1", "");
        // The accepted characters are the letters A to E and the space, which fits the limit of
        // five independent variables set below and lets several interactions be typed one after
        // the other.
        b.combo("Interaction", "&Interactions", "").keys("ABCDE ");
        DialogTable t = b.take();
        // This reaches the Interaction combo only because it is the last row added. A row placed
        // after it in the builder calls would receive the "AB ABC" item instead.
        t.rows.back().items = QStringList{"AB ABC"};
        t.labelsButton = true;
        // The message spells the limit out as 5, so it has to be changed together with kGlmMaxX
        // and the letters accepted by the Interaction combo.
        t.maxX = kGlmMaxX;
        t.maxXMessage = QStringLiteral("Too many independent variables - Maximum 5");
        // The way the controls act on each other is set up by this call and not by an update
        // lambda as in the t-test. It needs the finished DialogTable, so it can only follow
        // take().
        InstallGlmReactions(t);
        return t;
    }();
    return table;
}

const DialogTable &correlationTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopCorrel", "opCorrel", "Correlation options", 42, "CORRELATION", VR::Matrix);
        b.group("GroupBox1", "Analysis").toggles();
        b.check("CrossProduct", "Cross-product-covariance &matrix", "CSSP", false);
        b.check("Confidence", "&Confidence interval", "CI", false);
        // Here the check box above owns the CI keyword and the width is attached to it with "=".
        // In the t-test, one-way and regression tables the spin box owns CI itself and there is no
        // check box.
        b.spin("ConfidenceWidth", "", "@CI,=", 1, 99, 95);
        // The row is hidden from the dialog but remains in the table, along with its EXACT
        // keyword.
        b.check("ProbabilityValue", "&Display probability value", "EXACT", false).hidden();
        b.radio("Test_OneTail", "&One tail", "1TAIL", true);
        b.radio("Test_TwoTails", "&Two tails", "2TAIL", false);
        b.radio("Exclude_PairWise", "&Pairwise", "PAIRWISE", true);
        b.radio("Exclude_ListWise", "&Listwise", "LISTWISE", false);
        b.radio("TypeOfMatrix_XvsY", "&X vs Y", "", true);
        b.radio("TypeOfMatrix_Square", "&Square", "SQUARE", false);
        // In a Qt label "&&" shows a single ampersand, while the "&" before "value" marks the
        // shortcut letter.
        b.radio("PValue_Pvalue", "P &value && N", "PVALUE", false);
        b.radio("PValue_Level", "Sig. &level", "LEVEL", false);
        b.radio("Pvalue_None", "&None", "", true);
        b.group("GroupBox2", "Scatterplot matrix").hidden();
        b.check("DisplayMatrix", "D&isplay matrix", "XYPLOT", false).disabled();
        b.check("ShowTrend", "Sho&w trend", "@XYPLOT,TREND", false).disabled();
        DialogTable t = b.take();
        t.maxVars = 500;
        // The number is taken from maxVars, so the limit must be assigned first; the text then
        // ends in "Maximum 500" and follows any change to the limit.
        t.maxVarsMessage = QStringLiteral("Too many variables - Maximum %1").arg(t.maxVars);
        t.exclusivePairs = {{"1TAIL", "2TAIL"}, {"PAIRWISE", "LISTWISE"}};
        return t;
    }();
    return table;
}

const DialogTable &regressionTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopRegress", "opRegress", "Regression options", 61, "REGRESSION", VR::Both);
        b.group("Residual", " Residual analysis ").toggles();
        b.check("Caseplot", "&Residual caseplot", "CASEPLOT", true);
        b.check("Durbin", "Durbin-Watson test", "@CASEPLOT,DURBIN", false);
        b.check("ResidualScatterGraph", "Resi&dual scatterplot", "RPLOT", true);
        b.check("ResidualPPlot", "Residual &normal plot", "PPLOT", false);
        b.check("SaveRes", "&Save residuals", "SAVE", false);
        b.numEdit("Outliers", "O&utliers:", "@CASEPLOT,OUTLIERS", "2").range(0, 4).positive();
        b.endGroup();
        // Eight items face eight words by position, for example item 3, the 4th degree polynomial,
        // and 4TH. The final 0 starts the list at Linear.
        b.list("TypeRegression", "Type of &analysis:",
               {"Linear", "Quadratic", "Cubic", "4th degree polynomial", "5th degree polynomial", "Inverse",
                "Logarithmic", "Exponential"},
               "LINEAR,QUADRATIC,CUBIC,4TH,5TH,INV,LOG,EXP", 0)
            .reset();
        b.radio("Test_Onetail", "&One tail", "1TAIL", true).label("Significant test:");
        b.radio("Test_TwoTails", "&Two tails", "2TAIL", false);
        b.spin("ConfidenceWidth", "Confidence &interval:", "CI", 1, 99, 95);
        b.group("GroupBox1", "Graphic").toggles();
        // Text and graphic are check boxes with separate keywords, XYPLOT=T and XYPLOT=G, so
        // either, both or neither can be chosen.
        b.check("TextScatterplot", "T&ext", "XYPLOT=T", false).label("Scatterplot:");
        b.check("GraphicScatterplot", "&Graphic", "XYPLOT=G", true);
        DialogTable t = b.take();
        t.labelsButton = true;
        t.exclusivePairs = {{"1TAIL", "2TAIL"}};
        return t;
    }();
    return table;
}

const DialogTable &multipleRegressionTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopMultRegress", "opMultRegress", "Multiple regression options", 57, "MULTIPLE REGRESSION",
                        VR::Both);
        b.page("Analysis");
        // The 4 selects the last of the five methods, ALL. The word FORMARD is also the target of
        // the alias set further down, so the two spellings have to stay equal.
        b.list("Method", "&Method:",
               {"Hierarchical entry", "Forward selection", "Backward elimination", "Stepwise selection",
                "Enter all variables"},
               "HIERARCHICAL,FORMARD,BACKWARD,STEPWISE,ALL", 4)
            .reset();
        b.group("GroupBox1", "Display:").toggles();
        b.check("ShowStep", "&Show steps", "STEP", true);
        b.check("AnovaTable", "&ANOVA table", "ANOVA", true);
        b.check("TestOfChange", "Test of change", "CHANGE", true);
        b.check("VariablesIn", "Variables &in the equation", "EQUATION", true);
        b.spin("ConfidenceWidth", "&Confidence interval:", "CI", 1, 99, 95);
        b.check("VariablesOut", "Variables &not in the equation", "OUT", true);
        b.check("History", "Hist&ory", "HISTORY", true);
        b.check("SummaryAnova", "S&ummary ANOVA", "SUMMARY", true);
        b.page("Diagnosis");
        b.group("Residual", " Residual analysis: ").toggles();
        b.check("CasePlot", "Residual &caseplot", "CASEPLOT", true);
        b.numEdit("Outliers", "&Outliers:", "@CASEPLOT,OUTLIERS", "0").positive();
        b.check("Durbin", "&Durbin Watson statistic", "@CASEPLOT,DURBIN", false);
        b.check("ResScatGraphic", "&Residual scatterplot", "RPLOT", true);
        b.check("ResidualPplot", "Residual &normal plot", "PPLOT", false);
        b.check("SaveRes", "&Save residuals", "SAVE", false);
        b.page("Order");
        b.group("CriteriaGroup", "Criteria:");
        // The three criteria share the range 0 to 1 and start at 0.
        b.numEdit("PtoEnter", "P to enter:", "PIN", "0").range(0, 1).positive();
        b.numEdit("PtoRemove", "P to remove:", "POUT", "0").range(0, 1).positive();
        b.numEdit("Tolerance", "Tolerance:", "TOLERANCE", "0").range(0, 1).positive();
        b.spin("MaximumVariables", "Maximum number of variables:", "MAXVAR", 0, 20, 5).hidden().disabled();
        b.group("OrderGroup", "Order of entry");
        b.grid("OrderGrid", "").editable();
        b.other("SpinButton1", "");
        DialogTable t = b.take();
        t.labelsButton = true;
        t.maxX = kMultRegMaxX;
        // The text is fetched while the table is built, on the first call, and the table then
        // keeps that result for the rest of the run.
        t.maxXMessage = GetIntlString(866);
        // The method's keyword has always been written FORMARD; the plain
        // spelling is read too.
        t.aliases = {{"FORWARD", "FORMARD"}};
        InstallMultRegReactions(t);
        return t;
    }();
    return table;
}

// The partial-correlation window's display options (the window is no
// option dialog: it shows them beside its grid).
const DialogTable &partialCorrelationTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpRoveRozo", "OpRoveRozo", "Partial correlation", 0, "PARTIAL CORRELATION", VR::Both);
        b.edit("ControlS", "", "CONTROL", "").hidden();
        b.check("Probability", "Probability", "PVALUE", false);
        // Both tail buttons hang on PVALUE, the keyword of the Probability box above, so they only
        // refine that option.
        b.radio("Prob_1Tail", "One tail", "@PVALUE,1TAIL", true);
        b.radio("Prob_2tails", "Two tails", "@PVALUE,2TAIL", false);
        b.check("Confidence", "Confidence interval", "CI", false);
        b.spin("Width", "", "@CI,=", 1, 99, 95);
        b.check("ValidN", "Empty line", "EMPTYLINE", true);
        b.spin("Precision", "Precision", "PRECISION", 2, 8, 4);
        return b.take();
    }();
    return table;
}

} // namespace

// Appends seven pointers without clearing the vector, so a second call would add the same tables
// again. The vector does not own them: they point to the function-local statics above, and the
// first call is what builds any table not yet requested.
void AddModelDialogTables(std::vector<const DialogTable *> &tables)
{
    tables.push_back(&ttestTable());
    tables.push_back(&onewayTable());
    tables.push_back(&glmTable());
    tables.push_back(&correlationTable());
    tables.push_back(&regressionTable());
    tables.push_back(&multipleRegressionTable());
    tables.push_back(&partialCorrelationTable());
}
