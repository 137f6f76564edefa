// The data editor's Import and Export commands around the converters: the
// new project packed and opened, the recorded lines and histories, the
// refusals that leave everything as it was, the export table by extension
// and the rights refusal.
#include "io/data_import_export.h"

#include "core/file_history.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "core/shell_services.h"
#include "data/structure_file.h"
#include "io_test_support.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Adds script-line capture and fresh dialog hooks to DataTableTest. The hooks and access rights
// are globals shared by every test in the program, so what SetUp or a test changes is put back in
// TearDown.
class DataImportExportTest : public DataTableTest
{
protected:
    // Script lines in the order they arrive; a test clears the list when it wants to look at one
    // export alone.
    QStringList recorded;

    void SetUp() override
    {
        DataTableTest::SetUp();
        ShellHooks.recordingOn = [] { return true; };
        // The lambda holds the fixture's this, so the hook must not outlive the fixture; TearDown
        // clears it for that reason.
        ShellHooks.addScriptLine = [this](const QString &line) { recorded << line; };
        ImportExportHooks = ImportExportDialogs();
    }
    void TearDown() override
    {
        ShellHooks.recordingOn = nullptr;
        ShellHooks.addScriptLine = nullptr;
        ImportExportHooks = ImportExportDialogs();
        // The rights test withdraws ExportData in this global; without the reset, later exports
        // would be refused too.
        DataAccessRights = AccessRights();
        DataTableTest::TearDown();
    }
    // Joins name to work without adding a separator and returns the full path. The QFile closes
    // when the method returns, so the bytes are on disk before a caller imports them.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(work + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // An empty string when no box was shown, so a missing message fails as a plain mismatch
    // instead of calling back() on an empty container.
    QString lastBox() const { return shownBoxes().empty() ? QString() : shownBoxes().back().text; }
    // Two cases, aged 30 and 41, behind the key column; the tests below rely on this count of 2 to
    // see that the table survived or was copied whole.
    void openSmallTable()
    {
        makeTable("R3C_N0,C,12;AGE,INTEGER,NULL", {});
        append({{"AGE", xbase::Value::number(30)}});
        append({{"AGE", xbase::Value::number(41)}});
        DataFileName = work + "NtrProj.dbf";
    }
};

TEST_F(DataImportExportTest, ImportPacksOpensRecordsAndRemembers)
{
    const QString csv = write("survey.csv", "ID,NAME\r\n1,a\r\n2,b\r\n3,c\r\n");
    ASSERT_TRUE(ImportDataFile(csv));
    const QString project = work + "survey.kprj";
    EXPECT_TRUE(QFileInfo::exists(project));
    EXPECT_EQ(ProjectFileName, project);
    ASSERT_TRUE(TheDataSet().isOpen());
    EXPECT_EQ(TheDataSet().Table1.recordCount(), 3u);
    EXPECT_EQ(recorded, QStringList{"IMPORT \"" + csv + "\";"});  // the path as given, no OPEN line
    // The project heads one history and its source the other. value(0) gives an empty string for
    // an empty list, so a missing entry fails the comparison without an index error.
    EXPECT_EQ(FileHistoryEntries(kDataFilesHistory).value(0), project);
    EXPECT_EQ(FileHistoryEntries(kImportFilesHistory).value(0), csv);
}

TEST_F(DataImportExportTest, WorkbookImportGoesThroughTheFormAndLeavesNoTabFile)
{
    const QString book = work + "three.xlsx";
    // The project is created beside its source, so the workbook is copied into the work folder to
    // keep three.kprj out of the fixtures.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVARA_FIXTURES "/workbook/three_by_two.xlsx"), book));
    QString tabSeen;
    // Takes the place of the form: it writes the tab file at the path it is handed, one line of
    // names and two rows, which gives the 2 records expected below.
    ImportExportHooks.runSpreadsheetForm = [&](const QString &, const QString &tab) {
        tabSeen = tab;
        QFile f(tab);
        f.open(QIODevice::WriteOnly);
        f.write("X\tY\r\n1\t2\r\n3\t4\r\n");
        return true;
    };
    ASSERT_TRUE(ImportDataFile(book));
    EXPECT_TRUE(tabSeen.endsWith("NtrProj.TAB"));
    // The hook did create this file, so its absence shows that the import removed it afterwards.
    EXPECT_FALSE(QFileInfo::exists(tabSeen));
    EXPECT_EQ(TheDataSet().Table1.recordCount(), 2u);

    // Without the form (no screen): the whole first sheet, row 1 the names.
    ImportExportHooks.runSpreadsheetForm = nullptr;
    // A project left by the first import would raise the overwrite question, which is answered No
    // when unattended, and the second import would be refused.
    QFile::remove(work + "three.kprj");
    ASSERT_TRUE(ImportDataFile(book));
    EXPECT_EQ(TheDataSet().Table1.recordCount(), 2u);
}

