// The time-series, single-case and sensitivity handlers: whole pages from
// the dialog and from script statements, and what they record.
#include "notebook/series_handlers.h"

#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/shell_services.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"

#include "handler_test_support.h"
#include "recorded_lines.h"
#include "test_data_table.h"

#include <functional>
#include <memory>

namespace {

using Settings = std::function<void(OptionSet &)>;

// Gives the tests a table of eleven cases in which the columns are filled to different depths:
// SALES has ten values, PHASE and SCORE seven, RISK and STATE eleven. The case counts at the foot
// of the expected pages follow from this.
class SeriesHandlerTest : public HandlerTest
{
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        // SALES: the example series (a missing 11th case); PHASE and SCORE: a
        // single-case A-B-A design; RISK and STATE: scores of five positive
        // cases and six controls; NAME a text.
        data = std::make_unique<TestDataTable>("SALES,DOUBLE,8,0,NULL;PHASE,DOUBLE,8,0,NULL;SCORE,DOUBLE,8,3,NULL;"
                                               "RISK,DOUBLE,8,0,NULL;STATE,DOUBLE,8,0,NULL;NAME,CHAR,8");
        const double sales[] = {3, 5, 4, 6, 8, 7, 9, 12, 10, 11};
        const double phase[] = {1, 1, 1, 2, 2, 1, 1};
        const double score[] = {2, 4, 3, 7, 9, 5, 6};
        const double risk[] = {5, 7, 8, 9, 9, 1, 2, 3, 5, 6, 9};
        // A field that is not set stays NULL and counts as missing. That gives 10 valid and 1
        // missing for SALES, and 7 valid and 4 missing for SCORE by PHASE.
        for (int i = 0; i < 11; ++i) {
            data->table.append();
            if (i < 10)
                data->table.setValue(data->field("SALES"), N(sales[i]));
            if (i < 7) {
                data->table.setValue(data->field("PHASE"), N(phase[i]));
                data->table.setValue(data->field("SCORE"), N(score[i]));
            }
            data->table.setValue(data->field("RISK"), N(risk[i]));
            // The first five scores in risk, 5 7 8 9 9, belong to the positive cases and the other
            // six to the controls, so reordering that array changes the area under the curve.
            data->table.setValue(data->field("STATE"), N(i < 5 ? 1 : 0));
            data->table.setValue(data->field("NAME"), T("x"));
            data->table.post();
        }
    }
};

// A correlogram bar with "*" from `from` to `to` and dots at the positions given.
QString bar(int from, int to, std::initializer_list<int> dots)
{
    // Positions count from 1 and have to lie within 1..40, the fixed width of a bar; the blanks
    // behind the last mark are part of the result.
    QString b(40, u' ');
    for (int p = from; p <= to; ++p)
        b[p - 1] = u'*';
    // Dots are set after the stars and win where both fall on one position. For lag 1 both end at
    // 32, which the expected page writes as stars to 31 and a dot at 32.
    for (int p : dots)
        b[p - 1] = u'.';
    return b;
}

// Eight segments of five characters and a closing "-+" follow 32 blanks. The fifth plus, the zero
// mark, is thus in column 53. A bar starts after 33 characters of figures and blanks, so its
// position 20 falls in column 53 as well.
QString axisLine()
{
    const QString run(4, QChar(0x2014));
    return QString(32, u' ') + "+" + run + "+" + run + "+" + run + "+" + run + "+" + run + "+" + run + "+" + run
           + "+" + run + "-+";
}

// Returns a function that sets the controls later, when the dialog is run. It holds lags by value
// because it outlives this call.
Settings timeSeriesOptions(int lags)
{
    return [lags](OptionSet &s) {
        s.setChecked("ACF", true);
        s.setChecked("PACF", true);
        s.setValue("NBLag", lags);
        s.setChecked("GraphPlot2", true);
    };
}

