// Runs the built program as a user would, with a temporary home.
#include "temp_home.h"

#include <QDir>
#include <QElapsedTimer>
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
    for (int sig : {SIGTERM, SIGINT}) {
        ScopedTempHome home;
        home.setEnv("QT_QPA_PLATFORM", "offscreen");
        const QString work = home.dataHome() + "Kernwick/";
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(TOLVARA_BINARY_DIR "/tolvara", {});
        ASSERT_TRUE(program.waitForStarted(10000));
        // The settings file beside the program is copied on this first start,
        // after the work folders are made.
        const QString ini = home.configHome() + "Kernwick/TOLVA32.INI";
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(ini); }, 30000)) << "signal " << sig;
        EXPECT_TRUE(QFileInfo(work + "Tolvara").isDir());
        EXPECT_TRUE(QFileInfo(work + "TolvaraTmp").isDir());

        ::kill(pid_t(program.processId()), sig);
        ASSERT_TRUE(program.waitForFinished(30000)) << "signal " << sig;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "signal " << sig;
        EXPECT_EQ(program.exitCode(), 0) << "signal " << sig;
        EXPECT_FALSE(QFileInfo::exists(work + "Tolvara"));
        EXPECT_FALSE(QFileInfo::exists(work + "TolvaraTmp"));
    }
}

} // namespace
