// Runs the built program as a user would, with a temporary home.
#include "temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(ProgramRun, TerminationSignalsEndTheProgramCleanly)
{
    // SIGTERM with no file open; SIGINT with a project opened from the
    // command line and left unchanged.
    for (int sig : {SIGTERM, SIGINT}) {
        ScopedTempHome home;
        home.setEnv("QT_QPA_PLATFORM", "offscreen");
        const QString work = home.dataHome() + "Kernwick/";
        const QString ini = home.configHome() + "Kernwick/TOLVA32.INI";
        QStringList arguments;
        QString project;
        if (sig == SIGINT) {
            project = home.root() + "survey.kprj";
            ASSERT_TRUE(QFile::copy(TOLVARA_FIXTURES "/data/opening/survey.kprj", project));
            arguments << project;
        }
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(TOLVARA_BINARY_DIR "/tolvara", arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
        const auto iniText = [&] {
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The settings file beside the program is copied on this first start,
        // after the work folders are made; an opened project joins the
        // data-file history.
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(ini); }, 30000)) << "signal " << sig;
        if (!project.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return iniText().contains(project.toUtf8()); }, 30000));
        }
        EXPECT_TRUE(QFileInfo(work + "Tolvara").isDir());
        EXPECT_TRUE(QFileInfo(work + "TolvaraTmp").isDir());

        ::kill(pid_t(program.processId()), sig);
        ASSERT_TRUE(program.waitForFinished(30000)) << "signal " << sig;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "signal " << sig;
        EXPECT_EQ(program.exitCode(), 0) << "signal " << sig;
        // Nothing unsaved: no work copy is left for a recovery offer.
        EXPECT_FALSE(QFileInfo::exists(work + "Tolvara"));
        EXPECT_FALSE(QFileInfo::exists(work + "TolvaraTmp"));
        // The four histories were written, keys 1 to 10.
        const QByteArray text = iniText();
        for (const char *section : {"[DATA FILES]", "[NOTEBOOK FILES]", "[SCRIPT FILES]", "[CHART FILES]"}) {
            const auto at = text.indexOf(section);
            ASSERT_GE(at, 0) << section;
            EXPECT_TRUE(text.mid(at).contains("\n10=")) << section;
        }
    }
}

// One running copy per user: a second start says so and ends with an error
// code, leaving the first copy's files alone; a copy that was killed does
// not block the next start.
void start(QProcess &program)
{
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(TOLVARA_BINARY_DIR "/tolvara", {});
    ASSERT_TRUE(program.waitForStarted(10000));
}

TEST(SingleInstance, SecondStartEndsAndAKilledCopyDoesNotBlock)
{
    ScopedTempHome home;
    home.setEnv("QT_QPA_PLATFORM", "offscreen");
    const QString work = home.dataHome() + "Kernwick/";
    const QString lock = work + "Tolvara.lock";

    QProcess first;
    start(first);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(lock); }, 30000));
    // What the first copy keeps in its project work folder.
    ASSERT_TRUE(QFileInfo(work + "Tolvara").isDir());
    QFile marker(work + "Tolvara/NtrProj.str");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("kept");
    marker.close();
    const QByteArray lockBytes = [&] {
        QFile f(lock);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(second.readAllStandardError().contains("Tolvara already exists!"));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(QFileInfo::exists(work + "Tolvara/NtrProj.str"));
    QFile lockNow(lock);
    ASSERT_TRUE(lockNow.open(QIODevice::ReadOnly));
    EXPECT_EQ(lockNow.readAll(), lockBytes);

    // Killed without a chance to clean up: its lock file stays behind.
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo::exists(lock));
    QFile::remove(work + "Tolvara/NtrProj.str");

    QProcess third;
    start(third);
    // It runs (a second copy would have ended by now) and ends normally.
    EXPECT_FALSE(third.waitForFinished(3000));
    EXPECT_EQ(third.state(), QProcess::Running);
    ::kill(pid_t(third.processId()), SIGTERM);
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_FALSE(third.readAllStandardError().contains("already exists"));
}

} // namespace