// The example series 3, 5, 4, 6, 8, 7, 9, 12, 10, 11. R:
//   acf(x, 4): .609091 .442424 .136364 -.163636; SE sqrt((1 + 2 sum(r[j]^2, j < k)) / 10):
//     .316228 .417371 .461894 .465903; p = 2 * pt(-|r| / SE, 10): .082966 .314064 .773859 .732707
//   pacf(x, 4): .609091 .113564 -.276505 -.330331; SE sqrt(1/10); p .082966 .726972 .402420 .320802
// Bars by hand: "*" from 20 to 20 + round(20 r), "." at 20 -+ round(39.2 SE):
//   ACF: 32 (dot over the star) and 8; 29, dots 36 and 4; 23, dots 38 and 2; 17, dots 38 and 2
//   PACF: dots 8 and 32; stars to 32, 22, 14, 13
TEST_F(SeriesHandlerTest, TimeSeriesPage)
{
    // The first list holds the X variables, the second the Y variables; a series may come from
    // either.
    TestDataTable::choose({}, {"SALES"});
    dialogRun(Timeseries1Click, timeSeriesOptions(4));
    ASSERT_EQ(pages().size(), 1);
    // the empty description adds its indent
    EXPECT_EQ(pages(&NotebookItem::title), QStringList({"TIME-SERIES:  SALES   "}));
    const QString heading = "    Lag   corr.   S.E.    P    -1       -0.5        0        0.5        +1";
    const QString blank5(5, u' ');
    // The factor 39.2 in the bar positions is 1.96 times the 20 positions per unit, so the dots
    // mark the 95% limits. For lag 2 of the first plot, 39.2 * .417 is 16.4, which puts them at 20
    // + 16 = 36 and 20 - 16 = 4.
    expectPage(pages().value(0), {
                                     "TIME-SERIES:  SALES   ",
                                     "",
                                     "  Plot of autocorrelations",
                                     "",
                                     heading,
                                     axisLine(),
                                     "     1    .609   .316   .083" + blank5 + bar(20, 31, {32, 8}),
                                     "     2    .442   .417   .314" + blank5 + bar(20, 29, {36, 4}),
                                     "     3    .136   .462   .774" + blank5 + bar(20, 23, {38, 2}),
                                     "     4   -.164   .466   .733" + blank5 + bar(17, 20, {38, 2}),
                                     "",
                                     "  Plot of partial autocorrelations",
                                     "",
                                     heading,
                                     axisLine(),
                                     "     1    .609   .316   .083" + blank5 + bar(20, 31, {32, 8}),
                                     "     2    .114   .316   .727" + blank5 + bar(20, 22, {32, 8}),
                                     "     3   -.277   .316   .402" + blank5 + bar(14, 20, {32, 8}),
                                     "     4   -.330   .316   .321" + blank5 + bar(13, 20, {32, 8}),
                                     "",
                                     "VALID CASES: 10     MISSING CASES: 1",
                                 });
    // Both correlograms are text on the page; the single chart is the plot of the series asked for
    // with GraphPlot2.
    ASSERT_EQ(TheChartBook().NbGPages(), 1);
    EXPECT_EQ(TheChartBook().page(1)->GraphType, 18);
    EXPECT_EQ(TheChartBook().page(1)->GLabels.value(2), "Time series of SALES");
    EXPECT_FALSE(AnalysisRunOpen());
    // No option set may be left registered once the handler has returned.
    EXPECT_EQ(OptionsOf("opTimeSeries"), nullptr);
}

TEST_F(SeriesHandlerTest, TimeSeriesPagesThatEndEarly)
{
    // one page per variable, X list then Y list
    TestDataTable::choose({"SCORE"}, {"SALES"});
    dialogRun(Timeseries1Click, [](OptionSet &s) {
        s.setChecked("TakeLog", true);
        s.setChecked("ACF", true);
    });
    EXPECT_EQ(pages(&NotebookItem::title), QStringList({"TIME-SERIES:  SCORE   ", "TIME-SERIES:  SALES   "}));
    const QStringList logged = linesOf(pages().value(1));
    EXPECT_EQ(logged.value(2), "Transformation : Natural logged");

    // a value of 0 cannot be logged: the notice alone, not even the case count
    TheNotebook().reset();
    // Charts from the run above would otherwise be counted in the check that only SCORE's chart
    // exists.
    TheChartBook().DeleteAllCharts();
    // This twelfth case stays in the table for the rest of the test and brings SALES to eleven
    // values.
    data->append({{"SALES", N(0)}});
    dialogRun(Timeseries1Click, [](OptionSet &s) {
        s.setChecked("TakeLog", true);
        s.setChecked("GraphPlot2", true);
    });
    expectPage(pages().value(1), {"TIME-SERIES:  SALES   ", "", "*** Unable to take natural log of the series ***"});
    EXPECT_EQ(TheChartBook().NbGPages(), 1);  // SCORE's chart only

    // moving samples of 12 over 11 values leave nothing
    TheNotebook().reset();
    TestDataTable::choose({}, {"SALES"});
    dialogRun(Timeseries1Click, [](OptionSet &s) {
        // Item 2 of OnWhat with BinSize 12 asks for moving samples of twelve. Eleven values give
        // 11 - 12 + 1 = 0 of them, and here, unlike after the failed logarithm, the page also gets
        // the notice about valid cases.
        s.setItem("OnWhat", 2);
        s.setValue("BinSize", 12);
    });
    expectPage(pages().value(0), {"TIME-SERIES:  SALES   ", "", "*** Unable to calculate this statistic ***", "",
                                  "*** NO VALID CASES ***"});
}

