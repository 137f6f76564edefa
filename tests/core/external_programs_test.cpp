#include "core/external_programs.h"
#include "core/interaction.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "file_utils.h"
#include "platform/ini_file.h"
#include "standin.h"
#include "started_state_fixture.h"

#include <csignal>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Switches are looked for in the program arguments as well as in the settings, so arguments left
// by one test would change the file clean-up in the next.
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

    // Gives the owner the right to execute, without which the script could not be started. The
    // full path is returned because the bare name does not start it.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = home.root() + name;
        writeFile(path, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The first three files are removed by AppendModuleOutput, the two TOL2MVSP files only by
    // DeleteMvspFiles. The keep switch holds back both.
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
    // Empty fields at the end add no blanks, so the line stops after 12.5 and is 15 + 7 + 4 = 26
    // characters long.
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
    // The three banner lines are skipped by the count passed below. Of the rest, the EPI> prompt
    // and the line holding only a form feed are dropped, the byte E9 is read as é, and a lone
    // carriage return ends a line just as a line feed does, which makes "cr only" a line of its
    // own.
    writeFile(output, "banner 1\r\nbanner 2\r\nbanner 3\r\nfirst\tline\r\nEPI> prompt\r\n\f\r\nlast\xE9\rcr only\n");
    makeHandOffFiles();
    QStringList page{"heading"};
    AppendModuleOutput(output, 3, page);
    EXPECT_EQ(page, QStringList({"heading", QString(10, ' ') + "first" + QString(7, ' ') + "line",
                                 QString::fromUtf8("last\xC3\xA9"), "cr only"}));
    // OUTPUT.TXT itself is gone too, once its lines are on the page.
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

    // With the arguments empty, the setting alone must keep the files. They are still there from
    // the step above, so they are not made again.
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
    // RunAndWait hands back the exit code, where ExecuteProgram only tells whether the program was
    // started.
    EXPECT_EQ(RunAndWait(fails, {}, 0), 255);
    EXPECT_FALSE(ExecuteProgram("ok.sh", {}, QString(), 1, true));
    EXPECT_TRUE(InteractionService::instance().shownBoxes().empty());  // the caller words its own message

    // The argument is a relative name, so b.txt appears in the home folder only if that was the
    // script's working folder.
    EXPECT_TRUE(RunProgramInFolder(ok, {"b.txt"}, home.root(), true));
    EXPECT_EQ(readFile(home.root() + "b.txt"), "ran\n");
    // RunProgram reports a failed start itself, and the argument containing a blank is put in
    // quotes in its message.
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
    // A stopped run gives -1, which no exit code can be, as those lie between 0 and 255.
    EXPECT_EQ(RunAndWait(slow, {}, 0), -1);
    EXPECT_FALSE(ExecuteProgram(slow, {}, QString(), 1, true));  // still stopped: ends at once
}

// Running or sleeping: a killed process left unreaped (a zombie) or gone
// counts as ended. A kill is delivered at once but seen a moment later.
bool processAlive(const QByteArray &pid)
{
    const QString stat = "/proc/" + QString::fromLatin1(pid.trimmed()) + "/stat";
    for (int i = 0; i < 50; ++i) {
        const QByteArray text = readFile(stat);
        // The stat text reads "number (name) state ...". The name may itself contain parentheses,
        // so the search is for the last one; the state letter follows it after one blank.
        const qsizetype paren = text.lastIndexOf(')');
        // For a process that is gone, readFile gives a text without a parenthesis, so paren is -1.
        if (pid.trimmed().isEmpty() || paren < 0 || text.mid(paren + 2, 1) == "Z")
            return false;
        // Fifty rounds of 50 ms give a killed process about 2.5 seconds to disappear before it
        // counts as alive.
        QThread::msleep(50);
    }
    return true;
}

TEST_F(ExternalProgramsTest, TimeLimitEndsTheProgramAndItsChild)
{
    const QString hang = PlaceStandIn(home.root() + "bin", "hang.bin");
    const QString log = home.root() + "pids.txt";
    SetStandInMode(home, "hang", log);
    MainIni->writeInteger("MODULES", "TimeLimit", 1);
    const process::RunOutcome outcome = RunProgramWaited(hang, {}, home.root());
    EXPECT_EQ(outcome.end, process::RunEnd::TimeLimit);
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, "hang.bin did not end within 1 seconds and was stopped");
    // The log holds one process number to a line. Both must have ended: stopping only the program
    // that was started would leave its child running.
    const QList<QByteArray> pids = readFile(log).split('\n');
    ASSERT_GE(pids.size(), 2);
    EXPECT_FALSE(processAlive(pids[0]));
    EXPECT_FALSE(processAlive(pids[1]));
}

TEST_F(ExternalProgramsTest, TimeLimitSetting)
{
    EXPECT_EQ(ProgramTimeLimitSeconds(), 3600);  // no screen: nobody can press Stop
    // A stored 0 is returned as it is and not replaced by the default of 3600.
    MainIni->writeInteger("MODULES", "TimeLimit", 0);
    EXPECT_EQ(ProgramTimeLimitSeconds(), 0);
}

