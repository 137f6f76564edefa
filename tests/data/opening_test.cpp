// Opening, reopening and closing data files through the program's data set,
// and the recovery of a project an earlier run left unsaved.
#include "data/dm.h"
#include "core/project_state.h"
#include "data/project_archive.h"
#include "data/value_labels_file.h"
#include "platform/guard.h"
#include "platform/ini_file.h"

#include "opening_support.h"

namespace {

// Used after refused opens to check that no unpacking folder is left over; an empty list means the
// failed attempt tidied up after itself.
QStringList stagingFoldersBeside(const QString &folder)
{
    // cleanPath drops the trailing slash first. Without that, path() of "a/work/" gives "a/work"
    // itself instead of the parent "a", and the search would look inside the folder rather than
    // beside it. Hidden folders are listed too.
    return QDir(QFileInfo(QDir::cleanPath(folder)).path())
        .entryList({"*.staging-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Follows one packed project through a whole open. The user's file stays ProjectFileName, while
// the table worked on is a copy in the work folder, so the two globals must differ here. Lists,
// caption, recorded command, history and lock are then compared with what the archive holds.
TEST_F(OpenedDataTest, PackedProjectOpensWithItsListsCaptionRecordAndHistory)
{
    ASSERT_TRUE(TheDataSet().OpenDataFile(survey));
    DataSet &data = TheDataSet();
    EXPECT_EQ(ProjectFileName, survey);
    EXPECT_EQ(DataFileName, ProjectWorkFolder + "NtrProj.dbf");
    EXPECT_EQ(ProjectFileExt, ".kprj");
    EXPECT_FALSE(LegacyAnsiMode);
    EXPECT_EQ(TextFieldType, "NVARCHAR");
    EXPECT_FALSE(DataModified);
    EXPECT_FALSE(SiblingProjectOpen);
    EXPECT_EQ(data.Caption, "Data - survey.kprj");
    EXPECT_EQ(data.CaseDescTemplate, "Case #{CASENUM}");
    EXPECT_EQ(data.FieldListBox, QStringList({"R3C_N0", "AGE", "SEX", "INCOME", "NAME", "NOTE", "PIC", "DOC",
                                              "BIRTH", "GENDER2"}));
    // The chooser was asked to offer the new variables.
    EXPECT_EQ(chooserRefreshes, 1);

    ASSERT_EQ(VarInfoList.count(), 10);
    EXPECT_EQ(VarInfoList.find("AGE")->Decimal, 1);
    EXPECT_EQ(VarInfoList.find("GENDER2")->LinkToVar, 2);
    EXPECT_EQ(VarInfoList.find("SEX")->ValueLabel, QStringList({"1 = 'Male'", "2 = 'Female'"}));
    ASSERT_EQ(VarSetList.size(), 2);
    EXPECT_EQ(VarSetList[1].Members, QStringList({"INCOME", "SEX"}));

    // The command names the project the user opened, not the unpacked table in the work folder, so
    // that replaying it opens the same file.
    EXPECT_EQ(recorded, QStringList({"OPEN \"" + survey + "\";"}));
    EXPECT_EQ(historyKey(1), survey);
    EXPECT_TRUE(errorTexts().isEmpty());
    // Four records visible, one deleted.
    EXPECT_EQ(data.Table1.recordCount(), 4u);
    // The project is marked in use for other programs that ask.
    EXPECT_TRUE(FileLock::isLockedByOther(survey));
}

// Eleven opens, p0 to p10, overflow a history of ten. Key k then holds names[11 - k]: key 1 is
// p10, key 10 is p1, and p0 has dropped out.
TEST_F(OpenedDataTest, HistoryKeepsTenEntriesNewestFirst)
{
    QStringList names;
    for (int i = 0; i < 11; ++i) {
        const QString name = folder + QString("p%1.kprj").arg(i);
        QFile::copy(survey, name);
        names << name;
        ASSERT_TRUE(TheDataSet().OpenDataFile(name)) << i;
    }
    EXPECT_EQ(historyKey(1), names[10]);
    EXPECT_EQ(historyKey(10), names[1]);
    EXPECT_FALSE(MainIni->valueExists("DATA FILES", "11"));
    // Opening an entry again moves it to the front once.
    ASSERT_TRUE(TheDataSet().OpenDataFile(names[5]));
    // p5 stood at key 6. Moving it to key 1 shifts p10 to p6 down to keys 2 to 6, while p4 stays
    // at key 7. Had the old entry been left in place, p4 would be pushed to key 8.
    EXPECT_EQ(historyKey(1), names[5]);
    EXPECT_EQ(historyKey(7), names[4]);
}

// Opening a bare table creates a .kprj with the table's base name in the same folder, and that new
// project becomes the open file. The side files differ from the table in letter case, so a lookup
// by exact name would miss them on a case-sensitive file system.
TEST_F(OpenedDataTest, LooseTableWithSideFilesInAnyCaseBecomesAProjectBesideIt)
{
    const QString loose = folder + "loose/";
    copyTree(QStringLiteral(TOLVARA_FIXTURES) + "/data/loose_foxpro2_memo/", loose);
    ASSERT_TRUE(TheDataSet().OpenDataFile(loose + "SURVEY.DBF"));
    EXPECT_EQ(ProjectFileName, loose + "SURVEY.kprj");
    EXPECT_TRUE(QFileInfo::exists(loose + "SURVEY.kprj"));
    // Survey.STR, survey.vlb, SURVEY.set and Survey.Wpj were all found.
    EXPECT_EQ(VarInfoList.find("NAME")->Description, QString::fromUtf8("Nom écrit"));
    EXPECT_EQ(VarInfoList.find("INCOME")->ValueLabel, QStringList({"-99 = 'refused'"}));
    ASSERT_EQ(VarSetList.size(), 1);
    EXPECT_EQ(VarSetList[0].Name, "Money");
    EXPECT_EQ(TheDataSet().CaseDescTemplate, QString::fromUtf8("Cas n° {CASENUM}"));
    // The recorded command names the new project rather than the table that was passed in.
    // value(0) gives an empty string for an empty list, so a missing command fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(recorded.value(0), "OPEN \"" + loose + "SURVEY.kprj\";");
}

// A table with the project's own working name is opened where it lies: the work folder moves to it
// and nothing is unpacked. Closing must therefore skip the usual emptying of the work folder,
// which would delete the user's data here.
TEST_F(OpenedDataTest, SiblingTableOpensInPlaceAndIsNeverEmptied)
{
    for (const QString name : {"NTRPROJ.DBF", "ntrproj.dbf"}) {
        // Both passes get their own copy, "sib_N/" and "sib_n/", since closing writes into the
        // folder and the second pass must start from untouched files.
        const QString sib = folder + "sib_" + name.left(1) + "/";
        copyTree(folder + "sibling/", sib);
        if (name != "NTRPROJ.DBF")
            QFile::rename(sib + "NTRPROJ.DBF", sib + name);
        // The command list is compared as a whole below, so the entry of the first pass has to go.
        recorded.clear();
        ASSERT_TRUE(TheDataSet().OpenDataFile(sib + name)) << name.toStdString();
        EXPECT_TRUE(SiblingProjectOpen);
        EXPECT_EQ(ProjectWorkFolder, sib);
        EXPECT_EQ(DataFileName, sib + name);
        // The project name comes from the sibling's own stored data, not from the path opened; it
        // differs from both the table and its folder.
        EXPECT_EQ(ProjectFileName, "/data/clinic.kpj");
        EXPECT_TRUE(LegacyAnsiMode);
        EXPECT_EQ(TextFieldType, "VARCHAR");
        // The sibling's own flag says the project changed; opening keeps it.
        EXPECT_TRUE(DataModified);
        EXPECT_EQ(recorded, QStringList({"OPEN \"" + sib + name + "\";"}));
        EXPECT_EQ(VarInfoList.find("AGE")->Description, "Age in years");

        // Closing asks nothing, writes the flag and deletes nothing there.
        EXPECT_TRUE(TheDataSet().CloseDataFile());
        EXPECT_TRUE(QFileInfo::exists(sib + name));
        EXPECT_TRUE(QFileInfo::exists(sib + "NTRPROJ.FPT"));
        EXPECT_EQ(IniFile(sib + "NtrProj.WPJ").readBytes("OPTIONS", "Modified"), "1");
        EXPECT_FALSE(SiblingProjectOpen);
        // The work folder must return to the user's own one, or the next project would be unpacked
        // over the sibling's files.
        EXPECT_EQ(ProjectWorkFolder, UserWorkFolder + "Tolvara/");
    }
    for (const BoxRecord &b : boxes())
        EXPECT_NE(b.kind, BoxKind::Question) << b.text.toStdString();
}

// Each damaged archive is opened while survey is open. The refusal has to come before the open
// file is closed or its work copy replaced, so the globals, the table's bytes, the command list
// and the history are checked after every attempt.
TEST_F(OpenedDataTest, DamagedFilesAreRefusedAndThePreviousFileStaysOpen)
{
    openSurvey();
    const QString work = ProjectWorkFolder;
    // Taken before the first attempt, so that a partly overwritten table shows up as a difference
    // in bytes.
    const QByteArray table = readFile(DataFileName);
    const struct
    {
        const char *file;
        const char *reason;  // part of the message after the file and folder
    } cases[] = {
        {"damaged_truncated_header.kprj", "truncated"},
        {"damaged_count_beyond_length.kprj", ""},
        {"damaged_bad_crc.kprj", ""},
        {"damaged_parent_member.kprj", "../x"},
        {"damaged_no_table.kprj", "NtrProj.dbf"},
        {"damaged_not_a_zip.kprj", ""},
    };
    for (const auto &c : cases) {
        // Exactly one error is expected per file, so the boxes of the previous case must not be
        // counted again.
        InteractionService::instance().clearShownBoxes();
        EXPECT_FALSE(TheDataSet().OpenDataFile(folder + c.file)) << c.file;
        const QStringList errors = errorTexts();
        ASSERT_EQ(errors.size(), 1) << c.file;
        EXPECT_TRUE(errors[0].startsWith(QString("Error extracting data from %1 in %2\r\n").arg(c.file, work)))
            << errors[0].toStdString();
        // An empty reason matches any text; for those cases the length check that follows is what
        // demands some explanation after the file and folder.
        EXPECT_TRUE(errors[0].contains(c.reason)) << errors[0].toStdString();
        EXPECT_GT(errors[0].size(), QString("Error extracting data from %1 in %2\r\n").arg(c.file, work).size());

        EXPECT_TRUE(TheDataSet().isOpen()) << c.file;
        EXPECT_EQ(ProjectFileName, survey);
        EXPECT_EQ(DataFileName, work + "NtrProj.dbf");
        EXPECT_EQ(readFile(DataFileName), table);
        EXPECT_TRUE(recorded.isEmpty());
        EXPECT_EQ(historyKey(1), survey);
        EXPECT_TRUE(stagingFoldersBeside(work).isEmpty()) << c.file;
        // The member "../x" of one archive, unpacked in a staging folder beside the work folder,
        // would land in their common parent. Nothing may appear there.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(QDir::cleanPath(work)).path() + "/x"));
    }
}

// A lock held through a separate FileLock refuses the open, but the lock the data set itself holds
// on survey must not block opening survey again.
TEST_F(OpenedDataTest, FileInUseIsRefusedButThisCopysOwnProjectReopens)
{
    openSurvey();
    const QString other = folder + "other.kprj";
    QFile::copy(survey, other);
    {
        // The inner block limits the life of this lock; it has to be gone before the same file is
        // opened successfully further down.
        FileLock held;
        ASSERT_TRUE(held.acquire(other));
        EXPECT_FALSE(TheDataSet().OpenDataFile(other));
        EXPECT_EQ(errorTexts(), QStringList({"File in use"}));
        EXPECT_EQ(ProjectFileName, survey);
        EXPECT_TRUE(TheDataSet().isOpen());
    }
    EXPECT_TRUE(TheDataSet().OpenDataFile(survey));
    EXPECT_EQ(ProjectFileName, survey);
    EXPECT_TRUE(TheDataSet().OpenDataFile(other));
    EXPECT_EQ(ProjectFileName, other);
    // The lock moved with the project.
    EXPECT_FALSE(FileLock::isLockedByOther(survey));
    EXPECT_TRUE(FileLock::isLockedByOther(other));
}

TEST_F(OpenedDataTest, MissingFileIsReported)
{
    EXPECT_FALSE(TheDataSet().OpenDataFile(folder + "nothere.kprj"));
    EXPECT_EQ(errorTexts(), QStringList({"File not found: " + folder + "nothere.kprj"}));
    EXPECT_TRUE(recorded.isEmpty());
}

// Takes the three answers in turn, each starting from the state the last one left. A .bak file
// beside a project is the sign that it was saved, because saving turns the old archive into its
// backup.
TEST_F(OpenedDataTest, ChangedFileAsksBeforeTheNextOpen)
{
    const QString other = folder + "other.kprj";
    QFile::copy(survey, other);

    // Cancel keeps the changed file open and stops the open.
    openSurvey();
    DataModified = true;
    InteractionService::instance().queueAnswer(mrCancel);
    EXPECT_FALSE(TheDataSet().OpenDataFile(other));
    EXPECT_EQ(ProjectFileName, survey);
    EXPECT_TRUE(DataModified);
    EXPECT_TRUE(TheDataSet().isOpen());
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes()[0].text, "Data file changed!  Do you want to save?");

    // No drops the changes and opens the other file.
    InteractionService::instance().queueAnswer(mrNo);
    EXPECT_TRUE(TheDataSet().OpenDataFile(other));
    EXPECT_EQ(ProjectFileName, other);
    EXPECT_FALSE(QFileInfo::exists(survey + ".bak"));

    // Yes saves into the project first.
    DataModified = true;
    InteractionService::instance().queueAnswer(mrYes);
    EXPECT_TRUE(TheDataSet().OpenDataFile(survey));
    // The backup belongs to other, the file that was open and changed, not to survey, the file
    // being opened.
    EXPECT_TRUE(QFileInfo::exists(other + ".bak"));
    EXPECT_EQ(ProjectFileName, survey);
}

// The folder is blocked before anything is open, so a failed open must leave no data set, no
// staging folder and no table from a half-finished move.
TEST_F(OpenedDataTest, WorkFolderThatCannotBeEmptiedStopsTheOpen)
{
    // Something carrying a member's name that is no file cannot be deleted.
    QDir().mkpath(ProjectWorkFolder + "NtrProj.fpt/inside");
    EXPECT_FALSE(TheDataSet().OpenDataFile(survey));
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts()[0].startsWith("Tolvara cannot delete old temporary files.\r\n"));
    EXPECT_FALSE(TheDataSet().isOpen());
    EXPECT_TRUE(stagingFoldersBeside(ProjectWorkFolder).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ProjectWorkFolder + "NtrProj.dbf"));
}

// Reopening has two paths: a sound work copy is opened again with its sort, and a damaged one is
// replaced from the project, provided DataModified is false.
TEST_F(OpenedDataTest, ReopenKeepsFilterAndSortAndFallsBackToTheProject)
{
    openSurvey();
    DataSet &data = TheDataSet();
    data.IsSortActive = true;
    data.SortExp = "AGE";
    data.IsSortAscending = false;
    // SetQueryAndSort returns an error text; an empty one means the sort was applied.
    ASSERT_TRUE(data.SetQueryAndSort().isEmpty());
    data.Table1.close();
    ASSERT_TRUE(data.ReOpenDataFile());
    EXPECT_EQ(data.Table1.orderName(), "MAIN");
    data.Table1.first();
    EXPECT_EQ(data.Table1.recno(), 2u);  // AGE 61 first, descending
    EXPECT_EQ(data.FieldListBox.size(), 10);

    // A damaged work copy without unsaved changes is opened afresh from the
    // project; one with unsaved changes is kept for recovery.
    data.Table1.close();
    writeFile(DataFileName, "garbage");
    // With unsaved changes the work copy may be the sole place holding them, so the reopen fails
    // with one message and leaves even unreadable bytes as they are.
    DataModified = true;
    EXPECT_FALSE(data.ReOpenDataFile());
    EXPECT_EQ(readFile(DataFileName), "garbage");
    EXPECT_EQ(errorTexts().size(), 1);
    DataModified = false;
    EXPECT_TRUE(data.ReOpenDataFile());
    EXPECT_TRUE(data.isOpen());
    EXPECT_EQ(data.Table1.recordCount(), 4u);
    // The fallback is a fresh open, so the sort set earlier is gone, unlike in the plain reopen
    // above.
    EXPECT_FALSE(data.IsSortActive);
}

// Column widths the user set differ from the dictionary: the close stores
// them but does not ask to save a file whose data did not change.
TEST_F(OpenedDataTest, ChangedColumnWidthsAloneDoNotAskToSave)
{
    openSurvey();
    DataSet &data = TheDataSet();
    ASSERT_FALSE(DataModified);
    bool collected = false;
    // The close calls this hook to fetch the widths. Changing one inside it makes the dictionary
    // differ from the stored one at the very moment the close decides whether to ask.
    data.hooks.collectDisplayWidths = [&] {
        collected = true;
        VarInfoList.find("AGE")->DisplayWidth += 7;
        return true;
    };
    // Counting from here leaves out boxes shown while opening, so the loop judges those of the
    // close alone.
    const std::size_t before = boxes().size();
    EXPECT_TRUE(data.CloseDataFile());
    // The hook refers to a local variable of this test, while the data set is shared; left in
    // place, a later close would use a variable that no longer exists.
    data.hooks.collectDisplayWidths = nullptr;
    EXPECT_TRUE(collected);
    for (std::size_t i = before; i < boxes().size(); ++i)
        EXPECT_NE(boxes()[i].kind, BoxKind::Question) << boxes()[i].text.toStdString();
}

// Three closes of the same changed file: Cancel, Yes with a save that fails, and No. The first two
// must leave everything open, which is what makes the next attempt possible.
TEST_F(OpenedDataTest, CloseAsksYesNoCancelAndKeepsTheFileWhenTheSaveFails)
{
    openSurvey();
    DataSet &data = TheDataSet();
    DataModified = true;
    InteractionService::instance().queueAnswer(mrCancel);
    EXPECT_FALSE(data.CloseDataFile());
    EXPECT_TRUE(data.isOpen());

    // The save fails (the old archive cannot become its backup): the
    // changes stay open.
    const QString work = ProjectWorkFolder;
    // A folder with something in it takes the backup's name, so the old archive cannot be renamed
    // to it.
    QDir().mkpath(survey + ".bak/inside");
    InteractionService::instance().queueAnswer(mrYes);
    EXPECT_FALSE(data.CloseDataFile());
    EXPECT_TRUE(data.isOpen());
    EXPECT_TRUE(DataModified);
    EXPECT_TRUE(QFileInfo::exists(work + "NtrProj.dbf"));

    InteractionService::instance().queueAnswer(mrNo);
    EXPECT_TRUE(data.CloseDataFile());
    EXPECT_FALSE(data.isOpen());
    // A finished close clears the globals as well as the data set, and deletes the work copy; a
    // table left there would be offered for recovery at the next start.
    EXPECT_TRUE(DataFileName.isEmpty());
    EXPECT_TRUE(ProjectFileName.isEmpty());
    EXPECT_FALSE(DataModified);
    EXPECT_EQ(data.Caption, "Data - NONE");
    EXPECT_TRUE(data.FieldListBox.isEmpty());
    EXPECT_TRUE(VarSetList.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work + "NtrProj.dbf"));
}

