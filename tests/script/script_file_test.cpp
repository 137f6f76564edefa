// Script files: plain scripts in UTF-8 or the old code page, protected
// scripts as encrypted archives read and written in memory.
#include "started_state_fixture.h"

#include "core/settings_text.h"
#include "platform/ini_file.h"
#include "qstring_print.h"
#include "script/script_file.h"
#include "zip_maker.h"

#include <QDir>
#include <QFile>

namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file, so the
// tests assert that the write succeeded before they look at the bytes.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The return type has to be void because ASSERT_TRUE returns from the function it stands in; a
// failed open therefore ends this helper but not the test that called it. The file is closed when
// f goes out of scope, so the caller can read it at once.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ScriptFileTest : public StartedStateTest
{
protected:
    // The name is joined on without a separator, so the root has to end with one.
    QString path(const QString &name) const { return home.root() + name; }
    // Everything in the per-user work folder, to see that nothing lands there.
    QStringList workFolderFiles() const
    {
        // Hidden entries and folders count as well. Names are compared, not contents, so a test
        // takes one listing before the work and one after it.
        return QDir(UserWorkFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(ScriptFileTest, PlainScriptsRoundTripInUtf8AndKeepABackup)
{
    // The lines cover an empty line, blanks at both ends, and characters beyond Latin-1, one of
    // them outside the 16-bit range and so a surrogate pair in QString.
    const QStringList lines = {"FREQUENCY A; * Größe", "", "  T-TEST Y by X  ", "* 日本語 ✓ 𝄞"};
    const QString file = path("job.SCR");
    QString error;
    ASSERT_TRUE(WriteScriptFile(file, lines, &error)) << qPrintable(error);
    const QByteArray bytes = readBytes(file);
    // The literals are split because a hex escape takes in every hex digit that follows: without
    // the breaks the F of FREQUENCY and the e of Größe would become part of the escapes. The
    // second CR LF is the empty line.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "FREQUENCY A; * Gr\xC3\xB6\xC3\x9F" "e\r\n\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList back;
    ASSERT_TRUE(ReadScriptFile(file, back, &error));
    EXPECT_EQ(back, lines);

    // the next save keeps the previous file beside it
    ASSERT_TRUE(WriteScriptFile(file, {"QUIT;"}, &error));
    // The backup must match the first save byte for byte, mark and line ends included.
    EXPECT_EQ(readBytes(file + ".BAK"), bytes);
    ASSERT_TRUE(ReadScriptFile(file, back, &error));
    EXPECT_EQ(back, QStringList{"QUIT;"});
}

TEST_F(ScriptFileTest, OldAndOddFilesOpen)
{
    // Each case pairs the raw bytes of a file with the lines expected from it. An empty file gives
    // no lines at all, not one empty line.
    struct Case
    {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        // Windows-1252, LF and CR LF mixed
        {"FREQ \xC4\xE9;\r\nX\n* \x80", {"FREQ Äé;", "X", "* €"}},
        // valid UTF-8 without a mark
        {"* \xC3\xA9t\xC3\xA9\n", {"* été"}},
        // a NUL inside a line stays
        {QByteArray("A\0B;\r\n", 6), {QString("A") + QChar(0) + "B;"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        // All cases share one file name; opening for writing cuts the file to nothing first, so no
        // bytes of a longer earlier case remain.
        const QString file = path("odd.scr");
        writeBytes(file, c.bytes);
        QStringList lines;
        QString error;
        ASSERT_TRUE(ReadScriptFile(file, lines, &error));
        // The bytes are printed in hex because some cases hold a NUL or bytes that are not valid
        // UTF-8.
        EXPECT_EQ(lines, c.lines) << c.bytes.toHex().constData();
    }
    // a huge line
    writeBytes(path("huge.scr"), QByteArray(3'000'000, 'x') + "\r\nQUIT;");
    QStringList lines;
    // The error argument may be null, here and in WriteScriptFile.
    ASSERT_TRUE(ReadScriptFile(path("huge.scr"), lines, nullptr));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 3'000'000);
    // a file that is not there
    QString error;
    EXPECT_FALSE(ReadScriptFile(path("missing.scr"), lines, &error));
    EXPECT_TRUE(error.contains("missing.scr"));
}

TEST_F(ScriptFileTest, NewProtectedScriptsAreAes256AndReadBack)
{
    const QStringList lines = {"OPEN \"data.dbf\";", "T-TEST Y by G;", "* ünïcödé"};
    const QString file = path("run.scz");
    // Taken before the write, so the comparison at the end covers both saving and reading back.
    const QStringList before = workFolderFiles();
    QString error;
    ASSERT_TRUE(WriteScriptFile(file, lines, &error)) << qPrintable(error);

    int zipError = 0;
    zip_t *z = zip_open(file.toUtf8().constData(), ZIP_RDONLY, &zipError);
    // This has to be an ASSERT: the calls below need an open archive.
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(zip_get_num_entries(z, 0), 1);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    // The name in st points into memory owned by the archive, so it must be compared before
    // zip_close.
    EXPECT_STREQ(st.name, "SCRIPT.SCR");
    EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256);
    zip_close(z);
    // no clear text in the archive
    EXPECT_FALSE(readBytes(file).contains("T-TEST"));

    QStringList back;
    ASSERT_TRUE(ReadScriptFile(file, back, &error)) << qPrintable(error);
    EXPECT_EQ(back, lines);
    EXPECT_EQ(workFolderFiles(), before);
}

// No password is set in this test, so the read has to fall back on the default. The extension is
// in capitals here and in small letters elsewhere, and both must lead to the archive reader.
TEST_F(ScriptFileTest, LegacyProtectedScriptsRunWithTheDefaultPassword)
{
    const QString file = path("old.SCZ");
    // the name of the entry matched without case
    makeZip(file, {ZipMember("script.scr", "FREQUENCY A;\r\nQUIT;\r\n", ZIP_EM_TRAD_PKWARE, "K5t8W3")});
    const QStringList before = workFolderFiles();
    QStringList lines;
    QString error;
    ASSERT_TRUE(ReadScriptFile(file, lines, &error)) << qPrintable(error);
    EXPECT_EQ(lines, QStringList({"FREQUENCY A;", "QUIT;"}));
    EXPECT_EQ(workFolderFiles(), before);
}

TEST_F(ScriptFileTest, BadProtectedScriptsFailCleanly)
{
    const QByteArray script = "QUIT;\r\n";
    struct Case
    {
        const char *name;
        std::vector<ZipMember> members;
    } cases[] = {
        {"wrong AES password", {ZipMember("SCRIPT.SCR", script, ZIP_EM_AES_256, "other")}},
        {"wrong traditional password", {ZipMember("SCRIPT.SCR", script, ZIP_EM_TRAD_PKWARE, "other")}},
        {"no password", {ZipMember("SCRIPT.SCR", script)}},
        {"no script entry", {ZipMember("OTHER.SCR", script, ZIP_EM_AES_256, "K5t8W3")}},
        {"hostile entry", {ZipMember("../SCRIPT.SCR", script, ZIP_EM_AES_256, "K5t8W3")}},
    };
    const QStringList before = workFolderFiles();
    for (const Case &c : cases) {
        const QString file = path("bad.scz");
        // Removing the last archive makes every case start without a file, so no entry of the case
        // before can be found in it.
        QFile::remove(file);
        makeZip(file, c.members);
        // The list starts filled to show that a failed read empties it and does not leave the
        // caller with old lines.
        QStringList lines{"stale"};
        QString error;
        const bool read = ReadScriptFile(file, lines, &error);
        // an unprotected entry is read as it is; every other case fails
        if (QByteArray(c.name) == "no password") {
            EXPECT_TRUE(read);
            continue;
        }
        EXPECT_FALSE(read) << c.name;
        EXPECT_TRUE(lines.isEmpty()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // damaged archives
    for (const QByteArray &bytes : {QByteArray("PK\x03\x04 not really"), QByteArray(), QByteArray(5000, '\xFF')}) {
        // The three inputs are a zip signature with nonsense after it, an empty file, and a long
        // run of bytes without any signature.
        writeBytes(path("bad.scz"), bytes);
        QStringList lines;
        QString error;
        EXPECT_FALSE(ReadScriptFile(path("bad.scz"), lines, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(workFolderFiles(), before);
    // The entry named with "../" must not have been unpacked into the test's root folder.
    EXPECT_FALSE(QFileInfo::exists(home.root() + "SCRIPT.SCR"));
}

TEST_F(ScriptFileTest, AWrongTraditionalPasswordThatPassesTheOpenStillFails)
{
    // A stored entry: a wrong password passes the one-byte check about once
    // in 120 tries; the read to the end must still refuse it.
    const QString file = path("stored.scz");
    makeZip(file, {ZipMember("SCRIPT.SCR", QByteArray(4000, 'Q'), ZIP_EM_TRAD_PKWARE, "K5t8W3", false, true)});
    // At about one pass in 120, 400 wrong passwords get past the first check some three times on
    // average, so the later refusal is very likely to be exercised.
    for (int i = 0; i < 400; ++i) {
        IniWriteText(*MainIni, "PREFERENCES", "ScriptArchivePassword", QString("wrong%1").arg(i));
        QStringList lines;
        // ASSERT stops at the first password that is accepted, and the index tells which one it
        // was.
        ASSERT_FALSE(ReadScriptFile(file, lines, nullptr)) << i;
        ASSERT_TRUE(lines.isEmpty());
    }
}

TEST_F(ScriptFileTest, ThePasswordIsASetting)
{
    // The setting is looked up at each read and write: the archive is made and read under this
    // password, and changing the setting below is enough to make the same file unreadable.
    IniWriteText(*MainIni, "PREFERENCES", "ScriptArchivePassword", "Zq81xx");
    const QString file = path("mine.scz");
    ASSERT_TRUE(WriteScriptFile(file, {"QUIT;"}, nullptr));
    QStringList lines;
    ASSERT_TRUE(ReadScriptFile(file, lines, nullptr));
    IniWriteText(*MainIni, "PREFERENCES", "ScriptArchivePassword", "K5t8W3");
    EXPECT_FALSE(ReadScriptFile(file, lines, nullptr));
}

} // namespace
