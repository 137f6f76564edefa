/*
 * Checks helpers that work on data files and what belongs to them: deleting a file with its
 * companions, project settings, archives, stored passwords, new tables and locks. Field
 * definitions gather in the shared text PendingFieldDefs: BeginFieldDefs empties it,
 * AddTableFieldDef appends to it, and CreateTableFromDefs builds the table from it and leaves it
 * empty. Project settings follow the shared DataFileName. The last test looks at the locks from
 * child processes, since table engine and project lock must respect each other.
 */
#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/startup_state.h"
#include "file_utils.h"
#include "platform/guard.h"
#include "platform/xbase/table.h"
#include "started_state_fixture.h"
#include "zip_maker.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileHelpersTest : public StartedStateTest
{
protected:
    // Creates each file (empty) in folder and returns folder.
    static QString makeFiles(const QString &folder, const QStringList &names)
    {
        for (const QString &name : names)
            writeFile(folder + name, "x");
        return folder;
    }

    // Hidden files are listed too, so a leftover with a leading dot would make a comparison fail.
    // The names come sorted, upper case before lower case.
    static QStringList filesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(FileHelpersTest, DeleteDataFileSetRemovesCompanionsInAnyCase)
{
    // The folder lies inside the work folder, which is why the packed projects (.kprj and .kpj)
    // are deleted here as well; the next test has them kept elsewhere.
    const QString folder = UserWorkFolder + "proj/";
    makeFiles(folder, {"DATA.DBF", "data.str", "DATA.VLB", "Data.wpj", "DATA.SET", "DATA.OPT", "data.note",
                       "DATA.IDX", "DATA.FPT", "DATA.DBF.BAK", "data.fpt.bak", "DATA.KPRJ", "data.kpj",
                       "OTHER.STR", "DATA2.STR", "DATA.CDX"});
    DeleteDataFileSet(folder + "DATA.DBF");
    // DATA.CDX stays although it shares the base name, so the deletion does not simply take all
    // files called DATA. DATA2.STR shows that the base name must match in full.
    EXPECT_EQ(filesIn(folder), QStringList({"DATA.CDX", "DATA2.STR", "OTHER.STR"}));
}

TEST_F(FileHelpersTest, DeleteDataFileSetKeepsPackedProjectsOutsideTheWorkFolder)
{
    const QString folder = home.root() + "documents/";
    makeFiles(folder, {"survey.dbf", "survey.str", "survey.kprj", "SURVEY.KPJ"});
    DeleteDataFileSet(folder + "survey.dbf");
    EXPECT_EQ(filesIn(folder), QStringList({"SURVEY.KPJ", "survey.kprj"}));
}

TEST_F(FileHelpersTest, ForceDeleteFileRemovesAReadOnlyFile)
{
    const QString path = makeFiles(home.root(), {"ro.txt"}) + "ro.txt";
    QFile::setPermissions(path, QFile::ReadOwner);
    EXPECT_TRUE(ForceDeleteFile(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(ForceDeleteFile(path));  // already gone
}

TEST(FileHelpers, PackedProjectNames)
{
    EXPECT_TRUE(IsPackedProjectName("/x/a.kprj"));
    EXPECT_TRUE(IsPackedProjectName("/x/A.KPRJ"));
    EXPECT_TRUE(IsPackedProjectName("a.Kpj"));
    EXPECT_FALSE(IsPackedProjectName("a.dbf"));
    // Only the last ending decides, so a backup copy of a packed project is not one itself.
    EXPECT_FALSE(IsPackedProjectName("a.kprj.bak"));
    EXPECT_FALSE(IsPackedProjectName("kprj"));
}

TEST(FileHelpers, FieldDefinitionText)
{
    EXPECT_TRUE(BeginFieldDefs());
    // The type letter is translated on the way in: B becomes DOUBLE, G and T become BINARY, while
    // M and C stay. The BINARY fields are the ones written without NULL, and the table test below
    // finds PIC not nullable for that reason.
    AddTableFieldDef("AGE", "B", 8, 0);
    AddTableFieldDef("NOTES", "M", 10, 0);
    AddTableFieldDef("PIC", "G", 10, 0);
    AddTableFieldDef("DOC", "T", 10, 0);
    AddTableFieldDef("NAME", "C", 20, 0);
    EXPECT_EQ(PendingFieldDefs,
              "AGE,DOUBLE,8,0,NULL;NOTES,M,10,0,NULL;PIC,BINARY,10,0;DOC,BINARY,10,0;NAME,C,20,0,NULL;");
    BeginFieldDefs();
    EXPECT_TRUE(PendingFieldDefs.isEmpty());
}

TEST(FileHelpers, TypeLetters)
{
    const std::pair<int, const char *> cases[] = {{1, "N"}, {2, "D"},  {3, "C"},  {4, "M"}, {5, "T"},
                                                  {9, "B"}, {10, "I"}, {11, "I"}, {6, "?"}, {0, "?"}};
    // The second argument is the answer for codes without a letter of their own, here 6 and 0.
    for (const auto &[code, letter] : cases)
        EXPECT_EQ(AdsTypeLetter(code, "?"), letter) << code;
}

TEST(FileHelpers, StoredPasswordsAreSaltedDigests)
{
    const QString a = ScramblePassword("SECRET");
    const QString b = ScramblePassword("SECRET");
    EXPECT_NE(a, b);  // a fresh salt each time
    EXPECT_TRUE(a.startsWith("P2$"));
    EXPECT_LE(a.size(), 100);
    EXPECT_FALSE(a.contains('\t'));
    EXPECT_FALSE(a.contains("SECRET"));
    for (QChar c : a)
        EXPECT_LT(c.unicode(), 128);
    // Both stored forms match although their texts differ, so the salt has to be read back from
    // the stored form when a password is compared.
    EXPECT_TRUE(PasswordMatches("SECRET", a));
    EXPECT_TRUE(PasswordMatches("SECRET", b));
    EXPECT_FALSE(PasswordMatches("SECRE", a));
    EXPECT_FALSE(PasswordMatches("secret", a));
    EXPECT_FALSE(PasswordMatches("", a));

    // An empty password is stored as empty text, without prefix or salt, and such a text matches
    // only the empty password.
    EXPECT_EQ(ScramblePassword(""), "");
    EXPECT_TRUE(PasswordMatches("", ""));
    EXPECT_FALSE(PasswordMatches("X", ""));
    // Damaged stored forms never match.
    for (const char *damaged : {"P2$", "P2$abc", "P2$$", "SECRET", "P2$AAAA$BBBB"})
        EXPECT_FALSE(PasswordMatches("SECRET", damaged)) << damaged;
}

TEST_F(FileHelpersTest, ProjectSettingsLiveBesideTheDataFile)
{
    EXPECT_EQ(ReadProjectSetting("OPTIONS", "Case Panel"), "");
    WriteProjectSetting("OPTIONS", "Case Panel", "33");  // no data file: ignored
    EXPECT_FALSE(ProjectSettingsModified);

    const QString folder = home.root() + "data/";
    makeFiles(folder, {"SURVEY.DBF"});
    // The byte order mark stands right before the first section; if it were taken as part of the
    // line, OPTIONS would not be found.
    writeFile(folder + "survey.WPJ", "\xEF\xBB\xBF[OPTIONS]\r\nDescription=Case #{CASENUM}\r\n");
    DataFileName = folder + "SURVEY.DBF";
    // The name on disk differs in case from the data file's. The existing spelling has to be used,
    // or a write would create a second settings file beside it.
    EXPECT_EQ(ProjectSettingsFileName(), folder + "survey.WPJ");
    EXPECT_EQ(ReadProjectSetting("options", "description"), "Case #{CASENUM}");
    WriteProjectSetting("MONITOR", "Source", "Größe");
    EXPECT_TRUE(ProjectSettingsModified);
    EXPECT_EQ(ReadProjectSetting("MONITOR", "Source"), "Größe");
    EXPECT_EQ(filesIn(folder), QStringList({"SURVEY.DBF", "survey.WPJ"}));

    // A folder that cannot be written: the write is dropped without a word.
    DataFileName = home.root() + "missing/x.dbf";
    WriteProjectSetting("A", "B", "C");
    EXPECT_EQ(ReadProjectSetting("A", "B"), "");
    // The earlier write set this shared flag, so it is put back for the tests that follow.
    ProjectSettingsModified = false;
}

TEST_F(FileHelpersTest, UnzipArchiveKeepsExistingFilesAndReportsErrorsOnce)
{
    const QString zip = home.root() + "backup.zip";
    // The password of b.txt is packed as UTF-8 bytes, C3 A9 74 C3 A9, while UnzipArchive sends E9
    // 74 E9, so this entry cannot be opened.
    makeZip(zip, {{"a.txt", "new a"}, {"b.txt", "new b", ZIP_EM_AES_256, "\xC3\xA9t\xC3\xA9"}});
    const QString target = home.root() + "out/deeper/";
    writeFile(target + "a.txt", "old a");

    // The password reaches the archive as Windows-1252 bytes, not as UTF-8.
    EXPECT_FALSE(UnzipArchive(zip, target, QString::fromUtf8("été")));
    EXPECT_EQ(readFile(target + "a.txt"), "old a");
    // "<missing>" is what readFile gives for a file that is not there: the failed entry leaves no
    // empty or partial file behind.
    EXPECT_EQ(readFile(target + "b.txt"), "<missing>");
    const auto &boxes = InteractionService::instance().shownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Message);
    EXPECT_EQ(boxes[0].text, "Error extracting data from backup.zip in " + target);
    EXPECT_EQ(ProgressCaption, "Opening backup.zip");

    makeZip(zip, {{"b.txt", "new b", ZIP_EM_AES_256, "\xE9t\xE9"}});
    // The boxes shown so far stay recorded, so the earlier error has to be cleared before the list
    // can be expected empty.
    InteractionService::instance().clearShownBoxes();
    EXPECT_TRUE(UnzipArchive(zip, target, QString::fromUtf8("été")));
    EXPECT_EQ(readFile(target + "b.txt"), "new b");
    EXPECT_TRUE(InteractionService::instance().shownBoxes().empty());

    // No archive: only the folder is made.
    const QString other = home.root() + "other/";
    EXPECT_TRUE(UnzipArchive(home.root() + "none.zip", other, ""));
    EXPECT_TRUE(QFileInfo(other).isDir());
    EXPECT_TRUE(InteractionService::instance().shownBoxes().empty());
}

TEST_F(FileHelpersTest, FindFileNoCasePrefersTheExactSpelling)
{
    const QString folder = makeFiles(home.root() + "f/", {"A.STR", "b.str"});
    EXPECT_EQ(FindFileNoCase(folder + "A.STR"), folder + "A.STR");
    EXPECT_EQ(FindFileNoCase(folder + "a.str"), folder + "A.STR");
    EXPECT_EQ(FindFileNoCase(folder + "B.STR"), folder + "b.str");
    // Without a match the path comes back as it was given, so the result can still name a file
    // that is yet to be created.
    EXPECT_EQ(FindFileNoCase(folder + "c.str"), folder + "c.str");
}

TEST_F(FileHelpersTest, TablesFromFieldDefinitionsAndTheInUseTest)
{
    const QString path = home.root() + "new/SURVEY.DBF";
    QDir().mkpath(home.root() + "new");
    EXPECT_FALSE(IsFileInUse(path));  // missing

    BeginFieldDefs();
    AddTableFieldDef("AGE", "B", 8, 0);
    AddTableFieldDef("NOTES", "M", 10, 0);
    AddTableFieldDef("PIC", "G", 10, 0);
    AddTableFieldDef("NAME", "C", 20, 0);
    EXPECT_TRUE(CreateTableFromDefs(path));
    EXPECT_TRUE(PendingFieldDefs.isEmpty());
    EXPECT_FALSE(IsFileInUse(path));

    {
        // The table is closed when this block ends, which releases its lock; the check after the
        // block relies on that.
        xbase::Table table;
        table.open(path.toStdString());
        ASSERT_EQ(table.fieldCount(), 4);
        EXPECT_EQ(table.field(0).name, "AGE");
        EXPECT_EQ(table.field(0).type, 'B');
        EXPECT_TRUE(table.field(0).nullable);
        EXPECT_EQ(table.field(2).name, "PIC");
        EXPECT_FALSE(table.field(2).nullable);
        EXPECT_EQ(table.field(3).length, 20);
        EXPECT_TRUE(IsFileInUse(path));  // the table holds its lock

        // An order chosen by field name reads back as MAIN and not as NAME.
        table.setOrder("NAME");
        EXPECT_EQ(table.orderName(), "MAIN");
        CloseTableIndexes(table);
        EXPECT_EQ(table.orderName(), "");
    }
    EXPECT_FALSE(IsFileInUse(path));
    xbase::Table closed;
    CloseTableIndexes(closed);  // not open: nothing happens

    BeginFieldDefs();
    // A bad definition is accepted here and only fails when the table is created.
    AddTableFieldDef("BAD NAME", "Q?", 8, 0);
    EXPECT_THROW(CreateTableFromDefs(home.root() + "new/BAD.DBF"), xbase::Error);
}

} // namespace

namespace {

// Runs `check` in a child process and returns its result (the lock of an
// open file description is seen by other processes as by other opens).
bool inOtherProcess(const std::function<bool()> &check)
{
    const pid_t child = ::fork();
    // The result travels in the exit code, 1 for true. _exit skips the exit handlers and static
    // destructors copied from the parent, which must run only there.
    if (child == 0)
        ::_exit(check() ? 1 : 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ends by a signal counts as false, just as one whose check failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(FileHelpersTest, TheTableLockAndTheProjectLockAreOneLock)
{
    const QString table = home.root() + "T.DBF";
    const QString project = home.root() + "t.kprj";
    BeginFieldDefs();
    AddTableFieldDef("AGE", "B", 8, 0);
    ASSERT_TRUE(CreateTableFromDefs(table));
    writeFile(project, "archive");

    // A table the engine holds open is in use for the project lock too.
    {
        xbase::Table open;
        open.open(table.toStdString());
        EXPECT_TRUE(inOtherProcess([&] { return FileLock::isLockedByOther(table); }));
        EXPECT_TRUE(inOtherProcess([&] { return IsFileInUse(table); }));
        // The child tries to take the lock itself. It must be refused as long as the parent has
        // the table open.
        EXPECT_FALSE(inOtherProcess([&] {
            FileLock lock;
            return lock.acquire(table);
        }));
    }
    // And a project the lock holds is in use for the table engine.
    {
        FileLock lock;
        ASSERT_TRUE(lock.acquire(project));
        EXPECT_TRUE(inOtherProcess([&] { return IsFileInUse(project); }));
        EXPECT_TRUE(inOtherProcess([&] { return FileLock::isLockedByOther(project); }));
    }
    // Both blocks have ended, so neither file may still appear locked; a lock outliving its owner
    // would show here.
    EXPECT_FALSE(inOtherProcess([&] { return IsFileInUse(project) || FileLock::isLockedByOther(table); }));
}

} // namespace
