// The data grid: texts of cells, deleted records learned while idle, column
// widths, set tabs, the case panel and the memo pane.
#include "core/preference_values.h"
#include "core/project_state.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"
#include "data/grid_display.h"
#include "platform/ini_file.h"

#include "opening_support.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>

namespace {

// Checks the data grid from the model up to the window. The first tests use a DataGridModel on its
// own: it turns records into display and edit texts, stores edits, and maps rows to records while
// leaving deleted ones out. A larger table then shows how deleted records that are not yet known
// drop out in steps. The form tests put the window on top, where selecting a cell drives the case
// panel and the memo pane, and set tabs switch between the two grids. Value labels, rights and the
// modified flag are globals shared by all of these layers.
class GridTest : public OpenedDataTest
{
protected:
    void SetUp() override
    {
        OpenedDataTest::SetUp();
        openSurvey();
        TheDataSet().Table1.setDateFormat("MM/DD/CCYY");
        ShowValueLabels = false;
    }
    void TearDown() override
    {
        // The cell text test switches this global for each of its cases, so it is put back for
        // later tests.
        ShowValueLabels = false;
        OpenedDataTest::TearDown();
    }
    static int field(const char *name) { return TheDataSet().Table1.fieldIndex(name); }
};

TEST_F(GridTest, CellTextsByVariableValueLabelsAndGrid)
{
    DataGridModel model(TheDataSet());
    model.resetTable();
    SetGridProxy set;
    set.setSourceModel(&model);
    std::vector<int> all;
    for (int f = 0; f < model.columnCount(); ++f)
        all.push_back(f);
    // With every column in the set, column numbers agree in both models, so one field number
    // addresses the same cell in each.
    set.setColumns(all);
    ASSERT_EQ(model.rowCount(), 4);  // record 4 is deleted
    EXPECT_EQ(model.recnoOfRow(3), 5u);

    // Expected texts by hand from the fixture's records (rows 0..3 are
    // records 1, 2, 3 and 5).
    const struct
    {
        const char *variable;
        int row;
        bool labels;
        const char *main;  // DataGrid
        const char *inSet; // DataGrid2
        // The edit text is the stored value, not what the cell shows: a missing code such as
        // -214748364 displays as blank but edits as its number, and only NULL edits as empty.
        // Memo, picture and text cells display a placeholder, in capitals when filled, and the
        // spelling for an empty one can differ between the two grids.
        const char *edit;
    } cases[] = {
        {"AGE", 0, false, "34.5", "34.5", "34.5"},
        {"AGE", 2, false, "", "", ""},  // NULL edits as empty
        {"AGE", 3, false, "27.0", "27.0", "27.0"},
        {"SEX", 0, false, "1", "1", "1"},
        {"SEX", 0, true, "Male", "1", "1"},
        {"SEX", 1, true, "", "", "-214748364"},
        {"SEX", 2, true, "Female", "2", "2"},
        {"GENDER2", 0, true, "Female", "2", "2"},  // labels of SEX by link
        {"GENDER2", 1, true, "Male", "1", "1"},
        {"GENDER2", 2, true, "", "", ""},
        {"INCOME", 0, false, "1234.50", "1234.50", "1234.50"},
        {"INCOME", 1, false, "", "", "-1.660000000E+308"},
        {"INCOME", 2, false, "", "", ""},
        {"INCOME", 3, false, "0.00", "0.00", "0.00"},
        {"NAME", 0, false, "Zoë", "Zoë", "Zoë"},
        {"NOTE", 0, false, "(MEMO)", "(MEMO)", "first note"},
        {"NOTE", 1, false, "(Memo)", "(Memo)", ""},
        {"PIC", 0, false, "(IMAGE)", "(IMAGE)", "IMG=42"},
        {"PIC", 1, false, "(Image)", "(image)", ""},
        {"DOC", 0, false, "(TEXT)", "(TEXT)", "{\\rtf1\\ansi hello}"},
        {"DOC", 1, false, "(text)", "(Text)", ""},
        {"BIRTH", 0, false, "03/01/1915", "03/01/1915", "03/01/1915"},
        {"BIRTH", 1, false, "", "", ""},
    };
    for (const auto &c : cases) {
        ShowValueLabels = c.labels;
        // The texts are refreshed after each switch of the labels, so that the checks see the new
        // setting.
        model.refreshTexts();
        const int f = field(c.variable);
        const QString where = QString("%1 row %2 labels %3").arg(c.variable).arg(c.row).arg(c.labels);
        EXPECT_EQ(model.index(c.row, f).data().toString(), QString::fromUtf8(c.main)) << where.toStdString();
        EXPECT_EQ(set.index(c.row, f).data().toString(), QString::fromUtf8(c.inSet)) << where.toStdString();
        EXPECT_EQ(model.index(c.row, f).data(Qt::EditRole).toString(), QString::fromUtf8(c.edit))
            << where.toStdString();
    }

    // Decimal 0 shows whole numbers.
    VarInfoList.find("AGE")->Decimal = 0;
    // Record 2 holds 61 and record 5 holds 27, shown until now with one decimal, as in "27.0".
    model.refreshTexts();
    EXPECT_EQ(model.index(1, field("AGE")).data().toString(), "61");
    EXPECT_EQ(model.index(3, field("AGE")).data().toString(), "27");
}

TEST_F(GridTest, EditsStoreTheirTextAndNullStaysNull)
{
    DataGridModel model(TheDataSet());
    model.resetTable();
    const int age = field("AGE"), income = field("INCOME");
    xbase::Table &t = TheDataSet().Table1;

    // Committing an untouched NULL cell stores nothing.
    EXPECT_TRUE(model.setData(model.index(2, income), model.index(2, income).data(Qt::EditRole)));
    EXPECT_FALSE(DataModified);
    EXPECT_TRUE(t.isNullAt(3, income));

    // The comma is taken as the decimal point, and the cell then shows "12.5" with a point.
    EXPECT_TRUE(model.setData(model.index(2, age), "12,5"));
    EXPECT_TRUE(DataModified);
    EXPECT_EQ(*t.getNumberAt(3, age), 12.5);
    EXPECT_EQ(model.index(2, age).data().toString(), "12.5");
    // An empty text turns a filled number into NULL, not into zero.
    EXPECT_TRUE(model.setData(model.index(0, age), ""));
    EXPECT_TRUE(t.isNullAt(1, age));

    // A refused text returns false with one error, and the cell keeps the NULL from the step
    // before.
    EXPECT_FALSE(model.setData(model.index(0, age), "abc"));
    EXPECT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(t.isNullAt(1, age));

    // Memo texts and the key column R3C_N0 cannot be edited in place, even while the model as a
    // whole is editable.
    EXPECT_FALSE(model.flags(model.index(0, field("NOTE"))) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, field("R3C_N0"))) & Qt::ItemIsEditable);
    model.setEditable(false);
    EXPECT_FALSE(model.flags(model.index(0, age)) & Qt::ItemIsEditable);
    // The switch is enforced on storing as well as in the flags, so a caller that skips the flags
    // is still refused.
    EXPECT_FALSE(model.setData(model.index(0, age), "3"));
}

