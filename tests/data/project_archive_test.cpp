/*
 * Runs project archives through packing, extraction and cleanup on real files and checks what is
 * left on disk. The ZIP files come from makeZip, PackMembers, prepared fixtures or byte patches on
 * a valid archive, and ExtractNpk unpacks them into a folder. Results are read back as folder
 * listings, file bytes and the boxes recorded by InteractionService. ExtractNpk reports failure by
 * returning false and showing a box, while the calls in the project namespace throw ArchiveError.
 * A folder that already holds project files is refused, so each successful extraction here gets a
 * new one.
 */
#include "data/packed_project.h"
#include "data/project_archive.h"

#include "core/settings_text.h"
#include "data_test_support.h"
#include "platform/ini_file.h"
#include "zip_maker.h"

#include <QDirIterator>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QStringList entryNames(const QString &path)
{
    QStringList names;
    for (const auto &e : zipEntries(path))
        names << e.first;
    return names;
}

// Every file below a folder, relative to it.
QStringList treeOf(const QString &root)
{
    QStringList files;
    // Staging folders start with a dot, so without Hidden a leftover one would go unseen. Dirs
    // makes empty folders count too.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Overwrites four bytes in place, lowest first as ZIP headers store them: 0x01020304 becomes 04 03
// 02 01. The array must already reach at + 3.
void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads from the highest byte down. The cast to unsigned char keeps a byte of 0x80 or more from
// being sign-extended over the upper bits.
quint32 le32At(const QByteArray &bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

class ProjectArchiveTest : public DataModelTest
{
protected:
    QString target;

    void SetUp() override
    {
        DataModelTest::SetUp();
        target = home.root() + "work/Tolvara/";
    }

    QString archive(const QString &name, const std::vector<ZipMember> &members)
    {
        const QString path = folder + name;
        makeZip(path, members);
        return path;
    }
};

TEST_F(ProjectArchiveTest, ExtractsKnownMembersUnderTheirCanonicalNames)
{
    // Names match in any case and come out in one fixed spelling. Unknown names and members in
    // subfolders are passed over without a box, unlike the unsafe names tested further down.
    const QString path = archive("p.kprj", {{"NTRPROJ.DBF", "table"},
                                            {"ntrproj.Str", "structure"},
                                            {"readme.txt", "skipped"},
                                            {"sub/NtrProj.vlb", "in a folder: skipped"},
                                            {"NtrProj.wpj.BAK", "backup"},
                                            {"NtrProj.opt", QByteArray(70000, '\x07'), ZIP_EM_NONE, {}, false, true}});
    ASSERT_TRUE(ExtractNpk(path, target));
    EXPECT_EQ(filesIn(target), QStringList({"NtrProj.dbf", "NtrProj.opt", "NtrProj.str", "NtrProj.wpj.bak"}));
    EXPECT_EQ(readFile(target + "NtrProj.str"), "structure");
    EXPECT_EQ(readFile(target + "NtrProj.opt"), QByteArray(70000, '\x07'));
    // No staging folder stays behind.
    EXPECT_EQ(treeOf(home.root() + "work"), QStringList({"Tolvara", "Tolvara/NtrProj.dbf", "Tolvara/NtrProj.opt",
                                                         "Tolvara/NtrProj.str", "Tolvara/NtrProj.wpj.bak"}));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ProjectArchiveTest, EncryptedMembersNeedTheArchivePasswordSetting)
{
    // This test writes no password setting before the first extraction, so the member opens with
    // the default one. Encrypted and plain members may share an archive.
    const QString aes = archive("aes.kprj", {{"NtrProj.dbf", "secret table", ZIP_EM_AES_256, "R7k463"},
                                             {"NtrProj.str", "plain"}});
    ASSERT_TRUE(ExtractNpk(aes, target));
    EXPECT_EQ(readFile(target + "NtrProj.dbf"), "secret table");

    // Opening one's own project uses no password.
    try {
        // With nullopt there is no password to try, and an encrypted member gives the same reason
        // as a wrong password.
        project::StageProjectArchive(aes, home.root() + "own/", std::nullopt);
        FAIL();
    } catch (const project::ArchiveError &e) {
        EXPECT_EQ(e.reason(), "wrong password");
    }

    IniWriteText(*MainIni, "PREFERENCES", "ProjectArchivePassword", "other");
    EXPECT_EQ(ProjectArchivePassword(), "other");
    const QString trad = archive("trad.kprj", {{"NtrProj.dbf", "old table", ZIP_EM_TRAD_PKWARE, "other"}});
    // A new folder, because target now holds project members and would be refused.
    const QString second = home.root() + "second/";
    ASSERT_TRUE(ExtractNpk(trad, second));
    EXPECT_EQ(readFile(second + "NtrProj.dbf"), "old table");
}

TEST_F(ProjectArchiveTest, BadArchivesAreRefusedWholeAndTouchNothing)
{
    // A valid archive cut in half loses its central directory.
    const QString whole = archive("whole.zip", {{"NtrProj.dbf", QByteArray(5000, 'd')}});
    QByteArray cut = readFile(whole);
    cut.truncate(cut.size() / 2);
    // A stored member whose bytes were changed after its checksum was taken.
    const QString good = archive("good.zip", {{"NtrProj.dbf", "t"},
                                              {"NtrProj.str", QByteArray(200, 's'), ZIP_EM_NONE, {}, false, true}});
    QByteArray flipped = readFile(good);
    // The member is stored, so its 200 bytes stand unchanged in the file and a plain search finds
    // them. The replacement has the same length, which keeps the offsets valid and leaves just the
    // checksum wrong.
    flipped.replace(QByteArray(200, 's'), QByteArray(199, 's') + "X");
    // A packed table whose header fields are then changed alike in its
    // local header (at 0) and its central entry (where the end record says).
    const QString src = home.root() + "src/";
    QByteArray rows;
    for (int i = 0; i < 5000; ++i)
        rows += "record " + QByteArray::number(i) + "\r\n";
    writeFile(src + "NtrProj.dbf", rows);
    project::PackMembers(src, project::SavedMembers(), folder + "packed.zip", QString());
    const QByteArray packed = readFile(folder + "packed.zip");
    // Without an archive comment the end record is the last 22 bytes, and the offset of the
    // central directory sits 16 bytes into it. In a file of 1000 bytes it is read at 994.
    const qsizetype central = le32At(packed, packed.size() - 22 + 16);
    // Each call patches a new copy of the intact archive, so changes do not add up. Checksum,
    // packed size and full size are at 14, 18 and 22 in the local header and two bytes later, at
    // 16, 20 and 24, in the central entry. With both changed the headers still agree, and the
    // fault shows only against the data.
    auto patched = [&](const QString &name, int localField, int centralField, quint32 value) {
        QByteArray bytes = packed;
        putLe32(bytes, localField, value);
        putLe32(bytes, central + centralField, value);
        writeFile(folder + name, bytes);
        return folder + name;
    };
    const quint32 size = le32At(packed, 22), compressed = le32At(packed, 18);
    struct Case
    {
        const char *what;
        std::function<QString()> make;
        QString reason;
    };
    // Small errors must be caught as well as gross ones: sizes are off by 100 bytes and the
    // checksum by one bit. In the unsafe-name cases NtrProj.dbf is in order, yet one bad member
    // refuses the whole archive.
    const Case cases[] = {
        {"declared smaller than it inflates", [&] { return patched("l.kprj", 22, 24, size - 100); },
         "member NtrProj.dbf is damaged"},
        {"declared larger than it inflates", [&] { return patched("m.kprj", 22, 24, size + 100); },
         "member NtrProj.dbf is damaged"},
        {"deflate stream cut short", [&] { return patched("n.kprj", 18, 20, compressed / 2); },
         "member NtrProj.dbf is damaged"},
        {"checksum of other bytes", [&] { return patched("o.kprj", 14, 16, le32At(packed, 14) ^ 1); },
         "member NtrProj.dbf is damaged"},
        {"not a ZIP", [&] { writeFile(folder + "a.kprj", "PK? no, just text"); return folder + "a.kprj"; },
         "not a ZIP archive"},
        {"truncated", [&] { writeFile(folder + "b.kprj", cut); return folder + "b.kprj"; }, "not a ZIP archive"},
        {"no table", [&] { return archive("c.kprj", {{"NtrProj.str", "s"}}); }, "NtrProj.dbf is missing"},
        {"parent folder", [&] { return archive("d.kprj", {{"NtrProj.dbf", "t"}, {"../x", "evil"}}); },
         "unsafe member name ../x"},
        {"absolute name", [&] { return archive("e.kprj", {{"NtrProj.dbf", "t"}, {"/tmp/x", "evil"}}); },
         "unsafe member name /tmp/x"},
        {"backslashes", [&] { return archive("f.kprj", {{"NtrProj.dbf", "t"}, {"a\\..\\..\\x", "evil"}}); },
         "unsafe member name a\\..\\..\\x"},
        {"symbolic link", [&] { return archive("g.kprj", {{"NtrProj.dbf", "t"}, {"NtrProj.opt", "/etc/passwd", ZIP_EM_NONE, {}, true}}); },
         "unsafe member name NtrProj.opt"},
        {"wrong AES password", [&] { return archive("h.kprj", {{"NtrProj.dbf", "t", ZIP_EM_AES_256, "nope"}}); },
         "wrong password"},
        {"wrong traditional password",
         [&] { return archive("i.kprj", {{"NtrProj.dbf", QByteArray(3000, 't'), ZIP_EM_TRAD_PKWARE, "nope"}}); },
         "wrong password"},
        {"damaged member", [&] { writeFile(folder + "j.kprj", flipped); return folder + "j.kprj"; },
         "member NtrProj.str is damaged"},
        {"stale members in the target",
         [&] {
             // This case has to stay last: the file remains in target, and any case after it would
             // be refused for this file instead of its own fault. The spelling shows that
             // leftovers are recognised in any case.
             writeFile(target + "ntrproj.FPT", "stale");
             return archive("k.kprj", {{"NtrProj.dbf", "t"}});
         },
         "the folder still holds files of another project"},
    };
    QDir().mkpath(target);
    writeFile(target + "keep.txt", "mine");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InteractionService::instance().clearShownBoxes();
        // Built before the listing is taken, because the last case writes into target and its own
        // file would otherwise look like a change.
        const QString path = c.make();
        const QStringList before = treeOf(home.root());
        const QByteArray keep = readFile(target + "keep.txt");
        EXPECT_FALSE(ExtractNpk(path, target));
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, "Error extracting data from " + QFileInfo(path).fileName() + " in " + target
                                       + "\r\n" + c.reason);
        // Nothing appeared anywhere, nothing in the target changed.
        EXPECT_EQ(treeOf(home.root()), before);
        EXPECT_EQ(readFile(target + "keep.txt"), keep);
    }
    EXPECT_FALSE(QFileInfo::exists(home.root() + "x"));
    // An absolute name would land outside the home folder, where the listings cannot see it.
    // Comparing the content lets an unrelated /tmp/x exist without failing the test.
    EXPECT_FALSE(QFileInfo::exists("/tmp/x") && readFile("/tmp/x") == "evil");
}

