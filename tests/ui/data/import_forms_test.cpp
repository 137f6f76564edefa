// The spreadsheet import form and the Access import dialog, offscreen:
// the preview's heads, the cells the form writes for All and for a range,
// the ranges refused, the preview button; the Access dialog's refusal of
// a file that is no database, and its tables, preview and import of a real
// database.
#include "gzip_fixture.h"
#include "started_state_fixture.h"
#include "ui/data/import_access_dlg.h"
#include "ui/data/import_excel_form.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// TOLVARA_FIXTURES has to expand to a string literal, because the compiler joins it to the
// adjacent "/workbook/" before QStringLiteral takes the result.
QString workbookFixture(const char *name)
{
    return QStringLiteral(TOLVARA_FIXTURES "/workbook/") + QString::fromLatin1(name);
}

// The file is opened without QIODevice::Text, so "\r\n" reaches the comparisons unchanged. A file
// that cannot be opened gives "<no file>", which keeps it apart from an empty one.
QString readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<no file>");
}

class ImportFormsTest : public StartedStateTest
{
protected:
    // The emptiness check comes first because back() on an empty container is undefined; with no
    // box shown, the text is empty.
    QString lastBox() const { return shownBoxes().empty() ? QString() : shownBoxes().back().text; }
};

// three_by_two.xlsx (make_fixtures.py): A1:B3 holds r and r * 10 in row r.
TEST_F(ImportFormsTest, SpreadsheetFormPreviewAllAndRanges)
{
    TImportExcelForm form;
    form.ExcelImportFileName = home.root() + "NtrProj.TAB";
    ASSERT_TRUE(form.LoadXLSX(workbookFixture("three_by_two.xlsx")));
    EXPECT_EQ(form.windowTitle(), "Import ");
    ASSERT_EQ(form.PageControl1->count(), 1);
    EXPECT_EQ(form.PageList->currentText(), "Sheet1");
    // The cast gives null if the page is no table view, and the assertion then ends the test
    // before grid is dereferenced.
    auto *grid = qobject_cast<QTableView *>(form.PageControl1->widget(0));
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel *model = grid->model();
    ASSERT_EQ(model->columnCount(), 2);
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "A");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "B");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(model->headerData(r, Qt::Vertical).toString(), QString::number(r + 1));
    // Model indexes start at 0 while the heads start at 1, so (2, 1) is cell B3: row 3, 3 * 10 =
    // 30.
    EXPECT_EQ(model->index(2, 1).data().toString(), "30");

    EXPECT_TRUE(form.rbAll->isChecked());
    form.OkBtnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(readAll(form.ExcelImportFileName), "1\t10\r\n2\t20\r\n3\t30\r\n");

    // The result is still Accepted from the click above. Setting it back to 0 makes the next check
    // prove that the range import itself accepted.
    form.setResult(0);
    form.rbRange->setChecked(true);
    form.edRange->setText("B2:C3");
    // Column C lies outside the filled cells A1:B3, so each row ends in an empty cell after its
    // tab: B2 and C2 give "20\t". The rows of the first import are gone, so the file is replaced,
    // not appended to.
    form.OkBtnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(readAll(form.ExcelImportFileName), "20\t\r\n30\t\r\n");

    // Column letters count in base 26: IW is 9 * 26 + 23 = 257, one past IV = 256, the last column
    // that still passes as a range below. "A1" fails for having no second corner.
    for (const char *bad : {"A1:IW5", "A1"}) {
        form.setResult(0);
        form.edRange->setText(bad);
        form.OkBtnClick();
        EXPECT_EQ(form.result(), 0) << bad;
        EXPECT_EQ(lastBox(), "Not a valid range") << bad;
    }
    // A valid range, but wider than a data file.
    form.edRange->setText("A1:IV5");
    // The result is still 0 from the last refused range, and a refusal leaves it so. IV is column
    // 256, which passes the range check and then fails the limit of 254 variables.
    form.OkBtnClick();
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(lastBox(), "Cannot import three_by_two.xlsx: the range has 256 columns; a data file holds at most "
                         "254 variables");
}

TEST_F(ImportFormsTest, SpreadsheetFormSheetsPreviewButtonAndRefusal)
{
    TImportExcelForm form;
    ASSERT_TRUE(form.LoadXLS(workbookFixture("two_sheets.xls")));
    ASSERT_EQ(form.PageList->count(), 2);
    form.PageList->setCurrentIndex(1);
    // No handler is called here: changing the current entry of PageList is enough to bring the
    // matching tab forward.
    EXPECT_EQ(form.PageControl1->currentIndex(), 1);
    EXPECT_EQ(form.PageControl1->tabText(1), "Zweite");

    EXPECT_EQ(form.PreviewBtn->text(), "Preview >>");
    form.PreviewBtnClick();
    EXPECT_EQ(form.PreviewBtn->text(), "<< Preview");
    form.PreviewBtnClick();
    EXPECT_EQ(form.PreviewBtn->text(), "Preview >>");

    // The same form already holds two sheets, so the tab count of 0 below shows that a failed load
    // also drops the earlier preview.
    EXPECT_FALSE(form.LoadXLSX(workbookFixture("missing_sheet.xlsx")));
    EXPECT_EQ(lastBox(),
              "Cannot import missing_sheet.xlsx: the workbook is damaged: xl/worksheets/sheet1.xml (missing part)");
    EXPECT_EQ(form.PageControl1->count(), 0);
}

