// FACTOR, LOGISTIC and ITEM end to end with the stand-in programs: the
// files handed over, the listing on the page, the scores read back into
// the data file, and what a missing, silent, garbled or hanging program
// leaves.
#include "notebook/bridge_handlers.h"

#include "analysis/options_bridges.h"
#include "core/external_programs.h"
#include "core/interaction.h"
#include "core/project_state.h"
#include "data/data_set.h"
#include "file_utils.h"
#include "handler_test_support.h"
#include "platform/ini_file.h"
#include "stats/more/factor_bridge.h"
#include "standin.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace {

class BridgeHandlerTest : public HandlerTest
{
protected:
    // Both are full paths. work ends in a slash, so a file name can be appended directly.
    QString work, log;

    void SetUp() override
    {
        HandlerTest::SetUp();
        SetProgramArguments({});
        work = QDir(UserWorkFolder).absolutePath() + "/";
        log = home.root() + "standin.log";
        const QString path = home.root() + "data/cases.dbf";
        QDir().mkpath(home.root() + "data");
        xbase::Table::create(path.toStdString(),
                             "X1,DOUBLE,8,1,NULL;X2,DOUBLE,8,1,NULL;X3,DOUBLE,8,1,NULL;Q1,CHAR,1;Q2,CHAR,1");
        {
            // The inner block destroys this writer before OpenDataFile opens the same path.
            xbase::Table t;
            t.open(path.toStdString());
            const char *answers[] = {"A", "B", "C", "A", "B", "C"};
            for (int i = 1; i <= 6; ++i) {
                t.append();
                t.setValue(0, N(i));
                // X2 becomes 1, 4, 2, 2, 4, 1 and X3 runs from 9 down to 4, so the three columns
                // differ.
                t.setValue(1, N(i * i % 7));
                t.setValue(2, N(10 - i));
                t.setValue(3, T(answers[i - 1]));
                // Q2 holds the answers of Q1 in reverse order: C, B, A, C, B, A. With the keys A
                // and C set below, cases 1 and 4 match on both questions.
                t.setValue(4, T(answers[6 - i]));
                t.post();
            }
        }
        ASSERT_TRUE(TheDataSet().OpenDataFile(path));
        // Only Q1 and Q2 get a key. X1 to X3 stay without one, which the missing-key checks of the
        // item tests rely on.
        VarInfoList.find("Q1")->KeyValue = "A";
        VarInfoList.find("Q2")->KeyValue = "C";
        // Boxes raised while the file was opened must not count in a test's expected errors.
        InteractionService::instance().clearShownBoxes();
    }
    void TearDown() override
    {
        ProgramRunHooks = ProgramRunServices();
        // Saved scores change the table, so the flag is cleared before the file is closed, not
        // after.
        DataModified = false;
        TheDataSet().CloseDataFile();
        HandlerTest::TearDown();
    }

    // Error texts in the order shown. Boxes of other kinds are left out, so a test that needs a
    // caption or another kind reads shownBoxes itself.
    static QStringList errors()
    {
        QStringList texts;
        for (const BoxRecord &b : InteractionService::instance().shownBoxes())
            if (b.kind == BoxKind::Error)
                texts << b.text;
        return texts;
    }
    // Names come in table order, so fields added by a run are found at the end of the list.
    static QStringList fieldNames()
    {
        QStringList names;
        for (int i = 0; i < TheDataSet().Table1.fieldCount(); ++i)
            names << QString::fromStdString(TheDataSet().Table1.field(i).name);
        return names;
    }
    // The value of a variable of a record; NaN for an empty cell.
    static double cell(std::uint32_t recno, const char *name)
    {
        xbase::Table &t = TheDataSet().Table1;
        t.goToRecno(recno);
        const int f = t.fieldIndex(name);
        // A field that does not exist gives -999, not NaN, so a check for an empty cell fails when
        // the column was never added. The call also moves the table's current record.
        return f < 0 ? -999 : t.getNumber(f).value_or(std::nan(""));
    }
    QStringList workFiles() const { return QDir(work).entryList(QDir::Files, QDir::Name); }
    // The first line is the folder the program ran in, followed by its arguments in order. Empty
    // lines are dropped, so an empty argument would not show.
    QStringList logLines() const
    {
        QStringList lines = QString::fromUtf8(readFile(log)).split('\n');
        lines.removeAll(QString());
        return lines;
    }
    QString placeFactor(const QByteArray &mode)
    {
        SetStandInMode(home, mode, log);
        return PlaceStandIn(exe, "EFA4a.EXE");
    }
};

