/*
 * Drives analysis runs through global state: StartAnalysis or a ScopedAnalysisRun opens a run,
 * Entete builds a page's heading, the page's read step sets CaseCount, its engine step appends to
 * PageLines, and closing the page turns those lines into a notebook item. The chooser's lists are
 * filled before the run opens, because the number of pages comes from them or from the Nx given to
 * Entete. Lambdas placed in ShellHooks record gauge values and window calls. The fixture resets
 * the globals so that one test's lists, hooks and pages don't reach the next.
 */
#include "notebook/run_protocol.h"

#include "analysis/case_matrix.h"
#include "core/project_state.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "chartbook/chart_book.h"
#include "data/variable_info.h"
#include "analysis/chooser_model.h"
#include "notebook/notebook_model.h"
#include "core/shell_services.h"
#include "core/shared_state.h"

#include "qstring_print.h"
#include "run_window_probe.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Fields 0..4 of a small data file: AGE (no description), POST and PRE
// (described), and two names longer than twelve characters.
class RunProtocolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VarInfoList.clear();
        // The order of these calls gives the field indexes that the tests pass to Entete as Nx and
        // Ny: AGE 0, POST 1, PRE 2, VERYLONGNAME_Y 3, VERYLONGNAME_X 4. A variable inserted among
        // them shifts the expected headings.
        addVariable("AGE", "");
        addVariable("POST", "  Post-test score ");
        addVariable("PRE", "Pre-test score");
        addVariable("VERYLONGNAME_Y", "");
        addVariable("VERYLONGNAME_X", "long x");
        addVariable("X1", "");
        addVariable("X2", "");
        addVariable("X3", "");
        addVariable("Y1", "");
        addVariable("Y2", "");
        // Notebook items record the file name without its folder, so the pair test expects
        // "trial.DBF" from this path.
        ProjectFileName = QStringLiteral("/data/projects/trial.DBF");
        DataFileName = ProjectFileName;
        TheChooser() = ChooserModel();
        AnalysisVarNames.clear();
        ShellHooks = ShellServices();
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        StopRequested = false;
        ScriptRunning = false;
        CaseCount = 0;
        PageLines.clear();
    }

    void TearDown() override
    {
        // The hooks may still hold lambdas that captured locals of the finished test by reference,
        // so they must not outlive it.
        ShellHooks = ShellServices();
        VarInfoList.clear();
        ProjectFileName.clear();
        DataFileName.clear();
        ScriptRunning = false;
        StopRequested = false;
    }

    static void addVariable(const char *name, const char *description)
    {
        auto info = NewVariableInfo(QString::fromLatin1(name), ftFloat, 8, 2);
        info->Description = QString::fromLatin1(description);
        VarInfoList.append(std::move(info));
    }

    // Takes the item with the highest index, which is the page closed last. The notebook must not
    // be empty, as the index would then be -1.
    static QString lastPageContent()
    {
        const NotebookModel &m = TheNotebook();
        return m.item(m.count() - 1).content;
    }
};

} // namespace

