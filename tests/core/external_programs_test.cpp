#include "core/external_programs.h"
#include "core/interaction.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "file_utils.h"
#include "platform/ini_file.h"
#include "started_state_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ExternalProgramsTest : public StartedStateTest
{
protected:
    void SetUp() override
    {
        StartedStateTest::SetUp();
        SetProgramArguments({});
    }
    void TearDown() override
    {
        SetProgramArguments({});
        StartedStateTest::TearDown();
    }

    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = home.root() + name;
        writeFile(path, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    void makeHandOffFiles()
    {
        for (const char *name : {"TOLVARA.LNK", "tolvara.ln2", "TEMP.DBF", "TOL2MVSP.CNF", "TOL2MVSP.MVS"})
            writeFile(UserWorkFolder + name, "x");
    }
    QStringList workFiles() const { return QDir(UserWorkFolder).entryList(QDir::Files, QDir::Name); }
};

TEST(ModuleTabs, FieldsEndTenColumnsApart)
{
    // A at column 15, B ending at 25, C ending at 36.
    EXPECT_EQ(ExpandModuleTabs("A\tB\tC"), QString(14, ' ') + "A" + QString(9, ' ') + "B" + QString(10, ' ') + "C");
    EXPECT_EQ(ExpandModuleTabs("Mean\t12.5\t\t"), QString(11, ' ') + "Mean" + QString(7, ' ') + "12.5");
    EXPECT_EQ(ExpandModuleTabs("no tabs"), "no tabs");
    EXPECT_EQ(ExpandModuleTabs("\t\t"), "");
    // A first field longer than 15 characters is not moved.
    EXPECT_EQ(ExpandModuleTabs("ABCDEFGHIJKLMNOP\tX"), "ABCDEFGHIJKLMNOP" + QString(10, ' ') + "X");
    // Long fields leave a single blank.
    EXPECT_EQ(ExpandModuleTabs(QString(15, 'a') + "\t" + QString(12, 'b') + "\tc"),
              QString(15, 'a') + " " + QString(12, 'b') + QString(10, ' ') + "c");
}

TEST_F(ExternalProgramsTest, ModuleOutputGoesToThePageAndTheWorkFilesGo)
{
    const QString output = UserWorkFolder + "OUTPUT.TXT";
    writeFile(output, "banner 1\r\nbanner 2\r\nbanner 3\r\nfirst\tline\r\nEPI> prompt\r\n\f\r\nlast\xE9\rcr only\n");
    makeHandOffFiles();
    QStringList page{"heading"};
    AppendModuleOutput(output, 3, page);
    EXPECT_EQ(page, QStringList({"heading", QString(10, ' ') + "first" + QString(7, ' ') + "line",
                                 QString::fromUtf8("last\xC3\xA9"), "cr only"}));
    EXPECT_EQ(workFiles(), QStringList({"TOL2MVSP.CNF", "TOL2MVSP.MVS"}));
    DeleteMvspFiles();
    EXPECT_TRUE(workFiles().isEmpty());

    // A missing output adds nothing; the hand-off files still go.
    makeHandOffFiles();
    AppendModuleOutput(output, 0, page);
    EXPECT_EQ(page.size(), 4);
    EXPECT_EQ(workFiles(), QStringList({"TOL2MVSP.CNF", "TOL2MVSP.MVS"}));
}

TEST_F(ExternalProgramsTest, TheKeepSwitchKeepsTheWorkFiles)
{
    const QString output = UserWorkFolder + "OUTPUT.TXT";
    const QStringList all = {"OUTPUT.TXT", "TEMP.DBF", "TOL2MVSP.CNF", "TOL2MVSP.MVS", "TOLVARA.LNK", "tolvara.ln2"};
    QStringList page;

    SetProgramArguments({"data.dbf", "--opt=/xtemp2"});  // any case, inside a longer argument
    writeFile(output, "x\n");
    makeHandOffFiles();
    AppendModuleOutput(output, 0, page);
    DeleteMvspFiles();
    EXPECT_EQ(workFiles(), all);

    SetProgramArguments({});
    MainIni->writeBytes("PREFERENCES", "Param", "/NOSPLASH /XTEMP");
    AppendModuleOutput(output, 0, page);
    EXPECT_EQ(workFiles(), all);
    EXPECT_TRUE(HasSwitch("/NOSPLASH"));
    EXPECT_FALSE(HasSwitch("/OTHER"));

    MainIni->writeBytes("PREFERENCES", "Param", "/xtemp");  // the setting is read as written
    AppendModuleOutput(output, 0, page);
    EXPECT_EQ(workFiles(), QStringList({"TOL2MVSP.CNF", "TOL2MVSP.MVS"}));
}

TEST_F(ExternalProgramsTest, RunningPrograms)
{
    const QString ok = script("ok.sh", "echo ran > \"$1\"\nexit 0\n");
    const QString fails = script("fails.sh", "exit 255\n");
    const QString before = QDir::currentPath();
    EXPECT_TRUE(ExecuteProgram(ok, {home.root() + "a.txt"}, QString(), 1, true));
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(readFile(home.root() + "a.txt"), "ran\n");
    EXPECT_TRUE(ExecuteProgram(fails, {}, home.root(), 1, true));  // an exit code is no start failure
    EXPECT_EQ(RunAndWait(fails, {}, 0), 255);
    EXPECT_FALSE(ExecuteProgram("ok.sh", {}, QString(), 1, true));
    EXPECT_TRUE(InteractionService::instance().shownBoxes().empty());  // the caller words its own message

    EXPECT_TRUE(RunProgramInFolder(ok, {"b.txt"}, home.root(), true));
    EXPECT_EQ(readFile(home.root() + "b.txt"), "ran\n");
    EXPECT_FALSE(RunProgram("lexomind", {"my data.dbf"}, true));
    EXPECT_FALSE(RunProgram(home.root() + "missing", {}, false));
    const auto &boxes = InteractionService::instance().shownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Unable to run lexomind \"my data.dbf\"");
    EXPECT_EQ(boxes[1].text, "Unable to run " + home.root() + "missing");
}

TEST_F(ExternalProgramsTest, StopDuringAWaitEndsTheProgram)
{
    const QString slow = script("slow.sh", "sleep 60\n");
    // The wait processes events, so a timer standing for the Stop button fires.
    QTimer::singleShot(300, [] { StopRequested = true; });
    EXPECT_EQ(RunAndWait(slow, {}, 0), -1);
    EXPECT_FALSE(ExecuteProgram(slow, {}, QString(), 1, true));  // still stopped: ends at once
}

TEST_F(ExternalProgramsTest, CopyFileOverReplacesTheTarget)
{
    writeFile(home.root() + "src.txt", "new content");
    writeFile(home.root() + "dst.txt", "old");
    EXPECT_TRUE(CopyFileOver(home.root() + "src.txt", home.root() + "dst.txt"));
    EXPECT_EQ(readFile(home.root() + "dst.txt"), "new content");
    EXPECT_FALSE(CopyFileOver(home.root() + "missing.txt", home.root() + "dst.txt"));
    EXPECT_EQ(readFile(home.root() + "dst.txt"), "new content");
    EXPECT_FALSE(CopyFileOver(home.root() + "src.txt", home.root() + "no folder/dst.txt"));
}

TEST(ExternalPrograms, CountTextLinesAndReportManager)
{
    EXPECT_EQ(CountTextLines({"a", "b\r\nc", "d\re", "f\ng\nh"}), 8);
    EXPECT_EQ(CountTextLines({}), 0);
    EXPECT_FALSE(ReportManagerBlocks());
}

} // namespace