// Made by tests/fixtures/archive/interop/make_interop.py with Python's
// zipfile and Info-ZIP's zip.
TEST_F(ProjectArchiveTest, ArchivesOfOtherWritersExtract)
{
    // Must equal the table inside the fixtures. Values step by 7 and wrap at 251: i = 35 gives
    // 245, i = 36 gives 1.
    QByteArray table;
    for (int i = 0; i < 3000; ++i)
        table.append(static_cast<char>(i * 7 % 251));
    int n = 0;
    for (const char *name : {"python_stored.kprj", "python_deflated.kprj", "python_zip64_stored.kprj",
                             "python_zip64_deflated.kprj", "infozip_zip64_deflated.kprj"}) {
        SCOPED_TRACE(name);
        // One folder for each archive, other1 to other5, since members of the one before would
        // cause a refusal.
        const QString into = home.root() + "other" + QString::number(++n) + "/";
        ASSERT_TRUE(ExtractNpk(QStringLiteral(TOLVARA_FIXTURES) + "/archive/interop/" + name, into));
        EXPECT_EQ(filesIn(into), QStringList({"NtrProj.dbf", "NtrProj.str"}));
        EXPECT_EQ(readFile(into + "NtrProj.dbf"), table);
        EXPECT_EQ(readFile(into + "NtrProj.str"), "1111111\r\nAGE\r\n");
    }
    EXPECT_TRUE(boxes().empty());
}

