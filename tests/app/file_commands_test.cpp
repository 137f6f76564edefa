// File menu commands on the whole project: save as (also as the legacy
// kind), pack, backup, restore, the notebook's open dialog and the file's
// password given on the command line.
#include "frame_fixture.h"

#include "app/main_file_commands.h"
#include "core/file_helpers.h"
#include "core/file_history.h"
#include "core/message_table.h"
#include "data/structure_file.h"
#include "platform/ini_file.h"
#include "platform/xbase/table.h"
#include "qstring_print.h"
#include "ui/notebook/edit_form.h"

#include "file_utils.h"
#include "zip_maker.h"

#include <QDate>
#include <QLocale>

namespace {

// Runs the File menu commands that handle a whole project and checks the files on disk together
// with the state left in memory. Each test sets the hooks that replace the dialogs, queues answers
// for the questions where it needs them, calls the click handler, and then looks at the project
// name, the shared table, the boxes or the archive. Errors and questions pile up over a test, so
// their expected counts include earlier commands unless the boxes are cleared. Hooks also stay set
// until they are replaced, and several tests rely on that for a second command.
class FileCommandsTest : public MainFrameTest
{
protected:
    xbase::Table &table() { return TheDataSet().Table1; }
    // The name must be a field of the open table. The field is looked up again at each call,
    // because a save can put another table in place.
    const xbase::Field &field(const char *name) { return table().field(table().fieldIndex(name)); }
    // Moves the table to its first record, so a caller that depends on the current record has to
    // set it again.
    QString nameOfFirstCase()
    {
        table().goToRecno(1);
        return QString::fromStdString(table().getText(table().fieldIndex("NAME")));
    }
    // The marker keeps an archive that cannot be opened apart from one that is empty. The archive
    // is only read, so it is discarded instead of closed with a write.
    static QStringList membersOf(const QString &zip)
    {
        QStringList names;
        int error = 0;
        zip_t *z = zip_open(zip.toUtf8().constData(), ZIP_RDONLY, &error);
        if (!z)
            return {"<no archive>"};
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
            names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        zip_discard(z);
        return names;
    }
};

TEST_F(FileCommandsTest, SaveAsSwitchesBetweenTheTwoKindsOfProject)
{
    openSurvey();
    ASSERT_EQ(nameOfFirstCase(), QString::fromUtf8("Zoë"));
    ASSERT_TRUE(field("NAME").unicode);
    DataModified = true;  // the changes go into the new file

    // "copy" gets the legacy kind's extension.
    Main->askSaveDataAs = [&](const QString &proposed, QString &file, int &kind) {
        EXPECT_EQ(proposed, survey);
        file = folder + "copy";
        // Kind 2 is the legacy project and kind 1 the current one; the kind sets the extension,
        // not the typed name.
        kind = 2;
        return true;
    };
    Main->SaveACopyAsClick();
    const QString legacy = folder + "copy.kpj";
    EXPECT_EQ(ProjectFileName, legacy);
    EXPECT_TRUE(LegacyAnsiMode);
    EXPECT_FALSE(DataModified);
    EXPECT_EQ(field("NAME").type, 'C');
    EXPECT_FALSE(field("NAME").unicode);
    EXPECT_EQ(nameOfFirstCase(), QString::fromUtf8("Zoë"));  // Windows-1252 holds it
    EXPECT_EQ(DataForm->windowTitle(), "Data - copy.kpj");
    EXPECT_EQ(FileHistoryEntries(kDataFilesHistory).value(0), legacy);
    EXPECT_TRUE(QFileInfo::exists(survey));  // the old project is untouched

    // Back to the current kind; the extension is replaced, compared without case.
    Main->askSaveDataAs = [&](const QString &, QString &file, int &kind) {
        // The typed extension belongs to the other kind, so it is replaced and not added to:
        // back.KPJ becomes back.kprj.
        file = folder + "back.KPJ";
        kind = 1;
        return true;
    };
    Main->SaveACopyAsClick();
    EXPECT_EQ(ProjectFileName, folder + "back.kprj");
    EXPECT_FALSE(LegacyAnsiMode);
    EXPECT_TRUE(field("NAME").unicode);
    EXPECT_EQ(nameOfFirstCase(), QString::fromUtf8("Zoë"));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();
}

TEST_F(FileCommandsTest, AFailedSaveAsLeavesTheOldProjectOpenAndModified)
{
    openSurvey();
    DataModified = true;
    Main->askSaveDataAs = [&](const QString &, QString &file, int &kind) {
        // The folder does not exist, so the new file cannot be written. The project must then be
        // as before: same name, same kind, still open and still marked as modified.
        file = folder + "no such folder/copy";
        kind = 2;
        return true;
    };
    Main->SaveACopyAsClick();
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(ProjectFileName, survey);
    EXPECT_FALSE(LegacyAnsiMode);
    EXPECT_TRUE(DataModified);
    EXPECT_TRUE(TheDataSet().isOpen());
    EXPECT_TRUE(field("NAME").unicode);
    // Cancelled: nothing happens.
    Main->askSaveDataAs = [](const QString &, QString &, int &) { return false; };
    Main->SaveACopyAsClick();
    EXPECT_EQ(ProjectFileName, survey);
}

TEST_F(FileCommandsTest, PackRemovesDeletedCasesOnlyAfterYesAndKeepsTheFilter)
{
    openSurvey();
    // physicalCount() includes deleted records while recordCount() leaves them out, so the two
    // differ until the file is packed.
    const std::uint32_t records = table().physicalCount();
    table().goToRecno(2);
    table().deleteRecord();
    // The survey holds a deleted case of its own.
    const std::uint32_t live = table().recordCount();
    ASSERT_LT(live, records);
    // No has to come first, because after Yes the deleted records are gone and the higher count
    // could no longer be seen.
    for (int answer : {mrNo, mrYes}) {
        queue({answer});
        Main->PackFileClick();
        EXPECT_EQ(questions().last(), GetIntlString(745) + "\r\n");
        EXPECT_EQ(shownBoxes().back().answer, answer);
        EXPECT_EQ(table().physicalCount(), answer == mrYes ? live : records);
    }
    EXPECT_TRUE(DataModified);
    // A filter holds again after packing.
    DataSet &data = TheDataSet();
    data.IsFilterActive = true;
    data.FilterStr = "AGE > 40";
    // An empty result means that the filter was accepted.
    ASSERT_TRUE(data.SetQueryAndSort().isEmpty());
    const std::uint32_t filtered = table().recordCount();
    // The filter must hide at least one case, or the equal count after packing would prove
    // nothing.
    ASSERT_LT(filtered, table().physicalCount());
    queue({mrYes});
    Main->PackFileClick();
    EXPECT_EQ(table().recordCount(), filtered);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();
}

TEST_F(FileCommandsTest, BackupProposesADatedNameAndStoresTheProject)
{
    // The month name comes from the default locale; the day has two digits.
    const QLocale saved;
    // The default locale is shared by the whole program, so it is swapped only for these two names
    // and then put back.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(BackupArchiveName("/data/survey.kprj", QDate(2025, 12, 7)), "/data/survey (December 07, 2025).zip");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(BackupArchiveName("/data/survey.kprj", QDate(2025, 12, 7)), QString::fromUtf8("/data/survey (décembre 07, 2025).zip"));
    QLocale::setDefault(saved);

    openSurvey();
    QString proposed;
    Main->askBackupFile = [&](const QString &name) {
        proposed = name;
        // The name is given without an extension, and the archive is found as backup.zip.
        return folder + "backup";
    };
    Main->BackupClick();
    EXPECT_EQ(proposed, BackupArchiveName(survey, QDate::currentDate()));
    EXPECT_EQ(membersOf(folder + "backup.zip"), QStringList({"survey.kprj"}));
    EXPECT_TRUE(TheDataSet().isOpen());

    // A folder that does not exist: the error names the file; the data is open again.
    Main->askBackupFile = [&](const QString &) { return folder + "gone/backup.ZIP"; };
    Main->BackupClick();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("gone/backup.ZIP")) << errors()[0].toStdString();
    EXPECT_TRUE(TheDataSet().isOpen());
    // A failed backup must not create the missing folder either.
    EXPECT_FALSE(QFileInfo::exists(folder + "gone"));
}

