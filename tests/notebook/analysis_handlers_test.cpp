#include "notebook/analysis_handlers.h"

#include "analysis/case_matrix.h"
#include "core/message_table.h"
#include "chartbook/chart_book.h"
#include "notebook/analysis_loops.h"
#include "notebook/command_table.h"
#include "notebook/notebook_model.h"
#include "core/shell_services.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "analysis/data_readers.h"

#include "handler_test_support.h"
#include "recorded_lines.h"
#include "run_window_probe.h"
#include "test_data_table.h"


#include <memory>
#include <stdexcept>

namespace {

QString left(const QString &text, int width)
{
    return text.leftJustified(width, u' ', true);
}

// The golden pages' data: SCORE of group G = 1 and G = 2 (value label
// "Treated"), PRE measured on the same cases, W the case weight.
class AnalysisHandlerTest : public HandlerTest
{
protected:
    std::unique_ptr<RecordedLines> recorder;

    void SetUp() override
    {
        HandlerTest::SetUp();
        data = std::make_unique<TestDataTable>(
            "G,INTEGER,NULL;SCORE,DOUBLE,8,1,NULL;PRE,DOUBLE,8,1,NULL;W,INTEGER,NULL;NAME,CHAR,8;EMPTY,DOUBLE,8,1,NULL");
        const double g[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3};
        const double score[] = {12.1, 14.3, 11.8, 15.2, 13.7, 14.4, 13.9, 16.2, 15.1, 14.8, 17.4, 14.0};
        const double pre[] = {11.0, 13.9, 12.2, 14.1, 12.5, 13.0, 14.2, 15.1, 14.6, 13.3, 15.2, 13.0};
        for (int i = 0; i < 12; ++i)
            data->append({{"G", N(g[i])}, {"SCORE", N(score[i])}, {"PRE", N(pre[i])}, {"W", N(i == 8 ? 2 : 1)},
                          {"NAME", T("x")}});
        data->append({{"G", N(1)}, {"PRE", N(12.0)}, {"W", N(1)}, {"NAME", T("x")}});  // SCORE missing
        data->var("G").ValueLabel = QStringList({"2 = 'Treated'"});
    }
    void TearDown() override
    {
        recorder.reset();
        HandlerTest::TearDown();
    }

    void startRecording()
    {
        recorder = std::make_unique<RecordedLines>();
    }

    static void choose(const QStringList &x, const QStringList &y) { TestDataTable::choose(x, y, "W"); }

    // The t-test run from its dialog, the user setting the options.
    static void dialogRun(const std::function<void(OptionSet &)> &setOptions)
    {
        HandlerTest::dialogRun(Ttest1Click, setOptions);
    }
    // The t-test run as the interpreter runs a statement: its options in
    // ScriptOptions, the variables in the chooser.
    static void scriptRun(const QString &options) { HandlerTest::scriptRun(Ttest1Click, options); }
    static std::function<void(OptionSet &)> independent(bool oneTail)
    {
        return [oneTail](OptionSet &s) {
            s.setItem("Design", 1);
            s.setText("Value1", "1");
            s.setText("Value2", "2");
            s.setChecked(oneTail ? "Test_OneTail" : "Test_TwoTails", true);
            s.setValue("ConfidenceWidth", 95);
            s.setChecked("ErrorBar", false);
            s.setChecked("DualHistogram", false);
        };
    }