// Zip bombs stop early: a large table with a bad header is refused from its
// first bytes; one that inflates more than 1000 times past 100 MB is
// refused when it passes that size, not after it filled the disk.
TEST_F(ProjectArchiveTest, ZipBombsAreRefusedBeforeTheyFillTheDisk)
{
    // Just past the 100 MB at which the ratio starts to count. Deflate can reach about 1032 to 1
    // at best, and a long run of zeros comes close enough to that to exceed 1000.
    QByteArray table(101 * 1024 * 1024, '\0');
    const QString badHeader = archive("bomb1.kprj", {{"NtrProj.dbf", table}});
    // A valid Visual FoxPro header of one field, then zeros.
    const char header[] = "\x30\x7e\x01\x01\x00\x00\x00\x00\x48\x01\x02\x00";
    // The explicit length is needed because the header contains zero bytes, where a C string would
    // end.
    table.replace(0, 12, QByteArray(header, 12));
    QByteArray field(32, '\0');
    field.replace(0, 1, "A");
    field[11] = 'C';
    field[16] = 1;
    // The single field descriptor fills bytes 32 to 63 and its end mark follows at 64. The table
    // then passes the header check that stops bomb1, so bomb2 has to fail on its ratio.
    table.replace(32, 32, field);
    table[64] = '\x0D';
    const QString inflating = archive("bomb2.kprj", {{"NtrProj.dbf", table}});
    table.clear();
    table.squeeze();
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
        {badHeader, "member NtrProj.dbf is damaged: NtrProj.dbf: unsupported table version 0x00"},
        {inflating, "member NtrProj.dbf inflates more than 1000 times: refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        InteractionService::instance().clearShownBoxes();
        EXPECT_FALSE(ExtractNpk(c.path, target));
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_TRUE(boxes()[0].text.endsWith(c.reason)) << boxes()[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target + "NtrProj.dbf"));
    }
}

