/*
 * Tests the INI file class against real files: the parsing rules, the exact bytes left by a write,
 * typed values, batches and failures. Reads and writes go through IniFile, while readFile and
 * writeFile look at or change the file behind its back. A write outside a batch reaches the disk
 * at once, and reads pick up changes made by other objects. On failure the default is to throw
 * IniError and forget the change; keepChangesInMemoryOnFailure replaces that with one warning and
 * changes held in memory.
 */
#include "file_utils.h"
#include "platform/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The framework builds a new fixture for each test, so each starts with an empty folder and the
// INI file does not exist until a test creates it.
class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("TOLVA32.INI"); }
};

// The text holds zero bytes, so its length must come from sizeof less the closing zero; a
// conversion from a plain pointer would stop at the first byte.
const char kJunk[] = "\x00\x01\xfe\xff\n[S]\nno equals sign\n\x00\x02=\x03\nk=v\n";

struct ReadCase
{
    const char *what;
    QByteArray file;
    const char *section;
    const char *key;
    // A marker text rather than an empty one, because a key that is present with an empty value
    // must give an empty result.
    QByteArray expected;  // "<default>" when the key must be missing
};

TEST_F(IniFileTest, ReadsValuesWithProfileRules)
{
    // Trimming comes before unquoting, and just one pair is removed: the value ` ""quoted"" `
    // becomes `""quoted""` and then `"quoted"`. Sections of the same name are not merged, so j in
    // the second [s] is not found even though the first [S] lacks it.
    const ReadCase cases[] = {
        {"names compare without case", "[Prefs]\r\nDataGridFont=Arial\r\n", "PREFS", "datagridfont", "Arial"},
        {"LF line ends", "[S]\nk=v\n", "S", "k", "v"},
        {"blanks around the value are trimmed", "[S]\r\nk=  two words \t\r\n", "S", "k", "two words"},
        {"blanks around names", "[ S ]\r\n  k  = v\r\n", "s", "K", "v"},
        {"one pair of double quotes removed", "[S]\nk= \"\"quoted\"\" \n", "S", "k", "\"quoted\""},
        {"single quotes too", "[S]\nk='x'\n", "S", "k", "x"},
        {"unmatched quote kept", "[S]\nk=\"x\n", "S", "k", "\"x"},
        {"empty value", "[S]\nk=\nm=1\n", "S", "k", ""},
        {"first duplicate key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first duplicate section wins", "[S]\nk=1\n[s]\nk=2\nj=3\n", "S", "k", "1"},
        {"key only in the later duplicate section", "[S]\nk=1\n[s]\nj=3\n", "S", "j", "<default>"},
        {"byte-order mark accepted", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
        {"no newline at the end", "[S]\nk=v", "S", "k", "v"},
        {"value holding '='", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"key before any section is no key", "k=v\n[S]\n", "S", "k", "<default>"},
        {"comment is no key", "[S]\n;k=v\n", "S", ";k", "<default>"},
        {"missing section", "[S]\nk=v\n", "T", "k", "<default>"},
        {"binary junk and lines without '='",
         QByteArray(kJunk, sizeof kJunk - 1), "S", "k", "v"},
        {"very long value", "[S]\nk=" + QByteArray(100000, 'x') + "\n", "S", "k", QByteArray(100000, 'x')},
    };
    for (const ReadCase &c : cases) {
        // The file is rewritten and opened by a new object for each row, so no row can profit from
        // what an earlier one left in memory.
        ASSERT_TRUE(writeFile(path(), c.file));
        IniFile ini(path());
        EXPECT_EQ(ini.readBytes(c.section, c.key, "<default>"), c.expected) << c.what;
    }
}

struct WriteCase
{
    const char *what;
    // The marker keeps a missing file apart from one that exists but is empty.
    QByteArray before;  // "<none>": no file
    const char *section;
    const char *key;
    QByteArray value;
    QByteArray after;
};

TEST_F(IniFileTest, WritesKeepEveryOtherLine)
{
    // A write turns the line ends of the whole file into CR LF and adds one after an unfinished
    // last line: "[A]\nx=1" comes out as "[A]\r\nx=1\r\n" before the new section. In a value CR
    // and LF each become one space, which is why "a\r\nb" is stored with two. Bytes that are not
    // valid text, such as \x01\xff, must come through unchanged.
    const WriteCase cases[] = {
        {"first write creates the file", "<none>", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"missing section appended at the end", "[A]\nx=1", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"new key after the section's last line, blank separator kept", "[A]\nx=1\n\n[B]\ny=2\n", "a", "z", "3",
         "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"existing key replaced, unknown lines untouched", "; note\n[a]\nK=old\njunk \x01\xff\n", "A", "k", "new",
         "; note\r\n[a]\r\nk=new\r\njunk \x01\xff\r\n"},
        {"first duplicate replaced", "[S]\nk=1\nk=2\n", "S", "k", "9", "[S]\r\nk=9\r\nk=2\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "2", "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
        {"line break in a value cannot split the line", "<none>", "S", "k", "a\r\nb", "[S]\r\nk=a  b\r\n"},
        {"key into an empty section", "[S]\n[T]\n", "S", "k", "v", "[S]\r\nk=v\r\n[T]\r\n"},
    };
    for (const WriteCase &c : cases) {
        QFile::remove(path());
        if (c.before != "<none>") {
            ASSERT_TRUE(writeFile(path(), c.before));
        }
        IniFile ini(path());
        ini.writeBytes(c.section, c.key, c.value);
        EXPECT_EQ(readFile(path()), c.after) << c.what;
    }
}

TEST_F(IniFileTest, IntegersBooleansAndSectionListing)
{
    // The later a=dup is the same key as A when case is ignored, and [s] the same section as [S].
    // Neither may show up twice in the listings, which keep the first spelling.
    ASSERT_TRUE(writeFile(path(), "[S]\nA=12\nB=$1F\nC=0x10\nD=-3\nE=abc\nF=0\nG=1\na=dup\n[T]\n[s]\n"));
    IniFile ini(path());
    EXPECT_EQ(ini.readInteger("S", "A", 0), 12);
    // Both hexadecimal forms are accepted: $1F is 1 * 16 + 15 = 31 and 0x10 is 16. Text that is no
    // number, like abc, gives the caller's default.
    EXPECT_EQ(ini.readInteger("S", "B", 0), 31);
    EXPECT_EQ(ini.readInteger("S", "C", 0), 16);
    EXPECT_EQ(ini.readInteger("S", "D", 0), -3);
    EXPECT_EQ(ini.readInteger("S", "E", 7), 7);
    EXPECT_FALSE(ini.readBool("S", "F", true));
    EXPECT_TRUE(ini.readBool("S", "G", false));
    EXPECT_TRUE(ini.readBool("S", "missing", true));
    EXPECT_EQ(ini.readSection("s"), QStringList({"A", "B", "C", "D", "E", "F", "G"}));
    EXPECT_EQ(ini.readSections(), QStringList({"S", "T"}));

    ini.writeBool("T", "Flag", true);
    ini.writeInteger("T", "N", -5);
    EXPECT_EQ(ini.readBytes("T", "Flag"), "1");
    EXPECT_EQ(ini.readBytes("T", "N"), "-5");

    ini.deleteKey("S", "b");
    EXPECT_FALSE(ini.valueExists("S", "B"));
    ini.eraseSection("T");
    EXPECT_FALSE(ini.sectionExists("T"));
    EXPECT_TRUE(ini.sectionExists("S"));
}

TEST_F(IniFileTest, SeesChangesMadeByOthers)
{
    IniFile first(path());
    // Both objects exist before the file does, so neither can rely on what it saw when it was
    // constructed.
    IniFile second(path());
    EXPECT_EQ(second.readBytes("S", "k", "none"), "none");
    first.writeBytes("S", "k", "1");
    EXPECT_EQ(second.readBytes("S", "k"), "1");
    second.writeBytes("S", "k", "2");
    EXPECT_EQ(first.readBytes("S", "k"), "2");

    // Another program rewrites the file in place with a value of the same length.
    ASSERT_TRUE(writeFile(path(), "[S]\r\nk=3\r\n"));
    // The old and the new content are both 10 bytes long, so a check of the file size alone would
    // miss this change.
    EXPECT_EQ(first.readBytes("S", "k"), "3");
    QFile::remove(path());
    EXPECT_EQ(first.readBytes("S", "k", "gone"), "gone");
}

TEST_F(IniFileTest, BatchWritesOnceAtTheEnd)
{
    IniFile ini(path());
    ini.writeBytes("S", "a", "0");
    {
        IniFile::Batch batch(ini);
        for (int i = 0; i < 100; ++i)
            ini.writeBytes("S", QString("k%1").arg(i), QByteArray::number(i));
        EXPECT_EQ(ini.readBytes("S", "k99"), "99");  // reads see the unwritten changes
        // On disk there is still just the line written before the batch began.
        EXPECT_EQ(readFile(path()), "[S]\r\na=0\r\n");
        batch.commit();
    }
    // A fresh object has no pending changes, so the value it returns must come from the disk.
    EXPECT_EQ(IniFile(path()).readBytes("S", "k99"), "99");

    // A batch left by an exception still saves what was done.
    try {
        // There is no commit here: the destructor has to save while the exception unwinds the
        // block.
        IniFile::Batch batch(ini);
        ini.writeBytes("S", "a", "1");
        throw std::runtime_error("control failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(IniFile(path()).readBytes("S", "a"), "1");
}

TEST_F(IniFileTest, FailedWriteNamesTheFileAndLosesNothingElse)
{
    // A folder that does not exist: no write can succeed.
    const QString badPath = dir.filePath("missing/TOLVA32.INI");
    IniFile missing(badPath);
    EXPECT_EQ(missing.readBytes("S", "k", "def"), "def");
    try {
        // Outside a batch the write itself throws, and the error must carry the path so that a
        // message can name the file.
        missing.writeBytes("S", "k", "v");
        FAIL() << "write should fail";
    } catch (const IniError &e) {
        EXPECT_TRUE(e.message().contains(badPath)) << e.what();
        EXPECT_EQ(e.fileName(), badPath);
    }
    EXPECT_EQ(missing.readBytes("S", "k", "def"), "def");  // the failed change is forgotten

    // A path that cannot be read (a folder) is never overwritten.
    QDir(dir.path()).mkdir("folder.ini");
    IniFile folder(dir.filePath("folder.ini"));
    EXPECT_EQ(folder.readBytes("S", "k", "def"), "def");
    // Replacing something that could not be read would lose its content, so the write is refused
    // although reading quietly gave the default.
    EXPECT_THROW(folder.writeBytes("S", "k", "v"), IniError);
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.ini")).isDir());

    // A batch reports the failure at commit.
    IniFile::Batch batch(missing);
    // Inside a batch the write is only recorded and does not throw. The destructor still runs
    // after the failed commit, and an exception leaving a destructor would by default end the
    // program.
    missing.writeBytes("S", "k", "v");
    EXPECT_THROW(batch.commit(), IniError);
}

// The program's own settings file: a write that fails (here: the path is a
// folder) warns once and keeps every change in memory for the session.
TEST_F(IniFileTest, UnwritableFileKeepsChangesInMemoryWithOneWarning)
{
    QDir(dir.path()).mkdir("TOLVA32.INI");
    IniFile ini(path());
    QStringList warnings;
    // Messages are collected in a list so that their number can be checked: a direct write, a
    // batch and a typed write all fail to reach the disk, yet one message is expected.
    ini.keepChangesInMemoryOnFailure([&](const QString &message) { warnings << message; });
    EXPECT_NO_THROW(ini.writeBytes("S", "a", "1"));
    {
        IniFile::Batch batch(ini);
        ini.writeBytes("S", "b", "2");
        EXPECT_NO_THROW(batch.commit());
    }
    ini.writeInteger("T", "c", 3);
    EXPECT_TRUE(ini.isMemoryOnly());
    EXPECT_EQ(ini.readBytes("S", "a"), "1");
    EXPECT_EQ(ini.readBytes("S", "b"), "2");
    EXPECT_EQ(ini.readInteger("T", "c", 0), 3);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains(path())) << warnings.front().toStdString();
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(IniFileTest, KeepsThePermissionsOfTheFile)
{
    ASSERT_TRUE(writeFile(path(), "[S]\nk=1\n"));
    // Narrows the file to its owner. A save that puts a new file in its place would otherwise give
    // it the default permissions and could open it to others.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    IniFile ini(path());
    ini.writeBytes("S", "k", "2");
    const auto perms = QFile::permissions(path());
    EXPECT_TRUE(perms & QFile::WriteOwner);
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther));
}

} // namespace