TEST_F(SeriesHandlerTest, SingleCasePage)
{
    TestDataTable::choose({"PHASE"}, {"SCORE"});
    // Item 1 of Statistics is the setting that a script statement gives with BRIEF.
    dialogRun(Singlecasedesign1Click, [](OptionSet &s) { s.setItem("Statistics", 1); });
    EXPECT_EQ(pages(&NotebookItem::title), QStringList({"SINGLE-CASE EXPERIMENTAL DESIGN:  SCORE by  PHASE"}));
    // by hand: (2 4 3), (7 9), (5 6)
    const QString code1 = "     PHASE = " + QString("1.00").leftJustified(12);
    // PHASE runs 1 1 1 2 2 1 1, and the return to 1 gets a row of its own. Merged by code, the
    // scores 2 4 3 5 6 would give one row with mean 4.000 instead of 3.000 and 5.500. The standard
    // deviation divides by N - 1: for 7 and 9 it is the root of 2, 1.414.
    expectPage(pages().value(0),
               {
                   "SINGLE-CASE EXPERIMENTAL DESIGN:  SCORE by  PHASE",
                   "",
                   "Descriptive statistics",
                   "",
                   "     Condition                 Mean       S.D.    Minimum    Maximum       Total      N",
                   "",
                   code1 + "     3.000      1.000      2.000      4.000       9.000      3",
                   "     PHASE = " + QString("2.00").leftJustified(12)
                       + "     8.000      1.414      7.000      9.000      16.000      2",
                   code1 + "     5.500       .707      5.000      6.000      11.000      2",
                   "",
                   "VALID CASES: 7     MISSING CASES: 4",
               });
    ASSERT_EQ(TheChartBook().NbGPages(), 1);
    EXPECT_EQ(TheChartBook().page(1)->GraphType, 19);

    // only the outcome must be numeric: a text condition is read, not refused
    TheNotebook().reset();
    // Boxes shown by earlier runs are dropped, so that the check below speaks for the next run
    // alone.
    InteractionService::instance().clearShownBoxes();
    TestDataTable::choose({"NAME"}, {"SCORE"});
    dialogRun(Singlecasedesign1Click, [](OptionSet &) {});
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(pages().size(), 1);
}