// Puts a project's files in the work folder without opening them through the data set, so the
// globals know of no open file, as at a program start after a crash.
class RecoveryTest : public OpenedDataTest
{
protected:
    // Leaves the members of survey.kprj in the work folder, as a run that
    // was killed would, with the given public name.
    void leaveMembers(const QString &publicName)
    {
        const QString staging = project::StageProjectArchive(survey, ProjectWorkFolder, std::nullopt);
        project::CommitStagedProject(staging, ProjectWorkFolder);
        // Has to follow the commit, which brings the archive's own NtrProj.wpj into the folder and
        // would replace a name written earlier.
        IniFile(ProjectWorkFolder + "NtrProj.wpj").writeBytes("OPTIONS", "Public File Name", publicName.toUtf8());
    }
    static QString question(const QString &file)
    {
        // The confirmation box ends every question with a line break.
        return "Tolvara was closed without saving the last open file!\r\nDo you want to recover the file " + file
               + "\r\n";
    }
};

// No answer is queued, so the box takes its default, Yes. The files are packed under the old name
// with " (recovered)" added, which leaves old.kprj itself alone, and the work folder is emptied
// once that is done.
TEST_F(RecoveryTest, YesSavesTheMembersUnderTheProposedName)
{
    leaveMembers(folder + "old.kprj");
    RecoverUnsavedProject();
    const QString proposed = folder + "old (recovered).kprj";
    ASSERT_GE(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, question(proposed));
    EXPECT_EQ(boxes()[0].answer, mrYes);  // the safe answer of this question
    EXPECT_EQ(boxes().back().text, proposed + " recovered!");
    ASSERT_TRUE(QFileInfo::exists(proposed));
    const auto members = zipEntries(proposed);
    EXPECT_TRUE(std::any_of(members.begin(), members.end(), [](const auto &m) { return m.first == "NtrProj.dbf"; }));
    EXPECT_FALSE(QFileInfo::exists(ProjectWorkFolder + "NtrProj.dbf"));
    EXPECT_TRUE(DataFileName.isEmpty());
    EXPECT_TRUE(ProjectFileName.isEmpty());
    // The recovered project opens.
    EXPECT_TRUE(TheDataSet().OpenDataFile(proposed));
    EXPECT_EQ(TheDataSet().Table1.recordCount(), 4u);
}