    static QStringList errorBoxes()
    {
        QStringList texts;
        for (const BoxRecord &r : InteractionService::instance().shownBoxes())
            if (r.kind == BoxKind::Error)
                texts << r.text;
        return texts;
    }
};

// Expected numbers, R 4.x:
//   g1 <- c(12.1,14.3,11.8,15.2,13.7); g2 <- c(14.4,13.9,16.2,15.1,15.1,14.8,17.4)
//   (the 15.1 of weight 2 twice; G = 3 and the case without SCORE are not in it)
//   length, mean(), sd(), sd()/sqrt(n): 5 13.42 1.448102 .6476110; 7 15.27143 1.177164 .4449251
//   anova(lm(abs(y - ave(y, g)) ~ factor(g))): F = 0.600318, P = 0.4563862
//   t.test(g1, g2, var.equal = TRUE): t = -2.446597, df = 10, p = 0.03445786 (one tail: half)
//   t.test(g1, g2): t = -2.35634, df = 7.546369, p = 0.04806091
//   r = sign(t) sqrt(t^2 / (t^2 + df)), its interval by the formula of CorrelationConfInterval coded
//   in R with zq = qnorm(0.975) and n = 12, d = 2r / sqrt(1 - r^2):
//     pooled r -.611920 [-.863921, -.052685], d -1.547364 [-3.430791, -.105517];
//     Welch  r -.651064 [-.879217, -.114381], d -1.715533 [-3.690929, -.230273]
QStringList independentPage(bool oneTail)
{
    const QString tails = oneTail ? "1-tail prob." : "2-tail prob.";
    return {
        "INDEPENDENT SAMPLES T-TEST: SCORE by  G",
        "",
        "                            Number               Standard   Standard",
        "                           of Cases     Mean    Deviation     Error",
        "",
        left(" G = 1", 24) + "      5       13.420      1.448      .648",
        left(" G = Treated", 24) + "      7       15.271      1.177      .445",
        "",
        "",
        " Mean difference = -1.851",
        "",
        " Levene's test of homogeneity of variance:  F = .600   P = .456",
        "",
        " Test for equality of means",
        "",
        "      Assumption          t value      df    " + tails,
        "",
        QString("      Equal variance       -2.45       10         ") + (oneTail ? ".017" : ".034"),
        QString("      Unequal variance     -2.36        7.55      ") + (oneTail ? ".024" : ".048"),
        "",
        " Effect size statistics",
        "",
        "      Assumption           Statistics         95% Confidence Interval",
        "",
        "      Equal variance       r = -.6119         [ -.8639  to -.0527]",
        "                           d = -1.547         [ -3.431  to -.1055]",
        "",
        "      Unequal variance     r = -.6511         [ -.8792  to -.1144]",
        "                           d = -1.716         [ -3.691  to -.2303]",
        "",
        "VALID CASES: 12     MISSING CASES: 1",
    };
}

TEST_F(AnalysisHandlerTest, IndependentPagesWithTwoTailsAndOneTail)
{
    for (const bool oneTail : {false, true}) {
        SCOPED_TRACE(oneTail ? "one tail" : "two tails");
        TheNotebook().reset();
        choose({"G"}, {"SCORE"});
        dialogRun(independent(oneTail));
        const QStringList pages = pageContents();
        ASSERT_EQ(pages.size(), 1);
        expectPage(pages.at(0), independentPage(oneTail));
        EXPECT_EQ(pageTitles(), QStringList({"INDEPENDENT SAMPLES T-TEST: SCORE by  G"}));
        EXPECT_FALSE(AnalysisRunOpen());
        EXPECT_EQ(AnalysisOptions(4), nullptr);  // freed by the recording step
    }
}

TEST_F(AnalysisHandlerTest, PairedPage)
{
    // R: x <- c(11.0,13.9,12.2,14.1,12.5,13.0,14.2,15.1,14.6,14.6,13.3,15.2,13.0)
    //    y <- c(12.1,14.3,11.8,15.2,13.7,14.4,13.9,16.2,15.1,15.1,14.8,17.4,14.0)
    //    mean/sd/se: x 13.59231 1.233195 .3420267; y 14.46154 1.497819 .4154200; x - y -.8692308 .7192411 .1994797
    //    cor.test(x, y): r = 0.878981, p = 7.590599e-05 (one tail: half)
    //    t.test(x, y, paired = TRUE): t = -4.357449, df = 12, p = 0.0009325386
    //    r = -sqrt(t^2 / (t^2 + 12)) = -.782781 [-.924127, -.391418]; d -2.515774 [-4.837296, -.850711]
    //    (n = 13, zq = qnorm(0.975))
    choose({"PRE"}, {"SCORE"});
    dialogRun([](OptionSet &s) {
        s.setItem("Design", 0);
        s.setChecked("Test_TwoTails", true);
        s.setValue("ConfidenceWidth", 95);
        s.setChecked("ErrorBar", false);
        s.setChecked("DualHistogram", false);
    });
    const QStringList pages = pageContents();
    ASSERT_EQ(pages.size(), 1);
    expectPage(pages.at(0),
               {
                   "PAIRED SAMPLES T-TEST: SCORE by  PRE",
                   "",
                   "      Variable      Number               Standard   Standard",
                   "                   of Cases     Mean    Deviation     Error",
                   "",
                   "      PRE             13       13.592      1.233      .342",
                   "      SCORE           13       14.462      1.498      .415",
                   "",
                   "",
                   " Difference   Standard  Standard |        2-tail |     t    Degree of  2-tail",
                   "    Mean     Deviation   Error   |  Corr.  Prob. |   Value   freedom    Prob.",
                   "                                 |               |",
                   "    -.8692     .7192     .1995   |  .879    .000 |   -4.36      12      .001",
                   "",
                   " Effect size statistics",
                   "",
                   "            Statistics        95% Confidence Interval",
                   "",
                   "            r = -.7828         [ -.9241  to -.3914]",
                   "            d = -2.516         [ -4.837  to -.8507]",
                   "",
                   "VALID CASES: 13     MISSING CASES: 1",
               });
}

TEST_F(AnalysisHandlerTest, ScriptStatementsGiveTheDialogsPage)
{
    choose({"G"}, {"SCORE"});
    dialogRun(independent(false));
    const QString dialogPage = pageContents().value(0);

    // T-TEST SCORE BY G / GROUP(1,2) 2TAIL;  -- every keyword control is reset: no chart page
    TheNotebook().reset();
    scriptRun("GROUP(1,2) 2TAIL");
    EXPECT_EQ(pageContents(), QStringList({dialogPage}));
    EXPECT_EQ(TheChartBook().NbGPages(), 0);
    EXPECT_TRUE(errorBoxes().isEmpty());

    // ... ERRORCHART HISTOGRAM adds both chart pages
    TheNotebook().reset();
    scriptRun("GROUP(1,2) 2TAIL ERRORCHART HISTOGRAM");
    EXPECT_EQ(pageContents(), QStringList({dialogPage}));
    ASSERT_EQ(TheChartBook().NbGPages(), 2);
    EXPECT_EQ(TheChartBook().page(1)->GraphType, 10);
    EXPECT_EQ(TheChartBook().page(2)->GraphType, 21);

    // GROUP(1,2) ERRORCHART CIBAR CI=90: 90 % confidence-interval bars, one tail by default.
    // R: qt(0.95, 4) * sd(g1) / sqrt(5) = 1.38060742, qt(0.95, 6) * sd(g2) / sqrt(7) = 0.86457151
    TheChartBook().DeleteAllCharts();
    TheNotebook().reset();
    scriptRun("GROUP(1,2) ERRORCHART CIBAR CI=90");
    ASSERT_EQ(TheChartBook().NbGPages(), 1);
    const GraphPage &bars = *TheChartBook().page(1);
    EXPECT_EQ(bars.label(2), "Mean and 90% C.I. of SCORE");
    EXPECT_NEAR(bars.stat(1, 1), 1.38060742, 1e-4);
    EXPECT_NEAR(bars.stat(2, 1), 0.86457151, 1e-4);
    const QStringList lines = linesOf(pageContents().value(0));
    EXPECT_EQ(lines.value(15), "      Assumption          t value      df    1-tail prob.");
    EXPECT_EQ(lines.value(22), "      Assumption           Statistics         90% Confidence Interval");

    // an option nobody knows stops the script before anything runs
    TheNotebook().reset();
    scriptRun("GROUP(1,2) NONSENSE");
    EXPECT_TRUE(pageContents().isEmpty());
    EXPECT_TRUE(StopRequested);
}

TEST_F(AnalysisHandlerTest, RecordedCommandReplaysTheRun)
{
    startRecording();
    choose({"G"}, {"SCORE"});
    dialogRun(independent(true));
    const QStringList recorded = recorder->Lines();
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded.at(0), "T-TEST SCORE by G");
    EXPECT_EQ(recorded.at(1), "  /GROUP (1,2) 1TAIL CI=95;");