// What a packing killed with SIGKILL leaves beside the user's project goes
// at the next start; files of other names, and newer ones, stay.
TEST_F(ProjectArchiveTest, StalePackTemporariesAreRemoved)
{
    const QString beside = folder + "projects/";
    const QStringList ours = {"survey.kprj.tmp-0a1b2c3d", "old.KPJ.tmp-ffffffff"};
    // Each name misses the pattern in one way: seven hex digits instead of eight, no temporary
    // suffix, an extension that is not a project's, one character too many.
    const QStringList others = {"survey.kprj.tmp-0a1b2c3", "survey.kprj", "notes.txt.tmp-0a1b2c3d",
                                "survey.kprj.tmp-0a1b2c3dx"};
    for (const QString &name : ours + others)
        writeFile(beside + name, "x");
    // The second argument is an age limit. Set a minute ahead, it makes files written just now old
    // enough; an hour back, it spares them.
    const QDateTime later = QDateTime::currentDateTime().addSecs(60);
    writeFile(folder + "fresh.kprj.tmp-12345678", "being written");
    EXPECT_EQ(project::RemoveStalePackTemporaries({beside, beside + "/", folder}, QDateTime::currentDateTime().addSecs(-3600)), 0);
    // The folder is given twice, once with a doubled slash, and the count is still two. The fresh
    // file survives here because its folder is not listed, not because of its age.
    EXPECT_EQ(project::RemoveStalePackTemporaries({beside, beside + "/"}, later), 2);
    for (const QString &name : ours)
        EXPECT_FALSE(QFileInfo::exists(beside + name)) << name.toStdString();
    for (const QString &name : others)
        EXPECT_TRUE(QFileInfo::exists(beside + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "fresh.kprj.tmp-12345678"));
}

TEST_F(ProjectArchiveTest, StaleStagingFoldersAreRemoved)
{
    // A staging folder lies beside its target and carries the target's name after a dot. That name
    // decides what goes: the folder of Other stays, this one is removed with its contents.
    QDir().mkpath(home.root() + "work/.Tolvara.staging-abc123");
    writeFile(home.root() + "work/.Tolvara.staging-abc123/NtrProj.dbf", "half");
    QDir().mkpath(home.root() + "work/.Other.staging-keep");
    project::RemoveStaleStagingFolders(target);
    EXPECT_EQ(treeOf(home.root() + "work"), QStringList({".Other.staging-keep"}));
}

