#include "notebook/mvsp_handlers.h"

#include "core/external_programs.h"
#include "core/mvsp_program.h"
#include "core/settings_text.h"
#include "file_utils.h"
#include "handler_test_support.h"
#include "platform/ini_file.h"
#include "standin.h"
#include "stats/more/mvsp_bridge.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char *name)
{
    return readFile(QStringLiteral(TOLVARA_FIXTURES "/mvsp/") + QLatin1String(name));
}

class MvspHandlerTest : public HandlerTest
{
protected:
    QString log;

    void SetUp() override
    {
        HandlerTest::SetUp();
        // These globals outlive a test, so arguments, run hooks, the MVSP record, the program path
        // and the label variable start from known values here.
        SetProgramArguments({});
        ProgramRunHooks = ProgramRunServices();
        MvspRecord() = MvspConfig();
        MvspProgramPath.clear();
        CaseLabelVar.clear();
        log = home.root() + "standin.log";
        // (A, B, W, CITY): (1, 2, 1, New York), (empty, 3, 1, Boston),
        // (4, 5, 2, Oslo), (6, 7, 0, Rome)
        data = std::make_unique<TestDataTable>(
            "A,DOUBLE,8,2,NULL;B,DOUBLE,8,2,NULL;W,DOUBLE,8,0,NULL;CITY,CHAR,10,0,NULL");
        const struct
        {
            // A is an xbase::Value because the second row needs an empty cell; the other numbers
            // are plain doubles and wrapped on writing.
            xbase::Value a;
            double b, w;
            const char *city;
        } rows[] = {{N(1), 2, 1, "New York"}, {NUL, 3, 1, "Boston"}, {N(4), 5, 2, "Oslo"}, {N(6), 7, 0, "Rome"}};
        for (const auto &r : rows) {
            data->table.append();
            data->table.setValue(0, r.a);
            data->table.setValue(1, N(r.b));
            data->table.setValue(2, N(r.w));
            data->table.setValue(3, T(r.city));
            data->table.post();
        }
        // Appending leaves the table on its last record, so it is moved back to the start before a
        // handler runs.
        data->table.first();
        TestDataTable::choose({"A"}, {"B"}, "W");
    }
    void TearDown() override
    {
        CaseLabelVar.clear();
        MvspProgramPath.clear();
        HandlerTest::TearDown();
    }