    QString options = recorded.at(1).mid(3);
    options.chop(1);
    const QString dialogPage = pageContents().value(0);
    TheNotebook().reset();
    scriptRun(options);
    EXPECT_EQ(pageContents(), QStringList({dialogPage}));
    EXPECT_EQ(recorder->Lines().size(), 2);  // a script run records nothing

    // a cancelled dialog runs and records nothing
    TheNotebook().reset();
    OptionApplication.showDialog = [](OptionSet &) { return false; };
    Ttest1Click();
    EXPECT_TRUE(pageContents().isEmpty());
    EXPECT_EQ(recorder->Lines().size(), 2);
}

TEST_F(AnalysisHandlerTest, LongCommandsContinueOnLinesStartingWithTwoBlanks)
{
    startRecording();
    ChooserModel &c = TheChooser();
    for (int i = 0; i < 12; ++i)
        c.DepList << QStringLiteral("VARIABLE%1").arg(i, 2, 10, QChar(u'0'));
    AnalysisVarNames = c.DepList;
    RecordedOptions = QStringList({"&MARKER", "", "OPTION=1"});
    WriteRecordedCommand(nullptr, "DESC", 1);
    const QStringList lines = recorder->Lines();
    ASSERT_EQ(lines.size(), 3);
    // "DESC" and six names of 10 characters fill 4 + 6 * 11 = 70; the seventh would pass 79
    EXPECT_EQ(lines.at(0), "DESC VARIABLE00 VARIABLE01 VARIABLE02 VARIABLE03 VARIABLE04 VARIABLE05");
    EXPECT_EQ(lines.at(1), "  VARIABLE06 VARIABLE07 VARIABLE08 VARIABLE09 VARIABLE10 VARIABLE11");
    EXPECT_EQ(lines.at(2), "  /OPTION=1;");
    EXPECT_TRUE(RecordedOptions.isEmpty());
}

