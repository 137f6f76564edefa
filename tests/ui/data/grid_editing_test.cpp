// The data window as an editor: keys of the grid and the memo pane, the
// cell clipboard, the pop-up menu, adding and deleting cases, and the
// access rights on each of these paths.
#include "core/interaction.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "data/case_editing.h"
#include "data/grid_display.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "platform/ini_file.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"

#include "opening_support.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

namespace {

// Drives the data window through its real widgets, by key presses, clicks handed to the form's
// slots and pop-up actions, and then reads the result back from the table, the grid model and the
// recorded message boxes. Each test gets a fresh form over the opened survey, whose rows 0 to 3
// stand for records 1, 2, 3 and 5. A test first selects a cell, since the editing commands act on
// the current one. Access rights, preferences and answers to questions are global state, so they
// are set before the command under test and the rights are put back afterwards.
class GridEditingTest : public OpenedDataTest
{
protected:
    TDataForm *form = nullptr;

    void SetUp() override
    {
        // The form must exist before the data file is reopened, because the reopening is what
        // fills its grid. The window is made active so that the checks on the focus widget can
        // succeed, and the boxes are cleared last so that a test sees only its own messages.
        OpenedDataTest::SetUp();
        openSurvey();
        TheDataSet().Table1.setDateFormat("MM/DD/CCYY");
        ShowValueLabels = false;
        form = new TDataForm;
        form->resize(900, 600);
        form->show();
        QApplication::setActiveWindow(form);
        TheDataSet().ReOpenDataFile();
        InteractionService::instance().clearShownBoxes();
    }
    void TearDown() override
    {
        // The form goes first, while the data set it shows is still open. Rights, the full access
        // flag and unused answers are globals that would otherwise reach the next test.
        delete form;
        DataAccessRights = AccessRights{};
        FullAccess = false;
        InteractionService::instance().clearQueuedAnswers();
        OpenedDataTest::TearDown();
    }
    static xbase::Table &table() { return TheDataSet().Table1; }
    static int field(const char *name) { return table().fieldIndex(name); }
    QTableView *grid() const { return form->DataGrid; }
    void select(const char *name, int row)
    {
        grid()->setFocus();
        grid()->setCurrentIndex(form->GridModel()->index(row, field(name)));
    }
    int currentRow() const { return grid()->currentIndex().row(); }
    // Types a text into the selected cell and presses Enter in its editor.
    void typeAndEnter(const QString &text)
    {
        // Editors closed earlier wait for their deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Opens the editor from code, so the helper does not depend on the grid's edit triggers.
        // The editor is then found as the visible line edit in the viewport, since closed ones can
        // linger there hidden.
        grid()->edit(grid()->currentIndex());
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : grid()->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's delegate queues the commit and the closing of the editor on Enter, so the events
        // must run before a caller reads the table or the current row.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Returns the texts of the actions that follow the given one, in menu order. The list is empty
    // when that action is last or not in the menu.
    static std::vector<QString> labelItems(QMenu *menu, QAction *after)
    {
        std::vector<QString> items;
        bool seen = false;
        for (QAction *a : menu->actions()) {
            if (seen)
                items.push_back(a->text());
            if (a == after)
                seen = true;
        }
        return items;
    }
};

TEST_F(GridEditingTest, EnterMovesDownPostsAndAppendsPastTheLastCase)
{
    // Enter without an open editor only moves down: row 0 to row 1, with record 1 still 34.5.
    select("AGE", 0);
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(table().getNumberAt(1, field("AGE")), 34.5);  // nothing written

    // Row 1 is record 2. The comma is read as the decimal point, so 3.5 is stored, and the move
    // goes on to row 2.
    typeAndEnter("3,5");
    EXPECT_EQ(table().getNumberAt(2, field("AGE")), 3.5);
    EXPECT_EQ(currentRow(), 2);

    // Rows 0..3 are records 1, 2, 3 and 5: Enter in the last one appends.
    select("AGE", 3);
    typeAndEnter("28");
    EXPECT_EQ(table().getNumberAt(5, field("AGE")), 28.0);
    ASSERT_EQ(form->GridModel()->rowCount(), 5);
    EXPECT_EQ(currentRow(), 4);
    // The deleted record 4 still holds its number, so the fifth row is record 6. The panel's part
    // after the slash counts cases, hence 5 and not 6.
    EXPECT_EQ(form->GridModel()->recnoOfRow(4), 6u);
    EXPECT_TRUE(table().isNullAt(6, field("AGE")));
    EXPECT_TRUE(table().isNullAt(6, field("SEX")));
    EXPECT_EQ(form->Panel1->text().section('/', 1), "5");
    EXPECT_TRUE(DataModified);
}

TEST_F(GridEditingTest, IllegalTextShowsItsErrorKeepsTheCellAndStays)
{
    // SEX takes whole numbers only, so 3.5 is refused: record 1 keeps its 1 and the selection does
    // not move down.
    select("SEX", 0);
    typeAndEnter("3.5");
    EXPECT_EQ(errorTexts(), QStringList{"Illegal value: 3.5"});
    EXPECT_EQ(table().getNumberAt(1, field("SEX")), 1.0);
    EXPECT_EQ(currentRow(), 0);
}

TEST_F(GridEditingTest, DeleteBlanksTheCellAndF2GoesToTheMemoPane)
{
    select("SEX", 0);
    // Delete stores NULL rather than zero, and the cell then shows an empty text.
    QTest::keyClick(grid(), Qt::Key_Delete);
    EXPECT_TRUE(table().isNullAt(1, field("SEX")));
    EXPECT_EQ(form->GridModel()->index(0, field("SEX")).data().toString(), "");

    select("NOTE", 0);
    ASSERT_TRUE(form->MemoPaneOpen);
    QTest::keyClick(grid(), Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), form->dBMemo1);
    // The cursor is put at the end so that the typed text follows "first note" instead of landing
    // before it. F2 in the pane then both returns the focus and writes the memo to the table.
    form->dBMemo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->dBMemo1, " more");
    QTest::keyClick(form->dBMemo1, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), grid());
    EXPECT_EQ(table().getTextAt(1, field("NOTE")), "first note more");
}

