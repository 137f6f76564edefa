// The recorder's acceptance test: an analysis run from its dialog with
// Record on is written as a command; running that command gives the same
// pages and sets every recorded control to the same value.
#include "option_test_support.h"
#include "script_test_support.h"

#include "core/option_extraction.h"
#include "core/script_options.h"
#include "chartbook/chart_book.h"
#include "notebook/analysis_handlers.h"
#include "notebook/crosstab_handlers.h"
#include "notebook/glm_handlers.h"
#include "notebook/npar_handlers.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/model_clauses.h"
#include "notebook/notebook_model.h"
#include "core/shell_services.h"
#include "analysis/option_order_grids.h"
#include "analysis/option_set.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "script/script_commands.h"
#include "script/script_interpreter.h"
#include "recorded_lines.h"
#include "test_data_table.h"

#include <map>

namespace {

using Values = std::map<QString, QString>;

// The values of the controls that took part in a recording.
Values recordedValues(int analysisType, const OptionSet &set)
{
    // ExtractAnalysisOptions fills two lists: the words of the command and the names of the
    // controls that took part. Only the names are used here, to leave out controls that the
    // recording does not carry and that a replay therefore cannot restore.
    QStringList recorded, participants;
    ExtractAnalysisOptions(analysisType, set, recorded, &participants);
    Values values;
    for (const SettingsEntry &e : set.entries())
        if (participants.contains(e.name()))
            values[e.name()] = valueOf(e);
    return values;
}

// A test chooses variables, answers the dialog through answerDialog and runs a handler; the
// command it records lands in editor. With the choice cleared, replay runs that text as a script
// for its pages, and replayedValues reads it back only as far as its options. The results are
// compared with the dialog's pages and with dialogValues.
class RecordReplayTest : public ReplayTest
{
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        // LONGNAME01 to LONGNAME06 and SEVENCH make a recorded line wrap
        openData(
            "G,INTEGER,NULL;SCORE,DOUBLE,8,1,NULL;PRE,DOUBLE,8,1,NULL;X1,DOUBLE,8,1,NULL;X2,DOUBLE,8,1,NULL;"
            "X3,DOUBLE,8,1,NULL;LONGNAME01,DOUBLE,8,1,NULL;LONGNAME02,DOUBLE,8,1,NULL;LONGNAME03,DOUBLE,8,1,NULL;"
            "LONGNAME04,DOUBLE,8,1,NULL;LONGNAME05,DOUBLE,8,1,NULL;LONGNAME06,DOUBLE,8,1,NULL;"
            "SEVENCH,DOUBLE,8,1,NULL");
        const double g[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
        const double score[] = {12.1, 14.3, 11.8, 15.2, 13.7, 14.4, 13.9, 16.2, 15.1, 14.8, 17.4};
        const double pre[] = {11.0, 13.9, 12.2, 14.1, 12.5, 13.0, 14.2, 15.1, 14.6, 13.3, 15.2};
        for (int i = 0; i < 11; ++i) {
            data->table.append();
            data->table.setValue(0, N(g[i]));
            data->table.setValue(1, N(score[i]));
            data->table.setValue(2, N(pre[i]));
            // Fields 6 to 12 are the long names and SEVENCH, each a different mix of SCORE and
            // PRE: in the first row field 6 gets 12.1 - 11.0 * 1 / 4 = 9.35. X1 to X3, fields 3 to
            // 5, are given no value, so tests that use them check the command and its options, not
            // an analysis.
            for (int f = 6; f <= 12; ++f)
                data->table.setValue(f, N(score[i] - pre[i] * (f - 5) / 4));
            data->table.post();
        }
        editor = std::make_unique<RecordedLines>();
    }
    void TearDown() override
    {
        editor.reset();
        // Option sets are kept by analysis code outside the fixture, so without this the next test
        // could begin with the settings of the last. Tests that use other codes free them
        // themselves.
        for (int code : {0, 1, 4, 6, 9, 46})
            FreeAnalysisOptions(code);
        FreeOptions("opSCED");
        ReplayTest::TearDown();
    }

    // The dialog of a run: the user's settings, then OK; the values of the
    // recorded controls are kept.
    void answerDialog(int analysisType, const std::function<void(OptionSet &)> &settings)
    {
        // The function is called later, when the dialog would open, so it holds copies of the
        // arguments. The values are read after the settings are applied and before true, which
        // stands for OK, is returned.
        OptionApplication.showDialog = [this, analysisType, settings](OptionSet &s) {
            settings(s);
            dialogValues = recordedValues(analysisType, s);
            return true;
        };
    }
    // The values the recorded statement sets in a script run of its options.
    Values replayedValues(int analysisType, const QStringList &statement)
    {
        ScriptText source(statement);
        // The statement is read and prepared but not executed, so the analysis itself does not
        // run; ApplyScriptOptions then fills the option set from the statement's words.
        ScriptRun run(source, QString());
        EXPECT_TRUE(run.readStatement());
        EXPECT_TRUE(run.prepareStatement());
        // The flag is on for this one call, which then takes the script's path instead of that of
        // a dialog run; left on, it would make later runs in the test count as script runs.
        ScriptRunning = true;
        ApplyScriptOptions(analysisType);
        ScriptRunning = false;
        const OptionSet *set = AnalysisOptions(analysisType);
        Values values = set ? recordedValues(analysisType, *set) : Values();
        EXPECT_TRUE(ScriptRunsWithoutDialog() || !ScriptRunning) << qPrintable(ScriptOptions.join('|'));
        return values;
    }

