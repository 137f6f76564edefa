// Dialogs set from script commands: the keyword grammar on the real dialog
// tables, the collisions of keywords of one dialog, exclusive pairs,
// left-overs, and the steps of the option application per analysis code.
#include "option_test_support.h"

#include "core/settings_text.h"
#include "analysis/option_order_grids.h"
#include "platform/ini_file.h"

#include <utility>
#include <vector>

namespace {

// One row of the script table: the option lines go in, and the control values, the run flag and
// the message boxes come out. A row that leaves out the last two fields demands that the script
// runs and that no box appears, so a new row for a failing script must give both.
struct ScriptCase
{
    const char *title;
    int code;              // analysis code, or -1 for an own dialog
    const char *instance;  // own dialog
    QStringList lines;
    // Values are compared as the text valueOf() gives, for example "on" or "off" for a box and the
    // item's index for a list. Controls not named here are not compared, so an empty list checks
    // just the run flag and the boxes.
    std::vector<std::pair<const char *, const char *>> expected;  // control, value
    bool runs = true;
    QStringList boxes = {};
};

class OptionScriptTest : public OptionTest
{
protected:
    // The first value is the option set the script was applied to, the second tells whether the
    // analysis would go on. The set comes back even when the script is stopped, so a test can look
    // at the controls set before the fault.
    std::pair<OptionSet *, bool> run(int code, const QString &instance, const QStringList &lines)
    {
        return runScript(code, instance, lines);
    }
};

// The rows share one fixture and run one after another, so a row must not count on settings or
// choices another row leaves behind.
TEST_F(OptionScriptTest, KeywordsOfTheDialogs)
{
    // The neighbouring rows show what a word claims. "MEAN=50" after "MEANSD" fills DefinedMean
    // and leaves RemoveMean off, while a bare "MEAN" switches RemoveMean on. With "TABLE FREQ
    // DVALUE" the DVALUE is taken, SortBy stays 0, and FREQ is left over, which stops the script.
    // A word that no control takes ends up in the "Invalid option(s)" box, but "NBAR=x" is taken
    // by its control, so it reports a bad integer and still runs.
    const std::vector<ScriptCase> cases = {
        // Whole words and the fault-prone pairs, both ways.
        {"CI and CIBAR", 4, "", {"ERRORCHART CIBAR CI=90"}, {{"ConfidenceWidth", "90"}, {"BarchartType", "3"}}},
        {"CIBAR without CI", 4, "", {"ERRORCHART CIBAR"}, {{"ConfidenceWidth", "95"}, {"BarchartType", "3"}}},
        {"CI before CIBAR in one-way", 5, "", {"CI 80 ERRORCHART CIBAR"}, {{"ConfidenceWidth", "80"}, {"Ebar1", "3"}}},
        {"OUTLIERS is no OUT", 9, "", {"CASEPLOT OUTLIERS=3"},
         {{"VariablesOut", "off"}, {"CasePlot", "on"}, {"Outliers", "3"}}},
        {"OUT and OUTLIERS", 9, "", {"OUTLIERS=2 OUT CASEPLOT"}, {{"VariablesOut", "on"}, {"Outliers", "2"}}},
        {"MEAN=50 is the defined mean", -1, "opTimeSeries", {"RBAR MEANSD MEAN=50"},
         {{"RemoveMean", "off"}, {"Base", "2"}, {"DefinedMean", "50"}}},
        {"MEAN alone removes the mean", -1, "opTimeSeries", {"MEAN RBAR MEANSL"},
         {{"RemoveMean", "on"}, {"Base", "3"}, {"DefinedMean", ""}}},
        {"both MEANs", -1, "opTimeSeries", {"RBAR MEANSD MEAN=5", "MEAN"},
         {{"RemoveMean", "on"}, {"Base", "2"}, {"DefinedMean", "5"}}},
        {"KR and KRBAR", 2, "", {"KRBAR"}, {{"Krippendorf1", "on"}, {"Krippendorf2", "off"}}},
        {"KRBAR and KR", 2, "", {"KR"}, {{"Krippendorf1", "off"}, {"Krippendorf2", "on"}}},
        // A box given with a value only where the dialog reads it.
        {"CI=90 checks the interval", 0, "", {"CI=90"}, {{"ConfidenceInterval", "on"}, {"ConfidenceWidth", "90"}}},
        {"CI alone keeps the width", 0, "", {"CI"}, {{"ConfidenceInterval", "on"}, {"ConfidenceWidth", "95"}}},
        {"VALUE=3 chooses the value", 14, "", {"VALUE=3"}, {{"Cutoff", "2"}, {"Value", "3"}}},
        {"VALUE alone", 14, "", {"VALUE"}, {{"Cutoff", "2"}, {"Value", ""}}},
        {"DIFF=2 SEASON=12", -1, "opTimeSeries", {"DIFF=2 SEASON=12"},
         {{"TakeDifference", "on"}, {"NbDifferences", "2"}, {"Seasonality", "on"}, {"NbSeasons", "12"}}},
        {"EXSMOOTH=0.4", -1, "opTimeSeries", {"EXSMOOTH=0,4"}, {{"TypeSmooth", "3"}, {"Alpha", "0,4"}}},
        // The grammar's forms.
        {"PVALUE LISTWISE", 7, "", {"PVALUE LISTWISE"},
         {{"PValue_Pvalue", "on"}, {"Pvalue_None", "off"}, {"Exclude_ListWise", "on"}, {"Exclude_PairWise", "off"}}},
        {"PVALUES is left over", 7, "", {"PVALUES"}, {{"PValue_Pvalue", "off"}}, false,
         {"Invalid option(s): PVALUES"}},
        {"RANGE(1,9)", 5, "", {"RANGE(1,9)"}, {{"Value1", "1"}, {"Value2", "9"}}},
        {"RANGE(,9)", 5, "", {"RANGE(,9)"}, {{"Value1", ""}, {"Value2", "9"}}},
        {"GROUP keeps 1 and 2", 4, "", {"GROUP"}, {{"Design", "1"}, {"Value1", "1"}, {"Value2", "2"}}},
        {"GROUP (3,4)", 4, "", {"GROUP (3,4)"}, {{"Value1", "3"}, {"Value2", "4"}}},
        {"GROUP (3,)", 4, "", {"GROUP (3,)"}, {{"Value1", "3"}, {"Value2", ""}}},
        {"NORMAL (50,10)", 19, "", {"NORMAL (50,10)"}, {{"TypeOfDistribution", "0"}, {"Value1", "50"}, {"Value2", "10"}}},
        {"UNIFORM", 19, "", {"UNIFORM"}, {{"TypeOfDistribution", "1"}, {"Value1", ""}}},
        {"binomial values", 12, "", {"VALUE (1,5)"}, {{"Cutoff", "2"}, {"Value1", "1"}, {"Value2", "5"}}},
        {"chi-square lists", 13, "", {"VALUES(1 2 3)", "FREQ(4 5 6)"}, {{"Values", "1 2 3"}, {"Freq", "4 5 6"}}},
        {"spin forms", 4, "", {"NBAR 12 HISTOGRAM CI(90)"}, {{"NbHisto", "12"}, {"ConfidenceWidth", "90"}}},
        {"a bad integer keeps the value and runs", 4, "", {"NBAR=x"}, {{"NbHisto", "10"}}, true, {"Invalid integer"}},
        {"a list word given as a group", 1, "", {"BARCHART 100% 3D"},
         {{"BarChart", "on"}, {"GraphType", "3"}, {"Perspective", "1"}}},
        {"the line chart has its keyword", 1, "", {"BARCHART LINE"}, {{"GraphType", "4"}}},
        {"FORWARD is read as FORMARD", 9, "", {"FORWARD"}, {{"Method", "1"}}},
        {"FORMARD", 9, "", {"FORMARD"}, {{"Method", "1"}}},
        {"a quoted keyword is no keyword", 10, "", {"ITEM \"CORR\""}, {{"ItemStat", "on"}, {"ItemCorr", "off"}}, false,
         {"Invalid option(s): \"CORR\""}},
        {"two lines with a slash each", 10, "", {"/ ITEM", "ALPHA ;"}, {{"ItemStat", "on"}, {"Cronbach", "on"}}},
        {"a second slash is left", 10, "", {"/ ITEM /"}, {}, false, {"Invalid option(s): /"}},
        {"a list without its closing parenthesis stops", 13, "", {"VALUES(1 2"}, {}, false,
         {"Closing parenthesis expected"}},
        // Boxes without a keyword and radio groups.
        {"unkeyed controls in a script", -1, "opTimeSeries", {""},
         {{"OnWhat", "0"}, {"BinStat", "0"}, {"DescStat", "off"}, {"BinSize", "2"}}},
        {"a group without a given button checks its unkeyed one", 21, "", {""},
         {{"Type_TwoSamples", "on"}, {"Type_Extended", "off"}}},
        {"a given button", 21, "", {"EXTENDED VALUES(1,2)"},
         {{"Type_TwoSamples", "off"}, {"Type_Extended", "on"}, {"Value1", "1"}}},
        {"hinted buttons only: none given, none checked", 49, "", {""},
         {{"Cell_Vertical", "off"}, {"Cell_Horizontal", "off"}, {"Freq", "off"}}},
        // Exclusive pairs.
        {"tails default to one tail", 4, "", {""}, {{"Test_OneTail", "on"}, {"Test_TwoTails", "off"}}},
        {"two tails", 4, "", {"2TAIL"}, {{"Test_OneTail", "off"}, {"Test_TwoTails", "on"}}},
        {"both tails conflict", 4, "", {"1TAIL 2TAIL"}, {}, false, {"Conflicting options: 1TAIL and 2TAIL"}},
        {"correlation pairs", 7, "", {""}, {{"Test_OneTail", "on"}, {"Exclude_PairWise", "on"}}},
        {"nonparametric matrix pairs", -1, "opNpar", {"LISTWISE R"},
         {{"Test_OneTail", "on"}, {"Exclude_ListWise", "on"}, {"TypeNpar", "8"}}},
        {"sensitivity direction", 11, "", {""}, {{"Orientation_Lower", "on"}, {"Orientation_Higher", "off"}}},
        {"sign test", 18, "", {""}, {{"Test_OneTail", "on"}}},
        // T-test orientation and table keywords.
        {"horizontal unless VERTICAL", 4, "", {""}, {{"Orientation_Horizontal", "on"}, {"Orientation_Vertical", "off"}}},
        {"VERTICAL", 4, "", {"HISTOGRAM VERTICAL"}, {{"Orientation_Horizontal", "off"}, {"Orientation_Vertical", "on"}}},
        {"no TABLE, no table", 0, "", {""}, {{"FrequencyTable", "off"}, {"SortBy", "0"}, {"TypeOfSort", "0"}}},
        {"TABLE alone sorts by value ascending", 0, "", {"TABLE"},
         {{"FrequencyTable", "on"}, {"SortBy", "0"}, {"TypeOfSort", "0"}}},
        {"TABLE DFREQ", 0, "", {"TABLE DFREQ"}, {{"FrequencyTable", "on"}, {"SortBy", "1"}, {"TypeOfSort", "1"}}},
        {"DVALUE before FREQ", 1, "", {"TABLE FREQ DVALUE"}, {{"PrintTable", "on"}, {"SortBy", "0"}}, false,
         {"Invalid option(s): FREQ"}},
        // the frequency sort still orders the charts when no table is printed
        {"a frequency sort word without TABLE", 0, "", {"DVALUE"},
         {{"FrequencyTable", "off"}, {"SortBy", "0"}, {"TypeOfSort", "1"}}},
        {"a crosstab sort word without TABLE is left over", 1, "", {"DVALUE"}, {}, false,
         {"Invalid option(s): DVALUE"}},
        {"table contents", 1, "", {"TABLE VALUE ROWPCT RESID"},
         {{"RowPercentage", "on"}, {"ColumnPercentage", "off"}, {"ChiSquareResidual", "on"},
          {"StandardizedResidual", "off"}}},
        // Smoothing spans of the own dialogs.
        {"a moving average span", -1, "opSCED", {"MAVG(3 3)"}, {{"TypeSmooth", "1"}, {"SmoothString", "3 3"}}},
        {"an empty span", -1, "opSCED", {"RMED()"}, {{"TypeSmooth", "2"}, {"SmoothString", ""}}},
        {"the stored span", -1, "opSCED", {"RBAR"}, {{"TypeSmooth", "0"}, {"SmoothString", "2 3 2"}}},
        {"the time-series span", -1, "opTimeSeries", {"RMED(5)"}, {{"TypeSmooth", "2"}, {"SmoothString", "5"}}},
        // Sigma and the width.
        {"SIGMA=2 gives the width", -1, "opSCED", {"SIGMA=2"}, {{"Sigma", "2"}, {"ConfidenceWidth", "95.45"}}},
        {"an explicit width after SIGMA", -1, "opTimeSeries", {"SIGMA=3 RBAR WIDTH=90"},
         {{"Sigma", "3"}, {"ConfidenceWidth", "90"}}},
        {"SIGMA=3", -1, "opTimeSeries", {"SIGMA=3"}, {{"ConfidenceWidth", "99.73"}}},
    };
    for (const ScriptCase &c : cases) {
        // The trace adds the row's title to a failure message, since the failing source line is
        // the same for the whole table.
        SCOPED_TRACE(c.title);
        const auto [set, runs] = run(c.code, c.instance, c.lines);
        // The set is dereferenced below, so a missing one has to end the test here. This also
        // skips the rows after it.
        ASSERT_NE(set, nullptr);
        for (const auto &[name, value] : c.expected)
            EXPECT_EQ(valueOf(set->entry(name)), QString::fromUtf8(value)) << name;
        EXPECT_EQ(runs, c.runs);
        // The whole list is compared, so an extra box fails a row as surely as a missing one. The
        // messages of earlier rows are not part of it.
        EXPECT_EQ(boxTexts(), c.boxes);
    }
}

// Scripts leave the saved settings alone, as the test of scripts and restoring in the option set
// tests shows, but the smoothing span is an exception: it is taken from the dialog's own section.
TEST_F(OptionScriptTest, TheStoredSpanIsReadFromTheDialogsSection)
{
    IniWriteText(*MainIni, "SINGLE-CASE DESIGN", "SmoothString", "1 2 1");
    // MAVG without parentheses names the kind of smoothing and gives no span, so the stored "1 2
    // 1" has to fill it in. With "MAVG(3 3)" the span from the script is used instead.
    const auto [set, runs] = run(-1, "opSCED", {"MAVG"});
    EXPECT_TRUE(runs);
    EXPECT_EQ(set->text("SmoothString"), "1 2 1");
    EXPECT_EQ(set->item("TypeSmooth"), 1);
}

// Both limits are tested just past their edge, six X variables against five and 41 against 40, and
// the larger one also at its edge, where the script must run.
TEST_F(OptionScriptTest, ModelsBeyondTheEnginesStopTheScript)
{
    // The arguments are the number of X and of Y variables. They must be chosen before the run,
    // since the run checks the choice.
    choose(6, 1);
    auto [glm, glmRuns] = run(6, "", {""});
    EXPECT_FALSE(glmRuns);
    EXPECT_EQ(boxTexts(), QStringList{"Too many independent variables - Maximum 5"});
    choose(41, 1);
    auto [multReg, multRegRuns] = run(9, "", {""});
    EXPECT_FALSE(multRegRuns);
    // The blank before the closing quote belongs to the message, and the comparison is exact. The
    // other limit's message has no such blank.
    EXPECT_EQ(boxTexts(), QStringList{"Too many independent variables - Maximum 40 "});
    choose(40, 1);
    auto [fits, fitsRuns] = run(9, "", {"ALL"});
    EXPECT_TRUE(fitsRuns);
    // The entry order is counted from 1, so the last of the 40 variables is at index 40. Without
    // orders from the user a variable enters at its own position.
    EXPECT_EQ(MultRegEntryOrder[40], 40);
}

// The hook stands in for the reader of the model clauses. It is called for both model analyses,
// once per run, and gets the analysis code together with the set whose grid is already filled.
TEST_F(OptionScriptTest, ModelClausesAreLeftToTheirReader)
{
    int calls = 0;
    OptionApplication.readModelClauses = [&](int code, OptionSet &set) {
        ++calls;
        EXPECT_TRUE(code == 6 || code == 9);
        if (code == 6) {
            // The reader finds every X row typed Nominal.
            ASSERT_EQ(set.grid("OrderGrid").rows.size(), 2);
            // Row 1 is the second X variable. The first column joins the row's letter and the
            // variable's name, so X2 reads "B-X2".
            EXPECT_EQ(set.grid("OrderGrid").rows[1][1], "Nominal");
            EXPECT_EQ(set.grid("OrderGrid").rows[1][0], "B-X2");
        }
    };
    choose(2, 1);
    // The results of both runs are ignored on purpose, because the checks are inside the hook and
    // in the count below.
    run(6, "", {""});
    run(9, "", {""});
    EXPECT_EQ(calls, 2);
}

// PANEL in a script opens the dialog with the script's values. The test answers it with Cancel and
// then with OK.
TEST_F(OptionScriptTest, PanelShowsTheScriptsValuesAndCancelStops)
{
    QString shownValue;
    bool answer = false;
    // The hook holds references to both locals, so the same hook serves both halves and changing
    // answer is enough to switch from Cancel to OK. It goes through confirm() for OK, as a user's
    // click would.
    OptionApplication.showDialog = [&](OptionSet &set) {
        shownValue = set.text("Value1");
        return answer ? set.confirm() : false;
    };
    choose(1, 1);
    // The settings hold other values; a script shows its own.
    IniWriteText(*MainIni, "MEDIAN", "Value1", "7");
    // The script state is set by hand here because the test looks at what ApplyScriptOptions()
    // itself returns.
    ScriptRunning = true;
    ScriptOptions = {"VALUES(3,4) PANEL"};
    EXPECT_FALSE(ApplyScriptOptions(21));
    // VALUES(3,4) puts 3 into Value1. A 7 here would mean that the stored setting had replaced the
    // script's value.
    EXPECT_EQ(shownValue, "3");
    EXPECT_FALSE(ScriptRunsWithoutDialog());
    EXPECT_EQ(AnalysisOptions(21)->modalResult, mrCancel);

    answer = true;
    // The options are filled in again, so the second call does not depend on what the first one
    // left in them.
    ScriptOptions = {"VALUES(3,4) PANEL"};
    EXPECT_TRUE(ApplyScriptOptions(21));
    EXPECT_FALSE(ScriptRunsWithoutDialog());  // the handler runs on the dialog's OK
    EXPECT_FALSE(StopRequested);
}

// For these codes the call has to fail without creating a set, even when the script asks for the
// panel.
TEST_F(OptionScriptTest, CodesWithoutADialogHere)
{
    ScriptRunning = true;
    for (int code : {31, 44, 51, 55, 56}) {
        ScriptOptions = {"PANEL"};
        EXPECT_FALSE(ApplyScriptOptions(code)) << code;
        EXPECT_EQ(AnalysisOptions(code), nullptr) << code;
    }
    // The pointer is used in the next check, so a missing kind has to end the test first.
    ASSERT_NE(FindAnalysisKind(45), nullptr);
    // The word is a C string, so its characters are compared; a plain equality check would compare
    // addresses.
    EXPECT_STREQ(FindAnalysisKind(45)->word, "MRESPONSE FREQUENCY");
    EXPECT_EQ(FindAnalysisKind(31), nullptr);
}

// Four analysis codes use the same crosstab controls. The code decides the captions and which
// group of controls is visible, so a change for one code has to be checked against the other
// three.
TEST_F(OptionScriptTest, TheCrosstabDialogPerAnalysis)
{
    struct Case
    {
        int code;
        const char *caption;
        const char *tableCaption;
        bool raters;
        bool multipleResponses;
    };
    for (const Case &c : {Case{1, "Contingency table options", "&Contingency table", false, false},
                          Case{2, "Inter-raters agreement table options", "A&greement table", true, false},
                          Case{46, "Contingency table options", "&Contingency table", false, true},
                          Case{47, "Inter-raters agreement table options", "A&greement table", true, false}}) {
        SCOPED_TRACE(c.code);
        // The hook accepts without calling confirm(), so no variables need to be chosen and no
        // settings are saved.
        OptionApplication.showDialog = [](OptionSet &) { return true; };
        // A failed call may leave no set to look at, and the next line dereferences it.
        ASSERT_TRUE(ApplyScriptOptions(c.code));
        const OptionSet &set = *AnalysisOptions(c.code);
        EXPECT_EQ(set.caption(), c.caption);
        EXPECT_EQ(set.controlCaption("PrintTable"), c.tableCaption);
        EXPECT_EQ(set.isVisible("Rater1"), c.raters);
        // The rater controls and the crosstab variables exclude each other, so one flag gives both
        // expectations. Code 46 shows the same variables as code 1 and adds the multiple-response
        // controls.
        EXPECT_EQ(set.isVisible("Cross1"), !c.raters);
        EXPECT_EQ(set.isVisible("MultipleResponse_Cases"), c.multipleResponses);
        EXPECT_EQ(set.isVisible("Label1"), c.multipleResponses);
    }
}

} // namespace
