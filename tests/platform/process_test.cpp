/*
 * Tests starting other programs, using small shell scripts written into a temporary folder. The
 * scripts leave their results in files, which the tests read back to see what arrived. runAndWait
 * returns the exit code, or -1 when the program did not start, was killed or was stopped; its
 * hooks are called while it waits. startDetached returns at once, so its effect has to be polled
 * for.
 */
#include "platform/process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

class ProcessTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it: members are initialised in the
    // order of declaration.
    QString root = dir.path() + "/";

    // Writes an executable shell script and returns its path.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = root + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    static QString read(const QString &path)
    {
        QFile f(path);
        // The marker keeps a missing file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }

    // True when the process is gone (or only a zombie waiting for its parent).
    static bool gone(qint64 pid)
    {
        // Tries 50 times at intervals of 100 ms, about 5 s in all, because a killed process does
        // not vanish at once.
        for (int i = 0; i < 50; ++i) {
            // Signal 0 delivers nothing and only checks that the process exists. Just ESRCH counts
            // as gone; a refusal for lack of permission would mean it still runs.
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                return true;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z "))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
};

TEST_F(ProcessTest, ArgumentsArriveLiterallyInTheGivenFolder)
{
    const QString ours = QDir::currentPath();
    const QString work = root + "work folder";
    QDir().mkpath(work);
    const QString program = script("echo args.sh", "pwd > \"$1\"\nshift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                                                   "args.txt\nexit 3\n");
    // A shell would act on each of these, by splitting, expanding or running them. The script
    // writes back one argument per line, so any change shows in args.txt, and a command that ran
    // would leave a file in the work folder.
    const QStringList hostile = {"two words", "quote\"inside", "it's", "a;touch pwned", "$(touch pwned2)", "`id`",
                                 "*"};
    bool started = false;
    const int code = process::runAndWait(program, QStringList{root + "pwd.txt"} + hostile, work, {}, &started);
    EXPECT_TRUE(started);
    EXPECT_EQ(code, 3);
    // The temporary folder may lie behind a symbolic link, so the expected path is resolved before
    // it is compared with what pwd printed.
    EXPECT_EQ(read(root + "pwd.txt").trimmed(), QFileInfo(work).canonicalFilePath());
    EXPECT_EQ(read(work + "/args.txt"), hostile.join('\n') + '\n');
    EXPECT_FALSE(QFileInfo::exists(work + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(work + "/pwned2"));
    EXPECT_EQ(QDir::currentPath(), ours);  // our own folder never moves
}

TEST_F(ProcessTest, StartFailures)
{
    const QString program = script("ok.sh", "exit 0\n");
    bool started = true;
    EXPECT_EQ(process::runAndWait("sh", {"-c", "exit 0"}, {}, {}, &started), -1);  // bare name: no PATH search
    EXPECT_FALSE(started);
    EXPECT_EQ(process::runAndWait(root + "missing.sh", {}, {}), -1);
    EXPECT_EQ(process::runAndWait(program, {}, root + "no such folder"), -1);
    QFile::setPermissions(program, QFile::ReadOwner);
    EXPECT_EQ(process::runAndWait(program, {}, {}), -1);
    EXPECT_FALSE(process::startDetached("sh", {}, {}));
    // A folder usually has execute bits as well, so looking at the permissions alone would not be
    // enough.
    EXPECT_FALSE(process::isRunnable(root));
}

TEST_F(ProcessTest, AProgramKilledByASignalGivesMinusOne)
{
    EXPECT_EQ(process::runAndWait(script("kill.sh", "kill -9 $$\n"), {}, {}), -1);
}

TEST_F(ProcessTest, StopEndsTheProgramAndItsChildren)
{
    // The child ignores SIGTERM, so only the SIGKILL after the grace time ends it.
    const QString program = script("slow.sh", "trap '' TERM\nsleep 60 &\necho $! > child.pid\nwait\n");
    int idles = 0;
    process::WaitHooks hooks;
    hooks.idle = [&] { ++idles; };
    // Asks for the stop only once the script has written its child's number, so the child is
    // certain to exist by then.
    hooks.stopRequested = [&] { return QFileInfo::exists(root + "child.pid"); };
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(process::runAndWait(program, {}, root, hooks), -1);
    EXPECT_LT(timer.elapsed(), 60000);  // did not wait for the sleep
    EXPECT_GE(idles, 1);
    const qint64 child = read(root + "child.pid").trimmed().toLongLong();
    ASSERT_GT(child, 0);
    // The sleep is the script's child, not ours; ending just the shell would leave it running for
    // up to a minute.
    EXPECT_TRUE(gone(child));
}

TEST_F(ProcessTest, DetachedStart)
{
    const QString program = script("touch.sh", "echo done > \"$1\"\n");
    ASSERT_TRUE(process::startDetached(program, {root + "out file.txt"}, root));
    // Compares the content rather than testing for the file, since the shell creates it before
    // echo writes to it.
    for (int i = 0; i < 100 && read(root + "out file.txt") != "done\n"; ++i)
        QThread::msleep(50);
    EXPECT_EQ(read(root + "out file.txt"), "done\n");
}

TEST(Process, DisplayCommandLine)
{
    // Quotes are added only where needed: b c for its blank, d"e for its quote, which also gets a
    // backslash, and the empty argument because it would otherwise be invisible.
    EXPECT_EQ(process::displayCommandLine("/usr/bin/x", {"a", "b c", "d\"e", ""}),
              "/usr/bin/x a \"b c\" \"d\\\"e\" \"\"");
}

} // namespace