TEST_F(GridEditingTest, CellClipboardCopiesMissingAsEmptyAndRefusesPictures)
{
    // This number is a code for a missing value, so copying gives an empty text. Pasting that into
    // AGE makes the cell NULL, where the raw number would have been stored as data.
    select("INCOME", 1);  // -1.66e308
    form->Copy1Click();
    EXPECT_EQ(form->dbClipBrd, "");
    select("AGE", 0);
    form->Paste1Click();
    EXPECT_TRUE(table().isNullAt(1, field("AGE")));

    select("NAME", 0);
    // Cut fills the clipboard before it blanks the cell, so the name can still be pasted into
    // record 2.
    form->Cut1Click();
    EXPECT_EQ(form->dbClipBrd, QString::fromUtf8("Zoë"));
    EXPECT_EQ(table().getTextAt(1, field("NAME")), "");
    select("NAME", 1);
    form->Paste1Click();
    EXPECT_EQ(table().getTextAt(2, field("NAME")), "Zoë");

    // Text would destroy a picture cell's reference.
    select("PIC", 0);
    // The clipboard still holds the name here. The paste is dropped without a message, and the
    // reference stays as it was.
    form->Paste1Click();
    EXPECT_EQ(table().getTextAt(1, field("PIC")), "IMG=42");
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(GridEditingTest, PopupOffersTheLabelsOfTheVariableOrItsLinkAndStoresTheValue)
{
    select("GENDER2", 0);  // takes SEX's labels
    // The menu is built anew for the current cell at each popup, so the selection has to come
    // first. N1 separates the fixed entries from the labels and shows only when labels follow.
    form->PopupMenu1Popup();
    EXPECT_EQ(labelItems(form->PopupMenu1, form->N1), (std::vector<QString>{"1 = 'Male'", "2 = 'Female'"}));
    EXPECT_TRUE(form->N1->isVisible());

    VarInfoList.find("SEX")->ValueLabel << "3 = 'Other & unknown'";
    select("SEX", 0);
    form->PopupMenu1Popup();
    const std::vector<QString> items = labelItems(form->PopupMenu1, form->N1);
    ASSERT_EQ(items.size(), 3u);
    // A single ampersand in an action's text marks a shortcut letter, so it is doubled to appear
    // as itself.
    EXPECT_EQ(items[2], "3 = 'Other && unknown'");  // shown as written
    // Triggering the entry stores the number before the equals sign: SEX of record 1 goes from 1
    // to 2.
    for (QAction *a : form->PopupMenu1->actions())
        if (a->text() == "2 = 'Female'")
            a->trigger();
    EXPECT_EQ(table().getNumberAt(1, field("SEX")), 2.0);

    select("AGE", 0);
    form->PopupMenu1Popup();
    EXPECT_TRUE(labelItems(form->PopupMenu1, form->N1).empty());
    EXPECT_FALSE(form->N1->isVisible());
    EXPECT_TRUE(form->VariableProperties1->isEnabled());  // opens the structure editor
}

// Without the right every path of the window leaves the data as it was:
// the grid and the pane only beep, the menu's case deletion says why.
TEST_F(GridEditingTest, RefusedRightsLeaveTheDataFromEveryPath)
{
    DataAccessRights.ModifyData = false;
    form->SetGridsReadOnly(true);
    // Cleared here so that the last check speaks only for the refused edits.
    DataModified = false;

    select("SEX", 0);
    QTest::keyClick(grid(), Qt::Key_Delete);
    // Set directly, so that a paste that got through would turn the 1 into a 2 and be noticed.
    form->dbClipBrd = "2";
    form->Paste1Click();
    form->Cut1Click();
    form->DynamicMenuClick("2 = 'Female'");
    EXPECT_EQ(table().getNumberAt(1, field("SEX")), 1.0);

    select("NOTE", 0);
    EXPECT_TRUE(form->dBMemo1->isReadOnly());
    form->AssignMemoLines({"imported"});
    EXPECT_EQ(table().getTextAt(1, field("NOTE")), "first note");

    // Enter past the last case appends nothing.
    select("AGE", 3);
    // Row 3 is the last case, where this call would add a record if the rights allowed it.
    form->MoveToNextCase(grid(), true);
    EXPECT_EQ(form->GridModel()->rowCount(), 4);

    InteractionService::instance().clearShownBoxes();
    form->DeleteCase1Click();
    EXPECT_EQ(errorTexts(), QStringList{"Not allowed by the access rights of this file: Delete existing cases"});
    EXPECT_EQ(table().recordCount(), 4u);
    EXPECT_FALSE(DataModified);
}

TEST_F(GridEditingTest, DeleteCaseAsksFirstAndFollowsTheRights)
{
    // The setting takes effect only once the preferences are read again.
    MainIni->writeBool("PREFERENCES", "ConfirmDelCase", true);
    ReadPreferences();
    select("AGE", 1);
    InteractionService::instance().queueAnswer(mrNo);
    form->DeleteCase1Click();
    EXPECT_EQ(table().recordCount(), 4u);
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back().text, "Are you sure you want to delete the current case?");

    InteractionService::instance().queueAnswer(mrYes);
    form->DeleteCase1Click();
    // recordCount leaves deleted records out: row 1 is record 2, which stays in the file marked as
    // deleted, and the count falls from 4 to 3.
    EXPECT_EQ(table().recordCount(), 3u);
    EXPECT_TRUE(table().isDeleted(2));
    EXPECT_EQ(form->Panel1->text().section('/', 1), "3");
    EXPECT_TRUE(DataModified);

    // The password stands in for the unchecked boxes.
    MainIni->writeBool("PREFERENCES", "ConfirmDelCase", false);
    ReadPreferences();
    DataAccessRights.DeleteRecord = false;
    FullAccess = true;
    select("AGE", 0);
    // No answer is queued, because with the confirmation off no question is expected. Row 0 is
    // record 1, and the count falls to 2.
    form->DeleteCase1Click();
    EXPECT_EQ(table().recordCount(), 2u);
}

} // namespace
