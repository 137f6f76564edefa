// Replacing existing files on extraction, member by member, and writing
// archives of files on disk.
#include "archive_test_support.h"
#include "file_utils.h"
#include "platform/archive/zip_archive.h"
#include "platform/archive/zip_writer.h"
#include "zip_maker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ArchiveWriteTest = ArchiveFolderTest;

TEST_F(ArchiveWriteTest, ExistingFilesAreReplacedOnlyWhereTheCallerSays)
{
    const QString zip = dir.filePath("a.zip");
    makeZip(zip, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}, {"d.txt", "new d"}});
    using E = archive::ExistingFile;
    const struct
    {
        // onA and onB are the answers for a.txt and b.txt, followed by the contents and counters
        // expected afterwards. In the third case a.txt is replaced, then Stop at b.txt leaves it
        // as it was without counting it as kept, and c.txt is never written, hence "<missing>".
        E onA, onB;
        QByteArray a, b, c;
        int replaced, kept;
        bool stopped;
    } cases[] = {
        {E::Replace, E::Keep, "new a", "old b", "new c", 1, 1, false},
        {E::Keep, E::Replace, "old a", "new b", "new c", 1, 1, false},
        {E::Replace, E::Stop, "new a", "old b", "<missing>", 1, 0, true},
    };
    for (const auto &c : cases) {
        // The cases share one folder. Without this, c.txt and d.txt from the case before would
        // exist already and be asked about too.
        for (const QString &name : folderEntries(out))
            QFile::remove(out + "/" + name);
        ASSERT_TRUE(writeFile(out + "/a.txt", "old a"));
        ASSERT_TRUE(writeFile(out + "/b.txt", "old b"));
        QStringList asked;
        const auto r = archive::extractAll(zip, out, {}, {}, [&](const QString &member) {
            asked << member;
            return member == "a.txt" ? c.onA : c.onB;
        });
        // Stopping at the caller's wish is not an error: ok() holds in the third case as well, and
        // only stopped tells it apart.
        EXPECT_TRUE(r.ok()) << r.errors.join("; ").toStdString();
        // The callback is asked just for members whose file exists, in archive order, so c.txt and
        // d.txt never reach it.
        EXPECT_EQ(asked, QStringList({"a.txt", "b.txt"}));
        EXPECT_EQ(readFile(out + "/a.txt"), c.a);
        EXPECT_EQ(readFile(out + "/b.txt"), c.b);
        EXPECT_EQ(readFile(out + "/c.txt"), c.c);
        EXPECT_EQ(r.replaced, c.replaced);
        EXPECT_EQ(r.keptExisting, c.kept);
        EXPECT_EQ(r.stopped, c.stopped);
        // No temporary file stays behind.
        for (const QString &name : folderEntries(out))
            EXPECT_FALSE(name.startsWith(".")) << name.toStdString();
    }
}

TEST_F(ArchiveWriteTest, ALinkInTheFolderIsNeverReplacedOrFollowed)
{
    const QString target = dir.filePath("outside.txt");
    ASSERT_TRUE(writeFile(target, "outside"));
    ASSERT_TRUE(QFile::link(target, out + "/a.txt"));
    const QString zip = dir.filePath("a.zip");
    makeZip(zip, {{"a.txt", "new a"}});
    int asked = 0;
    // The callback would allow replacing, so a count of zero shows that the link is kept before
    // the question is put.
    const auto r = archive::extractAll(zip, out, {}, {}, [&](const QString &) {
        ++asked;
        return archive::ExistingFile::Replace;
    });
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(r.keptExisting, 1);
    // Reading the target itself, not the link, shows that nothing was written through it.
    EXPECT_EQ(readFile(target), "outside");
}

TEST_F(ArchiveWriteTest, FilesAreWrittenUnderTheirNamesAndReadBack)
{
    const QString big = dir.filePath("big.bin");
    QByteArray data(300000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 7);
    ASSERT_TRUE(writeFile(big, data));
    ASSERT_TRUE(writeFile(dir.filePath("small.txt"), "small"));
    const QString zip = dir.filePath("backup.zip");
    QString error;
    QList<int> seen;
    // The name in the archive is independent of the source file: small.txt goes in as note.txt and
    // must come out under that name. Returning true from the callback lets the write go on.
    ASSERT_TRUE(archive::writeFileArchive(zip, {{"big.bin", big}, {"note.txt", dir.filePath("small.txt")}}, 9, error,
                                          [&](int percent) {
                                              seen << percent;
                                              return true;
                                          }))
        << error.toStdString();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), 100);
    const auto r = archive::extractAll(zip, out, {});
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(readFile(out + "/big.bin"), data);
    EXPECT_EQ(readFile(out + "/note.txt"), "small");
    // Deflated at level 9: far smaller than the repetitive data.
    EXPECT_LT(QFileInfo(zip).size(), data.size() / 10);
}

TEST_F(ArchiveWriteTest, AFailedWriteLeavesTheOldArchiveAndNoTemporaryFile)
{
    const QString zip = dir.filePath("backup.zip");
    // The old file need not be a real archive; its text only has to be recognisable, so that any
    // change to it shows.
    ASSERT_TRUE(writeFile(zip, "an older backup"));
    QList<archive::FileMember> members;
    for (int i = 0; i < 4; ++i) {
        const QString name = QString("data%1.bin").arg(i);
        ASSERT_TRUE(writeFile(dir.filePath(name), QByteArray(200000, char('a' + i))));
        members.push_back({name, dir.filePath(name)});
    }
    QString error;
    // Stopped half-way through the write.
    EXPECT_FALSE(archive::writeFileArchive(zip, members, 9, error, [](int percent) { return percent < 50; }));
    // A stop asked for by the callback, here from 50 percent on, counts as a failed write and sets
    // an error, unlike Stop during extraction.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(zip), "an older backup");
    // A member that cannot be read: the error names it.
    EXPECT_FALSE(archive::writeFileArchive(zip, {{"gone.bin", dir.filePath("gone.bin")}}, 9, error));
    EXPECT_TRUE(error.contains("gone.bin")) << error.toStdString();
    EXPECT_EQ(readFile(zip), "an older backup");
    // The listing includes hidden names and must match exactly, so a temporary file left by either
    // failed write would show up beside the archive.
    EXPECT_EQ(folderEntries(dir.path()),
              QStringList({"backup.zip", "data0.bin", "data1.bin", "data2.bin", "data3.bin", "out"}));
}

} // namespace
