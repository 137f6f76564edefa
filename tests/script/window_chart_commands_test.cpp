// WINDOW, CHART and the files a script names: window geometry on a fixed
// screen, the chart page fields CHART writes, and where OPEN finds a name.
#include "script_test_support.h"

#include "chartbook/chart_book.h"
#include "core/preference_values.h"
#include "page_builders.h"
#include "script/script_readers.h"
#include "script/script_window_commands.h"

#include <QDir>
#include <QFile>

namespace {

using Lines = QStringList;

// The arguments are screen width and height, then left, top, width and height in percent. A -1
// stands for a value not given and passes through unchanged.
TEST(ScriptWindowPlacement, PercentagesOfTheScreenRoundHalvesToEven)
{
    // hand: 1000 * 10 / 100 = 100; 800 * 10 / 100 = 80
    EXPECT_EQ(PlaceWindow(1000, 800, -1, 10, -1, -1), (ScriptWindowPlacement{-1, 80, -1, -1}));
    // 1002 * 25 / 100 = 250.5 -> 250; 1006 * 25 / 100 = 251.5 -> 252
    EXPECT_EQ(PlaceWindow(1002, 1006, 25, 25, 0, 25).left, 250);
    EXPECT_EQ(PlaceWindow(1002, 1006, 25, 25, 0, 25).top, 252);
    // A size of 0 percent comes out as -1, as if not given, while 0 for left or top is a real
    // position.
    EXPECT_EQ(PlaceWindow(1002, 1006, 25, 25, 0, 25).width, -1);
    EXPECT_EQ(PlaceWindow(1000, 800, 0, 0, 50, 50), (ScriptWindowPlacement{0, 0, 500, 400}));
}

// The hooks are replaced by recorders, so the tests see what the commands ask for without a real
// window. The fixed screen of 1000 by 800 makes the percentages easy to work out.
class WindowCommandsTest : public ScriptTest
{
protected:
    struct Placed
    {
        int window;
        ScriptWindowPlacement placement;
        int state;
        bool silent;
    };
    std::vector<Placed> placed;
    std::vector<bool> arranged;

    void SetUp() override
    {
        ScriptTest::SetUp();
        ScriptRunHooks.screenSize = [] { return QSize(1000, 800); };
        // The lambda captures the fixture, so TearDown has to replace the hooks before the fixture
        // is gone.
        ScriptRunHooks.placeWindow = [this](int w, const ScriptWindowPlacement &p, int state, bool silent) {
            placed.push_back({w, p, state, silent});
        };
        ScriptRunHooks.arrangeWindows = [this](bool tile) { arranged.push_back(tile); };
    }
    void TearDown() override
    {
        ScriptRunHooks = ScriptRunServices{};
        TheChartBook().DeleteAllCharts();
        ScriptTest::TearDown();
    }
};

TEST_F(WindowCommandsTest, WindowPlacesOneOrAllWindows)
{
    EXPECT_TRUE(run({"WINDOW NOTEBOOK TOP=10;"}).isEmpty());
    ASSERT_EQ(placed.size(), 1u);
    // Windows are numbered from 1, the notebook first. State 0 is what arrives when the command
    // has no state word.
    EXPECT_EQ(placed[0].window, 1);
    EXPECT_EQ(placed[0].placement, (ScriptWindowPlacement{-1, 80, -1, -1}));
    EXPECT_EQ(placed[0].state, 0);
    // ALL: the position words move the notebook only; all four get the state
    placed.clear();
    EXPECT_TRUE(run({"WINDOW ALL LEFT=10 WIDTH=50 MAXIMIZED SILENT;"}).isEmpty());
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0].placement, (ScriptWindowPlacement{100, -1, 500, -1}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(placed[std::size_t(i)].window, i + 1);
        EXPECT_EQ(placed[std::size_t(i)].state, 3);
        EXPECT_TRUE(placed[std::size_t(i)].silent);
        if (i > 0)
            EXPECT_EQ(placed[std::size_t(i)].placement, ScriptWindowPlacement{});
    }
    EXPECT_TRUE(run({"WINDOW TILE;", "WINDOW CASCADE;"}).isEmpty());
    EXPECT_EQ(arranged, (std::vector<bool>{true, false}));
    // DATA is accepted as a window name, so the message lists just the unknown word.
    EXPECT_EQ(run({"WINDOW DATA BOGUS;"}), Lines{"Invalid option(s): BOGUS"});
}