TEST_F(BridgeHandlerTest, FactorRunWritesRunsListsAndSavesRotatedScores)
{
    placeFactor("factor");
    TestDataTable::choose({"X1", "X2"}, {"X3"});
    RunFromDialog(EFA1Click, [](OptionSet &s) {
        // These settings are checked through the logged arguments: MaxIter 50 must arrive as -I50
        // and NumberOfFactors 2 as -N2.
        s.setItem("TypeOfAnalysis", 2);
        s.setItem("CommEstimate", 2);
        s.setChecked("Heywood", true);
        s.setValue("MaxIter", 50);
        s.setValue("NumberOfFactors", 2);
        s.setChecked("Varimax", true);
        s.setChecked("RotatedSolution", true);
        s.setChecked("SaveFactor", true);
    });
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    ASSERT_EQ(pageTitles(), QStringList({"FACTOR ANALYSIS"}));
    const QString page = pageContents()[0];
    EXPECT_TRUE(page.contains("EXPLORATORY FACTOR ANALYSIS (stand-in)"));
    EXPECT_FALSE(page.contains("EPI>"));
    EXPECT_FALSE(page.contains('\f'));
    // the program ran in the work folder with the dialog's arguments
    EXPECT_EQ(logLines(), QStringList({QDir(work).absolutePath(), "TOL2EFA.DAT", "-H", "-TF", "-ES", "-I50", "-N2",
                                       "-R", "-S", "-PM-", "-PC-", "-PP-", "-PU-", "-PW-", "-c", "-Z3", "-v", "-W2",
                                       "--"}));
    // the rotated solution reads TOL2EFA.USC (F1, F2), not TOL2EFA.RSC
    EXPECT_EQ(fieldNames().mid(fieldNames().size() - 2), QStringList({"F1", "F2"}));
    // R1 is the column that the run without the rotated solution takes from TOL2EFA.RSC, so its
    // absence shows which file was read.
    EXPECT_FALSE(fieldNames().contains("R1"));
    EXPECT_TRUE(std::isnan(cell(1, "F1")));  // the record the program left out
    // Scores are matched by case number, not by line position. Record 1 has no line, so counting
    // lines would put the scores of case 3 on an earlier record.
    EXPECT_EQ(cell(3, "F1"), 1.5);
    EXPECT_EQ(cell(3, "F2"), -3);
    EXPECT_EQ(cell(6, "F2"), -6);
    // Without /XTEMP the run removes both its input and the program's results.
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
}

TEST_F(BridgeHandlerTest, FactorMembershipAndUnrotatedScores)
{
    placeFactor("factor");
    // No Y variables here: the factor handler also accepts a run with X variables alone.
    TestDataTable::choose({"X1", "X2", "X3"});
    RunFromDialog(EFA1Click, [](OptionSet &s) {
        s.setChecked("QTYPE", true);
        s.setChecked("QTYPE2", true);
        s.setChecked("SaveMembership", true);
        s.setChecked("SaveFactor", true);
    });
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    EXPECT_TRUE(logLines().contains("-A0.4"));  // the loading of the automatic assignment
    EXPECT_TRUE(fieldNames().contains("R1"));  // without the rotated solution: TOL2EFA.RSC
    EXPECT_TRUE(fieldNames().contains("GROUP"));
    EXPECT_EQ(cell(1, "GROUP"), 1);
}

