/*
 * Tests two kinds of lock: InstanceGuard, which lets one holder at a time use a folder, and
 * FileLock, which marks a single project file as in use. Both are released by their destructors,
 * so the inner blocks in the tests decide when a lock ends. Contention is produced inside one
 * process, by a second object or a second open of the same file.
 */
#include "platform/file_lock.h"
#include "platform/guard.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(InstanceGuard, OneHolderAtATimeAndTheLockGoesWithIt)
{
    QTemporaryDir dir;
    {
        InstanceGuard first(dir.path());
        ASSERT_TRUE(first.acquired());
        InstanceGuard second(dir.path());
        EXPECT_FALSE(second.acquired());
        // An empty error means the lock is merely held elsewhere; a folder that cannot hold the
        // lock gives a text instead.
        EXPECT_TRUE(second.lockError().isEmpty());
    }
    InstanceGuard again(dir.path());
    EXPECT_TRUE(again.acquired());
}

TEST(InstanceGuard, LockOfAProcessThatDiedIsTakenOver)
{
    QTemporaryDir dir;
    // A process that has ended: its number names nobody running.
    QProcess gone;
    gone.start("/bin/true", {});
    ASSERT_TRUE(gone.waitForFinished(5000));
    const qint64 pid = gone.processId() ? gone.processId() : 999999;
    QFile lock(dir.filePath("Tolvara.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The host name is this machine's own, so the process number is one that can be looked up
    // here.
    lock.write(QByteArray::number(pid) + "\ntolvara\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    InstanceGuard guard(dir.path());
    EXPECT_TRUE(guard.acquired());
}

TEST(InstanceGuard, FolderThatCannotHoldTheLockIsReported)
{
    QTemporaryDir dir;
    InstanceGuard guard(dir.filePath("missing/folder"));
    EXPECT_FALSE(guard.acquired());
    EXPECT_FALSE(guard.lockError().isEmpty());
}

TEST(FileLock, ExclusiveAdvisoryLock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("survey.kprj");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();

    EXPECT_FALSE(FileLock::isLockedByOther(path));
    EXPECT_FALSE(FileLock::isLockedByOther(dir.filePath("missing.kprj")));
    {
        FileLock lock;
        ASSERT_TRUE(lock.acquire(path));
        EXPECT_TRUE(lock.isHeld());
        EXPECT_TRUE(FileLock::isLockedByOther(path));
        // Classic fcntl record locks belong to the process and would let a second lock from the
        // same process through, so the refusal shows that this lock belongs to the open file.
        FileLock second;
        EXPECT_FALSE(second.acquire(path));
        // Another open asking for the same lock sees it too.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        EXPECT_FALSE(filelock::lockWhole(fd, false));
        ::close(fd);
    }
    EXPECT_FALSE(FileLock::isLockedByOther(path));

    // A replaced file (a save renames a new one over it) needs the lock again.
    FileLock lock;
    ASSERT_TRUE(lock.acquire(path));
    const QString fresh = dir.filePath("new.kprj");
    QFile g(fresh);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.close();
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
    // The lock stays with the old file, which no longer has a name, while the path now leads to a
    // new one that nobody has locked.
    EXPECT_FALSE(FileLock::isLockedByOther(path));
    EXPECT_TRUE(lock.acquire(path));
    EXPECT_TRUE(FileLock::isLockedByOther(path));
}