TEST_F(DataImportExportTest, RefusalsAndFailuresLeaveTheOpenFileAndMakeNoProject)
{
    // A table is open before the failures start, so that the checks after the loop can show it is
    // still open with its 2 cases.
    openSmallTable();
    const struct
    {
        const char *name;
        const char *box;
    } cases[] = {
        {"old.wks", "Cannot import old.wks: this kind of file is not supported"},
        {"notes.pdf", "Unknow file extension"},
        {"bad.csv", nullptr},  // the importer's own message
    };
    write("old.wks", "x");
    write("notes.pdf", "x");
    // An empty .csv has an accepted extension, so this case fails inside the importer and not at
    // the choice by extension.
    write("bad.csv", "");
    for (const auto &c : cases) {
        EXPECT_FALSE(ImportDataFile(work + c.name)) << c.name;
        if (c.box)
            EXPECT_EQ(lastBox(), c.box);
        // completeBaseName drops the last suffix only, so old.wks is checked as old.kprj.
        EXPECT_FALSE(QFileInfo::exists(work + QFileInfo(c.name).completeBaseName() + ".kprj")) << c.name;
    }
    EXPECT_TRUE(TheDataSet().Table1.isOpen());
    EXPECT_EQ(TheDataSet().Table1.recordCount(), 2u);
    EXPECT_TRUE(recorded.isEmpty());

    // An existing project is not overwritten without a Yes (unattended: No).
    const QString csv = write("survey.csv", "ID\r\n1\r\n");
    write("survey.kprj", "old");
    EXPECT_FALSE(ImportDataFile(csv));
    EXPECT_TRUE(lastBox().endsWith("survey.kprj already exists. Do you want ot overwrite it?"));
    // Reading the content back shows that the refused import did not truncate the old project
    // either.
    QFile old(work + "survey.kprj");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");

    // A cancelled save dialog stops before anything is done.
    ImportExportHooks.askProjectFile = [](const QString &) { return QString(); };
    EXPECT_FALSE(ImportDataFile(csv));
    EXPECT_TRUE(recorded.isEmpty());
}

TEST_F(DataImportExportTest, ExportChoosesTheWriterByExtension)
{
    openSmallTable();
    // No extension: the chosen filter's (6 comma-delimited).
    EXPECT_TRUE(ExportDataFile(work + "results", 6));
    EXPECT_TRUE(QFileInfo::exists(work + "results.csv"));
    // Here the name's own extension decides, without regard to case, and the name is kept as
    // typed.
    EXPECT_TRUE(ExportDataFile(work + "upper.CSV"));
    QFile upper(work + "upper.CSV");
    ASSERT_TRUE(upper.open(QIODevice::ReadOnly));
    EXPECT_TRUE(upper.readLine().contains("AGE"));
    EXPECT_TRUE(ExportDataFile(work + "table.xml"));
    EXPECT_TRUE(QFileInfo::exists(work + "table.xml"));
    EXPECT_TRUE(ExportDataFile(work + "old.xls"));
    // A request for .xls produces a workbook with the .xlsx extension, so old.xls ends up as
    // old.xlsx.
    EXPECT_TRUE(QFileInfo::exists(work + "old.xlsx"));

    recorded.clear();
    EXPECT_FALSE(ExportDataFile(work + "spss.sav"));
    EXPECT_EQ(lastBox(), "Not available yet!");
    EXPECT_FALSE(QFileInfo::exists(work + "spss.sav"));
    // The extension is a known one, so the command is recorded although no file results; the
    // unknown .pdf below records nothing.
    EXPECT_EQ(recorded, QStringList{"EXPORT \"" + work + "spss.sav\";"});

    recorded.clear();
    EXPECT_FALSE(ExportDataFile(work + "page.pdf"));
    EXPECT_EQ(lastBox(), "File extension unknown");
    EXPECT_TRUE(recorded.isEmpty());

    // The xBase row: the table of the cases in force with its side files.
    QFile str(work + "NtrProj.str");
    ASSERT_TRUE(str.open(QIODevice::WriteOnly));
    str.write("AGE");
    // Closed before the export so that the text is flushed and can be copied.
    str.close();
    // Exporting to another folder means copy.str can only have come from the export, not from the
    // file written above.
    QDir().mkpath(work + "out");
    EXPECT_TRUE(ExportDataFile(work + "out/copy.dbf"));
    EXPECT_TRUE(QFileInfo::exists(work + "out/copy.dbf"));
    EXPECT_TRUE(QFileInfo::exists(work + "out/copy.str"));
    xbase::Table copy;
    copy.open((work + "out/copy.dbf").toStdString());
    EXPECT_EQ(copy.recordCount(), 2u);

    // A project: the copy packed from the temporary folder, which is emptied.
    EXPECT_TRUE(ExportDataFile(work + "out/copy.kprj"));
    EXPECT_TRUE(QFileInfo::exists(work + "out/copy.kprj"));
    EXPECT_FALSE(QFileInfo::exists(TempFolder + "NtrProj.dbf"));
}

TEST_F(DataImportExportTest, ExportWithoutTheRightIsRefusedBeforeAnything)
{
    openSmallTable();
    DataAccessRights.ExportData = false;
    bool asked = false;
    ImportExportHooks.askExportFile = [&](int &) {
        asked = true;
        return QString();
    };
    // An empty name would normally lead to the file dialog; asked staying false shows that the
    // rights are checked before it.
    EXPECT_FALSE(ExportDataFile(QString()));
    EXPECT_FALSE(asked);
    EXPECT_FALSE(lastBox().isEmpty());
    EXPECT_TRUE(recorded.isEmpty());
}

} // namespace