TEST_F(AnalysisHandlerTest, NoticeAndEmptyPages)
{
    // a pair without any valid case: heading, empty line, the notice; no engine
    choose({"G"}, {"EMPTY"});
    dialogRun(independent(false));
    expectPage(pageContents().value(0),
               {"INDEPENDENT SAMPLES T-TEST: EMPTY by  G", "", "*** NO VALID CASES ***"});

    // a group value that is no number: the page keeps its heading, the error
    // is shown once, the run is closed and the command recorded
    startRecording();
    TheNotebook().reset();
    choose({"G"}, {"SCORE"});
    dialogRun([](OptionSet &s) {
        independent(false)(s);
        s.setText("Value2", "abc");
    });
    expectPage(pageContents().value(0), {"INDEPENDENT SAMPLES T-TEST: SCORE by  G"});
    EXPECT_EQ(errorBoxes(), QStringList({GetIntlString(798) + "abc"}));
    EXPECT_TRUE(StopRequested);
    EXPECT_FALSE(AnalysisRunOpen());
    EXPECT_EQ(recorder->Lines().value(0), "T-TEST SCORE by G");
}

TEST_F(AnalysisHandlerTest, NonNumericChoices)
{
    // No: nothing is read or computed, every pair's page is empty
    choose({"NAME", "G"}, {"SCORE"});
    InteractionService::instance().queueAnswer(mrNo);
    dialogRun(independent(false));
    const QStringList refused = pageContents();
    ASSERT_EQ(refused.size(), 2);
    for (const QString &page : refused)
        EXPECT_TRUE(page.endsWith("\r\n\r\n*** NO VALID CASES ***\r\n")) << page.toStdString();
    EXPECT_TRUE(StopRequested);
    TheNotebook().reset();

    // Yes: the text variable leaves the list, the pages follow the list as it is now
    InteractionService::instance().queueAnswer(mrYes);
    dialogRun(independent(false));
    EXPECT_EQ(pageTitles(), QStringList({"INDEPENDENT SAMPLES T-TEST: SCORE by  G"}));
    expectPage(pageContents().value(0), independentPage(false));
}

TEST_F(AnalysisHandlerTest, PairLoopOrderProgressAndCancel)
{
    RunWindowProbe progress;
    choose({"G", "PRE", "W"}, {"SCORE", "PRE"});
    QStringList visits, counters;
    {
        const ScopedAnalysisRun run;
        PairLoop("TEST:", [&] {
            visits << QStringLiteral("%1-%2").arg(CurrentXIndex).arg(CurrentYIndex);
            counters << progress.pages.value(progress.pages.size() - 1);
            if (visits.size() == 2) {
                ScriptRunning = true;
                RunWindowProbe::cancel();  // Cancel after the second page
            }
        });
    }
    EXPECT_EQ(visits, QStringList({"1-1", "1-2"}));
    EXPECT_EQ(counters, QStringList({"1/6", "2/6"}));
    EXPECT_FALSE(ScriptRunning);  // the script stops too
    EXPECT_EQ(pageTitles(), QStringList({"TEST: SCORE by  G", "TEST: PRE by  G", "TEST: SCORE by  PRE",
                                         "TEST: PRE by  PRE", "TEST: SCORE by  W", "TEST: PRE by  W"}));
    const QStringList pages = pageContents();
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(pages.at(i).endsWith("*** NO VALID CASES ***\r\n")) << i;
    EXPECT_EQ(progress.runsEnded, 1);
}

