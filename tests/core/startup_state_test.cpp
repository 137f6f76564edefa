/*
 * Checks what InitialiseStartupState sets up from a program folder and a system folder: the global
 * folder paths, the settings file behind MainIni and the work folders, and what
 * FinaliseStartupState removes again. Each test prepares files or environment variables first,
 * then initialises, because the paths are worked out during that call. Cases cover a fresh
 * account, a first run with files to copy, folders that cannot be used and the move of an old
 * shared folder. A last test, without the fixture, converts date formats.
 */
#include "core/date_format.h"
#include "core/interaction.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"
#include "file_utils.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A program folder and a system folder of their own, inside the temporary home.
class StartupStateTest : public ::testing::Test
{
protected:
    // Must stay the first member: the paths below are initialised from it, and members are
    // initialised in order of declaration.
    ScopedTempHome home;
    QString exe = home.root() + "program/";
    QString windows = home.root() + "etc/";
    QString iniFolder = home.configHome() + "Kernwick/";
    QString workFolder = home.dataHome() + "Kernwick/";

    void SetUp() override
    {
        QDir().mkpath(exe);
        QDir().mkpath(windows);
    }
    void TearDown() override { FinaliseStartupState(); }
};

TEST_F(StartupStateTest, FoldersAndSettingsFileOnAFreshAccount)
{
    InitialiseStartupState(exe, windows);
    EXPECT_EQ(ExeFolder, exe);
    EXPECT_EQ(UserWorkFolder, workFolder);
    EXPECT_EQ(UserDataFolder(), workFolder);
    EXPECT_EQ(ProjectWorkFolder, workFolder + "Tolvara/");
    EXPECT_EQ(TempFolder, workFolder + "TolvaraTmp/");
    EXPECT_TRUE(QFileInfo(ProjectWorkFolder).isDir());
    EXPECT_TRUE(QFileInfo(TempFolder).isDir());
    // This path has no slash at its end, unlike the other folder globals checked here.
    EXPECT_EQ(AppDataFolder, home.configHome().chopped(1));
    EXPECT_EQ(IniFolder, iniFolder);
    EXPECT_EQ(IniFileName, iniFolder + "TOLVA32.INI");
    ASSERT_NE(MainIni, nullptr);
    EXPECT_EQ(MainIni->fileName(), IniFileName);
    EXPECT_NE(IniFont, nullptr);
    EXPECT_FALSE(IniCopiedAtStart);
    EXPECT_FALSE(LegacyAnsiMode);
    EXPECT_FALSE(AdsDateFormat.isEmpty());
    EXPECT_LE(AdsDateFormat.size(), 15);

    // No settings file anywhere: reads give defaults, the first write creates it.
    EXPECT_FALSE(QFileInfo::exists(IniFileName));
    // Reading returns the default 9 and creates no file; the file first appears with the write
    // below.
    EXPECT_EQ(MainIni->readInteger("OPTIONS", "Language", 9), 9);
    MainIni->writeInteger("OPTIONS", "Language", 7);
    EXPECT_TRUE(QFileInfo::exists(IniFileName));

    // TearDown finalises once more after this, so a second call in a row has to be harmless.
    FinaliseStartupState();
    EXPECT_EQ(MainIni, nullptr);
    // Both work folders were empty and are removed. The paths are built from the fixture's members
    // because finalising clears globals such as ExeFolder.
    EXPECT_FALSE(QFileInfo::exists(workFolder + "Tolvara"));
    EXPECT_FALSE(QFileInfo::exists(workFolder + "TolvaraTmp"));
    EXPECT_TRUE(ExeFolder.isEmpty());
}

