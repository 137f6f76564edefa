// PCA, PCO, CORANAL, CLUSTER and DIVERSITY as scripts run them: a dialog
// run recorded with Record on replays to the same page and hands the
// multivariate program the same configuration record; a script whose
// program is missing stops there and writes no work file.
#include "option_test_support.h"
#include "script_test_support.h"

#include "core/external_programs.h"
#include "core/mvsp_program.h"
#include "core/settings_text.h"
#include "file_utils.h"
#include "notebook/mvsp_handlers.h"
#include "platform/ini_file.h"
#include "recorded_lines.h"
#include "standin.h"
#include "stats/more/mvsp_bridge.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Runs the multivariate commands against a substitute program that leaves traces of what it was
// given. The program is not installed during set-up, so a test can also run without it.
class MvspScriptTest : public ReplayTest
{
protected:
    // Base path of those traces: the log itself, plus the same name with .cnf for the
    // configuration record and .mvs for the data.
    QString log;

    void SetUp() override
    {
        ReplayTest::SetUp();
        SetProgramArguments({});
        // installProgram writes the path to the settings only and never sets MvspProgramPath, so
        // the handlers need this hook to pick it up.
        OptionApplication.reloadMvspPath = ReloadMvspProgramPath;
        // The path is global. One left behind by another test would let the missing-program test
        // find a program.
        MvspProgramPath.clear();
        MvspRecord() = MvspConfig();
        log = home.root() + "standin.log";
        openData("A,DOUBLE,8,2,NULL;B,DOUBLE,8,2,NULL;C,DOUBLE,8,2,NULL");
        const double rows[][3] = {{1, 2, 3}, {2, 0, 1}, {4, 4, 2}, {3, 1, 5}};
        for (const auto &r : rows)
            data->append({{"A", N(r[0])}, {"B", N(r[1])}, {"C", N(r[2])}});
    }
    void TearDown() override
    {
        MvspProgramPath.clear();
        ReplayTest::TearDown();
    }
    void installProgram()
    {
        IniWriteText(*MainIni, "MODULES", "MVSP", PlaceStandIn(home.root() + "apps/", "MVSPW.EXE"));
        SetStandInMode(home, "mvsp", log);
    }
    // Lists the work files made for the program. An empty list after a run shows that none was
    // left behind.
    QStringList workFiles() const
    {
        return QDir(UserWorkFolder).entryList({"TOL2MVSP.*"}, QDir::Files, QDir::Name);
    }
};