    static QStringList errors() { return ShownErrors(); }
    // Runs the recorded text as a script and gives its pages.
    static QStringList replay(const QStringList &recorded)
    {
        const QStringList replayed = runScript(recorded);
        EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join('|'));
        return replayed;
    }

    std::unique_ptr<RecordedLines> editor;
    // Filled by the function that answerDialog installs, so it holds the last dialog that was
    // answered and means something only after a handler or ApplyScriptOptions has run.
    Values dialogValues;
};

// Each case runs the dialog's way and then the script's way, and the two must agree in pages,
// number of charts and control values. The first two cases also fix the exact text of the
// recording.
TEST_F(RecordReplayTest, TTestRunsRecordAndReplay)
{
    struct Case
    {
        const char *title;
        QStringList y, x;
        std::function<void(OptionSet &)> settings;
        QStringList golden;  // empty: not compared
    } cases[] = {
        {"default paired",
         {"SCORE", "PRE"},
         {"G"},
         [](OptionSet &) {},
         {"T-TEST SCORE PRE by G", "  /PAIRED 2TAIL CI=95 HISTOGRAM NBAR=10;"}},
        // 72 characters plus a word of 7 stay on the line (the blank before
        // a word is not counted: 80 characters); "by" no longer fits
        {"wrapped variable line",
         {"LONGNAME01", "LONGNAME02", "LONGNAME03", "LONGNAME04", "LONGNAME05", "LONGNAME06", "SEVENCH"},
         {"G"},
         [](OptionSet &) {},
         {"T-TEST LONGNAME01 LONGNAME02 LONGNAME03 LONGNAME04 LONGNAME05 LONGNAME06 SEVENCH", "  by G",
          "  /PAIRED 2TAIL CI=95 HISTOGRAM NBAR=10;"}},
        {"independent, one tail, charts",
         {"SCORE"},
         {"G"},
         [](OptionSet &s) {
             // Item 1 of Design is the independent test, which needs the two values of G that form
             // the groups.
             s.setItem("Design", 1);
             s.setText("Value1", "1");
             s.setText("Value2", "2");
             s.setChecked("Test_OneTail", true);
             s.setValue("ConfidenceWidth", 90);
             s.setChecked("ErrorBar", true);
             s.setItem("BarchartType", 3);
             s.setChecked("DualHistogram", false);
         },
         {}},
        {"paired, vertical histogram",
         {"SCORE"},
         {"PRE"},
         [](OptionSet &s) {
             s.setItem("Design", 0);
             s.setChecked("Orientation_Vertical", true);
             s.setValue("NbHisto", 7);
             s.setChecked("NormalCurve", true);
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Lines, pages and charts are emptied for each case, so what is compared below comes from
        // this case alone.
        editor->setLines({});
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        // choose takes the X names first, while the case lists Y before X.
        TestDataTable::choose(c.x, c.y);
        answerDialog(4, c.settings);
        Ttest1Click();
        // From here on no dialog can answer, so the replay has to get its settings from the
        // recorded words.
        OptionApplication.showDialog = nullptr;
        const QStringList recorded = editor->Lines();
        if (!c.golden.isEmpty())
            EXPECT_EQ(recorded, c.golden);
        const QStringList dialogPages = pages();
        const int charts = TheChartBook().NbGPages();
        // Two empty page lists would compare as equal, so the dialog's run must have written
        // something.
        ASSERT_FALSE(dialogPages.isEmpty());

        TheChartBook().DeleteAllCharts();
        // The choice is emptied so that the replay must find its variables through the names in
        // the statement.
        TestDataTable::choose({}, {});
        EXPECT_EQ(replay(recorded), dialogPages);
        EXPECT_EQ(TheChartBook().NbGPages(), charts);
        EXPECT_EQ(editor->Lines(), recorded);  // the run recorded nothing
        EXPECT_EQ(replayedValues(4, recorded), dialogValues);
        // The options left by the replay are freed, so that the next case does not start from
        // these values.
        FreeAnalysisOptions(4);
    }
}

// DESC writes one list, X names before Y names: PRE was chosen as X, and SCORE and G as Y. The
// handler runs without an answer for a dialog, and there are no option words to record.
TEST_F(RecordReplayTest, DescriptivesReplay)
{
    TestDataTable::choose({"PRE"}, {"SCORE", "G"});
    Descriptives2Click();
    const QStringList recorded = editor->Lines();
    EXPECT_EQ(recorded, QStringList({"DESC PRE SCORE G;"}));
    const QStringList dialogPages = pages();
    TestDataTable::choose({}, {});
    EXPECT_EQ(replay(recorded), dialogPages);
}

// A statement with an error must show one message, write no page and end the script with the caret
// on the faulty line.
TEST_F(RecordReplayTest, ScriptErrorsOfTheTTest)
{
    const std::pair<const char *, const char *> cases[] = {
        {"T-TEST SCORE BY G / FOO;", "Invalid option(s): FOO"},
        {"T-TEST SCORE BY G / 1TAIL 2TAIL;", "Conflicting options: 1TAIL and 2TAIL"},
        {"T-TEST SCORE BY ZZZ;", "VARIABLE ZZZ not found"},
    };
    for (const auto &[statement, error] : cases) {
        TheNotebook().reset();
        InteractionService::instance().clearShownBoxes();
        // The faulty statement stands between two good ones. The caret line counts from 1, so it
        // must be 2, and quit stays false because QUIT is not reached.
        ScriptText source({"PAUSE;", statement, "QUIT;"});
        const ScriptRunResult result = RunScriptSource(source, kRunAll, QString());
        EXPECT_EQ(errors(), QStringList{error}) << statement;
        EXPECT_EQ(source.caretLine(), 2) << statement;
        EXPECT_TRUE(pages().isEmpty()) << statement;
        EXPECT_FALSE(result.quit);
    }
}

// An error in a value has a milder effect than an unknown option: NBAR=x1 shows a message and the
// t-test still runs, where FOO in the test above ends the script.
TEST_F(RecordReplayTest, ValuesThatAreNoNumberAndUnattendedPanelsDoNotStopTheRun)
{
    InteractionService::instance().clearShownBoxes();
    ScriptText source({"T-TEST SCORE BY G / GROUP(1,2) NBAR=x1;", "T-TEST PRE BY G / GROUP(1,2);",
                       // nobody can answer the dialog: the script's values stand
                       "T-TEST SCORE BY G / GROUP(1,2) PANEL;"});
    RunScriptSource(source, kRunAll, QString());
    EXPECT_EQ(errors(), QStringList{"Invalid integer"});
    // the message does not stop the run: every statement ran
    const QStringList p = pages();
    // One page for each statement, so index 2 is the page of the statement with PANEL.
    ASSERT_EQ(p.size(), 3);
    EXPECT_TRUE(p[2].startsWith("INDEPENDENT SAMPLES T-TEST")) << qPrintable(p[2]);
}

// The steps of a run are called one by one here, without a handler: ApplyScriptOptions shows the
// dialog and fills the option set, and RecordScriptCommand then turns that set into text, so the
// order cannot be changed. No analysis is run, and so no pages are compared.
TEST_F(RecordReplayTest, FrequencyAndCrosstabTablesWithoutMarkers)
{
    TestDataTable::choose({}, {"SCORE", "G"});
    LoadChosenVariables();
    answerDialog(0, [](OptionSet &s) {
        s.setChecked("FrequencyTable", true);
        s.setItem("SortBy", 1);
        s.setItem("TypeOfSort", 1);
    });
    ASSERT_TRUE(ApplyScriptOptions(0));
    RecordScriptCommand(0);
    QStringList recorded = editor->Lines();
    ASSERT_GE(recorded.size(), 2);
    EXPECT_EQ(recorded[0], "FREQUENCY SCORE G");
    EXPECT_TRUE(recorded[1].startsWith("  /TABLE DFREQ ")) << qPrintable(recorded[1]);
    EXPECT_EQ(replayedValues(0, recorded), dialogValues);
    FreeAnalysisOptions(0);

    // The editor is emptied between the two recordings, so that recorded[0] is the first line of
    // the second one.
    editor->setLines({});
    TestDataTable::choose({"G"}, {"SCORE"});
    answerDialog(1, [](OptionSet &s) { s.setChecked("PrintTable", true); });
    ASSERT_TRUE(ApplyScriptOptions(1));
    RecordScriptCommand(1);
    recorded = editor->Lines();
    ASSERT_GE(recorded.size(), 1);
    EXPECT_EQ(recorded[0], "CROSSTAB SCORE by G");
    // Items that begin with & are internal markers, and none may reach the written command.
    EXPECT_FALSE(recorded.join('\n').contains('&'));
    EXPECT_EQ(replayedValues(1, recorded), dialogValues);
}

// As for the t-test, but each case brings its own handler. Control values are not compared here:
// the multiple-response cases show two dialogs, and their settings function is called once for
// each.
TEST_F(RecordReplayTest, CrosstabRunsRecordAndReplay)
{
    struct Case
    {
        const char *title;
        void (*handler)();
        int code;
        QStringList y, x;
        std::function<void(OptionSet &)> settings;
        QString first;  // the first recorded line
    } cases[] = {
        {"crosstab",
         Contigency1Click,
         1,
         {"SCORE"},
         {"G"},
         [](OptionSet &s) {
             s.setItem("SortBy", 1);
             s.setItem("TypeOfSort", 1);
             s.setChecked("ExpectedFrequency", true);
             s.setChecked("ChiSquare", true);
             s.setChecked("Taub", true);
             s.setChecked("BarChart", true);
             s.setItem("GraphType", 4);
         },
         "CROSSTAB SCORE by G"},
        {"inter-raters",
         Interraters1Click,
         2,
         {"G"},
         {"G"},
         [](OptionSet &s) {
             s.setChecked("Kappa", true);
             s.setChecked("Krippendorf2", true);
         },
         "INTERRATERS G by G"},
        {"multiple-response crosstab",
         MultContingency1Click,
         46,
         {"LONGNAME01", "LONGNAME02"},
         {"G"},
         [](OptionSet &s) {
             // This function answers both dialogs and tells them apart by the instance name:
             // opMultResp says that the Y list is the multiple one, and the other dialog holds the
             // settings of the table itself.
             if (s.instance() == "opMultResp")
                 s.setChecked("IsMultY", true);
             else
                 s.setChecked("MultipleResponse_responses", true);
         },
         "MRESPONSE CROSSTAB LONGNAME01 LONGNAME02 by G"},
        {"multiple-response inter-raters",
         MultInterRaters1Click,
         47,
         {"G"},
         {"G"},
         [](OptionSet &s) {
             if (s.instance() != "opMultResp")
                 s.setChecked("PctAgree", true);
         },
         "MRESPONSE INTERRATERS G by G"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        editor->setLines({});
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        TestDataTable::choose(c.x, c.y);
        // the multiple-response dialog comes first and records no table words
        OptionApplication.showDialog = [&c](OptionSet &s) {
            c.settings(s);
            return true;
        };
        c.handler();
        OptionApplication.showDialog = nullptr;
        const QStringList recorded = editor->Lines();
        ASSERT_FALSE(recorded.isEmpty());
        EXPECT_EQ(recorded.first(), c.first);
        const QStringList dialogPages = pages();
        const int charts = TheChartBook().NbGPages();
        ASSERT_EQ(dialogPages.size(), 1);

        TheChartBook().DeleteAllCharts();
        TestDataTable::choose({}, {});
        EXPECT_EQ(replay(recorded), dialogPages) << qPrintable(recorded.join('\n'));
        EXPECT_EQ(TheChartBook().NbGPages(), charts);
        EXPECT_EQ(editor->Lines(), recorded);
        // Code 47 is not among those that TearDown frees, so this call is what removes its option
        // set.
        FreeAnalysisOptions(c.code);
    }
}

// Checks the model clauses in both directions: grid cells and letters become COVAR, INTERACTION
// and ORDER, and reading the command must restore the cells, the letters and the arrays
// GlmIsNominal and GlmTermOrder. X1 to X3 hold no data, so the analysis itself is not run.
TEST_F(RecordReplayTest, GlmModelClausesRecordAndReadBack)
{
    TestDataTable::choose({"X1", "X2", "X3"}, {"SCORE"});
    answerDialog(6, [](OptionSet &s) {
        s.setItem("Method", 2);
        // The grid has one row for each X variable, in the chosen order. Column 1 holds the type
        // and column 2 the entry number.
        OptionGrid &g = s.grid("OrderGrid");
        ASSERT_EQ(g.rows.size(), 3);
        g.rows[1][1] = "Quantitative";
        g.rows[0][2] = "1";
        g.rows[1][2] = "1";
        // Entry numbers 1, 1 and 6 put X1 and X2 in one group and X3 in a later one: ORDER((X1 X2)
        // > (X3)).
        g.rows[2][2] = "6";
        // The letters stand for the rows of the grid, A for X1 and so on, so AB AC is written as
        // X1*X2 X1*X3.
        s.setText("Interaction", "AB AC");
    });
    ASSERT_TRUE(ApplyScriptOptions(6));
    RecordScriptCommand(6);
    const QStringList recorded = editor->Lines();
    ASSERT_GE(recorded.size(), 2);
    EXPECT_EQ(recorded[0], "GLMANOVA SCORE by X1 X2 X3");
    EXPECT_TRUE(recorded[1].startsWith("  /COVAR(X2) INTERACTION ( X1*X2 X1*X3) ORDER((X1 X2) > (X3)) "))
        << qPrintable(recorded[1]);

    // Called for its effect on the option set and the global arrays; the returned map is not
    // needed, as the cells are checked one by one below.
    replayedValues(6, recorded);
    const OptionSet *set = AnalysisOptions(6);
    ASSERT_NE(set, nullptr);
    const OptionGrid &g = set->grid("OrderGrid");
    ASSERT_EQ(g.rows.size(), 3);
    EXPECT_EQ(g.rows[0][1].trimmed(), "Nominal");
    EXPECT_EQ(g.rows[1][1].trimmed(), "Quantitative");
    EXPECT_EQ(g.rows[2][1].trimmed(), "Nominal");
    EXPECT_EQ(QStringList({g.rows[0][2], g.rows[1][2], g.rows[2][2]}), QStringList({"1", "1", "6"}));
    // Reading puts a blank before each term, so the text is not character for character what the
    // dialog held.
    EXPECT_EQ(set->text("Interaction"), " AB AC");
    EXPECT_EQ(set->item("Method"), 2);
    // Both arrays count from 0: index 1 is X2, the covariate, and index 2 is X3.
    EXPECT_FALSE(GlmIsNominal[1]);
    EXPECT_EQ(GlmTermOrder[2], 6);
    EXPECT_TRUE(errors().isEmpty());
}

// A GLM run with a covariate, an interaction and an entry order: the
// recorded command gives the dialog's page again.
TEST_F(RecordReplayTest, GlmRunRecordsAndReplaysItsModel)
{
    TestDataTable::choose({"G", "PRE"}, {"SCORE"});
    answerDialog(6, [](OptionSet &s) {
        s.setItem("Method", 2);
        OptionGrid &g = s.grid("OrderGrid");
        ASSERT_EQ(g.rows.size(), 2);
        g.rows[1][1] = "Quantitative";
        // G enters second and PRE first, against the order of the variable list.
        g.rows[0][2] = "2";
        g.rows[1][2] = "1";
        s.setText("Interaction", "AB");
        s.setChecked("AdjustedMean", true);
        s.setChecked("TestOfChange", true);
        s.setChecked("GraphicScatterplot", false);
    });
    GLMAnova1Click();
    OptionApplication.showDialog = nullptr;
    const QStringList recorded = editor->Lines();
    ASSERT_GE(recorded.size(), 2);
    EXPECT_EQ(recorded[0], "GLMANOVA SCORE by G PRE");
    EXPECT_TRUE(recorded[1].startsWith("  /COVAR(PRE) INTERACTION ( G*PRE) ORDER((PRE)(G)) ")
                || recorded[1].startsWith("  /COVAR(PRE) INTERACTION ( G*PRE) ORDER((G)(PRE)) "))
        << qPrintable(recorded.join('|'));
    const QStringList dialogPages = pages();
    ASSERT_EQ(dialogPages.size(), 1);
    EXPECT_TRUE(dialogPages[0].contains("  G PRE")) << qPrintable(dialogPages[0]);
    EXPECT_TRUE(dialogPages[0].contains("PRE (Q)"));

    TestDataTable::choose({}, {});
    EXPECT_EQ(replay(recorded), dialogPages);
    EXPECT_EQ(editor->Lines(), recorded);
}

// The grid of this analysis has the entry number in column 1. Numbers 2, 1, 2 for X1, X2, X3 give
// (X2) (X1 X3): groups in rising order, with equal numbers in one pair of parentheses.
TEST_F(RecordReplayTest, MultipleRegressionOrderRecordsAndReadsBack)
{
    TestDataTable::choose({"X1", "X2", "X3"}, {"SCORE"});
    answerDialog(9, [](OptionSet &s) {
        s.setItem("Method", 0);
        OptionGrid &g = s.grid("OrderGrid");
        ASSERT_EQ(g.rows.size(), 3);
        g.rows[0][1] = "2";
        g.rows[1][1] = "1";
        g.rows[2][1] = "2";
    });
    ASSERT_TRUE(ApplyScriptOptions(9));
    RecordScriptCommand(9);
    const QStringList recorded = editor->Lines();
    ASSERT_GE(recorded.size(), 2);
    EXPECT_EQ(recorded[0], "MULTREG SCORE by X1 X2 X3");
    EXPECT_TRUE(recorded[1].startsWith("  /ORDER (X2) (X1 X3) HIERARCHICAL ")) << qPrintable(recorded[1]);
    // Cleared so that the numbers checked below can only come from reading the statement.
    MultRegEntryOrder = {};
    EXPECT_EQ(replayedValues(9, recorded), dialogValues);
    // Entries count from 1 here, so index 1 is X1, unlike in the GLM arrays.
    EXPECT_EQ(MultRegEntryOrder[1], 2);
    EXPECT_EQ(MultRegEntryOrder[2], 1);
    EXPECT_EQ(MultRegEntryOrder[3], 2);
}

// A clause name that is not among the X variables is noticed only when the clause is read:
// preparing the statement succeeds, and ApplyScriptOptions then shows the message and asks for a
// stop.
TEST_F(RecordReplayTest, ClauseReadersStopOnNamesThatAreNoXVariable)
{
    TestDataTable::choose({"X1", "X2"}, {"SCORE"});
    const std::pair<const char *, const char *> cases[] = {
        {"GLMANOVA SCORE BY X1 X2 / INTERACTION (X1*ZZ);", "Variable not found: ZZ"},
        {"GLMANOVA SCORE BY X1 X2 / HIERARCHICAL ORDER((X1) > (QQ));", "Invalid keyword or variable: QQ"},
        {"MULTREG SCORE BY X1 X2 / HIERARCHICAL ORDER (X1) (X9);", "Invalid keyword or variable: X9"},
    };
    for (const auto &[statement, error] : cases) {
        InteractionService::instance().clearShownBoxes();
        ScriptText source({statement});
        ScriptRun run(source, QString());
        ASSERT_TRUE(run.readStatement());
        ASSERT_TRUE(run.prepareStatement());
        ScriptRunning = true;
        // The code must fit the statement: 6 for GLMANOVA and 9 for MULTREG.
        ApplyScriptOptions(QByteArray(statement).startsWith("GLM") ? 6 : 9);
        ScriptRunning = false;
        EXPECT_EQ(errors(), QStringList{error}) << statement;
        EXPECT_TRUE(StopRequested);
        // The request is global and would otherwise still be set when the next case begins.
        StopRequested = false;
    }
}

TEST_F(RecordReplayTest, FullMultipleResponseAndSingleCaseRecordings)
{
    // a full-analysis run: the resampling items come first
    TestDataTable::choose({"G"}, {"SCORE"});
    // RecordedOptions is filled by hand, so no option set is passed. The word FULL is not passed
    // either; the same call in WrittenCommandForms, with other items, writes its commands without
    // it.
    RecordedOptions = QStringList({"SAMPLING=200", "SEED=7", "INITIAL"});
    WriteRecordedCommand(nullptr, "KRUSKAL", 2);
    EXPECT_EQ(editor->Lines(), QStringList({"FULL KRUSKAL SCORE by G", "  /SAMPLING=200 SEED=7 INITIAL;"}));
    ScriptText full(editor->Lines());
    ScriptRun fullRun(full, QString());
    ASSERT_TRUE(fullRun.readStatement());
    ASSERT_TRUE(fullRun.prepareStatement());
    // 23 is also the code under which the Kruskal-Wallis test keeps its own options.
    EXPECT_EQ(FullAnalysisIndex, 23);
    EXPECT_EQ(TheChooser().DepList, QStringList{"SCORE"});

    // a multiple-response crosstab
    editor->setLines({});
    TestDataTable::choose({"G"}, {"X1", "X2"});
    answerDialog(46, [](OptionSet &) {});
    ASSERT_TRUE(ApplyScriptOptions(46));
    RecordScriptCommand(46);
    QStringList recorded = editor->Lines();
    ASSERT_FALSE(recorded.isEmpty());
    EXPECT_EQ(recorded[0], "MRESPONSE CROSSTAB X1 X2 by G");
    ScriptText mr(recorded);
    ScriptRun mrRun(mr, QString());
    ASSERT_TRUE(mrRun.readStatement());
    ASSERT_TRUE(mrRun.prepareStatement());
    EXPECT_EQ(MultipleResponseKind, 2);
    EXPECT_EQ(TheChooser().IndepList, QStringList{"G"});

    // single-case design with a smoothing span
    editor->setLines({});
    TestDataTable::choose({"G"}, {"SCORE"});
    // opSCED is known by name and not by an analysis code, so answerDialog, which needs a code,
    // cannot serve it; ExtractOptions works on the entries directly.
    OptionApplication.showDialog = [this](OptionSet &s) {
        s.setItem("TypeSmooth", 1);
        s.setText("SmoothString", "2 3 2");
        QStringList items, participants;
        ExtractOptions(s.entries(), items, &participants);
        for (const SettingsEntry &e : s.entries())
            if (participants.contains(e.name()))
                dialogValues[e.name()] = valueOf(e);
        return true;
    };
    ASSERT_TRUE(ApplyOwnDialogOptions("opSCED"));
    WriteRecordedCommand(OptionsOf("opSCED"), "SCED", 2);
    recorded = editor->Lines();
    ASSERT_GE(recorded.size(), 2);
    EXPECT_EQ(recorded[0], "SCED SCORE by G");
    EXPECT_TRUE(recorded.join(' ').contains("MAVG(2 3 2)")) << qPrintable(recorded.join('|'));
    FreeOptions("opSCED");
}

// Tests the writer alone, with the option items given directly: where the names go, when a line is
// broken and what is left out.
TEST_F(RecordReplayTest, WrittenCommandForms)
{
    struct Case
    {
        const char *word;
        // 0 writes no names, 1 writes X then Y in one list, and 2 writes Y, the word by, and X.
        int listForm;
        QStringList options;
        QStringList golden;
    } cases[] = {
        // one list: the X names, then the Y names
        {"FREQUENCY", 1, {}, {"FREQUENCY G SCORE;"}},
        // no list: the options follow " /" on the command line
        {"EXTRACT", 0, {"FILE=\"OUT\"", "ALL"}, {"EXTRACT /FILE=\"OUT\" ALL;"}},
        {"EXTRACT", 0, {}, {"EXTRACT;"}},
        // markers and empty items are never written
        {"CROSSTAB", 2, {"&CROSSTAB", "", "TABLE", "FREQ"}, {"CROSSTAB SCORE by G", "  /TABLE FREQ;"}},
        // "  /" and seven items of 9 make 72; an eighth would pass 79
        {"T-TEST",
         2,
         {"OPTION-01", "OPTION-02", "OPTION-03", "OPTION-04", "OPTION-05", "OPTION-06", "OPTION-07", "OPTION-08"},
         {"T-TEST SCORE by G", "  /OPTION-01 OPTION-02 OPTION-03 OPTION-04 OPTION-05 OPTION-06 OPTION-07",
          "  OPTION-08;"}},
    };
    TestDataTable::choose({"G"}, {"SCORE"});
    LoadChosenVariables();
    for (const Case &c : cases) {
        editor->setLines({});
        // Set again for each case because the writer empties the list, as checked at the end of
        // the loop.
        RecordedOptions = c.options;
        WriteRecordedCommand(nullptr, c.word, c.listForm);
        EXPECT_EQ(editor->Lines(), c.golden) << c.word;
        EXPECT_TRUE(RecordedOptions.isEmpty());
    }
}

TEST_F(RecordReplayTest, PartialCorrelationIsKeptAsComments)
{
    TestDataTable::choose({"G"}, {"SCORE", "PRE"});
    RecordedOptions = QStringList({"CONTROL"});
    WriteRecordedCommand(nullptr, "ROVEROZO", 2);
    const QStringList recorded = editor->Lines();
    // The command takes two lines and each carries its own asterisk, so that the script reader
    // skips the option line as well.
    EXPECT_EQ(recorded, QStringList({"*ROVEROZO SCORE PRE by G", "*  /CONTROL;"}));
    // the script still runs
    EXPECT_TRUE(replay(recorded + QStringList{"PAUSE;"}).isEmpty());
}

// A cancelled dialog must leave neither lines nor pending option items, since items left over
// could end up in the next recorded command.
TEST_F(RecordReplayTest, CancelledDialogsAndScriptRunsRecordNothing)
{
    TestDataTable::choose({"G"}, {"SCORE"});
    OptionApplication.showDialog = [](OptionSet &) { return false; };
    Ttest1Click();
    EXPECT_TRUE(editor->Lines().isEmpty());
    EXPECT_TRUE(RecordedOptions.isEmpty());
    // an order grid cell that is no number cannot make the recording fail
    OptionApplication.showDialog = [](OptionSet &s) {
        s.setItem("Method", 0);
        s.grid("OrderGrid").rows[0][1] = "x";
        return true;
    };
    ApplyScriptOptions(9);
    RecordScriptCommand(9);
    EXPECT_EQ(editor->Lines().value(0), "MULTREG SCORE by G");
    // No option set of type 9 is left once the command has been recorded.
    EXPECT_EQ(AnalysisOptions(9), nullptr);
}

// The matrices and the reliability analysis: the dialog's run recorded,
// the recording replayed to the same page; list form 2 of the one-list
// statements still reads the X list after "by".
TEST_F(RecordReplayTest, MatrixAndReliabilityRunsRecordAndReplay)
{
    struct Case
    {
        const char *title;
        // X comes before Y here, the other way round than in the t-test cases.
        QStringList x, y;
        void (*handler)();
        // With -1 there is no code to look the option set up by, so the control values are not
        // compared and nothing is freed.
        int analysisType;  // -1: the handler's own dialog
        std::function<void(OptionSet &)> settings;
        QStringList golden;
    } cases[] = {
        {"association matrix",
         {"G"},
         {"SCORE", "PRE"},
         Nparmatrix1Click,
         -1,
         [](OptionSet &s) {
             // PAIRWISE in the expected text is not set by this case; it comes from the default.
             s.setItem("TypeNpar", 1);
             s.setChecked("Test_TwoTail", true);
             s.setChecked("Prob_Pvalue", true);
         },
         {"NPAR SCORE PRE by G", "  /2TAIL TAU-B PAIRWISE PVALUE;"}},
        {"square association matrix",
         {"SCORE", "PRE"},
         {"LONGNAME01"},
         Nparmatrix1Click,
         -1,
         [](OptionSet &s) {
             s.setItem("TypeNpar", 8);
             s.setChecked("TypeOfMatrix_Square", true);
             s.setChecked("Exclude_ListWise", true);
             s.setChecked("Prob_Level", true);
         },
         {}},
        {"square correlation",
         {"SCORE", "PRE", "LONGNAME01"},
         {},
         Correlation1Click,
         7,
         [](OptionSet &s) {
             // With the Y list empty all names are X names, and the command is written as one list
             // without by.
             s.setChecked("TypeOfMatrix_Square", true);
             s.setChecked("Test_TwoTails", true);
             s.setChecked("PValue_Pvalue", true);
             s.setChecked("Confidence", true);
             s.setValue("ConfidenceWidth", 95);
             s.setChecked("CrossProduct", true);
         },
         {"CORRELATION SCORE PRE LONGNAME01", "  /CSSP CI=95 2TAIL PAIRWISE SQUARE PVALUE;"}},
        {"correlation X vs Y",
         {"G"},
         {"SCORE", "PRE"},
         Correlation1Click,
         7,
         [](OptionSet &s) { s.setChecked("PValue_Level", true); },
         {}},
        {"reliability",
         {"SCORE", "PRE"},
         {"LONGNAME01", "LONGNAME02"},
         Reliability1Click,
         10,
         [](OptionSet &s) {
             // Six boxes give the six words ITEM CORR COVAR TOTAL SPLIT ALPHA.
             for (const char *box : {"ItemStat", "ItemCorr", "VarCovar", "ItemTotal", "SplitHalf", "Cronbach"})
                 s.setChecked(box, true);
         },
         {"RELIABILITY LONGNAME01 LONGNAME02 by SCORE PRE", "  /ITEM CORR COVAR TOTAL SPLIT ALPHA;"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        editor->setLines({});
        TheNotebook().reset();
        TestDataTable::choose(c.x, c.y);
        answerDialog(c.analysisType, c.settings);
        c.handler();
        OptionApplication.showDialog = nullptr;
        const QStringList recorded = editor->Lines();
        if (!c.golden.isEmpty())
            EXPECT_EQ(recorded, c.golden);
        const QStringList dialogPages = pages();
        ASSERT_EQ(dialogPages.size(), 1);
        TestDataTable::choose({}, {});
        EXPECT_EQ(replay(recorded), dialogPages);
        EXPECT_EQ(editor->Lines(), recorded);
        if (c.analysisType >= 0) {
            EXPECT_EQ(replayedValues(c.analysisType, recorded), dialogValues);
            FreeAnalysisOptions(c.analysisType);
        }
    }
}

TEST_F(RecordReplayTest, NonparametricTestsRecordAndReplay)
{
    const auto groups = [](OptionSet &s) {
        s.setText("Value1", "1");
        s.setText("Value2", "2");
    };
    struct Case
    {
        const char *title;
        void (*handler)();
        // Codes 12 to 23 are not freed by TearDown, so each case frees its own at the end of the
        // loop.
        int type;
        QStringList x, y;
        std::function<void(OptionSet &)> settings;
        QStringList golden;  // empty: not compared
    } cases[] = {
        {"binomial",
         Binomial1Click,
         12,
         {"SCORE"},
         {"PRE"},
         [](OptionSet &s) {
             s.setItem("Cutoff", 1);
             s.setText("Proportion", "0.4");
         },
         {}},
        {"chi-square", Chisquare1Click, 13, {"G"}, {}, [](OptionSet &s) { s.setText("Freq", "1 2"); }, {}},
        {"runs",
         Runstest1Click,
         14,
         {"SCORE"},
         {},
         [](OptionSet &s) {
             s.setItem("Cutoff", 2);
             s.setText("Value", "14");
         },
         {}},
        {"McNemar", McNemar1Click, 15, {"G"}, {"G"}, groups, {}},
        {"Mann-Whitney", MannWhithney1Click, 16, {"G"}, {"SCORE"}, groups, {"MANN SCORE by G", "  /2TAIL VALUES(1,2);"}},
        {"Wilcoxon", Wilcoxon1Click, 17, {"PRE"}, {"SCORE"}, [](OptionSet &s) { s.setChecked("Test_OneTail", true); }, {}},
        {"sign", Signtest1Click, 18, {"PRE"}, {"SCORE"}, [](OptionSet &) {}, {}},
        {"KS1", KS1Click, 19, {"SCORE"}, {"PRE"}, [](OptionSet &s) { s.setText("Value1", "14"); }, {}},
        {"KS2", KS2Click, 20, {"G"}, {"SCORE"}, groups, {}},
        {"median", Mediantest1Click, 21, {"G"}, {"SCORE"}, groups, {}},
        {"Moses",
         Mosestest1Click,
         22,
         {"G"},
         {"SCORE"},
         [groups](OptionSet &s) {
             // Sets the groups first and then adds its own setting; groups is held by copy, so the
             // stored function does not depend on the local variable.
             groups(s);
             s.setValue("OutliersToRemove", 1);
         },
         {}},
        {"Kruskal-Wallis", KruskallWallis1Click, 23, {"G"}, {"SCORE"}, groups, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        editor->setLines({});
        TheNotebook().reset();
        TestDataTable::choose(c.x, c.y);
        answerDialog(c.type, c.settings);
        c.handler();
        OptionApplication.showDialog = nullptr;
        const QStringList recorded = editor->Lines();
        if (!c.golden.isEmpty())
            EXPECT_EQ(recorded, c.golden);
        const QStringList dialogPages = pages();
        ASSERT_FALSE(dialogPages.isEmpty());
        TestDataTable::choose({}, {});
        EXPECT_EQ(replay(recorded), dialogPages) << qPrintable(recorded.join('|'));
        EXPECT_EQ(replayedValues(c.type, recorded), dialogValues);
        FreeAnalysisOptions(c.type);
    }

    // Friedman has the chooser alone
    editor->setLines({});
    TheNotebook().reset();
    TestDataTable::choose({}, {"SCORE", "PRE", "LONGNAME01"});
    Friedman1Click();
    const QStringList recorded = editor->Lines();
    // Without X names the word by is still written, with nothing after it, so the replay has to
    // accept an empty list there.
    EXPECT_EQ(recorded, QStringList({"FRIEDMAN SCORE PRE LONGNAME01 by;"}));
    const QStringList dialogPages = pages();
    ASSERT_EQ(dialogPages.size(), 1);
    TestDataTable::choose({}, {});
    EXPECT_EQ(replay(recorded), dialogPages);
}

} // namespace