TEST_F(ImportFormsTest, AccessDialogRefusesOtherFiles)
{
    const QString file = home.root() + "survey.mdb";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    // Closing flushes the text to disk before the dialog opens the file.
    f.close();
    TImportAccessDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Import MS Access file");
    EXPECT_FALSE(dlg.setDatabase(file));
    EXPECT_EQ(lastBox(), "Cannot import survey.mdb: it is not an Access database");
    EXPECT_EQ(dlg.TableNames->count(), 0);
    EXPECT_FALSE(dlg.CreateBtn->isEnabled());
    EXPECT_FALSE(dlg.AccessImportDone);
    EXPECT_EQ(dlg.Button1->text(), "Preview >>");
    // The preview button still toggles its caption with no database loaded.
    dlg.Button1Click();
    EXPECT_EQ(dlg.Button1->text(), "Preview <<");
}

// fruit.mdb (tests/fixtures/access/README.md); expected values from
// mdbtools' mdb-tables -1, mdb-schema and mdb-export.
TEST_F(ImportFormsTest, AccessDialogOnARealDatabase)
{
    const QString file = unpackFixture(QStringLiteral("access"), QStringLiteral("fruit.mdb"), home.root());
    ASSERT_FALSE(file.isEmpty());
    TImportAccessDlg dlg;
    ASSERT_TRUE(dlg.setDatabase(file));
    QStringList tables;
    for (int i = 0; i < dlg.TableNames->count(); ++i)
        tables.append(dlg.TableNames->itemText(i));
    EXPECT_EQ(tables, QStringList({"Fruit", "Fruit Salad", "Veggie Salad", "Muffin/Bread", "Dried"}));
    EXPECT_FALSE(dlg.CreateBtn->isEnabled());

    // QComboBox emits no change signal when the index is already 0, so the handler is called
    // directly to be sure that the preview is filled.
    dlg.TableNames->setCurrentIndex(0);
    dlg.TableNamesChange();
    QAbstractItemModel *preview = dlg.PreviewGrid->model();
    // Column 0 holds the record number, followed by the 11 fields. Row 0 holds the field names and
    // row 1 their type codes, so record n stands in row n + 1: the 11th record is in row 12.
    ASSERT_EQ(preview->columnCount(), 12);
    ASSERT_EQ(preview->rowCount(), 2 + 37);
    EXPECT_EQ(preview->index(0, 1).data().toString(), "Fruit");
    EXPECT_EQ(preview->index(0, 6).data().toString(), "Vit A");
    EXPECT_EQ(preview->index(1, 1).data().toString(), "10");
    EXPECT_EQ(preview->index(1, 2).data().toString(), "4");
    // "Fig",2,0,1,19,10,3,0,0,0, is the 11th row: Vit E is NULL.
    EXPECT_EQ(preview->index(12, 0).data().toString(), "11");
    EXPECT_EQ(preview->index(12, 1).data().toString(), "Fig");
    EXPECT_EQ(preview->index(12, 5).data().toString(), "19");
    EXPECT_EQ(preview->index(12, 11).data().toString(), "");
    EXPECT_EQ(dlg.FieldList->count(), 11);
    // Each of the 11 codes is followed by a tab, the last one too.
    EXPECT_EQ(dlg.AccessFieldTypes, "10\t4\t4\t4\t4\t4\t4\t4\t4\t4\t4\t");
    EXPECT_TRUE(dlg.AccessFieldSizes.startsWith("50\t4\t"));
    EXPECT_TRUE(dlg.CreateBtn->isEnabled());

    // Entry 3 is "Muffin/Bread". The preview pointer fetched earlier is used again, so the dialog
    // must refill its model and not replace it.
    dlg.TableNames->setCurrentIndex(3);
    dlg.TableNamesChange();
    EXPECT_EQ(preview->rowCount(), 2 + 13);
    EXPECT_EQ(preview->index(2, 1).data().toString(), "Banana");

    // The target is a base name without extension; the import adds .dbf and .str to it.
    dlg.AccessImportTarget = home.root() + "NtrProj";
    dlg.CreateBtnClick();
    EXPECT_TRUE(dlg.AccessImportDone) << lastBox().toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(home.root() + "NtrProj.dbf"));
    EXPECT_TRUE(QFile::exists(home.root() + "NtrProj.str"));
}

} // namespace