// A table of n records with the given ones deleted, opened through the
// data set as a sibling table would be (in place).
class LazyGridTest : public OpenedDataTest
{
};

TEST_F(LazyGridTest, DeletedRecordsLeaveTheRowsWhileIdle)
{
    const QString path = folder + "big.dbf";
    const std::uint32_t n = 5000;
    // Deleted records at the start, in the middle and at the very end, so that the removal is
    // tried at both edges of the table.
    const std::vector<std::uint32_t> deleted = {1, 2, 2500, 4998, 5000};
    xbase::Table::create(path.toStdString(), "N,INTEGER,4,NULL");
    {
        xbase::Table t;
        t.open(path.toStdString());
        for (std::uint32_t i = 1; i <= n; ++i) {
            t.append();
            // Each record holds its own number, so a cell's text tells which record its row shows.
            t.setNumber(0, i);
            t.post();
        }
        for (std::uint32_t r : deleted) {
            t.goToRecno(r);
            t.deleteRecord();
        }
    }
    DataSet &data = TheDataSet();
    data.Table1.open(path.toStdString());
    DataGridModel model(data);
    // The spy listens before the reset, yet only three removals are counted below: records 1 and 2
    // go with the reset itself, not as removed rows.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.resetTable();
    // The first records were learned at once: rows 0.. start at record 3.
    EXPECT_EQ(model.rowCount(), int(n) - 2);
    // With records 1 and 2 gone, row r stands for record r + 3 until more deletions are learned,
    // so row 2497 is record 2500.
    EXPECT_EQ(model.index(0, 0).data().toString(), "3");
    EXPECT_FALSE(model.deletedRecordsKnown());
    // Record 2500 is not yet known to be deleted: its row shows nothing.
    EXPECT_EQ(model.recnoOfRow(2497), 2500u);
    EXPECT_EQ(model.index(2497, 0).data().toString(), "");

    // Each call works through a portion of the table and returns true once nothing is left to
    // learn, the way idle time would do it.
    while (!model.learnDeletedRecords(1000)) {
    }
    EXPECT_EQ(model.rowCount(), int(n - deleted.size()));
    // One removal per run of deleted records: rows 2497, 4994 and 4995 by
    // hand (record number less one less the deleted records before it).
    ASSERT_EQ(removed.count(), 3);
    EXPECT_EQ(removed[0][1].toInt(), 2497);
    EXPECT_EQ(removed[1][1].toInt(), 4994);
    EXPECT_EQ(removed[2][1].toInt(), 4995);
    EXPECT_EQ(model.index(2497, 0).data().toString(), "2501");
    // Record 5000 is deleted, so the last of the 4995 rows shows 4999.
    EXPECT_EQ(model.index(model.rowCount() - 1, 0).data().toString(), "4999");
    EXPECT_EQ(model.rowOfRecno(4999), model.rowCount() - 1);
    // A deleted record has no row, which is reported as -1.
    EXPECT_EQ(model.rowOfRecno(2500), -1);
    EXPECT_EQ(model.rowOfRecno(3), 0);
    data.Table1.close();
}