// A disk that fills while the archive is written: the packing ends with the
// system's reason, and neither a partial archive nor a temporary file stays;
// the old archive is as it was.
TEST_F(ProjectArchiveTest, ADiskThatFillsEndsThePackingAndLeavesTheOldArchive)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a small file system (tmpfs) mounted for the test";
    const QString small = home.root() + "small/";
    QDir().mkpath(small);
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Unmounts on every way out of the test, including the early return in FAIL. Declared after
    // the mount succeeded, so a skipped test has nothing to unmount.
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{QFile::encodeName(small)};
    // Has to follow the mount, which would hide a file written earlier.
    writeFile(small + "Full.kprj", "the old archive");
    // Bytes that do not compress, twice the room there is.
    const QString src = home.root() + "src/";
    QByteArray noise;
    // The fixed start value gives the same bytes on each run. The top byte is used because the low
    // bits of such a generator repeat in short cycles, which would compress.
    std::uint32_t state = 1;
    for (int i = 0; i < 2 * 1024 * 1024; ++i) {
        state = state * 1664525u + 1013904223u;
        noise.append(static_cast<char>(state >> 24));
    }
    writeFile(src + "NtrProj.dbf", noise);
    try {
        project::PackMembers(src, project::SavedMembers(), small + "Full.kprj", small + "Full.kprj.bak");
        FAIL() << "the packing went through";
    } catch (const project::ArchiveError &e) {
        EXPECT_TRUE(e.reason().startsWith("Unable to write " + small + "Full.kprj")) << e.reason().toStdString();
        EXPECT_TRUE(e.reason().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << e.reason().toStdString();
    }
    // Also rules out the backup: when packing fails, no Full.kprj.bak is left behind.
    EXPECT_EQ(filesIn(small), QStringList({"Full.kprj"}));
    EXPECT_EQ(readFile(small + "Full.kprj"), "the old archive");
}

TEST_F(ProjectArchiveTest, PackingStreamsTheMembersInOrderUnderCanonicalNames)
{
    const QString src = home.root() + "src/";
    // Jumbled order and mixed spelling, so the expected list cannot come from the folder itself.
    // The index file and other.txt must be left out.
    for (const char *name : {"ntrproj.VLB", "NtrProj.dbf", "NTRPROJ.SUP", "NtrProj.str.bak", "NtrProj.set",
                             "NtrProj.idx", "other.txt", "NtrProj.FPT", "NtrProj.opt", "NtrProj.wpj", "NtrProj.str"})
        writeFile(src + name, QByteArray(name) + " bytes");
    const QString out = folder + "Out.kprj";
    project::PackMembers(src, project::SavedMembers(), out, QString());
    EXPECT_EQ(entryNames(out), QStringList({"NtrProj.fpt", "NtrProj.dbf", "NtrProj.sup", "NtrProj.wpj",
                                            "NtrProj.opt", "NtrProj.str", "NtrProj.vlb", "NtrProj.set",
                                            "NtrProj.str.bak"}));
    EXPECT_EQ(zipEntries(out)[2].second, "NTRPROJ.SUP bytes");
    // Local header of the first entry: deflated (method 8 at offset 8), and
    // the UTF-8 flag (bit 11 of the flags at offset 6) clear for ASCII names.
    const QByteArray bytes = readFile(out);
    EXPECT_EQ(bytes.left(4), QByteArray("PK\x03\x04"));
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 8);
    // The flags are stored low byte first, so bit 11 is bit 3 of the byte at offset 7, mask 0x08.
    EXPECT_EQ(static_cast<unsigned char>(bytes[7]) & 0x08, 0);
    EXPECT_EQ(filesIn(folder), QStringList({"Out.kprj"}));
}