TEST_F(MvspScriptTest, RecordedRunsReplay)
{
    installProgram();
    const struct
    {
        const char *title;
        void (*handler)();
        std::function<void(OptionSet &)> settings;
    } cases[] = {
        {"components", PCA1Click,
         [](OptionSet &s) {
             s.setItem("Transformation", 2);
             s.setItem("MINEIGEN", 1);
             s.setChecked("StandardizeData", false);
             s.setChecked("AxisPlot", true);
             s.setChecked("Resolution_Graphic", true);
         }},
        {"coordinates", PCO1Click,
         [](OptionSet &s) {
             s.setItem("Coefficient", 10);
             s.setText("MinValue", "0.5");
             s.setText("Accuracy", "0.001");
             s.setChecked("TransposeData", true);
             s.setChecked("CoordinatePlot", true);
         }},
        {"correspondence, cyclic Jacobi", Corresp1Click,
         [](OptionSet &s) {
             s.setChecked("Algorithm_CJ", true);
             s.setItem("MINEIGEN", 2);
             s.setItem("Weigthing", 2);
             s.setItem("Transformation", 4);
         }},
        {"correspondence, detrended", Corresp1Click,
         [](OptionSet &s) {
             s.setChecked("Detrend2", true);
             s.setValue("NbSegment", 20);
             s.setValue("Cycles", 7);
             s.setChecked("Downweight", true);
             s.setChecked("Scattergram", false);
         }},
        {"cluster", Cluster1Click,
         [](OptionSet &s) {
             s.setItem("ClusterMethod", 6);
             s.setItem("Coefficient", 14);
             s.setChecked("Randomize", true);
             s.setChecked("OutputOrder", false);
             s.setChecked("Dendogram", false);
         }},
        {"diversity", Diversity1Click,
         [](OptionSet &s) {
             s.setItem("Coefficient", 1);
             s.setItem("Transformation", 2);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        RecordedLines recorder;
        TheNotebook().reset();
        // The record is global as well, so each case starts from a fresh one and inherits no
        // option from the case before.
        MvspRecord() = MvspConfig();
        TestDataTable::choose({"A"}, {"B", "C"});
        dialogRun(c.handler, c.settings);
        const QStringList recorded = recorder.Lines();
        const QStringList dialogPages = pages();
        // Read before the replay, which makes the program write this file again.
        const QByteArray dialogRecord = readFile(log + ".cnf");
        ASSERT_EQ(dialogPages.size(), 1);
        // Proves that the record was really written. Two missing files could otherwise compare as
        // equal.
        ASSERT_TRUE(dialogRecord.startsWith(UserWorkFolder.toUtf8()));
        ASSERT_FALSE(recorded.isEmpty());

        // Clearing the record forces the replay to rebuild every setting from the script. Values
        // still there from the dialog run would hide an option that was never recorded.
        MvspRecord() = MvspConfig();
        // With the old copy gone, a replay that does not start the program cannot pass on the file
        // of the dialog run.
        QFile::remove(log + ".cnf");
        TestDataTable::choose({}, {});
        EXPECT_EQ(runScript(recorded), dialogPages) << qPrintable(recorded.join('\n'));
        EXPECT_EQ(ShownErrors(), QStringList());
        EXPECT_EQ(readFile(log + ".cnf"), dialogRecord) << qPrintable(recorded.join('\n'));
        // The replay adds no lines of its own to the recording.
        EXPECT_EQ(recorder.Lines(), recorded);
    }
}

TEST_F(MvspScriptTest, MissingProgramStopsTheScript)
{
    // installProgram is not called here. DESC needs no outside program and would make a page if
    // the script went on.
    const QStringList pagesMade = runScript({"CLUSTER A B C;", "DESC A;"});
    EXPECT_EQ(ShownErrors(), QStringList({"MVSP program not found"}));
    EXPECT_EQ(pagesMade, QStringList());  // DESC never ran
    EXPECT_EQ(workFiles(), QStringList());
}

} // namespace

namespace {

TEST_F(MvspScriptTest, FullResamplingRunsTheProgramOncePerResample)
{
    installProgram();
    const QStringList made = runScript({"FULL CLUSTER A B C", "  /SAMPLING=3 SEED=5;"});
    EXPECT_EQ(ShownErrors(), QStringList());
    ASSERT_FALSE(made.isEmpty());
    // Each start of the program logs its cluster argument, so the matching lines count the runs:
    // /SAMPLING=3 gives three.
    QStringList runs = QString::fromUtf8(readFile(log)).split('\n').filter("/CLU");
    EXPECT_EQ(runs.size(), 3);
    // every resample is as large as the sample: 4 case lines
    const QStringList data = QString::fromLatin1(readFile(log + ".mvs")).split("\r\n");
    // The first line states 4 cases and 3 variables, the size of the original sample.
    EXPECT_TRUE(data.value(0).startsWith("*L 4 3 ")) << qPrintable(data.value(0));
    // Two leading lines, four cases and the empty piece that split leaves after the final line
    // break make 7. More would mean that the data of several resamples had piled up in one file.
    EXPECT_EQ(data.size(), 2 + 4 + 1);
    // The files must be gone after the last resample too, not just after a single run.
    EXPECT_EQ(workFiles(), QStringList());
}

} // namespace