TEST_F(SeriesHandlerTest, SensitivityPageAndWeights)
{
    TestDataTable::choose({"RISK"}, {"STATE"});
    dialogRun(Sensitivity1Click, [](OptionSet &s) { s.setChecked("Orientation_Higher", true); });
    EXPECT_EQ(pages(&NotebookItem::title), QStringList({"SENSITIVITY ANALYSIS: STATE by  RISK"}));
    const QStringList lines = linesOf(pages().value(0));
    // The area is the share of pairs in which the positive case scores higher, a tie counting one
    // half. Against the controls 1 2 3 5 6 9, the positives 5 7 8 9 9 win 3.5, 5, 5, 5.5 and 5.5
    // pairs, together 24.5 of 30, which is .8167.
    EXPECT_TRUE(lines.contains("  Area under ROC curve =     .8167"));
    EXPECT_EQ(lines.value(lines.size() - 1), "VALID CASES: 11     MISSING CASES: 0");
    EXPECT_EQ(TheChartBook().NbGPages(), 1);
    EXPECT_EQ(AnalysisOptions(11), nullptr);

    // a case of weight 2 counts as two cases (R: rep())
    TestDataTable weighted("RISK,DOUBLE,8,0,NULL;STATE,DOUBLE,8,0,NULL;W,DOUBLE,8,0,NULL");
    // The first element names its type and thereby fixes the type of the list; the plain braces
    // after it are converted to the same tuple.
    for (const auto &[risk, state, w] : {std::tuple{5, 1, 2}, {7, 1, 1}, {9, 1, 2}, {2, 0, 2}, {5, 0, 1}, {8, 0, 1}})
        weighted.append({{"RISK", N(risk)}, {"STATE", N(state)}, {"W", N(w)}});
    TestDataTable::choose({"RISK"}, {"STATE"}, "W");
    TheNotebook().reset();
    dialogRun(Sensitivity1Click, [](OptionSet &s) { s.setChecked("Orientation_Higher", true); });
    const QString weightedPage = pages().value(0);

    // The same cases written out, with the rows of weight 2 given twice. The weights 2 1 2 2 1 1
    // add up to 9, so nine rows stand for the six above.
    TestDataTable repeated("RISK,DOUBLE,8,0,NULL;STATE,DOUBLE,8,0,NULL");
    for (const auto &[risk, state] : {std::pair{5, 1}, {5, 1}, {7, 1}, {9, 1}, {9, 1}, {2, 0}, {2, 0}, {5, 0}, {8, 0}})
        repeated.append({{"RISK", N(risk)}, {"STATE", N(state)}});
    TestDataTable::choose({"RISK"}, {"STATE"});
    TheNotebook().reset();
    dialogRun(Sensitivity1Click, [](OptionSet &s) { s.setChecked("Orientation_Higher", true); });
    // Whole pages are compared, so the weights must reach the statistics as well as the case
    // count, which is 9 and not the 6 rows read.
    EXPECT_EQ(pages().value(0), weightedPage);
    EXPECT_TRUE(weightedPage.contains("VALID CASES: 9     MISSING CASES: 0"));
}