// No discards the files without writing a project. The loop then checks the proposed name: an
// empty public name gives "Unknown", and a Windows path whose folder does not exist here keeps its
// base name, "enquete", with the data folder in place of its own.
TEST_F(RecoveryTest, NoEmptiesTheFolderAndUnknownGoesToTheDataFolder)
{
    leaveMembers(folder + "old.kprj");
    InteractionService::instance().queueAnswer(mrNo);
    RecoverUnsavedProject();
    EXPECT_FALSE(QFileInfo::exists(folder + "old (recovered).kprj"));
    EXPECT_FALSE(QFileInfo::exists(ProjectWorkFolder + "NtrProj.dbf"));

    MainIni->writeBytes("PREFERENCES", "DataDirectory", folder.toUtf8());
    for (const QString publicName : {QString(), QString("C:\\Users\\ann\\enquete.kprj")}) {
        InteractionService::instance().clearShownBoxes();
        leaveMembers(publicName);
        // Needed in both passes: without it the default Yes would save a file and add further
        // boxes.
        InteractionService::instance().queueAnswer(mrNo);
        RecoverUnsavedProject();
        const QString expected = publicName.isEmpty() ? folder + "Unknown (recovered).kprj"
                                                      : folder + "enquete (recovered).kprj";
        ASSERT_FALSE(boxes().empty());
        EXPECT_EQ(boxes()[0].text, question(expected));
    }
}