TEST_F(RunProtocolTest, HeadingsOfEveryKind)
{
    // Vx and Vy are positions counted from 1 in the chosen lists, Nx and Ny the matching field
    // indexes: 2, 2 in the second row is the second name, PRE, at field 2. With Vx 0 there is no
    // variable, and Nx holds the number of pages instead.
    struct Case
    {
        const char *name;
        // S2 decides the form: empty for one variable, "by " for a pair, where the Y name is
        // printed before the X name.
        QString S1, S2;
        int Vx, Nx, Vy, Ny;
        bool filterOn;
        QString filter;
        // Expected PageLines, entry by entry. A pair with at least one description takes four
        // entries, its names cut or padded to twelve characters: PRE gets nine blanks, while
        // VERYLONGNAME_X loses two characters and its description follows at once. The title keeps
        // the full names.
        QStringList lines;
        QString title;
        int total;
    } cases[] = {
        {"one variable without description: three trailing blanks", "FREQUENCIES:", "", 1, 0, 0, -1, false, "",
         {"FREQUENCIES: AGE   "}, "FREQUENCIES: AGE   ", 5},
        {"one variable with description", "FREQUENCIES:", "", 2, 2, 0, -1, false, "",
         {"FREQUENCIES: PRE   Pre-test score"}, "FREQUENCIES: PRE   Pre-test score", 5},
        {"pair without descriptions: two blanks after by", "PAIRED SAMPLES T-TEST:", "by ", 1, 0, 1, 0, false, "",
         {"PAIRED SAMPLES T-TEST: AGE by  AGE"}, "PAIRED SAMPLES T-TEST: AGE by  AGE", 6},
        {"pair with descriptions: four lines, descriptions trimmed", "PAIRED SAMPLES T-TEST:", "by ", 2, 2, 2, 1, false,
         "",
         {"PAIRED SAMPLES T-TEST:", "", "      POST        Post-test score", "   by PRE         Pre-test score"},
         "PAIRED SAMPLES T-TEST: POST by  PRE", 6},
        {"names longer than twelve characters are cut", "T:", "by ", 3, 4, 3, 3, false, "",
         {"T:", "", "      VERYLONGNAME", "   by VERYLONGNAMElong x"}, "T: VERYLONGNAME_Y by  VERYLONGNAME_X", 6},
        {"no variable: the title alone, Nx pages", "DESCRIPTIVES:", "", 0, 4, 0, 0, false, "", {"DESCRIPTIVES:"},
         "DESCRIPTIVES:", 4},
        {"active filter", "FREQUENCIES:", "", 1, 0, 0, -1, true, "AGE > 20",
         {"FREQUENCIES: AGE   ", "\r\nFILTER: AGE > 20"}, "FREQUENCIES: AGE   ", 5},
        {"active but empty filter: no line", "FREQUENCIES:", "", 1, 0, 0, -1, true, "", {"FREQUENCIES: AGE   "},
         "FREQUENCIES: AGE   ", 5},
        {"filter not active: no line", "FREQUENCIES:", "", 1, 0, 0, -1, false, "AGE > 20", {"FREQUENCIES: AGE   "},
         "FREQUENCIES: AGE   ", 5},
    };
    ChooserModel &c = TheChooser();
    for (const Case &k : cases) {
        c.IndepList = {"AGE", "POST", "VERYLONGNAME_X"};
        c.DepList = {"AGE", "PRE"};
        // The lists must agree with the positions and indexes in the rows. Joined, they read AGE,
        // POST, VERYLONGNAME_X, AGE, PRE; entry 1 is changed to PRE so that position 2 goes with
        // field 2.
        if (k.S2.isEmpty()) {
            AnalysisVarNames = c.IndepList + c.DepList;
            AnalysisVarNames[1] = "PRE";
        } else {
            c.IndepList = {"AGE", "PRE", "VERYLONGNAME_X"};
            c.DepList = {"AGE", "POST", "VERYLONGNAME_Y"};
        }
        ShellHooks.isFilterActive = [&] { return k.filterOn; };
        ShellHooks.filterStr = [&] { return k.filter; };
        StartAnalysis();
        Entete(k.S1, k.S2, k.Vx, k.Nx, k.Vy, k.Ny);
        EXPECT_EQ(PageLines, k.lines) << k.name;
        EXPECT_EQ(TempTitle, k.title) << k.name;
        if (k.S2.isEmpty() && k.Vx != 0) {
            EXPECT_EQ(AnalysisTotal, 5) << k.name;  // X names + Y names
        } else if (!k.S2.isEmpty()) {
            EXPECT_EQ(AnalysisTotal, 9) << k.name;  // X names x Y names
        } else {
            // Without a variable the five names in the lists play no part: the total is the Nx
            // given to Entete, 4.
            EXPECT_EQ(AnalysisTotal, k.total) << k.name;
        }
        // A count above 0 closes the page without the notice about valid cases. The run is ended
        // here too, so that the next row starts its own.
        CaseCount = 1;
        FinAnal();
        EndAnalysisRun();
    }
}