namespace {

// A first start puts the sample data and the demonstration script into the
// projects folder; the script named on the command line then runs from it.
TEST(ProgramRun, TheDemonstrationRunsOnTheSampleDataOfAFirstStart)
{
    ScopedTempHome home;
    home.setEnv("QT_QPA_PLATFORM", "offscreen");
    home.setEnv("XDG_CONFIG_HOME", "", true);
    home.setEnv("XDG_DATA_HOME", "", true);
    home.setEnv("HOME", home.root().toUtf8() + "home");
    const QString run = home.root() + "run/";
    QDir().mkpath(run);
    const QString projects = home.root() + "home/Documents/My Kernwick Projects/";
    QProcess program;
    program.setWorkingDirectory(run);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(TOLVARA_BINARY_DIR "/tolvara", {projects + "Script/demoscr.SCR"});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(projects + "exam.dbf"));
    EXPECT_TRUE(QFileInfo::exists(projects + "exam.kprj"));  // made by its OPEN
    QFile notebook(run + "Demo notebook.QNB");
    ASSERT_TRUE(notebook.open(QIODevice::ReadOnly));
    const QByteArray text = notebook.readAll();
    EXPECT_TRUE(text.contains("\fDESCRIPTIVES\t"));
    EXPECT_TRUE(text.contains("\fINDEPENDENT SAMPLES T-TEST: POST by  METHOD\t"));
    // The case without a POST score is counted as missing.
    EXPECT_TRUE(text.contains("VALID CASES: 23     MISSING CASES: 1"));
}

} // namespace

namespace {

// A batch job on a copy of a small table with a text variable (NAME) and a
// number (INCOME), in a temporary home; the script is written beside it.
struct BatchRun
{
    int exitCode = -1;
    bool finished = false;
    QByteArray errors;
};

BatchRun runBatchScript(ScopedTempHome &home, const QByteArray &script)
{
    home.setEnv("QT_QPA_PLATFORM", "offscreen");
    const QString folder = home.root() + "job/";
    QDir().mkpath(folder);
    for (const QString &name : QDir(TOLVARA_FIXTURES "/data/loose_foxpro2_memo").entryList(QDir::Files))
        QFile::copy(TOLVARA_FIXTURES "/data/loose_foxpro2_memo/" + name, folder + name);
    QFile file(folder + "job.SCR");
    if (file.open(QIODevice::WriteOnly))
        file.write(script);
    file.close();
    QProcess program;
    program.setWorkingDirectory(folder);
    program.start(TOLVARA_BINARY_DIR "/tolvara", {folder + "job.SCR"});
    BatchRun run;
    if (!program.waitForStarted(10000))
        return run;
    run.finished = program.waitForFinished(90000);
    if (!run.finished) {
        program.kill();
        program.waitForFinished(10000);
        return run;
    }
    run.exitCode = program.exitCode();
    run.errors = program.readAllStandardError();
    return run;
}

// A settings file that cannot be written must not hang a batch job: the
// settings stay in memory, the job runs to its end and reports the error.
TEST(ProgramRun, ABatchJobEndsWhenTheSettingsFileCannotBeWritten)
{
    ScopedTempHome home;
    // A folder where the settings file should be: no user can write it.
    ASSERT_TRUE(QDir().mkpath(home.configHome() + "Kernwick/TOLVA32.INI"));
    const BatchRun run = runBatchScript(home, "OPEN \"SURVEY.DBF\";\nDESC INCOME;\nSAVE NOTEBOOK FILE=\"after\";\n");
    ASSERT_TRUE(run.finished) << "the batch job did not end";
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_EQ(run.errors.count("Settings changed in this session will not be kept"), 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("TOLVA32.INI")) << run.errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.root() + "job/after.QNB"));
    EXPECT_TRUE(QFileInfo(home.configHome() + "Kernwick/TOLVA32.INI").isDir());
}

// A question answered No that stops the script is a failure of the job.
TEST(ProgramRun, AScriptStoppedByAQuestionEndsWithAnError)
{
    ScopedTempHome home;
    const BatchRun run = runBatchScript(home, "OPEN \"SURVEY.DBF\";\nDESC NAME;\nSAVE NOTEBOOK FILE=\"after\";\n");
    ASSERT_TRUE(run.finished) << "the batch job did not end";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(
        "The script stopped: NAME is not numeric - Remove all invalid variable types was answered No"))
        << run.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.root() + "job/after.QNB"));
}

} // namespace