// Adds a shown form to the opened survey. The fixed window size keeps the splitter shares and
// widths comparable from run to run.
class DataFormTest : public GridTest
{
protected:
    TDataForm *form = nullptr;
    void SetUp() override
    {
        GridTest::SetUp();
        form = new TDataForm;
        form->resize(800, 600);
        form->show();
        TheDataSet().ReOpenDataFile();  // the window shows the open file
    }
    void TearDown() override
    {
        // The form is destroyed before the base class takes down the data set it displays.
        delete form;
        GridTest::TearDown();
    }
    void selectColumn(const char *name, int row = 0)
    {
        // Setting the current cell is what makes the form update its case panel and open, fill or
        // close the memo pane.
        form->DataGrid->setCurrentIndex(form->GridModel()->index(row, field(name)));
    }
    double paneShare() const
    {
        const QList<int> sizes = form->MemoSplitter->sizes();
        // The first part's height in percent of the whole splitter, with the handle counted in the
        // whole.
        return 100.0 * sizes[0] / (sizes[0] + sizes[1] + form->MemoSplitter->handleWidth());
    }
};

TEST_F(DataFormTest, ColumnsTakeTheirWidthsAndTheKeyIsHidden)
{
    const int zero = form->DataGrid->fontMetrics().horizontalAdvance('0');
    EXPECT_TRUE(form->DataGrid->isColumnHidden(field("R3C_N0")));
    // A width is a number of digits times the width of "0", plus 4 pixels: 6 digits for AGE and 4
    // for SEX.
    EXPECT_EQ(form->DataGrid->columnWidth(field("AGE")), 6 * zero + 4);
    EXPECT_EQ(form->DataGrid->columnWidth(field("SEX")), 4 * zero + 4);
    MainIni->writeInteger("PREFERENCES", "MinCellWidth", 9);
    ReadPreferences();
    // The display is reset after the preferences are read, so that the columns take the new
    // minimum. It lifts SEX from 4 digits to 9 and leaves INCOME at its own 10.
    form->ResetGridDisplay();
    EXPECT_EQ(form->DataGrid->columnWidth(field("SEX")), 9 * zero + 4);
    EXPECT_EQ(form->DataGrid->columnWidth(field("INCOME")), 10 * zero + 4);
    EXPECT_EQ(form->windowTitle(), "Data - survey.kprj");
}

TEST_F(DataFormTest, SetTabsShowAllThenTheMembersInOrder)
{
    ASSERT_EQ(form->ViewSet->count(), 3);
    EXPECT_EQ(form->ViewSet->tabText(0), "All");
    EXPECT_EQ(form->ViewSet->tabText(2), "Money");
    EXPECT_TRUE(form->DataGrid2->isHidden());
    form->ViewSet->setCurrentIndex(2);
    EXPECT_FALSE(form->DataGrid2->isHidden());
    EXPECT_TRUE(form->DataGrid->isHidden());
    QAbstractItemModel *shown = form->DataGrid2->model();
    ASSERT_EQ(shown->columnCount(), 2);
    // The set lists INCOME before SEX, and the columns follow that order.
    EXPECT_EQ(shown->headerData(0, Qt::Horizontal).toString(), "INCOME");
    EXPECT_EQ(shown->headerData(1, Qt::Horizontal).toString(), "SEX");
    // This call takes a column of the shown grid, while GridFieldIndex answers with the field
    // number in the table. Column 1 of the set is SEX.
    form->SetGridSelectedIndex(1);
    EXPECT_EQ(form->GridFieldIndex(), field("SEX"));
    QString name;
    form->GridSelectedFieldName(name);
    EXPECT_EQ(name, "SEX");
    EXPECT_EQ(form->GridFieldCount(), 2);
    // The opposite direction: a field number goes in, and the selected column of the shown grid
    // comes out, here 0.
    form->SetGridSelectedPos(field("INCOME"));
    EXPECT_EQ(form->GridSelectedIndex(), 0);
    form->ViewSet->setCurrentIndex(0);
    EXPECT_TRUE(form->DataGrid2->isHidden());
    // Back on the main grid, the count includes the hidden key column.
    EXPECT_EQ(form->GridFieldCount(), 10);
}