    // MVSP installed where the settings key says, playing `variant`.
    void installProgram(const QByteArray &mode = "mvsp", const QByteArray &variant = {})
    {
        const QString program = PlaceStandIn(home.root() + "apps/", "MVSPW.EXE");
        // The path has to be in the settings before ReloadMvspProgramPath is called, as that call
        // takes it from there.
        IniWriteText(*MainIni, "MODULES", "MVSP", program);
        ReloadMvspProgramPath();
        SetStandInMode(home, mode, log);
        // The variant is set even when empty, so that a loop calling this repeatedly does not
        // carry over the variant of the case before.
        home.setEnv("TOLVARA_STANDIN_VARIANT", variant);
    }
    QStringList logLines() const
    {
        QStringList l = QString::fromUtf8(readFile(log)).split('\n');
        // The log ends with a line break, which split turns into an empty last entry; it is
        // dropped so that the list holds just the logged lines.
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    QStringList workFiles() const
    {
        // Sorting by name gives the list a fixed order, so tests can compare it with a literal
        // list.
        return QDir(UserWorkFolder).entryList({"TOL2MVSP.*"}, QDir::Files, QDir::Name);
    }
    static QStringList listing(const QString &sw)
    {
        return {"MVSP listing " + sw, ExpandModuleTabs("Eigenvalues\t1.5\t0.5"), "End of listing"};
    }
    static QString workFolderWithoutSlash() { return UserWorkFolder.chopped(1); }
    static QStringList ShownErrorTexts()
    {
        QStringList texts;
        for (const BoxRecord &r : InteractionService::instance().shownBoxes())
            if (r.kind == BoxKind::Error)
                texts << r.text;
        return texts;
    }
};

TEST_F(MvspHandlerTest, EachCommandRunsMvspWithItsSwitch)
{
    installProgram();
    const struct
    {
        void (*handler)();
        const char *heading, *sw;
    } cases[] = {{PCA1Click, "PRINCIPAL COMPONENT ANALYSIS", "/PCA"},
                 {PCO1Click, "PRINCIPAL COORDINATE ANALYSIS", "/PCO"},
                 {Corresp1Click, "CORRESPONDENCE ANALYSIS", "/COR"},
                 {Cluster1Click, "CLUSTER ANALYSIS", "/CLU"},
                 {Diversity1Click, "DIVERSITY ANALYSIS", "/DIV"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sw);
        // A fresh log and an empty notebook for each command, so that the three log lines and the
        // single page belong to this run.
        QFile::remove(log);
        TheNotebook().reset();
        dialogRun(c.handler, [](OptionSet &) {});
        // The program is started in the work folder and gets /TOL followed by the switch of the
        // analysis.
        EXPECT_EQ(logLines(), QStringList({workFolderWithoutSlash(), "/TOL", c.sw}));
        ASSERT_EQ(pageContents().size(), 1);
        expectPage(pageContents().at(0), QStringList({c.heading, ""}) + listing(c.sw));
        EXPECT_EQ(workFiles(), QStringList());  // record, data and listing deleted
    }
}

TEST_F(MvspHandlerTest, WorkFilesMatchTheReferences)
{
    installProgram();
    dialogRun(Cluster1Click, [](OptionSet &) {});
    ASSERT_EQ(ShownErrorTexts(), QStringList());
    QByteArray record = fixture("default_cluster.CNF");
    // The record contains the work folder's path, which differs between runs, so the fixture has a
    // placeholder for it.
    record.replace("{WORKFOLDER}", UserWorkFolder.toUtf8());
    EXPECT_EQ(readFile(log + ".cnf"), record);
    // the weight W: record 2 has no A, record 3 counts twice, record 4 never
    EXPECT_EQ(readFile(log + ".mvs"), fixture("weighted.MVS"));

    CaseLabelVar = "CITY";
    dialogRun(Cluster1Click, [](OptionSet &) {});
    EXPECT_EQ(readFile(log + ".mvs"), fixture("labelled.MVS"));

    // With /XTEMP the work files stay.
    SetProgramArguments({"/XTEMP"});
    dialogRun(Cluster1Click, [](OptionSet &) {});
    EXPECT_EQ(workFiles(), QStringList({"TOL2MVSP.CNF", "TOL2MVSP.MVS", "TOL2MVSP.OUT"}));
}

TEST_F(MvspHandlerTest, OutcomesOfTheProgram)
{
    const struct
    {
        const char *title;
        QByteArray mode, variant;
        bool listed;  // MVSP's listing follows the heading
    } cases[] = {
        {"fails, listing kept", "mvsp", "fail", true},
        {"silent, stale listing not shown", "silent", {}, false},
        {"garbage listing", "mvsp", "garbage", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        installProgram(c.mode, c.variant);
        TheNotebook().reset();
        // A listing left over from an earlier run is planted before the start. If the program
        // writes nothing, this old text must not reach the page.
        writeFile(UserWorkFolder + "TOL2MVSP.OUT", "an earlier run's listing\r\n");
        dialogRun(Cluster1Click, [](OptionSet &) {});
        ASSERT_EQ(pageContents().size(), 1);
        const QStringList lines = linesOf(pageContents().at(0));
        EXPECT_FALSE(pageContents().at(0).contains("earlier run"));
        // The three outcomes need different checks: the full listing, the bare heading when the
        // program stays silent, and for garbage just that something follows the heading and its
        // blank line.
        if (c.listed)
            expectPage(pageContents().at(0), QStringList({"CLUSTER ANALYSIS", ""}) + listing("/CLU"));
        else if (c.variant.isEmpty())
            expectPage(pageContents().at(0), {"CLUSTER ANALYSIS", ""});
        else
            EXPECT_GT(lines.size(), 2);
        EXPECT_EQ(workFiles(), QStringList());
    }
}

TEST_F(MvspHandlerTest, AHangingProgramIsStoppedAtTheTimeLimit)
{
    installProgram("hang");
    // A limit of one second keeps the test short. The page keeps its heading, and the work files
    // are removed even though the program was stopped.
    MainIni->writeInteger("MODULES", "TimeLimit", 1);
    dialogRun(Cluster1Click, [](OptionSet &) {});
    ASSERT_EQ(pageContents().size(), 1);
    expectPage(pageContents().at(0), {"CLUSTER ANALYSIS", ""});
    EXPECT_EQ(ShownErrorTexts(), QStringList({"MVSPW.EXE did not end within 1 seconds and was stopped"}));
    EXPECT_EQ(workFiles(), QStringList());
}

TEST_F(MvspHandlerTest, RefusedRunsWriteNothing)
{
    // No program anywhere: the look-up's message, no page, no work file.
    scriptRun(Cluster1Click, "");
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(ShownErrorTexts(), QStringList({"MVSP program not found"}));
    EXPECT_EQ(pageContents(), QStringList());
    EXPECT_EQ(workFiles(), QStringList());

    // A work folder MVSP cannot read.
    installProgram();
    // The refused run above left StopRequested set and a message box recorded; both are cleared so
    // that the next checks see their own run.
    StopRequested = false;
    InteractionService::instance().clearShownBoxes();
    // The folder name alone has 90 characters, so the path passes the limit of 80 wherever the
    // test's home lies.
    const QString longFolder = home.root() + QString(90, 'w') + "/";
    QDir().mkpath(longFolder);
    UserWorkFolder = longFolder;
    dialogRun(Cluster1Click, [](OptionSet &) {});
    EXPECT_EQ(ShownErrorTexts(),
              QStringList({"The work folder path is longer than 80 characters: " + longFolder}));
    EXPECT_EQ(workFiles(), QStringList());
    EXPECT_FALSE(QFile::exists(log));

    // An entered minimum eigenvalue that is no number.
    UserWorkFolder = home.root() + "work/";
    QDir().mkpath(UserWorkFolder);
    InteractionService::instance().clearShownBoxes();
    // The text is rejected before a work file is written, and the message quotes the field's label
    // and the entry.
    dialogRun(PCA1Click, [](OptionSet &s) { s.setText("MinValue", "x1"); });
    EXPECT_EQ(ShownErrorTexts(), QStringList({"Not a number in \"Value:\": \"x1\""}));
    EXPECT_EQ(workFiles(), QStringList());
    EXPECT_FALSE(QFile::exists(log));
}

} // namespace