TEST_F(RunProtocolTest, PairRunMakesOnePagePerPairWithCountersAndNoValidCasesLine)
{
    RunWindowProbe progress;
    ChooserModel &c = TheChooser();
    c.IndepList = {"X1", "X2", "X3"};
    c.DepList = {"Y1", "Y2"};
    QStringList counters;
    QStringList engineCalls;
    QList<int> gauge;
    ShellHooks.setGauge = [&](int p) { gauge << p; };
    QSignalSpy structure(&TheNotebook(), &NotebookModel::structureChanged);
    {
        // The destructor ends the run at the closing brace; the checks inside the block see the
        // open run, those after it what the end has done.
        ScopedAnalysisRun run;
        ASSERT_TRUE(VarSummary);
        EXPECT_EQ(c.PosListX.count(), 3);
        // PosListXY joins both lists and is read from 1: the X fields take 1 to 3, so Y1 is at 4.
        EXPECT_EQ(c.PosListXY[4], FieldIndexOf("Y1"));
        // With Y as the inner loop, pair x, y is page (x - 1) * 2 + y, so the empty pair 2, 2
        // becomes page 4.
        for (int x = 1; x <= 3; ++x)
            for (int y = 1; y <= 2; ++y) {
                CurrentXIndex = x;
                CurrentYIndex = y;
                Entete("T-TEST:", "by ", x, c.PosListX[x], y, c.PosListY[y]);
                EXPECT_TRUE(progress.shown);
                // The first lambda reads the cases, the second computes. If the first leaves
                // CaseCount at 0, the second is skipped and the page gets the notice instead.
                RunAnalysisPage(
                    [&] { CaseCount = (x == 2 && y == 2) ? 0 : 5; },
                    [&] {
                        engineCalls << QStringLiteral("%1-%2").arg(x).arg(y);
                        PageLines << QStringLiteral("result %1 %2").arg(x).arg(y);
                    });
                EXPECT_FALSE(progress.shown);
            }
        EXPECT_EQ(AnalysisIndex, 0);  // back to 0 after the last page
        EXPECT_EQ(structure.count(), 0);  // the tree waits for the end of the run
    }
    EXPECT_EQ(structure.count(), 1);

    EXPECT_EQ(progress.pages, QStringList({"1/6", "2/6", "3/6", "4/6", "5/6", "6/6"}));
    EXPECT_EQ(progress.runsEnded, 1);
    EXPECT_EQ(engineCalls, QStringList({"1-1", "1-2", "2-1", "3-1", "3-2"}));  // not for the empty pair
    // Round((i - 1) / 6 * 100): 0, 16.7, 33.3, 50, 66.7, 83.3; 0 at the end.
    EXPECT_EQ(gauge, QList<int>({0, 17, 33, 50, 67, 83, 0}));
    EXPECT_FALSE(VarSummary);
    EXPECT_EQ(CaseCount, 0);

    const NotebookModel &m = TheNotebook();
    // The six pages follow an item at index 0, hence seven items here and the i + 1 below.
    ASSERT_EQ(m.count(), 7);
    const QStringList titles = {"T-TEST: Y1 by  X1", "T-TEST: Y2 by  X1", "T-TEST: Y1 by  X2",
                                "T-TEST: Y2 by  X2", "T-TEST: Y1 by  X3", "T-TEST: Y2 by  X3"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.item(i + 1).title, titles.at(i));
        EXPECT_EQ(m.item(i + 1).level, 1);
        EXPECT_EQ(m.item(i + 1).dataFile, "trial.DBF");
    }
    EXPECT_EQ(m.item(1).content, "T-TEST: Y1 by  X1\r\nresult 1 1\r\n");
    EXPECT_EQ(m.item(4).content, "T-TEST: Y2 by  X2\r\n\r\n*** NO VALID CASES ***\r\n");
    EXPECT_EQ(m.selected(), 6);
    EXPECT_EQ(m.CurrentPageNo, 6);
    EXPECT_TRUE(m.ModifiedBN);
    // Times are counted in days, so the tolerance is one hour.
    EXPECT_NEAR(m.item(6).time, CurrentDayNumber(), 1.0 / 24);
}

