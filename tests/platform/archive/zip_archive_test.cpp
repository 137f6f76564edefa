/*
 * Each test here builds an archive with makeZip or writes raw bytes in its place, runs
 * archive::extractAll on it, and then compares the result's counters with what is really on disk.
 * The archive sits beside "out", not in it, so a listing of "out" shows just what extraction left
 * there. Names are checked on their own first, through safeMemberPath; the later tests cover
 * passwords, links, hostile names and damage, where a refused member must leave no file behind.
 */
#include "archive_test_support.h"
#include "file_utils.h"
#include "platform/archive/zip_archive.h"
#include "zip_maker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ZipArchiveTest : public ArchiveFolderTest
{
protected:
    // Base class members are built first, so dir is ready here. This is only a path: no file
    // exists until a test writes one.
    QString zipPath = dir.filePath("a.zip");
};

TEST(SafeMemberPath, RefusesNamesThatLeaveTheFolder)
{
    struct Case { const char *name; const char *expected; };
    // An empty expected value means the name is refused. Backslashes count as separators, so
    // "..\\x" is refused like "../x". "sub/../../x" goes down one level and up two, which ends
    // outside. "sub/" keeps its slash, while "./" has nothing left once the dot is dropped.
    const Case cases[] = {
        {"a.txt", "a.txt"},
        {"sub/b.txt", "sub/b.txt"},
        {"sub\\b.txt", "sub/b.txt"},
        {"./sub//c.txt", "sub/c.txt"},
        {"sub/", "sub/"},
        {"../x", ""},
        {"sub/../../x", ""},
        {"..\\x", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {"C:/x", ""},
        {"c:x", ""},
        {"", ""},
        {"./", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(archive::safeMemberPath(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST_F(ZipArchiveTest, ExtractsPlainAndEncryptedMembersAndKeepsExistingFiles)
{
    const QByteArray big(100000, 'x');
    makeZip(zipPath, {{"plain.txt", "hello"},
                      {"sub/deep/aes.bin", big, ZIP_EM_AES_256, "pw"},
                      {"trad.txt", "traditional", ZIP_EM_TRAD_PKWARE, "pw"},
                      {"keep.txt", "from the archive"},
                      {"empty/", {}}});
    ASSERT_TRUE(writeFile(out + "/keep.txt", "already here"));

    // One password serves the whole archive, and the unencrypted members extract all the same.
    // With no callback given, a file that already exists is kept.
    const auto r = archive::extractAll(zipPath, out, "pw");
    EXPECT_TRUE(r.ok()) << r.errors.join("; ").toStdString();
    // The folder member "empty/" counts as extracted beside plain.txt, aes.bin and trad.txt; "sub"
    // and "sub/deep" have no member of their own and do not count.
    EXPECT_EQ(r.extracted, 4);
    EXPECT_EQ(r.keptExisting, 1);
    EXPECT_EQ(readFile(out + "/plain.txt"), "hello");
    EXPECT_EQ(readFile(out + "/sub/deep/aes.bin"), big);
    EXPECT_EQ(readFile(out + "/trad.txt"), "traditional");
    EXPECT_EQ(readFile(out + "/keep.txt"), "already here");
    EXPECT_TRUE(QFileInfo(out + "/empty").isDir());
    EXPECT_EQ(folderEntries(out), QStringList({"empty", "keep.txt", "plain.txt", "sub", "trad.txt"}));
}

TEST_F(ZipArchiveTest, HostileMembersAreRefusedAndNothingLandsOutside)
{
    // The absolute name points into the test's own temporary folder, so a member that did escape
    // would land where the checks below look.
    makeZip(zipPath, {{"../escape.txt", "bad"},
                      {"sub/../../escape2.txt", "bad"},
                      {(dir.path() + "/absolute.txt").toStdString(), "bad"},
                      {"link", "/etc", ZIP_EM_NONE, "", true},
                      {"good.txt", "good"}});
    const auto r = archive::extractAll(zipPath, out, {});
    // A refused member does not end the run: the archive counts as opened, four members give one
    // error each, and good.txt, the last one, is still extracted.
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.errors.size(), 4);
    EXPECT_EQ(r.extracted, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape2.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("absolute.txt")));
    EXPECT_EQ(folderEntries(out), QStringList({"good.txt"}));
}

TEST_F(ZipArchiveTest, ALinkInsideTheFolderCannotLeadAMemberOutside)
{
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The name "sub/x.txt" is harmless as text, so checking names cannot catch this; the refusal
    // has to come from what "sub" is on disk.
    ASSERT_TRUE(QFile::link(elsewhere, out + "/sub"));
    makeZip(zipPath, {{"sub/x.txt", "bad"}});
    const auto r = archive::extractAll(zipPath, out, {});
    EXPECT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(folderEntries(elsewhere).isEmpty());
}

TEST_F(ZipArchiveTest, WrongOrMissingPasswordLeavesNoFile)
{
    makeZip(zipPath, {{"aes.txt", "secret", ZIP_EM_AES_256, "right"},
                      {"trad.txt", QByteArray(5000, 's'), ZIP_EM_TRAD_PKWARE, "right"}});
    // Both passes share "out", so the second relies on the first having left it empty.
    for (const QByteArray &password : {QByteArray("wrong"), QByteArray()}) {
        const auto r = archive::extractAll(zipPath, out, password);
        EXPECT_EQ(r.errors.size(), 2) << password.constData();
        EXPECT_TRUE(folderEntries(out).isEmpty()) << folderEntries(out).join(",").toStdString();
    }
}

// The traditional scheme checks one byte of the password when a member is
// opened, so about one wrong password in 256 gets through; only the checksum
// at the end of the data notices. Such a password must not leave a file.
TEST_F(ZipArchiveTest, WrongTraditionalPasswordThatPassesTheOpenLeavesNoFile)
{
    // Stored data has no deflate stream that could break on wrongly decrypted bytes, which leaves
    // the checksum as the one thing to notice.
    makeZip(zipPath, {{"stored.txt", QByteArray(3000, 'd'), ZIP_EM_TRAD_PKWARE, "right", false, true}});
    int error = 0;
    zip_t *z = zip_open(zipPath.toUtf8().constData(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    std::string sneaky;
    // At about 1 in 256 per try, 5000 tries all fail roughly 3 times in a billion. Candidates
    // start with "w", so none can be the real password.
    for (int i = 0; i < 5000 && sneaky.empty(); ++i) {
        const std::string candidate = "w" + std::to_string(i);
        if (zip_file_t *f = zip_fopen_index_encrypted(z, 0, 0, candidate.c_str())) {
            zip_fclose(f);
            sneaky = candidate;
        }
    }
    zip_discard(z);
    ASSERT_FALSE(sneaky.empty());

    const auto r = archive::extractAll(zipPath, out, QByteArray::fromStdString(sneaky));
    EXPECT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(folderEntries(out).isEmpty());
}

TEST_F(ZipArchiveTest, DamagedArchivesGiveErrorsAndNoHalfWrittenMember)
{
    QByteArray data(20000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7919) % 251);
    makeZip(zipPath, {{"member.bin", data, ZIP_EM_NONE, "", false, true}});
    const QByteArray whole = readFile(zipPath);

    // A flipped byte inside the stored data: the checksum fails at the end.
    QByteArray flipped = whole;
    // The local header takes 30 bytes and the name 10, so offset 100 falls well inside the 20000
    // data bytes. XOR with a nonzero value is sure to change the byte.
    flipped[100] = static_cast<char>(flipped[100] ^ 0x55);
    ASSERT_TRUE(writeFile(zipPath, flipped));
    auto r = archive::extractAll(zipPath, out, {});
    EXPECT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(folderEntries(out).isEmpty());

    // Cut in half: the central directory is gone.
    ASSERT_TRUE(writeFile(zipPath, whole.left(whole.size() / 2)));
    r = archive::extractAll(zipPath, out, {});
    // Here opened is false, unlike the flipped byte above, where the archive opens and one member
    // fails.
    EXPECT_FALSE(r.opened);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(folderEntries(out).isEmpty());

    // Not an archive at all, and no archive.
    ASSERT_TRUE(writeFile(zipPath, "not a zip file"));
    EXPECT_FALSE(archive::extractAll(zipPath, out, {}).ok());
    EXPECT_FALSE(archive::extractAll(dir.filePath("missing.zip"), out, {}).ok());
    EXPECT_TRUE(folderEntries(out).isEmpty());
}

} // namespace