TEST_F(FileCommandsTest, ALooseTableIsBackedUpWithTheSideFilesThatExist)
{
    const QString loose = folder + "loose/";
    for (const char *name : {"NTRPROJ.DBF", "ntrproj.Fpt", "NtrProj.str", "NTRPROJ.vlb", "NtrProj.NOTE",
                             "other.STR", "NtrProj.txt"})
        writeFile(loose + name, "x");
    // Side files are matched by base name and extension without regard to case, and are returned
    // as they are spelled on disk with the table first. other.STR fails on its base name and
    // NtrProj.txt on its extension.
    EXPECT_EQ(BackupFiles(loose + "NTRPROJ.DBF", false),
              QStringList({loose + "NTRPROJ.DBF", loose + "ntrproj.Fpt", loose + "NtrProj.str",
                           loose + "NTRPROJ.vlb", loose + "NtrProj.NOTE"}));
    // A project is a single file, so nothing is looked for beside it.
    EXPECT_EQ(BackupFiles(survey, true), QStringList({survey}));
}

TEST_F(FileCommandsTest, RestoreAsksBeforeEachReplacementAndClosesTheDataFile)
{
    const QString archive = folder + "backup.zip";
    makeZip(archive, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}, {"d.txt", "new d"}});
    const QString target = home.root() + "restored/";
    // Only a, b and c exist beforehand, so d is never asked about. In the second row No keeps a,
    // then All at b also covers c, which makes 2 questions. In the third row Cancel at b ends the
    // whole restore, so c stays old and d is not written. In the last row nothing is queued, and
    // each of the 3 questions counts as No.
    const struct
    {
        std::vector<int> answers;  // for a, b, c (those that exist)
        QByteArray a, b, c, d;
        int asked;
    } cases[] = {
        {{mrYes, mrNo, mrYes}, "new a", "old b", "new c", "new d", 3},
        {{mrNo, mrAll}, "old a", "new b", "new c", "new d", 2},
        {{mrYes, mrCancel}, "new a", "old b", "old c", "<missing>", 2},
        {{}, "old a", "old b", "old c", "new d", 3},  // unattended: No
    };
    // Outside the loop: the hooks stay set for the last restore below.
    QString askedFolder;
    for (const auto &c : cases) {
        // Every row starts from the same three old files; without this, results of the row before
        // would be taken for its own.
        QDir(target).removeRecursively();
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            writeFile(target + name, QByteArray("old ") + name[0]);
        // The restore closes the data file, so it has to be opened again for each row. The boxes
        // are cleared afterwards so that the question count starts at zero.
        openSurvey();
        InteractionService::instance().clearShownBoxes();
        for (int a : c.answers)
            InteractionService::instance().queueAnswer(a);
        askedFolder.clear();
        Main->askRestoreArchive = [&](const QString &start) {
            EXPECT_EQ(start, QFileInfo(survey).absolutePath());
            return archive;
        };
        Main->askRestoreFolder = [&](const QString &start) {
            askedFolder = start;
            return target;
        };
        Main->RestoreClick();
        // The archive dialog starts in the project's folder, and the target dialog starts where
        // the chosen archive lies.
        EXPECT_EQ(askedFolder, QFileInfo(archive).absolutePath());
        EXPECT_EQ(readFile(target + "a.txt"), c.a);
        EXPECT_EQ(readFile(target + "b.txt"), c.b);
        EXPECT_EQ(readFile(target + "c.txt"), c.c);
        EXPECT_EQ(readFile(target + "d.txt"), c.d);
        EXPECT_EQ(questions().size(), c.asked);
        EXPECT_EQ(questions().value(0), GetIntlString(1007) + "a.txt?");
        EXPECT_EQ(GetIntlString(1007), "Replace existing file ");
        // No data file stays open, and the menus say so.
        EXPECT_TRUE(DataFileName.isEmpty());
        EXPECT_FALSE(TheDataSet().isOpen());
        EXPECT_FALSE(Main->item("CloseData")->isEnabled());
    }

    // Cancel at the data file's save question ends the restore.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    openSurvey();
    // The modified flag is what brings up the save question. Both restore hooks are still set, so
    // only the cancelled question can keep a.txt from appearing.
    DataModified = true;
    queue({mrCancel});
    Main->RestoreClick();
    EXPECT_TRUE(TheDataSet().isOpen());
    EXPECT_FALSE(QFileInfo::exists(target + "a.txt"));
}