TEST_F(StartupStateTest, FinalisationKeepsWorkFoldersThatHoldFiles)
{
    InitialiseStartupState(exe, windows);
    ASSERT_TRUE(writeFile(ProjectWorkFolder + "DATA.DBF", "x"));
    // Copied before finalising, which clears the startup globals.
    const QString project = ProjectWorkFolder, temp = TempFolder;
    FinaliseStartupState();
    EXPECT_TRUE(QFileInfo::exists(project + "DATA.DBF"));
    // Only the folder that holds a file stays; the empty temporary folder goes as usual.
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(StartupStateTest, FirstRunCopiesTheSettingsFileFromTheProgramFolder)
{
    // Both folders offer a settings file with different values, so reading 9 below proves that the
    // program folder wins over the system folder.
    ASSERT_TRUE(writeFile(exe + "TOLVA32.INI", "[OPTIONS]\r\nLanguage=9\r\n"));
    ASSERT_TRUE(writeFile(windows + "TOLVA32.INI", "[OPTIONS]\r\nLanguage=1\r\n"));
    ASSERT_TRUE(writeFile(exe + "Lexomind.ini", "[Lexomind]\r\n"));

    InitialiseStartupState(exe, windows);
    EXPECT_TRUE(IniCopiedAtStart);
    EXPECT_EQ(MainIni->readInteger("OPTIONS", "Language", 0), 9);
    EXPECT_EQ(readFile(iniFolder + "Lexomind.ini"), "[Lexomind]\r\n");
    // A value that differs from the program folder's 9, so a second copy at the next start would
    // show as changed bytes.
    MainIni->writeBytes("OPTIONS", "Language", "3");
    const QByteArray afterFirstRun = readFile(IniFileName);
    FinaliseStartupState();

    InitialiseStartupState(exe, windows);
    EXPECT_FALSE(IniCopiedAtStart);
    EXPECT_EQ(readFile(IniFileName), afterFirstRun);
}

TEST_F(StartupStateTest, SystemFolderCopyDoesNotCountAsFirstRun)
{
    ASSERT_TRUE(writeFile(windows + "TOLVA32.INI", "[OPTIONS]\r\nLanguage=1\r\n"));
    InitialiseStartupState(exe, windows);
    // The value 1 from the system folder is still read below; only the first-run flag stays off.
    EXPECT_FALSE(IniCopiedAtStart);
    EXPECT_EQ(MainIni->readInteger("OPTIONS", "Language", 0), 1);
}

TEST_F(StartupStateTest, UnusableDataFolderGivesAPrivateTemporaryWorkFolder)
{
    // A plain file stands where a folder is expected, so no folder can be created beneath it.
    ASSERT_TRUE(writeFile(home.root() + "plain-file", "x"));
    home.setEnv("XDG_DATA_HOME", (home.root() + "plain-file").toUtf8());

    InitialiseStartupState(exe, windows);
    ASSERT_TRUE(UserWorkFolder.startsWith(home.tmpDir())) << UserWorkFolder.toStdString();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(UserWorkFolder).constData(), &st), 0);
    // The mask keeps the permission bits and drops the file type. 0700 means that only the owner
    // can enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(UserWorkFolder + "Tolvara").isDir());
    EXPECT_TRUE(QFileInfo(UserWorkFolder + "TolvaraTmp").isDir());

    const QString work = UserWorkFolder;
    FinaliseStartupState();
    // Here the whole private folder disappears, not just the two folders inside it.
    EXPECT_FALSE(QFileInfo::exists(work));
}

// The settings cannot be written: the program goes on with them in memory
// for the session, after one warning that names the file.
TEST_F(StartupStateTest, UnusableSettingsFolderGivesDefaultsAndKeepsWritesInMemoryWithOneWarning)
{
    ASSERT_TRUE(writeFile(home.root() + "config-file", "x"));
    home.setEnv("XDG_CONFIG_HOME", (home.root() + "config-file").toUtf8());
    InitialiseStartupState(exe, windows);
    // The name still points to the place that cannot be written, which lets the warning tell the
    // user which file is meant.
    EXPECT_EQ(IniFileName, home.root() + "config-file/Kernwick/TOLVA32.INI");
    EXPECT_EQ(MainIni->readInteger("OPTIONS", "Language", 9), 9);
    // The service is one shared instance, so boxes from earlier work are cleared to count only
    // those of the two writes below.
    InteractionService::instance().clearShownBoxes();
    EXPECT_NO_THROW(MainIni->writeInteger("OPTIONS", "Language", 7));
    EXPECT_NO_THROW(MainIni->writeInteger("OPTIONS", "Other", 1));
    // The 7 can only come from memory, since the file does not exist.
    EXPECT_EQ(MainIni->readInteger("OPTIONS", "Language", 9), 7);
    const auto &shown = InteractionService::instance().shownBoxes();
    // Two writes failed, but the second one shows no further box.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains(IniFileName)) << shown[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(IniFileName));
}

TEST_F(StartupStateTest, OldCommonFolderMovesToTheSharedFolder)
{
    const QString oldFolder = home.dataDirs() + "Kernwick/";
    // One file at the top and one in a subfolder, to see that the move takes the whole tree along
    // and leaves no old folder behind.
    ASSERT_TRUE(writeFile(oldFolder + "shared.txt", "s"));
    ASSERT_TRUE(writeFile(oldFolder + "Placemarks/mark.txt", "m"));

    InitialiseStartupState(exe, windows);
    EXPECT_EQ(SharedMakerFolder, home.root() + "Kernwick/");
    EXPECT_EQ(readFile(SharedMakerFolder + "shared.txt"), "s");
    EXPECT_EQ(readFile(PlacemarksFolder + "mark.txt"), "m");
    EXPECT_FALSE(QFileInfo::exists(oldFolder));
}

TEST(ConvertDateFormat, GivesTheTableEngineLetters)
{
    // Day and month become two letters whatever their length in the input, so "M/d/yy" gives
    // MM/DD/YY and "MMM" gives MM. A four-digit year becomes CCYY. A blank as separator turns into
    // "/", while "-" is kept.
    const struct
    {
        const char *format;
        const char *expected;
    } cases[] = {
        {"dd.MM.yyyy", "DD.MM.CCYY"},
        {"M/d/yy", "MM/DD/YY"},
        {"yyyy-MM-dd", "CCYY-MM-DD"},
        {"yy.MM.dd", "YY/MM/DD"},  // "." only for day-first
        {"d MMM yyyy", "DD/MM/CCYY"},
        {"MM-dd-yyyy", "MM-DD-CCYY"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConvertDateFormat(c.format), c.expected) << c.format;
    // A separator passed as second argument replaces the one found in the format.
    EXPECT_EQ(ConvertDateFormat("dd/MM/yyyy", QChar('-')), "DD-MM-CCYY");
}

} // namespace