// The default Yes starts a save that cannot finish. The files in the work folder are then the last
// copy of the unsaved work, so they may be deleted after a successful save and not before.
TEST_F(RecoveryTest, AFailedSaveKeepsTheMembersForTheNextStart)
{
    leaveMembers(folder + "old.kprj");
    // The proposed file cannot be written: its backup name is taken.
    writeFile(folder + "old (recovered).kprj", "earlier");
    // The earlier file has to be moved to this backup name before a new one takes its place; a
    // folder that is not empty prevents the move.
    QDir().mkpath(folder + "old (recovered).kprj.bak/inside");
    RecoverUnsavedProject();
    EXPECT_FALSE(errorTexts().isEmpty());
    for (const BoxRecord &b : boxes())
        EXPECT_FALSE(b.text.endsWith(" recovered!"));
    EXPECT_TRUE(QFileInfo::exists(ProjectWorkFolder + "NtrProj.dbf"));
    // The table alone is not enough for another attempt; its side files must survive too.
    EXPECT_TRUE(QFileInfo::exists(ProjectWorkFolder + "NtrProj.str"));
}

// The table is what marks an unsaved project; with an empty work folder the start goes on without
// a question or message.
TEST_F(RecoveryTest, NothingHappensWithoutATableInTheWorkFolder)
{
    RecoverUnsavedProject();
    EXPECT_TRUE(boxes().empty());
}

} // namespace