TEST_F(FileCommandsTest, RestoreRefusesMembersThatLeaveTheFolder)
{
    const QString archive = folder + "hostile.zip";
    const QString outside = home.root() + "outside.txt";
    // Three members would reach outside the target: one by a parent path, one by an absolute path
    // and one as a link. The fourth is ordinary and must still be extracted.
    makeZip(archive, {{"../escape.txt", "bad"},
                      {outside.toStdString(), "bad"},
                      {"link", "/etc", ZIP_EM_NONE, "", true},
                      {"good.txt", "good"}});
    const QString target = home.root() + "restored/";
    QDir().mkpath(target);
    Main->askRestoreArchive = [&](const QString &) { return archive; };
    Main->askRestoreFolder = [&](const QString &) { return target; };
    Main->RestoreClick();
    // The three refused members share one error box.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith("Error extracting data from hostile.zip in " + target)) << errors()[0].toStdString();
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"good.txt"}));
    // From the folder restored/, the path ../escape.txt would land directly in the home root, so
    // that is where the test looks.
    EXPECT_FALSE(QFileInfo::exists(home.root() + "escape.txt"));
    EXPECT_FALSE(QFileInfo::exists(outside));

    // A damaged archive says so too.
    writeFile(archive, "not a zip");
    Main->RestoreClick();
    EXPECT_EQ(errors().size(), 2);
}

