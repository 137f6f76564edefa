/*
 * Checks how the user and shared folders are derived from environment variables and how a writable
 * user data folder is chosen from them. The tests build a ScopedTempHome, change variables through
 * it and then call the functions, so a result has to follow the environment at the time of the
 * call. A missing local folder is created, and the common folder stands in when no local one is
 * known. A local folder that cannot be used leads to a private temporary one instead, which the
 * fallback flag reports.
 */
#include "platform/folders.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives the permission bits without the file type, or 0 when stat fails, so a path that is missing
// cannot pass a comparison with 0700.
unsigned modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

TEST(Folders, ShellFoldersFollowTheXdgVariables)
{
    ScopedTempHome home;
    const QString root = home.root();
    EXPECT_EQ(GetAppDataPath(), root + "config");
    EXPECT_EQ(GetLocalAppDataPath(), root + "data");
    EXPECT_EQ(GetCommonAppDataPath(), root + "share");
    EXPECT_EQ(GetShellFolderPath(ShellFolder::CommonDocuments), root + "Documents");
    // This is the parent of the common data folder: root + "share" gives the root without its
    // final slash, as /usr/local/share gives /usr/local below.
    EXPECT_EQ(GetCommonDocumentsPath(), home.root().chopped(1));
    EXPECT_EQ(GetWindowsFolder(), "/etc/");

    // Unset or relative variables fall back to the folders under HOME ...
    home.setEnv("XDG_CONFIG_HOME", "relative/config");
    home.setEnv("XDG_DATA_HOME", {}, true);
    home.setEnv("XDG_DATA_DIRS", "");
    EXPECT_EQ(GetAppDataPath(), root + "home/.config");
    EXPECT_EQ(GetLocalAppDataPath(), root + "home/.local/share");
    EXPECT_EQ(GetCommonAppDataPath(), "/usr/local/share");
    EXPECT_EQ(GetCommonDocumentsPath(), "/usr/local");

    // ... and without a usable HOME the folder is unknown, never relative.
    home.setEnv("HOME", "");
    EXPECT_EQ(GetAppDataPath(), "");
    EXPECT_EQ(GetLocalAppDataPath(), "");
    EXPECT_EQ(GetPersonalFolderPath(), "");
}

TEST(Folders, UserDataFolderIsTheLocalDataFolderWhenWritable)
{
    ScopedTempHome home;
    // Starts as the opposite of the expected result, so the check also proves that the call wrote
    // the flag.
    bool fallback = true;
    EXPECT_EQ(ChooseUserDataFolder(&fallback), home.dataHome() + "Kernwick/");
    EXPECT_FALSE(fallback);
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "Kernwick/TestWrite.txt"));
}

TEST(Folders, MissingLocalDataFolderIsCreatedPrivate)
{
    ScopedTempHome home;
    const QString local = home.root() + "fresh/share";
    home.setEnv("XDG_DATA_HOME", local.toUtf8());
    EXPECT_EQ(ChooseUserDataFolder(), local + "/Kernwick/");
    EXPECT_EQ(modeOf(local), 0700u);
}

TEST(Folders, UnusableCandidateFallsBackToAPrivateTemporaryFolder)
{
    ScopedTempHome home;
    const QString file = home.root() + "not-a-folder";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    home.setEnv("XDG_DATA_HOME", file.toUtf8());

    bool fallback = false;
    const QString folder = ChooseUserDataFolder(&fallback);
    EXPECT_TRUE(fallback);
    ASSERT_TRUE(folder.startsWith(home.tmpDir())) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_EQ(modeOf(folder), 0700u);
    // Each call makes a new folder: no fixed name anyone could plant.
    EXPECT_NE(MakePrivateTempFolder(), folder);
}

TEST(Folders, StaleWriteTestFileDoesNotMakeTheFolderUnusable)
{
    ScopedTempHome home;
    QDir().mkpath(home.dataHome() + "Kernwick");
    // A write test that insisted on creating this file anew would take the folder for unwritable.
    QFile stale(home.dataHome() + "Kernwick/TestWrite.txt");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    bool fallback = true;
    EXPECT_EQ(ChooseUserDataFolder(&fallback), home.dataHome() + "Kernwick/");
    EXPECT_FALSE(fallback);
}

TEST(Folders, WithoutLocalFolderTheCommonDataFolderIsTried)
{
    ScopedTempHome home;
    home.setEnv("XDG_DATA_HOME", {}, true);
    home.setEnv("HOME", {}, true);
    EXPECT_EQ(ChooseUserDataFolder(), home.dataDirs() + "Kernwick/");
}

} // namespace
