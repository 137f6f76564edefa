/*
 * Checks how settings text, recent-file lists and fonts are stored, comparing the values read back
 * with the exact bytes on disk. The tests go through the globals MainIni, IniFileName and IniFont,
 * which the fixture sets up on a temporary home before each test and finalises after it.
 * LegacyAnsiMode is a global switch that the tests flip between writes and reads to see both
 * encodings.
 */
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"
#include "file_utils.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <gtest/gtest.h>

namespace {

class SettingsTextTest : public ::testing::Test
{
protected:
    ScopedTempHome home;
    void SetUp() override
    {
        QDir().mkpath(home.root() + "program");
        InitialiseStartupState(home.root() + "program", home.root() + "etc");
    }
    void TearDown() override { FinaliseStartupState(); }
};

TEST_F(SettingsTextTest, TextsRoundTripAsUtf8)
{
    const QString text = QString::fromUtf8("Größe – 中文 é");
    IniWriteText(*MainIni, "S", "Name", text);
    EXPECT_EQ(IniReadText(*MainIni, "S", "Name"), text);
    // The raw file shows UTF-8 without a byte order mark, and CRLF line ends.
    EXPECT_EQ(readFile(IniFileName), "[S]\r\nName=" + text.toUtf8() + "\r\n");
    EXPECT_EQ(IniReadText(*MainIni, "S", "Missing", "default"), "default");
}

TEST_F(SettingsTextTest, LegacyModeWritesWindows1252AndReadsBackInEitherMode)
{
    LegacyAnsiMode = true;
    IniWriteText(*MainIni, "S", "Name", QString::fromUtf8("Größe – é 中"));
    // Windows-1252: ö F6, ß DF, en dash 96, é E9; the Chinese character has no byte.
    EXPECT_EQ(readFile(IniFileName), "[S]\r\nName=Gr\xF6\xDF" "e \x96 \xE9 ?\r\n");
    EXPECT_EQ(IniReadText(*MainIni, "S", "Name"), QString::fromUtf8("Größe – é ?"));
    // The bytes on disk stay Windows-1252 after the switch. F6 cannot occur in valid UTF-8, so the
    // read must recognise the old encoding instead of decoding blindly. The Chinese character was
    // already lost as "?" when it was written.
    LegacyAnsiMode = false;
    EXPECT_EQ(IniReadText(*MainIni, "S", "Name"), QString::fromUtf8("Größe – é ?"));
}

TEST_F(SettingsTextTest, SaveListToFileChoosesTheEncodingByMode)
{
    const QString file = home.root() + "list.txt";
    SaveListToFile({QString::fromUtf8("é"), "b"}, file);
    // The UTF-8 form starts with the mark EF BB BF, the legacy form has none. The last entry ends
    // with CRLF too.
    EXPECT_EQ(readFile(file), "\xEF\xBB\xBF\xC3\xA9\r\nb\r\n");
    LegacyAnsiMode = true;
    SaveListToFile({QString::fromUtf8("é"), "b"}, file);
    EXPECT_EQ(readFile(file), "\xE9\r\nb\r\n");
    EXPECT_THROW(SaveListToFile({"x"}, home.root() + "no/such/folder/list.txt"), std::runtime_error);
}

TEST_F(SettingsTextTest, RecentFileListsKeepOrderAndSkipWhatIsGone)
{
    const QString a = home.root() + "a.dbf", b = home.root() + "b.dbf", gone = home.root() + "gone.dbf";
    for (const QString &f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Saving drops the empty entry and closes the numbering, but does not look whether files
    // exist, so "gone" takes slot 2. Unused slots up to 10 are written empty, which wipes longer
    // lists saved before.
    SaveMruList("DATA FILES", {b, "", gone, a});
    EXPECT_EQ(readFile(IniFileName),
              "[DATA FILES]\r\n1=" + b.toUtf8() + "\r\n2=" + gone.toUtf8() + "\r\n3=" + a.toUtf8()
                  + "\r\n4=\r\n5=\r\n6=\r\n7=\r\n8=\r\n9=\r\n10=\r\n");

    MainIni->writeBytes("DATA FILES", "4", b.toUtf8());  // a duplicate
    QStringList list{"stale"};
    // Loading replaces the old content of the list. Slot 2 names no existing file and slot 4
    // repeats slot 1, so b and a remain.
    LoadMruList("DATA FILES", list);
    EXPECT_EQ(list, QStringList({b, a}));
}

TEST_F(SettingsTextTest, FontSettings)
{
    QFont font("Arial", 10);
    font.setBold(true);
    font.setItalic(true);
    SaveFontSetting("P", "Bold", font);
    // Each style word brings its own leading blank after the second comma; a plain font ends at
    // that comma.
    EXPECT_EQ(MainIni->readBytes("P", "Bold"), "Arial,10, Bold Italic");
    SaveFontSetting("P", "Plain", QFont("Arial", 10));
    EXPECT_EQ(MainIni->readBytes("P", "Plain"), "Arial,10,");

    const QFont def("DejaVu Sans", 9);
    EXPECT_EQ(ReadFontSetting("P", "Bold", def), "Arial");
    EXPECT_TRUE(IniFont->bold());
    EXPECT_TRUE(IniFont->italic());

    MainIni->writeBytes("P", "Courier", "Courier New,12, Italic");
    EXPECT_EQ(ReadFontSetting("P", "Courier", def), "Courier New");
    EXPECT_EQ(IniFont->pointSize(), 12);
    EXPECT_TRUE(IniFont->italic());
    EXPECT_FALSE(IniFont->bold());  // right after a bold read

    // In turn: nothing at all, no size, a size that is no number, no name, and size zero. Each
    // gives the whole default font, not a mixture.
    for (const char *bad : {"", "Arial", "Arial,x,", ",10,", "Arial,0,"}) {
        MainIni->writeBytes("P", "Bad", bad);
        // This leaves IniFont as bold Arial, so the checks below fail if a bad entry merely leaves
        // the previous font in place.
        ReadFontSetting("P", "Bold", def);  // something else first
        EXPECT_EQ(ReadFontSetting("P", "Bad", def), "DejaVu Sans") << bad;
        EXPECT_EQ(IniFont->pointSize(), 9) << bad;
        EXPECT_FALSE(IniFont->bold()) << bad;
    }
}

} // namespace