TEST_F(BridgeHandlerTest, SwitchesKeepAndCopyWorkFiles)
{
    placeFactor("factor");
    TestDataTable::choose({"X1", "X2"});
    const QString listings = home.root() + "listings/";
    QDir().mkpath(listings);
    // The path is captured by value because the hook is stored in a global and may outlive this
    // local.
    ShellHooks.listingDirectory = [listings] { return listings; };
    // "/EFA" copies the listing and the correlations beside the user's
    // listings, named after the project and the analysis ("/" never makes
    // a folder); "/XTEMP" keeps the work files.
    SetProgramArguments({"tolvara", "/EFA", "/XTEMP"});
    RunFromDialog(EFA1Click, [](OptionSet &s) {
        s.setItem("TypeOfAnalysis", 2);
        s.setItem("CommEstimate", 1);
        s.setValue("NumberOfFactors", 2);
    });
    // The switches are global, so they are dropped as soon as the run is over.
    SetProgramArguments({});
    // The names start with the base name of cases.dbf and end with the number of factors, 2.
    EXPECT_EQ(QDir(listings).entryList(QDir::Files, QDir::Name),
              QStringList({"cases Principal Axis Maxmum correlation 2.COR", "cases Principal Axis Maxmum correlation 2.TXT"}));
    // Both score files stay although no scores were saved. Only these names are required; other
    // files may be present.
    for (const char *name : {"TOL2EFA.DAT", "TOL2EFA.LIS", "TOL2EFA.USC", "TOL2EFA.RSC", "TOL2EFA.COR"})
        EXPECT_TRUE(workFiles().contains(name)) << name;
}

TEST_F(BridgeHandlerTest, FailingProgramsLeaveTheDataFileAsItWas)
{
    TestDataTable::choose({"X1", "X2"});
    struct Case
    {
        const char *mode;
        QStringList errors;
        bool listing;
    } cases[] = {
        {"silent", {}, false},
        {"factor-garbage", {"TOL2EFA.USC, line 3: \"zz\" is not a number"}, true},
        {"hang", {"EFA4a.EXE did not end within 1 seconds and was stopped"}, false},
    };
    // Keeps the hanging case short; the expected message quotes this limit.
    MainIni->writeInteger("MODULES", "TimeLimit", 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Without both resets, pages and errors of the previous mode would be counted in this one.
        TheNotebook().reset();
        InteractionService::instance().clearShownBoxes();
        // Results an earlier run left behind are never read as this run's.
        writeFile(work + "TOL2EFA.USC", "OLD 1\r\nOLDSCORE\r\n1 5\r\n");
        writeFile(work + "TOL2EFA.LIS", "an old listing\r\n");
        placeFactor(c.mode);
        // Taken just before the run. If the left-over score file were read, a field such as
        // OLDSCORE could appear and the lists would differ.
        const QStringList before = fieldNames();
        RunFromDialog(EFA1Click, [](OptionSet &s) {
            s.setChecked("SaveFactor", true);
            s.setChecked("Varimax", true);
            s.setChecked("RotatedSolution", true);
        });
        EXPECT_EQ(errors(), c.errors);
        // The garbled file fails only at its third line, so this also shows that no field is added
        // before the whole file has been accepted.
        EXPECT_EQ(fieldNames(), before);
        // A failed run still leaves its titled page, unlike a missing program, which leaves none.
        ASSERT_EQ(pageTitles(), QStringList({"FACTOR ANALYSIS"}));
        EXPECT_FALSE(pageContents()[0].contains("an old listing"));
        EXPECT_EQ(pageContents()[0].contains("stand-in"), c.listing);
    }
}

TEST_F(BridgeHandlerTest, MissingFactorProgram)
{
    TestDataTable::choose({"X1", "X2"});
    // OK: the message, then the locate dialog; cancelled, the dialog stays.
    OptionSet &s = CreateOptions("OpEfa");
    QStringList offered;
    // An empty return value stands for a cancelled locate dialog. The captions are collected to
    // prove that it was offered exactly once.
    ProgramRunHooks.locateProgram = [&offered](const QString &caption, const QString &) {
        offered << caption;
        return QString();
    };
    EXPECT_FALSE(s.confirm());
    EXPECT_EQ(errors(), QStringList({"EFA4a.EXE program not found"}));
    EXPECT_EQ(offered.size(), 1);
    // A pick is kept under the dialog's section; a relative name never counts.
    const QString picked = PlaceStandIn(home.root() + "elsewhere/", "efa.bin");
    ProgramRunHooks.locateProgram = [picked](const QString &, const QString &) { return picked; };
    // The same option set now accepts, because the program is searched for at each confirm.
    EXPECT_TRUE(s.confirm());
    EXPECT_EQ(QString::fromUtf8(MainIni->readBytes("FACTOR ANALYSIS", "ExternalProgram")), picked);
    // Replaces the full path by a bare file name, although a program of that name exists in the
    // elsewhere folder.
    MainIni->writeBytes("FACTOR ANALYSIS", "ExternalProgram", "efa.bin");
    EXPECT_TRUE(FindBridgeProgram("FACTOR ANALYSIS", "EFA4a.EXE", false).isEmpty());
    FreeOptions("OpEfa");

    // A script whose program is missing stops with the dialog's text and
    // writes no work file.
    ProgramRunHooks = ProgramRunServices();
    InteractionService::instance().clearShownBoxes();
    // The ini entry still holds the relative name from the step above, so the script has to refuse
    // it too.
    scriptRun(EFA1Click, "");
    EXPECT_EQ(errors(), QStringList({"EFA4a.EXE program not found"}));
    // The flag ends the rest of the script, not just this statement.
    EXPECT_TRUE(StopRequested);
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(pageTitles().isEmpty());
}

