// The preference store: defaults, what section "PREFERENCES" holds after a
// first save, and how damaged values read back.
#include "core/preference_values.h"
#include "platform/ini_file.h"

#include "qstring_print.h"
#include "started_state_fixture.h"

#include <QFile>

namespace {

class PreferenceStoreTest : public StartedStateTest
{
protected:
    void writeSection(const QByteArray &lines)
    {
        QFile f(IniFileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[PREFERENCES]\r\n" + lines);
    }
};

TEST_F(PreferenceStoreTest, AFirstSaveWritesEveryDefault)
{
    EXPECT_FALSE(MainIni->sectionExists("PREFERENCES"));
    SavePreferences();
    // The defaults of the preferences dialog's controls, by their keys.
    const std::pair<const char *, const char *> expected[] = {
        {"BeepOnError", "1"},      {"ShowStatusBar", "1"},    {"ShowToolbar", "1"},
        {"ShowHints", "1"},        {"PopUpGraph", "1"},       {"ScrollBars", "1"},
        {"PopUpStat", "1"},        {"ConfirmDelCase", "1"},   {"ConfirmDelVar", "1"},
        {"ConfirmTransformation", "1"}, {"ConfirmNewVar", "1"}, {"ShortMenu", "0"},
        {"SaveDesktop", "0"},      {"AutoRecord", "0"},       {"MakeBackup", "0"},
        {"SetReadOnly", "0"},      {"Menu", "Full"},          {"PMode", "text"},
        {"PrintMode", "Economy"},  {"ChartsPerPage", "2"},    {"FileAccess", "Exclusive"},
        {"ScrollBar", "3states"},  {"Largeur", "90"},         {"NotebookFontSize", "9"},
        {"MinCellWidth", "1"},     {"DefaultWidthx", "12"},   {"DefaultDecimal", "6"},
        {"CompressionFactor", "6"}, {"LeftMargin", "0"},      {"DataDirectory", ""},
        {"HeaderLeft", ""},
    };
    for (const auto &[key, value] : expected) {
        EXPECT_TRUE(MainIni->valueExists("PREFERENCES", key)) << key;
        EXPECT_EQ(MainIni->readBytes("PREFERENCES", key, "<none>"), QByteArray(value)) << key;
    }
}

TEST_F(PreferenceStoreTest, StoredValuesReadBackAndDamagedOnesKeepTheDefault)
{
    writeSection("ChartsPerPage=4\r\n"
                 "Largeur=5000\r\n"          // above 2000: clamped
                 "NotebookFontSize=1\r\n"    // below 4: clamped
                 "MinCellWidth=wide\r\n"     // no number: the default
                 "BeepOnError=maybe\r\n"     // no number: the default
                 "ScrollBar=Sideways\r\n"    // names no button: the default button
                 "ShortMenu=1\r\n"
                 "ShortMenu=0\r\n"           // a duplicate: the first counts
                 "Unknown=7\r\n"
                 "DataDirectory=/data/survey\r\n"
                 "Menu=Custom\r\n");
    ReadPreferences();
    const PreferenceStore &p = ThePreferences();
    EXPECT_TRUE(p.checked("ChartsPerPage_4"));
    for (const char *other : {"ChartsPerPage_1", "ChartsPerPage_2", "ChartsPerPage_8"})
        EXPECT_FALSE(p.checked(other)) << other;
    EXPECT_EQ(PreferenceText("ChartsPerPage"), "4");
    EXPECT_EQ(PreferenceNumber("Largeur"), 2000);
    EXPECT_EQ(PreferenceNumber("NotebookFontSize"), 4);
    EXPECT_EQ(PreferenceNumber("MinCellWidth"), 1);
    EXPECT_TRUE(PreferenceChecked("BeepOnError"));
    EXPECT_TRUE(PreferenceChecked("ScrollBar_3states"));
    EXPECT_FALSE(PreferenceChecked("ScrollBar_Proportional"));
    EXPECT_TRUE(PreferenceChecked("ShortMenu"));
    EXPECT_EQ(PreferenceText("DataDirectory"), "/data/survey");
    EXPECT_TRUE(MenuCustomChecked());
    // A key the dialog does not own is read from the file as it is.
    EXPECT_EQ(PreferenceText("Unknown"), "7");
}

TEST_F(PreferenceStoreTest, ChangesForTheRunStayOutOfTheFileUntilSaved)
{
    SetPreferenceChecked("BeepOnError", false);
    EXPECT_FALSE(PreferenceChecked("BeepOnError"));
    EXPECT_FALSE(MainIni->valueExists("PREFERENCES", "BeepOnError"));
    // Reading the file again brings back what it holds.
    writeSection("BeepOnError=1\r\n");
    ReadPreferences();
    EXPECT_TRUE(PreferenceChecked("BeepOnError"));

    // A copy is independent of the store; assigning it back commits it.
    PreferenceStore copy = ThePreferences();
    copy.setRadio("PrintMode", "Smart");
    copy.setNumber("DefaultDecimal", 40);
    EXPECT_EQ(PreferenceText("PrintMode"), "Economy");
    ThePreferences() = copy;
    EXPECT_EQ(PreferenceText("PrintMode"), "Smart");
    EXPECT_EQ(PreferenceNumber("DefaultDecimal"), 16);  // clamped into 0..16
    SavePreferences();
    EXPECT_EQ(MainIni->readBytes("PREFERENCES", "PrintMode"), "Smart");
}

} // namespace