TEST_F(ProjectArchiveTest, NewProjectPacksEightMembersAndKeepsTheProgramMode)
{
    const QString location = TempFolder;
    for (const char *name : {"NtrProj.wpj.bak", "NtrProj.str.bak", "NtrProj.vlb.bak"})
        writeFile(location + name, "bak");
    {
        xbase::Table::create((location + "NtrProj.dbf").toStdString(), "R3C_N0,CHAR,10;NAME,NVARCHAR,10");
        xbase::Table t;
        t.open((location + "NtrProj.dbf").toStdString());
        t.append();
        t.setText(1, "Ωmega é");
        t.post();
    }
    writeFile(location + "NtrProj.str", kBom + QByteArray("1111111\r\nNAME\t0\t0\t10\t0\t\t1\t\t1\t\t-1\t0\t\tΩ é\t\t\t\t\r\n"));
    writeFile(location + "NtrProj.set", "S\r\n\tNAME\r\n");

    ASSERT_TRUE(SaveNewNpkFile(location, folder + "Export.zip", false));
    // Any name but ".kprj" gives a legacy project; the program stays in UTF-8 mode.
    EXPECT_FALSE(LegacyAnsiMode);
    EXPECT_EQ(TextFieldType, "NVARCHAR");
    const QString kpj = folder + "Export.kpj";
    EXPECT_EQ(entryNames(kpj), QStringList({"NtrProj.dbf", "NtrProj.str", "NtrProj.set"}));
    // Windows-1252 has no Ω, which becomes a question mark; é becomes the one byte E9, and the
    // byte order mark is dropped.
    EXPECT_EQ(zipEntries(kpj)[1].second, QByteArray("1111111\r\nNAME\t0\t0\t10\t0\t\t1\t\t1\t\t-1\t0\t\t? \xE9\t\t\t\t\r\n"));
    // Saving takes the packed members out of the folder; the backups, which were not packed, stay.
    EXPECT_EQ(filesIn(location), QStringList({"NtrProj.str.bak", "NtrProj.vlb.bak", "NtrProj.wpj.bak"}));

    ASSERT_TRUE(ExtractNpk(kpj, home.root() + "check/"));
    xbase::Table t;
    t.open((home.root() + "check/NtrProj.dbf").toStdString());
    EXPECT_EQ(t.field(1).type, 'C');
    EXPECT_FALSE(t.field(1).unicode);
    EXPECT_EQ(t.getText(1), "?mega é");
    EXPECT_EQ(t.field(0).type, 'C');

    // And back: a legacy folder exported as ".KPRJ" (any case) becomes UTF-8.
    t.close();
    const QString back = home.root() + "check/";
    // The extension is matched in any case but written in lower case, so the archive is looked up
    // as Again.kprj.
    ASSERT_TRUE(SaveNewNpkFile(back, folder + "Again.KPRJ", true));
    EXPECT_FALSE(LegacyAnsiMode);
    const auto entries = zipEntries(folder + "Again.kprj");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].second.left(3), kBom);
    // The Ω lost in the first conversion does not return; its question mark is now ordinary text.
    EXPECT_TRUE(entries[1].second.contains(QString::fromUtf8("? é").toUtf8()));
}

TEST_F(ProjectArchiveTest, WorkFoldersAreEmptiedOfProjectFilesInAnyCase)
{
    for (const char *name : {"NtrProj.dbf", "NTRPROJ.FPT", "ntrproj.sup", "NtrProj.sup-journal", "NtrProj.QRY",
                             "NtrProj.IDX", "NtrProj.cdx", "NtrProj.vlb.bak", "NtrProj.DBF.bak", "NtrProj.wpj",
                             "mine.txt"})
        writeFile(ProjectWorkFolder + name, "x");
    // With SecondInstance set the call deletes nothing and returns false.
    SecondInstance = true;
    EXPECT_FALSE(DeleteNpkTemp(true));
    EXPECT_EQ(filesIn(ProjectWorkFolder).size(), 11);
    SecondInstance = false;
    EXPECT_TRUE(DeleteNpkTemp(true));
    EXPECT_EQ(filesIn(ProjectWorkFolder), QStringList({"mine.txt"}));

    // The argument picks the folder, true for ProjectWorkFolder and false for TempFolder. A filled
    // folder under a member's name cannot be deleted as a file, which forces the failure.
    QDir().mkpath(TempFolder + "NtrProj.dbf/inside");
    EXPECT_FALSE(DeleteNpkTemp(false));
}

} // namespace