TEST_F(ExternalProgramsTest, TheStopWindowShowsAndItsStopEndsTheRun)
{
    const QString hang = PlaceStandIn(home.root() + "bin", "hang.bin");
    SetStandInMode(home, "hang", home.root() + "pids.txt");
    QStringList shown;
    int polls = 0;
    ProgramRunHooks.showStopWindow = [&shown](const QString &name) { shown << "show " + name; };
    ProgramRunHooks.hideStopWindow = [&shown] { shown << "hide"; };
    // The first poll answers no and the second yes, so the run is stopped while it is being waited
    // for and not before.
    ProgramRunHooks.stopPressed = [&polls] { return ++polls >= 2; };
    const process::RunOutcome outcome = RunProgramWaited(hang, {}, {});
    // The hooks hold references to local variables of this test, so they must be emptied before it
    // returns.
    ProgramRunHooks = {};
    EXPECT_EQ(outcome.end, process::RunEnd::Stopped);
    EXPECT_EQ(shown, QStringList({"show hang.bin", "hide"}));
    // A run ended by the user's Stop brings up no message, unlike one ended by the time limit.
    EXPECT_TRUE(shownBoxes().empty());
    const QList<QByteArray> pids = readFile(home.root() + "pids.txt").split('\n');
    ASSERT_GE(pids.size(), 2);
    EXPECT_FALSE(processAlive(pids[1]));
}

TEST_F(ExternalProgramsTest, OutputFileAndEndReasons)
{
    const QString talk = script("talk.sh", "echo out\necho err >&2\nexit 4\n");
    // Only standard output goes to the file; the "err" line written to standard error must not
    // turn up in it.
    const process::RunOutcome ended = RunProgramWaited(talk, {}, {}, home.root() + "out.txt");
    EXPECT_EQ(ended.end, process::RunEnd::Ended);  // a non-zero exit code still counts as ended
    EXPECT_EQ(ended.exitCode, 4);
    EXPECT_EQ(readFile(home.root() + "out.txt"), "out\n");
    EXPECT_EQ(RunProgramWaited(home.root() + "none", {}, {}).end, process::RunEnd::NotStarted);
    // $$ is the shell's own process number, so the script kills itself and ends by a signal,
    // without an exit code.
    const QString killed = script("killed.sh", "kill -9 $$\n");
    EXPECT_EQ(RunProgramWaited(killed, {}, {}).end, process::RunEnd::Signal);
}

TEST_F(ExternalProgramsTest, ProgramLookUp)
{
    const QString program = PlaceStandIn(exe, "LEXOMIND.EXE");
    writeFile(exe + "plain.txt", "not executable");
    const QString before = QDir::currentPath();
    // From this folder the bare name LEXOMIND.EXE would lead to an existing program, which shows
    // that it is refused for being relative.
    QDir::setCurrent(exe);
    // Only absolute paths to executable regular files count.
    EXPECT_EQ(FindProgram({"LEXOMIND.EXE", exe + "plain.txt", exe, "", program}), program);
    EXPECT_EQ(FindProgram({"LEXOMIND.EXE"}), "");
    QDir::setCurrent(before);
    EXPECT_EQ(LocateProgram({exe + "gone"}, "Locate", "LEXOMIND.EXE"), "");  // no dialog there
    QString asked;
    ProgramRunHooks.locateProgram = [&](const QString &caption, const QString &preset) {
        asked = caption + "|" + preset;
        return program;
    };
    // The dialog is asked only after the listed path has failed, and its answer must pass the same
    // test: the relative path given further down yields an empty result.
    EXPECT_EQ(LocateProgram({exe + "gone"}, "Locate", "LEXOMIND.EXE"), program);
    EXPECT_EQ(asked, "Locate|LEXOMIND.EXE");
    ProgramRunHooks.locateProgram = [&](const QString &, const QString &) { return QString("relative"); };
    EXPECT_EQ(LocateProgram({}, "Locate", "X"), "");
    ProgramRunHooks = {};
}

TEST_F(ExternalProgramsTest, CopyFileOverReplacesTheTarget)
{
    writeFile(home.root() + "src.txt", "new content");
    writeFile(home.root() + "dst.txt", "old");
    EXPECT_TRUE(CopyFileOver(home.root() + "src.txt", home.root() + "dst.txt"));
    EXPECT_EQ(readFile(home.root() + "dst.txt"), "new content");
    // A missing source must leave the target as it was, so the target may not be deleted before
    // the source is known to be readable.
    EXPECT_FALSE(CopyFileOver(home.root() + "missing.txt", home.root() + "dst.txt"));
    EXPECT_EQ(readFile(home.root() + "dst.txt"), "new content");
    EXPECT_FALSE(CopyFileOver(home.root() + "src.txt", home.root() + "no folder/dst.txt"));
}

TEST(ExternalPrograms, CountTextLinesAndReportManager)
{
    // The texts hold 1 + 2 + 2 + 3 = 8 lines. A carriage return with line feed counts as one
    // break, and so does a carriage return alone.
    EXPECT_EQ(CountTextLines({"a", "b\r\nc", "d\re", "f\ng\nh"}), 8);
    EXPECT_EQ(CountTextLines({}), 0);
    EXPECT_FALSE(ReportManagerBlocks());
}

} // namespace