TEST_F(WindowCommandsTest, ChartEditsTheCurrentPage)
{
    ChartBook &book = TheChartBook();
    EXPECT_TRUE(run({"CHART NEXT TITLE=\"x\";"}).isEmpty());  // no pages: nothing
    // Kind 0 takes the edits below, and kind 2 serves for the check of a chart without a 3D view.
    for (int kind : {0, 2}) {
        book.TempGPage = makePage(kind);
        setColumn(book.TempGPage, {1, 2, 3});
        book.AddGpage();
    }
    ASSERT_EQ(book.NbGPages(), 2);
    EXPECT_TRUE(run({"CHART NEXT;"}).isEmpty());
    EXPECT_EQ(book.CurrentGpage(), 2);  // the last page stays
    EXPECT_TRUE(run({"CHART FIRST;", "CHART PRIOR;"}).isEmpty());
    EXPECT_EQ(book.CurrentGpage(), 1);  // page 0 is no page

    GraphPage &page = *book.page(1);
    // Known starting values let the packed fields be read off after the command. NbDecimals holds
    // DECX in the hundreds and DECY in the tens, so 5 becomes 200 + 30 + 5 = 235.
    page.NbDecimals = 5;
    // Angle3D packs two angles as elevation * 1000 + rotation, here 30 and 45.
    page.Angle3D = 30 * 1000 + 45;
    page.Grid = 0;
    page.GrOptions = 0;
    // The comma in INCY=2,5 is a decimal comma, while the one in SCALEX=(1, 9) separates two
    // numbers.
    EXPECT_TRUE(run({"CHART TITLE=\"Sales\" LABELX='Year' SCALEX=(1, 9) INCY=2,5 DEPTH=40 SHADOW=ON",
                     "  ROTATION=370 DECX=2 DECY=3 GRIDX=ON GRIDY2=ON ORTHOGONAL=OFF 3D=ON;"})
                    .isEmpty())
        << qPrintable(errors().join('|'));
    EXPECT_EQ(page.label(kChartTitleLabel), "Sales");
    EXPECT_EQ(page.label(kBottomTitleLabel), "Year");
    EXPECT_EQ(page.GXmin, 1);
    EXPECT_EQ(page.GXMax, 9);
    EXPECT_EQ(page.GYgap, 2.5);
    EXPECT_EQ(page.Depth3D, 40);
    EXPECT_EQ(page.Shadow, 1);
    EXPECT_EQ(page.Angle3D, 30 * 1000 + 10);  // 370 mod 360
    EXPECT_EQ(page.NbDecimals, 235);          // units digit kept
    EXPECT_EQ(page.Grid, 2 | 4);
    // Bit 2 is the 3D view. Bit 5 works the other way round: ORTHOGONAL=OFF sets it, and
    // ORTHOGONAL=ON clears it in the next run.
    EXPECT_EQ(page.GrOptions, (1 << 5) | (1 << 2));
    EXPECT_TRUE(book.Modified);
    EXPECT_TRUE(run({"CHART ROTATION=0 ELEVATION=-30 ORTHOGONAL=ON GRIDX=OFF;"}).isEmpty());
    // An elevation of -30 is stored as 330, and a rotation of 0 as 360.
    EXPECT_EQ(page.Angle3D, 330 * 1000 + 360);
    EXPECT_EQ(page.Grid, 4);
    EXPECT_EQ(page.GrOptions, 1 << 2);
    // chart kind 2 has no 3D view: 3D leaves its bit
    const auto flatOptions = book.page(2)->GrOptions;
    // LAST moves to page 2 before the 3D option of the same command is applied, and the second
    // command stays on that page.
    EXPECT_TRUE(run({"CHART LAST 3D=ON;", "CHART 3D=OFF;"}).isEmpty());
    EXPECT_EQ(book.page(2)->GrOptions, flatOptions);

    EXPECT_EQ(run({"CHART SHADOW=MAYBE;"}), Lines{"SHADOW : Invalid switch"});
    EXPECT_EQ(run({"CHART SCALEX=(1, x);"}), Lines{"Invalid numeric value: x"});
}

TEST_F(ScriptTest, FilesAreFoundInTheDataFolderThenTheScriptFolders)
{
    const QString dataDir = home.root() + "dataDir/";
    const QString scriptDir = home.root() + "scriptDir/";
    const QString running = home.root() + "running/";
    for (const QString &d : {dataDir, scriptDir, running})
        QDir().mkpath(d);
    ThePreferences().setText("DataDirectory", dataDir);
    ThePreferences().setText("ScriptDirectory", scriptDir);
    // A failed ASSERT_TRUE leaves just this lambda, not the test. The macro needs a function
    // returning void, which the lambda is.
    const auto touch = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // The same name is put in three folders, and the winner is then removed step by step, which
    // shows the order of the search.
    for (const QString &d : {dataDir, scriptDir, running})
        touch(d + "f.csv");
    // The script file itself is not created, since its path is needed just for the folder.
    const QString script = running + "job.scr";
    EXPECT_EQ(ResolveScriptFile("f.csv", script), dataDir + "f.csv");
    QFile::remove(dataDir + "f.csv");
    EXPECT_EQ(ResolveScriptFile("f.csv", script), scriptDir + "f.csv");
    QFile::remove(scriptDir + "f.csv");
    EXPECT_EQ(ResolveScriptFile("f.csv", script), running + "f.csv");

    touch(dataDir + "odd.xyz");
    // The file is found first, so this message shows the full path. The next one gives the name as
    // written, because no folder had it.
    EXPECT_EQ(run({"OPEN \"odd.xyz\";"}), Lines{"Unknown file type: " + dataDir + "odd.xyz"});
    EXPECT_EQ(run({"OPEN \"gone.dbf\";"}), Lines{"Unable to locate file gone.dbf"});
}

} // namespace