TEST_F(RunProtocolTest, CancelStopsTheScriptAndTheRestOfTheRunHasNoValidCases)
{
    RunWindowProbe progress;
    ScriptRunning = true;
    int engineCalls = 0;
    {
        ScopedAnalysisRun run;
        for (int page = 1; page <= 4; ++page) {
            Entete("LIST:", "", 0, 4, 0, 0);
            RunAnalysisPage(
                [&] {
                    // Page 2 had set CaseCount to 3 and nothing is written here after the stop, so
                    // pages 3 and 4 get their notice only because the count is back at 0 when a
                    // page starts.
                    if (!StopRequested)  // readers stop reading after Cancel
                        CaseCount = 3;
                },
                [&] {
                    ++engineCalls;
                    // Cancel arrives in the engine step, after page 2 has read its cases, so that
                    // page keeps its results and the engine count ends at 2.
                    if (page == 2)
                        RunWindowProbe::cancel();
                });
        }
    }
    EXPECT_EQ(engineCalls, 2);
    EXPECT_TRUE(StopRequested);
    EXPECT_FALSE(ScriptRunning);
    EXPECT_FALSE(progress.shown);
    const NotebookModel &m = TheNotebook();
    ASSERT_EQ(m.count(), 5);
    EXPECT_FALSE(m.item(2).content.contains("NO VALID CASES"));
    EXPECT_TRUE(m.item(3).content.endsWith("\r\n\r\n*** NO VALID CASES ***\r\n"));
    EXPECT_TRUE(m.item(4).content.endsWith("\r\n\r\n*** NO VALID CASES ***\r\n"));
}

// Eighths of 100 are exact in binary, so 12.5 and 62.5 are true halves. Rounding halves away from
// zero would give 13 and 63.
TEST_F(RunProtocolTest, GaugeRoundsHalvesToEven)
{
    QList<int> gauge;
    ShellHooks.setGauge = [&](int p) { gauge << p; };
    StartAnalysis();
    for (int page = 1; page <= 8; ++page) {
        Entete("X:", "", 0, 8, 0, 0);
        CaseCount = 1;
        FinAnal();
    }
    EndAnalysisRun();
    // (i - 1) / 8 * 100 = 0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5; halves to the
    // even neighbour (Python's round gives the same: 12, 38, 62, 88).
    EXPECT_EQ(gauge, QList<int>({0, 12, 25, 38, 50, 62, 75, 88, 0}));
}

TEST_F(RunProtocolTest, WhichWindowComesForwardAtTheEnd)
{
    struct Case
    {
        bool chartsAdded, popUpGraph, popUpStat, script;
        const char *expected;
    } cases[] = {
        {true, true, true, false, "graph"},
        {true, false, true, false, "notebook"},  // charts but PopUpGraph off
        {false, true, true, false, "notebook"},
        {false, true, false, false, ""},
        {true, false, false, false, ""},
        {true, true, true, true, ""},  // a script run brings neither
    };
    // The loop doesn't empty the chart book between rows. The third row still expects the
    // notebook, although earlier rows added charts: what counts is a chart added during the run
    // itself.
    for (const Case &k : cases) {
        QString shown;
        // The names are appended, not assigned, so two windows coming forward would leave a joined
        // text that matches no row.
        ShellHooks.showGraphWindow = [&] { shown += "graph"; };
        ShellHooks.showAnalysisWindow = [&] { shown += "notebook"; };
        ShellHooks.popUpGraph = [&] { return k.popUpGraph; };
        ShellHooks.popUpStat = [&] { return k.popUpStat; };
        ScriptRunning = k.script;
        {
            ScopedAnalysisRun run;
            Entete("X:", "", 0, 1, 0, 0);
            RunAnalysisPage([] { CaseCount = 1; },
                            [&] {
                                if (k.chartsAdded) {
                                    TheChartBook().TempGPage.GLabels = {"l", "r", "title", "b"};
                                    TheChartBook().AddGpage();
                                }
                            });
        }
        EXPECT_EQ(shown, k.expected) << k.chartsAdded << k.popUpGraph << k.popUpStat << k.script;
    }
}

TEST_F(RunProtocolTest, AFailingEngineStillClosesItsPageAndTheRun)
{
    bool threw = false;
    // The run lives inside the try block, so unwinding destroys it before the catch body is
    // entered. The exception itself must pass through RunAnalysisPage, which threw records.
    try {
        ScopedAnalysisRun run;
        Entete("X:", "", 0, 1, 0, 0);
        RunAnalysisPage([] { CaseCount = 2; }, [] {
            PageLines << "partial";
            throw std::runtime_error("engine failed");
        });
    } catch (const std::runtime_error &) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_FALSE(AnalysisRunOpen());
    // The line written before the throw is kept, and since two cases were read there is no notice
    // below it.
    EXPECT_EQ(lastPageContent(), "X:\r\npartial\r\n");
    EXPECT_FALSE(TheNotebook().isUpdating());
}