TEST_F(FileCommandsTest, NotebookOpenStartsInItsFolderAndRemembersTheFile)
{
    const QString listing = home.root() + "listings";
    QDir().mkpath(listing);
    QStringList starts;
    const QString file = listing + "/report.qnb";
    ASSERT_TRUE(EditForm->SaveAsKind(file, 1) || QFileInfo::exists(file));
    // The first call answers with an empty name, which stands for Cancel; the second call returns
    // the notebook.
    Main->askOpenNotebook = [&](const QString &start) {
        starts << start;
        return starts.size() == 1 ? QString() : file;
    };
    // No folder yet: the project's; then the preference; then the last one.
    openSurvey();
    Main->NotebookOpenClick();
    ThePreferences().setText("ListingDirectory", listing + "/sub");
    Main->NotebookOpenClick();
    // Opening the notebook has set a folder of its own. It is cleared along with the preference
    // and the open project, so no source is left and the third start is empty.
    Main->setNotebookFolder(QString());
    ThePreferences().setText("ListingDirectory", QString());
    TheDataSet().CloseDataFile();
    Main->askOpenNotebook = [&](const QString &start) {
        starts << start;
        return QString();
    };
    Main->NotebookOpenClick();
    // The project's folder is passed without its trailing slash, hence the chopped character. The
    // preference is passed on although listings/sub was never created.
    EXPECT_EQ(starts, QStringList({folder.chopped(1), listing + "/sub", QString()}));
    EXPECT_EQ(MainIni->readBytes("NOTEBOOK FILES", "1"), file.toUtf8());
}

TEST_F(FileCommandsTest, ThePasswordCountsOnlyAsAWholeArgument)
{
    openSurvey();
    // The password is put into the rights and saved with the structure before the project is
    // written, so that locked.kprj carries it.
    DataAccessRights.Password = ScramblePassword("AB");
    SaveStructure();
    const QString locked = folder + "locked.kprj";
    ASSERT_TRUE(TheDataSet().SaveNpkFile(locked, true));
    MainIni->writeBytes("PREFERENCES", "Param", "AB");
    // Case does not matter, so ab opens with full access. XABY only contains the password and A is
    // only its beginning, so neither counts, and nor does an empty argument.
    const struct
    {
        const char *argument;
        bool full;
    } cases[] = {{"XABY", false}, {"ab", true}, {"AB", true}, {"A", false}, {"", false}};
    for (const auto &c : cases) {
        // The first element is the program's own name, so the argument under test comes second.
        // Each row opens the file again, which sets FullAccess anew.
        Main->setCommandLine({"tolvara", c.argument});
        Main->askOpenData = [&](QString &file, bool &readOnly) {
            file = locked;
            readOnly = false;
            return true;
        };
        Main->OpenDataClick();
        EXPECT_EQ(FullAccess, c.full) << c.argument;
    }
    // The preference "Param" never holds it.
    Main->setCommandLine({"tolvara"});
    // The hook of the last row is still set and opens the same locked file. Param holds AB all
    // along, yet without an argument access stays limited.
    Main->OpenDataClick();
    EXPECT_FALSE(FullAccess);
}

} // namespace