TEST_F(AnalysisHandlerTest, AnEngineErrorClosesPageAndRunAndIsShownOnce)
{
    choose({"G"}, {"SCORE", "PRE"});
    int calls = 0;
    RunAnalysisHandler([&] {
        const ScopedAnalysisRun run;
        PairLoop("TEST:", [&] {
            PageLines << "written";
            if (++calls == 1)
                throw std::runtime_error("engine failed");
        });
    });
    EXPECT_EQ(calls, 1);  // the loop ends at the error
    EXPECT_EQ(pageContents(), QStringList({"TEST: SCORE by  G\r\nwritten\r\n"}));
    EXPECT_FALSE(AnalysisRunOpen());
    EXPECT_EQ(errorBoxes(), QStringList({"engine failed"}));
    EXPECT_TRUE(StopRequested);
}

TEST_F(AnalysisHandlerTest, OtherLoopShapes)
{
    choose({"G"}, {"SCORE", "PRE"});
    QStringList seen;
    {
        const ScopedAnalysisRun run;
        OneVariableLoop("ONE:", [&] { seen << QString::number(CurrentXIndex); }, false);
        YLoop("Y LOOP: ", [&] { seen << "y" + QString::number(CurrentYIndex); }, true);
        SinglePage("SINGLE", [&] { seen << "single"; }, false);
    }
    EXPECT_EQ(seen, QStringList({"1", "2", "3", "y1", "y2", "single"}));
    EXPECT_EQ(pageTitles(), QStringList({"ONE: G   ", "ONE: SCORE   ", "ONE: PRE   ", "Y LOOP: SCORE   ",
                                         "Y LOOP: PRE   ", "SINGLE"}));
    const QStringList pages = pageContents();
    EXPECT_FALSE(pages.at(3).contains("NO VALID CASES"));  // CaseCount := 1 in the Y loop
    EXPECT_TRUE(pages.at(5).endsWith("*** NO VALID CASES ***\r\n"));

    // a one-variable loop that skips when stopped makes no page after Cancel
    TheNotebook().reset();
    {
        const ScopedAnalysisRun run;
        OneVariableLoop("ONE:", [&] { StopRequested = true; }, true);
    }
    EXPECT_EQ(pageContents().size(), 1);
}

TEST_F(AnalysisHandlerTest, DescriptivesPage)
{
    startRecording();
    // nothing chosen: the chooser comes first
    OptionSetServices.openChooser = [] { choose({"PRE"}, {"EMPTY"}); };
    Descriptives2Click();
    const QStringList pages = pageContents();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pageTitles(), QStringList({"DESCRIPTIVES"}));
    EXPECT_TRUE(pages.at(0).startsWith("DESCRIPTIVES\r\n"));
    EXPECT_FALSE(pages.at(0).contains("NO VALID CASES"));
    EXPECT_EQ(recorder->Lines(), QStringList({"DESC PRE EMPTY;"}));

    // the chooser closed without a choice: nothing runs
    TheNotebook().reset();
    choose({}, {});
    OptionSetServices.openChooser = [] {};
    Descriptives2Click();
    EXPECT_TRUE(pageContents().isEmpty());
    EXPECT_EQ(recorder->Lines().size(), 1);
}

TEST(AnalysisCommandTable, RowsAgreeWithTheAnalysisCodes)
{
    const AnalysisCommand *ttest = FindAnalysisCommand("t-test");
    ASSERT_NE(ttest, nullptr);
    EXPECT_EQ(ttest->word, "T-TEST");
    EXPECT_EQ(ttest->analysisType, 4);
    EXPECT_EQ(ttest->listForm, 2);
    EXPECT_EQ(ttest->handler, &Ttest1Click);
    EXPECT_EQ(FindAnalysisCommandOfType(4), ttest);
    const AnalysisCommand *desc = FindAnalysisCommand("DESC");
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->handler, &Descriptives2Click);
    EXPECT_EQ(desc->listForm, 1);
    EXPECT_EQ(GetIntlString(desc->titleText), "DESCRIPTIVES");
    EXPECT_EQ(FindAnalysisCommand("NOSUCH"), nullptr);
    EXPECT_EQ(FindAnalysisCommandOfType(-1), nullptr);
}

} // namespace
