/*
 * Checks, on real files, that a project's work folder is packed into one archive, that a legacy
 * archive survives opening and saving again, and that loose table files convert into a project. A
 * save starts from an open table whose field list and side files have been read, in that order,
 * then goes through SaveNpkFile; the result is read back by unzipping the archive into a
 * name-to-bytes map. A conversion goes through AskConvertLegacyProject and is read back by
 * extracting the archive and opening its table. The tests steer and inspect process-wide state
 * such as ProjectFileName, DataModified, LegacyAnsiMode and the InteractionService, so whatever
 * one test changes there must be put back before the next.
 */
#include "data/data_set.h"
#include "data/packed_project.h"
#include "data/project_archive.h"
#include "data/value_labels_file.h"
#include "platform/ini_file.h"

#include "data_test_support.h"
#include "zip_maker.h"

#include <cmath>
#include <map>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Keyed by member name, so a test can look members up without depending on their order in the
// archive. If a name occurred twice, the later entry would overwrite the earlier one here.
std::map<QString, QByteArray> zipMap(const QString &path)
{
    std::map<QString, QByteArray> out;
    for (auto &[name, data] : zipEntries(path))
        out[name] = data;
    return out;
}

// The names come out in the map's sorted order, which is why the expected lists in the tests are
// written alphabetically.
QStringList keysOf(const std::map<QString, QByteArray> &m)
{
    QStringList keys;
    for (const auto &e : m)
        keys << e.first;
    return keys;
}

// Copies only the files directly inside the folder, not subfolders. QFile::copy does not
// overwrite, so a file already present in the target would keep its old content; the tests copy
// into folders that do not hold these files yet.
void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

// Gives each test a three-row table that is open in the data set, with unsaved changes flagged and
// ProjectFileName already pointing at the target archive. That archive does not exist yet; a test
// that needs an earlier one writes it itself.
class SaveProjectTest : public DataModelTest
{
protected:
    DataSet ds;
    QString kprj;

    void SetUp() override
    {
        DataModelTest::SetUp();
        DataFileName = ProjectWorkFolder + "NtrProj.dbf";
        // Fields are addressed from zero: R3C_N0 is 0, AGE is 1 and NAME is 2, which is why the
        // names below go in with setText(2). Only NAME is filled in.
        xbase::Table::create(DataFileName.toStdString(), "R3C_N0,CHAR,10;AGE,DOUBLE,8,2,NULL;NAME,NVARCHAR,10");
        {
            // The block ends this writer's lifetime before ds.Table1 opens the same file further
            // down.
            xbase::Table t;
            t.open(DataFileName.toStdString());
            for (const char *name : {"Ann", "Ωmega", "Zoë"}) {
                t.append();
                t.setText(2, name);
                t.post();
            }
        }
        kprj = folder + "Survey.kprj";
        ProjectFileName = kprj;
        ds.Table1.open(DataFileName.toStdString());
        ds.refreshFieldList();
        ds.readSideFiles();
        // Set by hand so the flag can prove something: a successful save must clear it, and a
        // failed one must leave it true.
        DataModified = true;
    }
    void TearDown() override
    {
        ds.Table1.close();
        DataModelTest::TearDown();
    }
};

TEST_F(SaveProjectTest, SavePacksTheWorkMembersAndMarksTheSupCopies)
{
    writeFile(ProjectWorkFolder + "NtrProj.wpj", "[OPTIONS]\r\nSUP Modified=T\r\n");
    // The work file has an upper-case name, while the archive member is expected as NtrProj.opt,
    // so the save has to find it regardless of case and store it under the standard spelling.
    writeFile(ProjectWorkFolder + "NTRPROJ.OPT", "opaque\x01");
    // With false as the second argument the table stays closed after the save, as checked below.
    // The tests that pass true expect it to be open again or the reopen hook to be called.
    ASSERT_TRUE(ds.SaveNpkFile(kprj, false));
    const auto packed = zipMap(kprj);
    EXPECT_EQ(keysOf(packed), QStringList({"NtrProj.dbf", "NtrProj.opt", "NtrProj.str", "NtrProj.wpj"}));
    EXPECT_EQ(packed.at("NtrProj.opt"), "opaque\x01");
    // The packed copy keeps its earlier value; the work copy says "F".
    EXPECT_EQ(packed.at("NtrProj.wpj"), "[OPTIONS]\r\nSUP Modified=T\r\n");
    EXPECT_EQ(readFile(ProjectWorkFolder + "NtrProj.wpj"), "[OPTIONS]\r\nSUP Modified=F\r\n");
    EXPECT_EQ(ProjectFileName, kprj);
    EXPECT_EQ(ds.Caption, "Data - Survey.kprj");
    EXPECT_FALSE(DataModified);
    EXPECT_FALSE(ds.Table1.isOpen());
    EXPECT_FALSE(LegacyAnsiMode);
}

TEST_F(SaveProjectTest, AMissingProjectSettingsFileIsCreatedBeforePacking)
{
    // SetUp writes no NtrProj.wpj, so the one found in the archive must come from the save itself.
    ASSERT_TRUE(ds.SaveNpkFile(kprj, false));
    const QByteArray packed = zipMap(kprj).at("NtrProj.wpj");
    EXPECT_TRUE(packed.startsWith(kBom + "[DATA]\r\nSingle=0\r\n"));
    EXPECT_TRUE(packed.endsWith("Public File Name=" + kprj.toUtf8() + "\r\n"));
    // The flag is absent from the packed copy yet ends the work copy, so it has to be written
    // after the member was packed. Moving that step ahead of the packing would break both this
    // check and the next.
    EXPECT_FALSE(packed.contains("SUP Modified"));
    EXPECT_TRUE(readFile(ProjectWorkFolder + "NtrProj.wpj").endsWith("SUP Modified=F\r\n"));
}

TEST_F(SaveProjectTest, TheOldArchiveBecomesTheBackup)
{
    writeFile(kprj, "previous archive");
    writeFile(kprj + ".bak", "older backup");
    ASSERT_TRUE(ds.SaveNpkFile(kprj, false));
    EXPECT_EQ(readFile(kprj + ".bak"), "previous archive");
    // The three members are the table, the .str and the .wpj; there is no .opt because this test
    // does not write one.
    EXPECT_EQ(keysOf(zipMap(kprj)).size(), 3);
    // The second save must move the archive just made into the backup, byte for byte, and so drop
    // "previous archive". It also runs with the table already closed by the first save.
    const QByteArray first = readFile(kprj);
    ASSERT_TRUE(ds.SaveNpkFile(kprj, false));
    EXPECT_EQ(readFile(kprj + ".bak"), first);
    EXPECT_EQ(filesIn(folder), QStringList({"Survey.kprj", "Survey.kprj.bak"}));
}

TEST_F(SaveProjectTest, AFailedSaveKeepsTheOldArchiveAndTheChanges)
{
    writeFile(kprj, "previous archive");
    // A backup name that cannot be replaced makes the save fail after the
    // new archive was written in full.
    writeFile(kprj + ".bak/inside", "x");
    // Differs from the save target on purpose: if the save switched ProjectFileName before it had
    // succeeded, the check below would see Survey.kprj instead of Before.kprj.
    ProjectFileName = folder + "Before.kprj";
    ds.Table1.goToRecno(2);
    ds.hooks.currentColumn = [] { return 1; };
    EXPECT_FALSE(ds.SaveNpkFile(kprj, true));
    EXPECT_EQ(readFile(kprj), "previous archive");
    EXPECT_TRUE(DataModified);
    EXPECT_EQ(ProjectFileName, folder + "Before.kprj");
    // The obstacle at Survey.kprj.bak is a folder, so it does not show up in this list of files.
    // What the line proves is that the fully written new archive was removed again after the
    // failure.
    EXPECT_EQ(filesIn(folder), QStringList({"Survey.kprj"}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].kind, BoxKind::Error);
    // The table is open again at the same record, also after the error.
    ASSERT_TRUE(ds.Table1.isOpen());
    EXPECT_EQ(ds.Table1.recno(), 2u);
}

TEST_F(SaveProjectTest, ReopenGoesBackToTheRecordAndColumn)
{
    ds.Table1.goToRecno(3);
    ds.hooks.currentColumn = [] { return 2; };
    // Both start at values that differ from the expected 3 and 2, so a reopen hook that is not
    // called fails the test.
    std::uint32_t seenRecord = 0;
    int seenColumn = -1;
    ds.hooks.reopen = [&](std::uint32_t recno, int column) {
        seenRecord = recno;
        seenColumn = column;
    };
    ASSERT_TRUE(ds.SaveNpkFile(kprj, true));
    EXPECT_EQ(seenRecord, 3u);
    EXPECT_EQ(seenColumn, 2);
}

TEST_F(SaveProjectTest, SavingAsTheOtherKindConvertsTheMembersAndSwitchesTheMode)
{
    // The two letters part ways in the ANSI code page: é has a place there as byte E9, Ω has none
    // and turns into a question mark. The packed dictionary must therefore hold "? \xE9".
    VarInfoList.find("NAME")->Description = QString::fromUtf8("Ω é");
    SaveStructure();
    // Drops the boxes shown so far, so that the count of two further down covers the save alone.
    InteractionService::instance().clearShownBoxes();
    // The extension is given in upper case, while ProjectFileExt and the backup's name are
    // expected in lower case.
    const QString kpj = folder + "Legacy.KPJ";
    writeFile(kpj, "previous");
    ASSERT_TRUE(ds.SaveNpkFile(kpj, false));
    EXPECT_TRUE(LegacyAnsiMode);
    EXPECT_EQ(TextFieldType, "VARCHAR");
    EXPECT_EQ(ProjectFileExt, ".kpj");
    EXPECT_EQ(readFile(folder + "Legacy.kpj.bak"), "previous");
    const auto packed = zipMap(kpj);
    EXPECT_TRUE(packed.at("NtrProj.str").startsWith("1111111\r\n"));
    EXPECT_TRUE(packed.at("NtrProj.str").contains("\t? \xE9\t"));
    // One warning per file that lost characters: the dictionary and the table.
    EXPECT_EQ(boxes().size(), 2u);
    // Opens the table in the work folder, not the packed one: the save converts the work files
    // too, so they match the mode that is now in force. Ωmega has lost its first letter for good,
    // while the ë of Zoë exists in the code page and survives.
    xbase::Table t;
    t.open(DataFileName.toStdString());
    EXPECT_EQ(t.field(2).type, 'C');
    t.goToRecno(2);
    EXPECT_EQ(t.getText(2), "?mega");
    t.goToRecno(3);
    EXPECT_EQ(t.getText(2), "Zoë");
}

TEST_F(DataModelTest, LegacyProjectOpensReadsRightAndSavesBackEquivalent)
{
    const QString fixture = QStringLiteral(TOLVARA_FIXTURES) + "/data/legacy_project.kpj";
    const auto original = zipMap(fixture);
    // Opening takes two steps: the archive is first unpacked to a staging place, and the commit
    // then brings it into the work folder.
    const QString staging = project::StageProjectArchive(fixture, ProjectWorkFolder, std::nullopt);
    project::CommitStagedProject(staging, ProjectWorkFolder);
    // Has to come before the side files are read, because they hold ANSI text; the accented names
    // checked below depend on the right decoding.
    SetProjectTextMode(true);
    DataFileName = ProjectWorkFolder + "NtrProj.dbf";
    ProjectFileName = folder + "legacy_project.kpj";

    DataSet ds;
    ds.Table1.open(DataFileName.toStdString());
    ds.refreshFieldList();
    ds.readSideFiles();
    ASSERT_EQ(VarInfoList.count(), 4);
    const VariableInfo &name = *VarInfoList.find("NAME");
    EXPECT_EQ(name.VarType, ftString);
    EXPECT_EQ(name.Description, QString::fromUtf8("Nom écrit"));
    // The dagger tells Windows-1252 from Latin-1: its byte, 0x86, is a control code in Latin-1, so
    // a reader using the wrong one of the two would pass on é and fail here.
    EXPECT_EQ(name.LongDesc, QString::fromUtf8("Légende†deux"));
    EXPECT_EQ(VarInfoList.find("AGE")->Decimal, 1);
    EXPECT_EQ(VarInfoList.find("AGE")->Missing1, "99");
    EXPECT_EQ(VarInfoList.find("SEX")->ValueLabel, QStringList({"1 = 'Homme'", QString::fromUtf8("2 = 'Femme é'")}));
    ASSERT_EQ(VarSetList.size(), 1);
    EXPECT_EQ(VarSetList[0].Name, QString::fromUtf8("Démog"));
    EXPECT_EQ(VarSetList[0].Members, QStringList({"AGE", "SEX"}));
    ds.Table1.first();
    EXPECT_EQ(ds.Table1.getText(1), "Café");
    EXPECT_TRUE(boxes().empty());

    // Rewrites the three side files from the lists in memory. Without these calls the comparison
    // below would only show that untouched files were packed again, not that reading and writing
    // are exact inverses.
    SaveStructure();
    SaveValueLabels();
    SaveVariableSets();
    ASSERT_TRUE(ds.SaveNpkFile(folder + "Back.kpj", false));
    const auto saved = zipMap(folder + "Back.kpj");
    EXPECT_EQ(keysOf(saved), keysOf(original));
    // The table is left out of the byte comparison; its field type and encoding are checked
    // separately below.
    for (const char *member : {"NtrProj.str", "NtrProj.vlb", "NtrProj.set", "NtrProj.opt", "NtrProj.wpj"})
        EXPECT_EQ(saved.at(member), original.at(member)) << member;
    EXPECT_TRUE(LegacyAnsiMode);
    xbase::Table t;
    t.open((ProjectWorkFolder + "NtrProj.dbf").toStdString());
    EXPECT_EQ(t.field(1).type, 'V');
    EXPECT_FALSE(t.field(1).unicode);
}

// Base for the conversions of loose tables. The default date format is shared by all tables, so
// TearDown puts the four-digit-year form back for later tests. With the two-digit form in force, a
// conversion that passed dates through text would lose the century of a date such as 1915-03-01.
class ConvertTest : public DataModelTest
{
protected:
    QString loose;

    void SetUp() override
    {
        DataModelTest::SetUp();
        loose = folder + "loose/";
        xbase::Table::setDefaultDateFormat("MM/DD/YY");
    }
    void TearDown() override
    {
        xbase::Table::setDefaultDateFormat("MM/DD/CCYY");
        DataModelTest::TearDown();
    }

    // Extracts a converted project and opens its table.
    void openConverted(const QString &archive, xbase::Table &t)
    {
        // Clears what an earlier extraction left, so an old NtrProj.dbf cannot stand in for a
        // member that was not extracted. The function returns void because ASSERT_TRUE leaves it
        // with a plain return.
        const QString check = home.root() + "check/";
        QDir(check).removeRecursively();
        ASSERT_TRUE(ExtractNpk(archive, check));
        t.open((check + "NtrProj.dbf").toStdString());
    }
};

// A table in a folder that cannot be written (a read-only share or
// medium): the project is made in the user's data folder under the same
// name, and the message says where; the table stays as it was.
TEST_F(ConvertTest, TableInAReadOnlyFolderBecomesAProjectInTheDataFolder)
{
    const QByteArray mountPoint = QFile::encodeName(loose);
    QDir().mkpath(loose);
    bool mounted = false;
    if (::geteuid() == 0) {
        // Root writes through permissions: a read-only file system it is.
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted = true;
    }
    // The destructor makes the folder writable again, or unmounts it, on every way out of the
    // test, a failed ASSERT included, so the folder can be deleted afterwards. It is created
    // before the folder becomes read-only; the skip above happens earlier, when there is nothing
    // to undo yet.
    struct Restore
    {
        QByteArray at;
        bool mounted;
        ~Restore()
        {
            if (mounted)
                ::umount(at.constData());
            else
                QFile::setPermissions(QString::fromUtf8(at), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } restore{mountPoint, mounted};
    copyFolder(QStringLiteral(TOLVARA_FIXTURES) + "/data/loose_foxpro2_memo", loose);
    const QByteArray table = readFile(loose + "SURVEY.DBF");
    if (mounted) {
        // The mount starts out writable so the fixture can be copied in, and turns read-only only
        // now. For an ordinary user, taking away the write permission does the same job.
        ASSERT_EQ(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        QFile::setPermissions(loose, QFile::ReadOwner | QFile::ExeOwner);
    }
    const QString data = home.root() + "mydata/";
    MainIni->writeBytes("PREFERENCES", "DataDirectory", data.toUtf8());
    // The name goes in as the table and comes back as the project made from it. When the
    // conversion is refused or fails it stays unchanged, as the tests further down check.
    QString name = loose + "SURVEY.DBF";
    ASSERT_TRUE(AskConvertLegacyProject(name));
    EXPECT_EQ(name, data + "SURVEY.kprj");
    EXPECT_TRUE(QFileInfo::exists(data + "SURVEY.kprj"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "The folder " + loose + " cannot be written: the project of SURVEY.DBF was created as "
                                   + data + "SURVEY.kprj.");
    EXPECT_EQ(readFile(loose + "SURVEY.DBF"), table);
    xbase::Table t;
    openConverted(name, t);
    EXPECT_EQ(t.field(1).name, "NAME");
}

TEST_F(ConvertTest, FoxPro2TableWithMemoConvertsByName)
{
    copyFolder(QStringLiteral(TOLVARA_FIXTURES) + "/data/loose_foxpro2_memo", loose);
    QString name = loose + "SURVEY.DBF";
    ASSERT_TRUE(AskConvertLegacyProject(name));
    EXPECT_EQ(name, loose + "SURVEY.kprj");
    // No copy of the converted table stays in the temporary folder.
    EXPECT_EQ(QDir(TempFolder).entryList({"NtrProj.*"}, QDir::Files | QDir::Hidden), QStringList());
    // Only the question about the old files; its safe answer keeps them.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Project SURVEY.wpj has been converted successfully to Notarium 4.1 file format.\r\n"
                               "Do you want to remove the old version?");
    EXPECT_TRUE(QFileInfo::exists(loose + "SURVEY.DBF"));

    // On a screen, Enter (the default button) keeps them too.
    struct Enter : InteractionAdapter
    {
        std::vector<int> defaults;
        // Records which button was the default and then presses it, as Enter would. A box with a
        // dangerous default would show up in the list as well as in the files.
        int showBox(const BoxRequest &r) override
        {
            defaults.push_back(r.defaultButton);
            return r.defaultButton;
        }
        bool inputBox(const BoxRequest &, QString &) override { return false; }
        void beep() override {}
        void showProgress(const ProgressState &) override {}
    } enter;
    // A fresh folder is needed: the first one now holds SURVEY.kprj, which would raise the
    // overwrite question too and add a second entry to the recorded defaults.
    const QString again = home.root() + "again/";
    copyFolder(QStringLiteral(TOLVARA_FIXTURES) + "/data/loose_foxpro2_memo", again);
    QString second = again + "SURVEY.DBF";
    InteractionService::instance().setMode(InteractionService::Mode::Interactive);
    InteractionService::instance().setAdapter(&enter);
    // The result is kept and asserted only after the adapter has been taken out. A failing ASSERT
    // right here would leave the service pointing at a local object that no longer exists.
    const bool converted = AskConvertLegacyProject(second);
    InteractionService::instance().setAdapter(nullptr);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    ASSERT_TRUE(converted);
    EXPECT_EQ(enter.defaults, std::vector<int>({mrNo}));
    EXPECT_TRUE(QFileInfo::exists(again + "SURVEY.DBF"));

    const auto packed = zipMap(name);
    EXPECT_EQ(keysOf(packed), QStringList({"NtrProj.dbf", "NtrProj.fpt", "NtrProj.opt", "NtrProj.set",
                                           "NtrProj.str", "NtrProj.vlb", "NtrProj.wpj"}));
    // The .OPT and .set files are carried over byte for byte, unlike the .wpj and .str, which gain
    // a byte order mark and UTF-8 text.
    EXPECT_EQ(packed.at("NtrProj.opt"), readFile(loose + "SURVEY.OPT"));
    EXPECT_EQ(packed.at("NtrProj.set"), readFile(loose + "SURVEY.set"));
    // The side files are re-encoded for a UTF-8 project.
    EXPECT_EQ(packed.at("NtrProj.wpj"), kBom + QString::fromUtf8("[OPTIONS]\r\nDescription=Cas n° {CASENUM}\r\n").toUtf8());
    EXPECT_TRUE(packed.at("NtrProj.str").startsWith(kBom + "1111111\r\n"));
    EXPECT_TRUE(packed.at("NtrProj.str").contains(QString::fromUtf8("Nom écrit").toUtf8()));

    xbase::Table t;
    openConverted(name, t);
    ASSERT_EQ(t.fieldCount(), 6);
    EXPECT_EQ(t.field(1).name, "NAME");
    EXPECT_TRUE(t.field(1).unicode);  // text fields are NVARCHAR in a .kprj
    EXPECT_EQ(t.field(2).type, 'B');
    EXPECT_EQ(t.field(3).type, 'D');
    EXPECT_EQ(t.field(4).type, 'M');
    EXPECT_EQ(t.field(5).kind, xbase::FieldKind::Blob);
    t.first();
    EXPECT_EQ(t.getText(1), "Müller");
    EXPECT_TRUE(t.isNull(2));  // -1.66E+308 was the old missing code
    EXPECT_EQ(t.getDate(3), 5539.0);  // 1915-03-01: days since 1899-12-30 (Python datetime)
    EXPECT_EQ(t.getText(4), "note é");
    EXPECT_EQ(t.getBytes(5), "IMG=\x89PNGrawbytes");
    t.next();
    EXPECT_EQ(t.getText(1), "Smith");
    EXPECT_EQ(t.getNumber(2), 1234.5);
    EXPECT_EQ(t.getDate(3), 45351.0);  // 2024-02-29
    EXPECT_EQ(t.getBytes(5), "");      // an empty picture cell stays empty
}

TEST_F(ConvertTest, VfpDateTimeAndCurrencyKeepTheirValues)
{
    copyFolder(QStringLiteral(TOLVARA_FIXTURES) + "/data/loose_vfp_datetime_currency", loose);
    QString name = loose + "OLD.DBF";
    ASSERT_TRUE(AskConvertLegacyProject(name));
    xbase::Table t;
    openConverted(name, t);
    ASSERT_EQ(t.fieldCount(), 7);
    EXPECT_EQ(t.field(1).type, 'T');
    EXPECT_EQ(t.field(2).type, 'B');
    EXPECT_EQ(t.field(3).type, 'I');
    t.first();
    // 1915-03-01 13:45:30: day 5539 plus 49530 / 86400 of a day.
    EXPECT_NEAR(*t.getDate(1), 5539 + 49530.0 / 86400, 1e-9);
    EXPECT_EQ(t.getNumber(2), 12.3456);
    EXPECT_TRUE(t.isNull(3));  // -214748364
    EXPECT_TRUE(t.isNull(4));  // -1.66e308
    EXPECT_EQ(t.getDate(5), 5539.0);
    EXPECT_EQ(t.getBytes(6), "IMG=42");
    t.next();
    EXPECT_NEAR(*t.getDate(1), 45351 + 1.0 / 86400, 1e-9);
    // The second row puts ordinary values into the fields that held missing codes in the first, so
    // a conversion that blanked whole columns would not pass.
    EXPECT_EQ(t.getNumber(2), -0.5);
    EXPECT_EQ(t.getNumber(3), 7.0);
    EXPECT_EQ(t.getNumber(4), 2.5);
    EXPECT_EQ(t.getDate(5), 36891.0);  // 2000-12-31
    EXPECT_EQ(t.getBytes(6), "IMG=raw");
}

TEST_F(ConvertTest, AnExistingProjectIsReplacedOnlyWhenTheUserSaysSo)
{
    copyFolder(QStringLiteral(TOLVARA_FIXTURES) + "/data/loose_vfp_datetime_currency", loose);
    writeFile(loose + "OLD.kprj", "their project");
    writeFile(loose + "OLD.~kpj", "lock");
    QString name = loose + "OLD.DBF";
    EXPECT_FALSE(AskConvertLegacyProject(name));
    EXPECT_EQ(name, loose + "OLD.DBF");
    // unattended, the safe No is followed by the way out
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, "Project OLD.kprj already exists!\r\nDo you want to overwrite it?");
    EXPECT_EQ(boxes()[1].text, "OLD.kprj already exists: OPEN it, or remove it to convert OLD.DBF again");
    EXPECT_EQ(readFile(loose + "OLD.kprj"), "their project");

    // The answers are used in the order they are queued: the first agrees to overwrite the
    // project, the second to remove the old files.
    InteractionService::instance().queueAnswer(mrYes);
    InteractionService::instance().queueAnswer(mrYes);
    ASSERT_TRUE(AskConvertLegacyProject(name));
    EXPECT_EQ(readFile(loose + "OLD.kprj.bak"), "their project");
    // The old files went once the new archive read back whole.
    EXPECT_EQ(filesIn(loose), QStringList({"OLD.kprj", "OLD.kprj.bak"}));
}

// A conversion that ends midway (here the progress display throws, at the
// start, during the record copy and during the packing) leaves the loose
// table and the project it was to replace as they were, and nothing in the
// temporary folder.
TEST_F(ConvertTest, AConversionInterruptedAtAnyStepChangesNothing)
{
    copyFolder(QStringLiteral(TOLVARA_FIXTURES) + "/data/loose_vfp_datetime_currency", loose);
    writeFile(loose + "OLD.kprj", "their project");
    std::map<QString, QByteArray> before;
    for (const QString &name : filesIn(loose))
        before[name] = readFile(loose + name);

    // Answers yes to each question, so the conversion gets past the overwrite prompt and reaches
    // the steps under test. The exception is thrown from inside the progress call, which lets the
    // test stop the work at a chosen caption.
    struct Interrupt : InteractionAdapter
    {
        QString caption;
        int showBox(const BoxRequest &) override { return mrYes; }
        bool inputBox(const BoxRequest &, QString &) override { return false; }
        void beep() override {}
        void showProgress(const ProgressState &state) override
        {
            if (state.visible && state.caption == caption)
                throw std::runtime_error("interrupted");
        }
    } interrupt;
    InteractionService::instance().setMode(InteractionService::Mode::Interactive);
    InteractionService::instance().setAdapter(&interrupt);
    for (const char *step : {"Converting project - Step #1", "Converting project - Step #2", "Storing data file"}) {
        SCOPED_TRACE(step);
        interrupt.caption = step;
        QString name = loose + "OLD.DBF";
        // The exception must be caught inside the conversion and reported as false; if it escaped,
        // the adapter would not be reset after the loop.
        EXPECT_FALSE(AskConvertLegacyProject(name));
        EXPECT_EQ(name, loose + "OLD.DBF");
        std::map<QString, QByteArray> after;
        for (const QString &file : filesIn(loose))
            after[file] = readFile(loose + file);
        EXPECT_EQ(after, before);
        // Hidden files and subfolders are listed as well, so a leftover of either kind is noticed.
        EXPECT_EQ(QDir(TempFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    InteractionService::instance().setAdapter(nullptr);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
}

} // namespace