TEST_F(BridgeHandlerTest, LogisticPagesHoldTheirHeadingsOnly)
{
    SetStandInMode(home, "silent");
    PlaceStandIn(exe, "logistic.exe");  // found without case
    TestDataTable::choose({"X1"}, {"X2", "X3"});
    RunFromDialog(Logistic1Click, [](OptionSet &) {});
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    const QStringList titles = pageTitles();
    // Two Y variables make two pages; the assertion guards the indexing below.
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[0].startsWith("LOGISTIC REGRESSION: X2"));
    EXPECT_TRUE(titles[1].startsWith("LOGISTIC REGRESSION: X3"));
    for (const QString &content : pageContents())
        EXPECT_EQ(linesOf(content).size(), linesOf(pageContents()[0]).size());
}

TEST_F(BridgeHandlerTest, LogisticOkChecks)
{
    // Created before any variable is chosen. Each confirm reads the choice current at that moment,
    // so one set serves all the checks below.
    OptionSet &s = CreateOptions("OpLogistic");
    TestDataTable::choose({"X1"}, {"X2"});
    EXPECT_FALSE(s.confirm());
    const auto &boxes = InteractionService::instance().shownBoxes();
    // The plain error comes first and the longer explanation second. Stops here if either is
    // missing, since both are indexed next.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "LOGISTIC.EXE program not found");
    EXPECT_EQ(boxes[1].caption, "Addon module information");
    EXPECT_EQ(boxes[1].text, "LOGISTIC.EXE is an external logistic regression program.\r\n"
                             "The logistic-regression program is not part of Tolvara.\r\n"
                             "Install it separately and choose it in the next dialog.\r\n"
                             "The README lists the outside programs each command needs.");

    PlaceStandIn(exe, "LOGISTIC.EXE");
    InteractionService::instance().clearShownBoxes();
    QStringList x;
    // 21 entries, one above the limit. Repeating X1 works because entries are counted, not
    // distinct variables.
    for (int i = 0; i < 21; ++i)
        x << "X1";
    TestDataTable::choose(x, {"X2"});
    EXPECT_FALSE(s.confirm());
    EXPECT_EQ(errors(), QStringList({"Too many predictors - Maximum 20"}));
    TestDataTable::choose({"X1"}, {"X2"});
    EXPECT_TRUE(s.confirm());
    FreeOptions("OpLogistic");
}

TEST_F(BridgeHandlerTest, ItemAnalysisListsAndSavesScore)
{
    SetStandInMode(home, "item", log);
    PlaceStandIn(exe, "QUORIX25.EXE");
    TestDataTable::choose({"Q1"}, {"Q2"});
    // Kept as a lambda so that the second run below uses identical settings.
    const auto run = [] {
        RunFromDialog(Item1Click, [](OptionSet &s) { s.setChecked("Save", true); });
    };
    run();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    ASSERT_EQ(pageTitles(), QStringList({"ITEM ANALYSIS"}));
    EXPECT_FALSE(pageContents()[0].contains("banner"));  // the first line is skipped
    EXPECT_TRUE(pageContents()[0].contains("ITEM ANALYSIS REPORT"));
    // The item program takes no arguments; what it needs must come from files in the work folder.
    EXPECT_EQ(logLines(), QStringList({QDir(work).absolutePath(), "0 arguments"}));
    EXPECT_TRUE(RecordedOptions.isEmpty());
    const VariableInfo *score = VarInfoList.find("SCORE");
    ASSERT_TRUE(score);
    // Zero decimals is only the variable's format: the stored value 10.5 below keeps its fraction.
    EXPECT_EQ(score->Decimal, 0);
    EXPECT_EQ(cell(1, "SCORE"), 10.5);
    EXPECT_TRUE(std::isnan(cell(2, "SCORE")));  // no line for case 2
    EXPECT_EQ(cell(6, "SCORE"), 60.5);
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();

    // Again: the values are overwritten, SCORE is not added twice.
    xbase::Table &t = TheDataSet().Table1;
    // Case 2 has no score line, so a 5 is planted there. The second run must empty it again, which
    // shows that the old column is cleared and not merely overwritten where lines exist.
    t.goToRecno(2);
    t.edit();
    t.setValue(t.fieldIndex("SCORE"), N(5));
    t.post();
    const qsizetype fields = fieldNames().size();
    run();
    EXPECT_EQ(fieldNames().size(), fields);
    EXPECT_TRUE(std::isnan(cell(2, "SCORE")));
    EXPECT_EQ(cell(1, "SCORE"), 10.5);
}