// Each statement gives the page of the equal dialog run.
TEST_F(SeriesHandlerTest, StatementsGiveTheDialogsPages)
{
    // The selection in x and y serves both runs of a row. The statement field holds just the part
    // after the slash, while title shows the full command in failure messages.
    struct Case
    {
        const char *title;
        void (*handler)();
        QStringList x, y;
        QString statement;
        Settings dialog;
    } cases[] = {
        {"TIME-SERIES SALES / LOG DIFF=1 ACF PACF LAG=12 PLOT",
         Timeseries1Click,
         {},
         {"SALES"},
         "LOG DIFF=1 ACF PACF LAG=12 PLOT",
         [](OptionSet &s) {
             // DIFF=1 stands for two controls, the check box and the number. Ten values leave nine
             // differences, fewer than the twelve lags asked for, and both ways of running must
             // treat that alike.
             s.setChecked("TakeLog", true);
             s.setChecked("TakeDifference", true);
             s.setValue("NbDifferences", 1);
             timeSeriesOptions(12)(s);
         }},
        {"SCED SCORE by PHASE / BRIEF MAVG(3) RBAR CI=95",
         Singlecasedesign1Click,
         {"PHASE"},
         {"SCORE"},
         "BRIEF MAVG(3) RBAR CI=95",
         [](OptionSet &s) {
             // BRIEF is item 1 of Statistics; MAVG(3) needs both the kind of smoothing and its
             // text; RBAR and CI=95 set the control bars and their width.
             s.setItem("Statistics", 1);
             s.setItem("TypeSmooth", 1);
             s.setText("SmoothString", "3");
             s.setChecked("ControlBars", true);
             s.setText("ConfidenceWidth", "95");
         }},
        {"SENSITIVITY STATE by RISK / VALUE=1 HIGH SSTAT ESTAT ROC",
         Sensitivity1Click,
         {"RISK"},
         {"STATE"},
         "VALUE=1 HIGH SSTAT ESTAT ROC",
         [](OptionSet &s) {
             // SSTAT, ESTAT and ROC need no line here because the dialog starts with them on, as
             // the recorded command of an unchanged dialog shows further down.
             s.setText("Value", "1");
             s.setChecked("Orientation_Higher", true);
         }},
        // neither LOW nor HIGH: LOW
        {"SENSITIVITY STATE by RISK / VALUE=1 SSTAT",
         Sensitivity1Click,
         {"RISK"},
         {"STATE"},
         "VALUE=1 SSTAT",
         [](OptionSet &s) {
             // Keywords left out of a statement switch their tables off, so the dialog has to
             // clear the two that are on from the start. It also starts with the higher
             // orientation, hence the explicit change to the lower one.
             s.setChecked("Orientation_Lower", true);
             s.setChecked("ErrorRateStats", false);
             s.setChecked("ROCCurve", false);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        TestDataTable::choose(c.x, c.y);
        dialogRun(c.handler, c.dialog);
        const QStringList dialog = outcome();
        // Two empty outcomes would compare as equal, so a dialog run that produced nothing has to
        // fail here.
        ASSERT_FALSE(dialog.isEmpty());
        scriptRun(c.handler, c.statement);
        EXPECT_EQ(outcome(), dialog);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    }
}

// A value that cannot be read brings up one box and leaves the control as it was; the rest of the
// statement still applies. The page therefore equals that of a dialog run with Value 1, and HIGH
// and SSTAT, which follow the bad value, have taken effect.
TEST_F(SeriesHandlerTest, ValuesThatAreNoNumberKeepTheControlsValue)
{
    TestDataTable::choose({"RISK"}, {"STATE"});
    dialogRun(Sensitivity1Click, [](OptionSet &s) {
        s.setText("Value", "1");
        s.setChecked("Orientation_Higher", true);
        s.setChecked("ErrorRateStats", false);
        s.setChecked("ROCCurve", false);
    });
    const QStringList dialog = outcome();
    scriptRun(Sensitivity1Click, "VALUE=abc HIGH SSTAT");
    EXPECT_EQ(boxTexts(), QStringList({"Invalid number"}));
    EXPECT_EQ(outcome(), dialog);
}

TEST_F(SeriesHandlerTest, RecordedCommands)
{
    // Created before the first run, as the first recorded command has to be at the very start of
    // the text.
    RecordedLines recorder;
    TestDataTable::choose({}, {"SALES"});
    dialogRun(Timeseries1Click, [](OptionSet &s) {
        s.setChecked("TakeDifference", true);
        s.setValue("NbDifferences", 2);
        s.setChecked("Seasonality", true);
        s.setValue("NbSeasons", 3);
    });
    TestDataTable::choose({"PHASE"}, {"SCORE"});
    dialogRun(Singlecasedesign1Click, [](OptionSet &s) {
        s.setItem("TypeSmooth", 1);
        s.setText("SmoothString", "3");
    });
    TestDataTable::choose({"RISK"}, {"STATE"});
    // Nothing is changed in this dialog, so the command recorded for it spells out the initial
    // settings: VALUE=1 HIGH SSTAT ESTAT ROC.
    dialogRun(Sensitivity1Click, [](OptionSet &) {});
    // Joining with line breaks lets the checks cover the layout too: the variables on one line,
    // then the options on a line indented by two blanks and opened by a slash.
    const QString recorded = recorder.Lines().join('\n');
    EXPECT_TRUE(recorded.startsWith("TIME-SERIES SALES\n  /")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("DIFF=2")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("SEASON=3")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("\nSCED SCORE by PHASE\n  /")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("MAVG(3)")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("\nSENSITIVITY STATE by RISK\n  /VALUE=1 HIGH SSTAT ESTAT ROC;"))
        << recorded.toStdString();

    // a cancelled dialog runs and records nothing
    const int lines = int(recorder.Lines().size());
    // The three pages made above have to go first, or the check for no pages would fail.
    TheNotebook().reset();
    // Returning false stands for a cancelled dialog. The handlers are then called directly, so
    // that this function answers them.
    OptionApplication.showDialog = [](OptionSet &) { return false; };
    Timeseries1Click();
    Singlecasedesign1Click();
    EXPECT_TRUE(pages().isEmpty());
    EXPECT_EQ(recorder.Lines().size(), lines);
    // The cancelled path, too, must not leave an option set registered.
    EXPECT_EQ(OptionsOf("opSCED"), nullptr);
}

} // namespace