TEST_F(DataFormTest, CasePanelCountsRecordsOrPositionsInTheOrder)
{
    selectColumn("AGE", 2);
    EXPECT_EQ(form->Panel1->text(), "3/4");
    selectColumn("AGE", 3);
    // Without a sort, the first number is the record number, so the fourth and last case reads
    // "5/4" because record 4 is deleted.
    EXPECT_EQ(form->Panel1->text(), "5/4");

    DataSet &data = TheDataSet();
    data.IsSortActive = true;
    data.SortExp = "AGE";
    data.IsSortAscending = false;
    // The sort settings are in place before the file is closed and reopened, so the reopened table
    // comes up in the new order.
    data.Table1.close();
    data.ReOpenDataFile();
    // Descending AGE: 61 (record 2), 34.5 (1), 27 (5), NULL (3).
    selectColumn("AGE", 1);
    EXPECT_EQ(form->GridModel()->recnoOfRow(1), 1u);
    // Under a sort, the panel gives the position instead: record 1 stands second, so it reads
    // "2/4" and not "1/4".
    EXPECT_EQ(form->Panel1->text(), "2/4");
}

TEST_F(DataFormTest, MemoPaneOpensAtItsShareAndKeepsItWithinBounds)
{
    EXPECT_FALSE(form->MemoPaneOpen);
    selectColumn("NOTE");
    ASSERT_TRUE(form->MemoPaneOpen);
    EXPECT_FALSE(form->MemoPane->isHidden());
    EXPECT_EQ(form->MemoSplitter->handleWidth(), 3);
    // The tolerance allows for heights being whole pixels.
    EXPECT_NEAR(paneShare(), 75, 1.5);
    EXPECT_EQ(form->dBMemo1->toPlainText(), "first note");

    const int height = form->MemoSplitter->height();
    form->MemoSplitterMoved(height * 98 / 100);
    // A dragged share of 98 is kept while the pane stays open, but the next opening below falls
    // back to 70.
    EXPECT_EQ(form->MemoPanePercent, 98);
    selectColumn("AGE");
    EXPECT_FALSE(form->MemoPaneOpen);
    EXPECT_TRUE(form->MemoPane->isHidden());
    // The handle has no width while the pane is closed, so the grid has the space to itself.
    EXPECT_EQ(form->MemoSplitter->handleWidth(), 0);
    selectColumn("NOTE");
    EXPECT_EQ(form->MemoPanePercent, 70);
    EXPECT_NEAR(paneShare(), 70, 1.5);

    form->MemoSplitterMoved(height * 3 / 100);
    // A drag to 3 percent is raised to 10, and one to twice the height is cut to 100.
    EXPECT_EQ(form->MemoPanePercent, 10);
    form->MemoSplitterMoved(height * 2);
    EXPECT_EQ(form->MemoPanePercent, 100);

    // Rich text and pictures have their own pages.
    selectColumn("DOC");
    EXPECT_TRUE(form->RichTextPaneActive);
    EXPECT_EQ(form->dbMemo2->toPlainText(), "hello");
    selectColumn("PIC");
    EXPECT_TRUE(form->PicturePaneActive);
    EXPECT_EQ(form->DBMemo3->toPlainText(), "IMG=42");
}

TEST_F(DataFormTest, MemoEditsReachTheTableOnlyWithTheRightToModify)
{
    selectColumn("NOTE", 1);
    form->dBMemo1->setPlainText("second note");
    // Leaving the cell is what writes the pane's text to the table; setting the text alone stores
    // nothing yet.
    selectColumn("AGE", 1);
    EXPECT_EQ(TheDataSet().Table1.getTextAt(2, field("NOTE")), "second note");
    EXPECT_TRUE(DataModified);

    DataModified = false;
    DataAccessRights.ModifyData = false;
    selectColumn("NOTE", 0);
    EXPECT_TRUE(form->dBMemo1->isReadOnly());
    // Read-only stops typing but not a text set from code, so this puts a changed text in the pane
    // and tests the storing step itself.
    form->dBMemo1->setPlainText("changed");
    selectColumn("AGE", 0);
    EXPECT_EQ(TheDataSet().Table1.getTextAt(1, field("NOTE")), "first note");
    EXPECT_FALSE(DataModified);
}

TEST(GridDisplay, FourDigitYears)
{
    // A two-digit or four-digit year at the end becomes CCYY, the separators stay, and a format
    // that already has CCYY comes back unchanged.
    EXPECT_EQ(FourDigitYears("MM/DD/YY"), "MM/DD/CCYY");
    EXPECT_EQ(FourDigitYears("DD.MM.YYYY"), "DD.MM.CCYY");
    EXPECT_EQ(FourDigitYears("MM/DD/CCYY"), "MM/DD/CCYY");
}

} // namespace