TEST_F(BridgeHandlerTest, AnItemProgramThatCannotStartIsNamedAndNothingIsRead)
{
    // Executable, but no program the system can start.
    writeFile(exe + "QUORIX25.EXE", "not a program\n");
    // The execute permission makes the file count as found, so the failure comes at the start and
    // reads "Cannot run file", not "program not found".
    QFile::setPermissions(exe + "QUORIX25.EXE", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(work + "SCORES.{", "1\t5\r\n");  // left by an earlier run
    TestDataTable::choose({"Q1"}, {"Q2"});
    RunFromDialog(Item1Click, [](OptionSet &s) { s.setChecked("Save", true); });
    EXPECT_EQ(errors(), QStringList({"Cannot run file"}));
    // The left-over file holds a score of 5 for case 1; a SCORE field would mean it had been read.
    EXPECT_FALSE(fieldNames().contains("SCORE"));
    ASSERT_EQ(pageTitles(), QStringList({"ITEM ANALYSIS"}));
    // The left-over score file is cleared away as well, even though the program never ran.
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
}

TEST_F(BridgeHandlerTest, ItemOkChecks)
{
    OptionSet &s = CreateOptions("OpQuorix");
    TestDataTable::choose({"Q1"}, {"Q2"});
    QString status;
    // Only panel 4 is kept, so texts sent to other panels cannot overwrite the one being checked.
    ShellHooks.setStatusPanel = [&status](int panel, const QString &text) {
        if (panel == 4)
            status = text;
    };
    EXPECT_FALSE(s.confirm());
    EXPECT_EQ(errors(), QStringList({"QUORIX.EXE program not found"}));
    EXPECT_EQ(status, "QUORIX v1.0 is a special TOLVARA module that performs classical item analysis.");

    PlaceStandIn(exe, "QUORIX25.EXE");
    InteractionService::instance().clearShownBoxes();
    // X1 and X2 have no key. Both lists are checked, and the message names the X variable before
    // the Y variable.
    TestDataTable::choose({"Q1", "X1"}, {"Q2", "X2"});
    EXPECT_FALSE(s.confirm());
    EXPECT_EQ(errors(), QStringList({"Missing key values: X1 X2"}));

    InteractionService::instance().clearShownBoxes();
    QStringList many;
    // 201 entries, one above the limit. Q1 has a key, so only the count can be the reason for the
    // refusal.
    for (int i = 0; i < 201; ++i)
        many << "Q1";
    TestDataTable::choose(many);
    EXPECT_FALSE(s.confirm());
    EXPECT_EQ(errors(), QStringList({"Too many variables - Maximum 200"}));

    TestDataTable::choose({"Q1"}, {"Q2"});
    EXPECT_TRUE(s.confirm());
    FreeOptions("OpQuorix");

    // A script checks the keys before anything is written.
    InteractionService::instance().clearShownBoxes();
    TestDataTable::choose({"Q1", "X1"});
    scriptRun(Item1Click, "");
    EXPECT_EQ(errors(), QStringList({"Missing key values: X1"}));
    // The key check comes before the data file for the program is written, so a refused script
    // leaves nothing to clean up.
    EXPECT_FALSE(QFile::exists(work + "QUORIX.DAT"));
}

} // namespace
