/*
 * Checks that replacing a file either succeeds or leaves the old content in place with no
 * temporary file beside it. The writers in kWriters share one signature, so the same failures run
 * against both: first a hook that reports a failed flush, then a tiny file system that really
 * fills up. The last test looks at file permissions and uses SaveFileSafely() alone.
 */
#include "file_utils.h"
#include "platform/ini_file.h"
#include "platform/safe_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The writers that replace a file, each reporting a failure as text.
struct Writer
{
    const char *what;
    // Returns an empty string on success and the error text otherwise.
    std::function<QString(const QString &file, const QByteArray &bytes)> write;
};

const Writer kWriters[] = {
    {"safe write",
     [](const QString &file, const QByteArray &bytes) {
         QString error;
         return platform::SaveFileSafely(file, bytes, &error) ? QString() : error;
     }},
    {"settings file",
     [](const QString &file, const QByteArray &bytes) {
         try {
             // The constructor stands inside the try as well, so a failure to load the file is
             // reported in the same way as a failed write.
             IniFile ini(file);
             ini.writeBytes(QStringLiteral("S"), QStringLiteral("k"), bytes.toHex());
         } catch (const IniError &e) {
             return e.message();
         }
         return QString();
     }},
};

class SafeWriteTest : public ::testing::Test
{
protected:
    // The hook is shared by the whole process; left set, it would make the saves of later tests
    // fail.
    void TearDown() override { platform::SafeWriteFlushCheck = nullptr; }
    QTemporaryDir dir;
};

// A failure when the buffered bytes reach the disk must leave the old file
// as it was, remove the temporary file and name the file in the error.
TEST_F(SafeWriteTest, AFailedFlushKeepsTheOldFile)
{
    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.what);
        const QString file = dir.filePath(QStringLiteral("TOLVA32.INI"));
        const QByteArray old = "[S]\r\nk=old\r\n";
        ASSERT_TRUE(writeFile(file, old));
        platform::SafeWriteFlushCheck = [](const QString &) { return false; };
        const QString error = w.write(file, QByteArray(100, 'x'));
        platform::SafeWriteFlushCheck = nullptr;
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("TOLVA32.INI")});
    }
}

// The real thing: a full file system. Needs root to mount a small tmpfs.
TEST_F(SafeWriteTest, AFullDiskKeepsTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: cannot mount a small tmpfs to fill";
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Unmounts on each way out of the test, a failed ASSERT included, and before the fixture
    // removes its temporary directory.
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{mountPoint};

    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.what);
        const QString file = dir.filePath(QStringLiteral("TOLVA32.INI"));
        const QByteArray old = "[S]\r\nk=old\r\n";
        ASSERT_TRUE(writeFile(file, old));
        // 200 KiB cannot fit into the 64 KiB file system; as hex digits in the settings file it is
        // twice as much.
        const QString error = w.write(file, QByteArray(200 * 1024, 'x'));
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("TOLVA32.INI")});
        // With room again, the same writer succeeds.
        EXPECT_EQ(w.write(file, QByteArray(10, 'y')), QString());
        // Gives the room back, so the next writer starts on an empty disk.
        QFile::remove(file);
    }
}

TEST_F(SafeWriteTest, KeepsThePermissionsOfTheFileItReplaces)
{
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFile(file, "old"));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    ASSERT_TRUE(platform::SaveFileSafely(file, QByteArray("new"), &error)) << error.toStdString();
    EXPECT_EQ(readFile(file), "new");
    // ReadOther is in the mask but not in the expected value, so the check also fails if the new
    // file became readable for everyone.
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace
