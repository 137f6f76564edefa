// The new-data chooser's import steps: importer by tag, pack, open, record,
// history, and the state after every way an import can end early.
#include "core/file_history.h"
#include "core/project_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "io/delimited_import.h"
#include "io/new_data_import.h"
#include "io_test_support.h"
#include "recorded_lines.h"

#include <QDir>
#include <QFile>

namespace {

// Runs ImportIntoNewProject against the global data set, hooks and flags. Since these outlive a
// test, TearDown puts them back before the base class clears the project state.
class NewDataImportTest : public IoTest
{
protected:
    void SetUp() override
    {
        IoTest::SetUp();
        // An empty function, so a call of the hook opens no window.
        ShellHooks.showDataWindow = [] {};
    }
    void TearDown() override
    {
        DataModified = false;
        TheDataSet().CloseDataFile();
        // A test's hook may hold a reference to one of its local variables, so it must not outlive
        // the test.
        ExcelSheetToTab = nullptr;
        BulkUpdateActive = false;
        ForceTabImport = false;
        IoTest::TearDown();
    }

    QStringList projectFilesInWorkFolder() const
    {
        return QDir(ProjectWorkFolder).entryList({"NtrProj*", "ntrproj*", "NTRPROJ*"}, QDir::Files);
    }
};

TEST(NewDataNames, ProjectNameProposedAndForcedToKprj)
{
    // Only the last extension is replaced, so "wave.2.sav" keeps its ".2".
    EXPECT_EQ(ProposedProjectName("/data/in/survey.csv"), "survey.kprj");
    EXPECT_EQ(ProposedProjectName("/data/in/wave.2.sav"), "wave.2.kprj");
    EXPECT_EQ(ProjectNameWithKprj("/p/survey"), "/p/survey.kprj");
    EXPECT_EQ(ProjectNameWithKprj("/p/survey.kpj"), "/p/survey.kprj");
    EXPECT_EQ(ProjectNameWithKprj("/p/survey.kprj"), "/p/survey.kprj");
    EXPECT_EQ(NewDataImportFilter(4), "Tab Separated Value (*.tsv *.txt *.tab)");
    // A tag without an import filter gives an empty text.
    EXPECT_TRUE(NewDataImportFilter(22).isEmpty());
}

TEST_F(NewDataImportTest, CsvBecomesAnOpenRecordedProject)
{
    // Made before the import, so that it sees the lines recorded during it.
    RecordedLines recorder;
    const QString project = work + "survey.kprj";
    ASSERT_TRUE(ImportIntoNewProject(kNewFromCsv, fixture("people_quotes_missing.csv"), project));

    EXPECT_TRUE(QFileInfo::exists(project));
    EXPECT_TRUE(TheDataSet().isOpen());
    EXPECT_EQ(ProjectFileName, project);
    EXPECT_FALSE(DataModified);
    EXPECT_FALSE(BulkUpdateActive);
    EXPECT_EQ(TextFieldType, "NVARCHAR");
    // The one line stands for the whole import: no OPEN line of its own.
    EXPECT_EQ(recorder.Lines(), QStringList{"IMPORT \"" + fixture("people_quotes_missing.csv") + "\";"});
    // An assertion that stops the test, because first() must not be called on an empty list.
    ASSERT_FALSE(FileHistoryEntries(kDataFilesHistory).isEmpty());
    EXPECT_EQ(FileHistoryEntries(kDataFilesHistory).first(), project);
    // Rows of make_fixtures.py's people_quotes_missing.csv.
    EXPECT_EQ(TheDataSet().FieldListBox, (QStringList{"R3C_N0", "ID", "NAME", "SCORE", "BORN"}));
    // Four values a row against five fields, since cells() leaves out field 0, R3C_N0. The comma
    // in "Smith, Ann" does not split the cell, and the missing score and date read as "".
    const std::vector<std::vector<std::string>> expected{
        {"1", "Smith, Ann", "12.5", "1990-05-01"}, {"2", "O\"Brien", "", "1985-12-31"}, {"3", "Bo", "7", ""}};
    // cells() opens the same .dbf through a table of its own, so the data set's table is closed
    // first.
    TheDataSet().Table1.close();
    EXPECT_EQ(cells(ProjectWorkFolder + "NtrProj"), expected);
}

TEST_F(NewDataImportTest, TabSeparatedEntryReadsAnyNameAsTabs)
{
    const QString source = work + "tabs.txt";
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The comma in "2,5" must not split the cell: only the tab does, which gives the two fields A
    // and B.
    f.write("a\tb\n1\t2,5\n");
    f.close();
    ASSERT_TRUE(ImportIntoNewProject(kNewFromTsv, source, work + "tabs.kprj"));
    EXPECT_EQ(TheDataSet().FieldListBox, (QStringList{"R3C_N0", "A", "B"}));
    // The flag must be down again, or it would still be set for the next import.
    EXPECT_FALSE(ForceTabImport);
}

// Every early end leaves no file open, nothing recorded and the history and
// work folder as they were; the importer's message shows once.
TEST_F(NewDataImportTest, FailedImportsChangeNothing)
{
    // A plain file stands where the project "blocker/e.kprj" needs a folder, so that folder cannot
    // be made.
    QFile blocker(work + "blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Tabs: the second line has three fields, the first two.
    QFile ragged(work + "ragged.txt");
    ASSERT_TRUE(ragged.open(QIODevice::WriteOnly));
    ragged.write("a\tb\n1\t2\t3\n");
    ragged.close();
    struct Case
    {
        const char *what;
        int tag;
        QString source;
        QString project;
        bool excelCancels;
    };
    // The SPSS and Stata entries are given a CSV file, so they fail on its content. The workbook
    // is never created; the hook set in the loop answers for it.
    const std::vector<Case> cases{
        {"bad CSV", kNewFromCsv, fixture("unclosed_quote.csv"), work + "a.kprj", false},
        {"bad TSV", kNewFromTsv, work + "ragged.txt", work + "b.kprj", false},
        {"no SPSS file", kNewFromSpss, fixture("people_quotes_missing.csv"), work + "c.kprj", false},
        {"no Stata file", kNewFromStata, fixture("people_quotes_missing.csv"), work + "d.kprj", false},
        {"project folder cannot be made", kNewFromCsv, fixture("people_quotes_missing.csv"),
         work + "blocker/e.kprj", false},
        {"workbook form cancelled", kNewFromExcel, work + "book.xlsx", work + "f.kprj", true},
    };
    // Taken once before the loop, so an entry added by one of the cases shows up in the
    // comparison.
    const QStringList history = FileHistoryEntries(kDataFilesHistory);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordedLines recorder;
        // Boxes from the case before are dropped, so the count below belongs to this case alone.
        InteractionService::instance().clearShownBoxes();
        if (c.excelCancels)
            ExcelSheetToTab = [](const QString &, const QString &tab) {
                // Writes the tab file and then reports a cancel, so the case also checks that a
                // file left by the hook is removed from the work folder.
                QFile t(tab);
                t.open(QIODevice::WriteOnly);
                t.write("a\n1\n");
                return false;
            };
        EXPECT_FALSE(ImportIntoNewProject(c.tag, c.source, c.project));
        EXPECT_FALSE(TheDataSet().isOpen());
        EXPECT_TRUE(ProjectFileName.isEmpty());
        EXPECT_FALSE(BulkUpdateActive);
        EXPECT_FALSE(ForceTabImport);
        EXPECT_TRUE(recorder.Lines().isEmpty());
        EXPECT_EQ(FileHistoryEntries(kDataFilesHistory), history);
        EXPECT_TRUE(projectFilesInWorkFolder().isEmpty()) << projectFilesInWorkFolder().join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.project));
        // Cancelling is the user's choice and shows no error box; each other failure shows exactly
        // one.
        EXPECT_EQ(errorBoxes(), c.excelCancels ? 0u : 1u);
        ExcelSheetToTab = nullptr;
    }
}

TEST_F(NewDataImportTest, WorkbookSheetGoesThroughTheTabFileWhichIsDeleted)
{
    QString tabSeen;
    // Stands in for the sheet form: it notes the path it was given, writes two columns there and
    // reports success without reading the workbook.
    ExcelSheetToTab = [&tabSeen](const QString &, const QString &tab) {
        tabSeen = tab;
        QFile t(tab);
        t.open(QIODevice::WriteOnly);
        t.write("x\ty\n1\t2\n");
        return true;
    };
    ASSERT_TRUE(ImportIntoNewProject(kNewFromExcel, work + "book.xlsx", work + "book.kprj"));
    EXPECT_EQ(tabSeen, ProjectWorkFolder + "NtrProj.TAB");
    // The tab file is only a step on the way: its columns became the fields X and Y, and it is
    // gone once the import succeeds.
    EXPECT_FALSE(QFileInfo::exists(tabSeen));
    EXPECT_EQ(TheDataSet().FieldListBox, (QStringList{"R3C_N0", "X", "Y"}));
}

} // namespace
