// The data editor's filter, sort and transformation dialogs: what Apply,
// Ignore and Cancel leave (state, panel, recorded line), the insertion
// rules of their buttons, the checks of OK, and sorting by column titles.
#include "data_form_dialog_fixture.h"
#include "core/message_table.h"
#include "data/query_text.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/filter_dlg.h"
#include "ui/data/transform_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

namespace {

// Counts beeps; every box is answered OK.
class BeepCounter : public InteractionAdapter
{
public:
    int beeps = 0;
    int showBox(const BoxRequest &) override { return mrOk; }
    bool inputBox(const BoxRequest &, QString &) override { return false; }
    void beep() override { ++beeps; }
    void showProgress(const ProgressState &) override {}
};

// Opens a form on three records: 1 is b aged 35, 2 is O'Brien aged 20, 3 is a aged 50. The orders
// expected in the tests are these record numbers in the sequence the grid shows them. NOTE and
// BORN get no values; they serve as a memo and a date column that sorting refuses.
class DataOperationsDialogTest : public DataFormDialogTest
{
protected:
    void SetUp() override
    {
        DataFormDialogTest::SetUp();
        openForm("NAME,CHAR,10;AGE,DOUBLE,8,1,NULL;NOTE,MEMO,10;BORN,DATE,NULL", [](xbase::Table &t) {
            appendRow(t, {{"NAME", xbase::Value::string("b")}, {"AGE", xbase::Value::number(35)}});
            appendRow(t, {{"NAME", xbase::Value::string("O'Brien")}, {"AGE", xbase::Value::number(20)}});
            appendRow(t, {{"NAME", xbase::Value::string("a")}, {"AGE", xbase::Value::number(50)}});
        });
    }
};

// The rows run in sequence on one form, so each starts from the filter the row before left. The
// last three expect an empty filter only because the fourth applied an empty text; moving a row
// changes what the others must expect.
TEST_F(DataOperationsDialogTest, FilterApplyIgnoreAndCancel)
{
    DataSet &data = TheDataSet();
    const struct
    {
        const char *typed;
        int button;  // 0 Apply, 1 Ignore, 2 Cancel
        bool active;
        const char *filter;
        // The recorded line puts the expression in double quotes, so double quotes inside it turn
        // into brackets: "O'Brien" is recorded as [O'Brien], while FilterStr keeps the text as
        // typed.
        const char *line;  // "" nothing recorded
        std::vector<std::uint32_t> order;
        const char *error;
    } cases[] = {
        {"AGE > 30", 0, true, "AGE > 30", "FILTER \"AGE > 30\";", {1, 3}, ""},
        {"NAME = \"O'Brien\"", 0, true, "NAME = \"O'Brien\"", "FILTER \"NAME = [O'Brien]\";", {2}, ""},
        {"AGE > 40", 1, false, "AGE > 40", "FILTER ;", {1, 2, 3}, ""},
        {"", 0, false, "", "FILTER \"\";", {1, 2, 3}, ""},
        {"AGE > 30", 2, false, "", "", {1, 2, 3}, ""},
        {"AGE", 0, false, "", "", {1, 2, 3}, "Invalid expression"},  // numeric, not logical
        {"GONE > 1", 0, false, "", "", {1, 2, 3}, "Invalid expression"},
    };
    for (const auto &c : cases) {
        recorded.clear();
        // Only the last box is compared below. Without this, the GONE row would pass on the box
        // left by the AGE row even if it showed none itself.
        InteractionService::instance().clearShownBoxes();
        // The handler plays the user once FilterClick opens the dialog, so it has to be registered
        // before that call.
        answer<TOpFilter>([&c, &data](TOpFilter &f) {
            EXPECT_EQ(f.windowTitle(), "Filter cases");
            // The text survives Ignore: the fourth row opens with AGE > 40 although that filter is
            // not active.
            EXPECT_EQ(f.Condition1->text(), data.FilterStr);
            // One dialog class serves filtering and sorting; the sort direction buttons are hidden
            // in filter mode.
            EXPECT_TRUE(f.SortOrder_Ascending->isHidden());
            f.Condition1->setText(c.typed);
            if (c.button == 0)
                f.ApplyClick();
            else if (c.button == 1)
                f.IgnoreClick();
            else
                f.reject();
        });
        form->FilterClick();
        EXPECT_EQ(data.IsFilterActive, c.active) << c.typed;
        EXPECT_EQ(data.FilterStr, c.filter) << c.typed;
        // An empty line means that nothing at all was recorded, not one empty entry. Applying an
        // empty filter is different: it does record a line.
        EXPECT_EQ(recorded, c.line[0] ? QStringList{c.line} : QStringList{}) << c.typed;
        EXPECT_EQ(form->QueryPanel->text(), c.active ? QString(" FILTER: ") + c.filter : QString()) << c.typed;
        EXPECT_EQ(order(), c.order) << c.typed;
        const auto &shown = InteractionService::instance().shownBoxes();
        EXPECT_EQ(shown.empty() ? QString() : shown.back().text, c.error) << c.typed;
    }
    // The history keeps what was applied or ignored, newest first.
    TOpFilter again(TOpFilter::Mode::Filter, data.Table1);
    // Three entries from seven rows: the empty, cancelled and refused texts add nothing. The
    // cancelled AGE > 30 does not move to the front either, so it is still the oldest.
    ASSERT_EQ(again.Condition->count(), 3);
    EXPECT_EQ(again.Condition->itemText(0), "AGE > 40");
    EXPECT_EQ(again.Condition->itemText(2), "AGE > 30");
}

TEST_F(DataOperationsDialogTest, SortDialogAndColumnTitles)
{
    DataSet &data = TheDataSet();
    answer<TOpFilter>([](TOpFilter &f) {
        EXPECT_EQ(f.windowTitle(), "Sorting expression");
        EXPECT_FALSE(f.SortOrder_Descending->isHidden());
        f.Condition1->setText("AGE");
        f.SortOrder_Descending->setChecked(true);
        f.ApplyClick();
    });
    form->Sort1Click();
    EXPECT_TRUE(data.IsSortActive);
    EXPECT_FALSE(data.IsSortAscending);
    EXPECT_EQ(recorded, QStringList{"SORT AGE (D);"});
    // Ages 50, 35 and 20 belong to records 3, 1 and 2.
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{3, 1, 2}));

    // A date key is refused; Ignore keeps the text and switches the sort off.
    recorded.clear();
    answer<TOpFilter>([](TOpFilter &f) {
        f.Condition1->setText("BORN");
        f.ApplyClick();
        // A refused Apply does not accept the dialog, so the same handler can go on to type
        // another key and press Ignore.
        EXPECT_EQ(f.result(), 0);
        f.Condition1->setText("NAME");
        f.IgnoreClick();
    });
    form->Sort1Click();
    EXPECT_FALSE(data.IsSortActive);
    EXPECT_EQ(data.SortExp, "NAME");
    EXPECT_EQ(recorded, QStringList{"SORT ;"});
    // This box comes from the refused BORN; the Ignore after it added none.
    EXPECT_EQ(InteractionService::instance().shownBoxes().back().text, "Invalid expression");

    // Titles: a text column by LOWERW, the same title again reverses, the
    // corner button goes back to the record order; nothing is recorded.
    recorded.clear();
    form->SortOnField(field("NAME"));
    EXPECT_EQ(data.SortExp, "LOWERW(NAME)");
    EXPECT_TRUE(data.IsSortAscending);
    // In plain byte order the capital O would come first and give 2, 3, 1, so this order shows
    // that case is ignored.
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{3, 1, 2}));  // a, b, o'brien
    form->SortOnField(field("NAME"));
    EXPECT_FALSE(data.IsSortAscending);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{2, 1, 3}));
    form->SortOnField(field("AGE"));
    EXPECT_EQ(data.SortExp, "AGE");
    // Another title starts ascending again, although the last sort on NAME was descending.
    EXPECT_TRUE(data.IsSortAscending);
    EXPECT_EQ(form->GridFieldIndex(), field("AGE"));
    form->SortOnRecordOrder();
    EXPECT_EQ(data.SortExp, "RECNO()");
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_TRUE(recorded.isEmpty());

    // A memo column only beeps.
    BeepCounter counter;
    // The adapter is in place before Automatic mode is switched on, so the beep of the memo column
    // reaches the counter.
    InteractionService::instance().setAdapter(&counter);
    InteractionService::instance().setMode(InteractionService::Mode::Automatic);
    form->SortOnField(field("NOTE"));
    // Undone in reverse order, so Automatic mode never runs without the adapter. The counter is a
    // local variable and must not stay registered in the service, which outlives this test.
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    InteractionService::instance().setAdapter(nullptr);
    EXPECT_EQ(counter.beeps, 1);
    EXPECT_EQ(data.SortExp, "RECNO()");
}

// Calls the insertion methods directly on a dialog that is never executed. Each row sets its own
// text and selection, so unlike the filter rows these do not depend on one another.
TEST_F(DataOperationsDialogTest, ConditionBuilderInsertsByItsRules)
{
    TOpFilter f(TOpFilter::Mode::Filter, TheDataSet().Table1);
    const struct
    {
        const char *before;
        int selStart, selLength;
        // The leading blank is a separator, kept after a word or operator but dropped at the start
        // of the text and after an opening bracket: "(" plus " NAME" gives "(NAME".
        const char *insert;  // a digit when one character
        const char *after;
        // What stands between the inserted brackets or quotes ends up selected, so the next typing
        // replaces it. Text selected beforehand is wrapped instead: ann becomes 'ann' and stays
        // selected.
        const char *selected;
    } cases[] = {
        {"", 0, 0, " >", ">", ""},
        {"AGE", 3, 0, " >", "AGE >", ""},
        {"AGE", 0, 3, " ( )", "(AGE)", "AGE"},
        {"NOT", 3, 0, " ( )", "NOT ( )", " "},
        {"X =", 3, 0, " ALLTRIM(string)", "X = ALLTRIM(string)", "string"},
        {"NAME =", 6, 0, " ''", "NAME = ''", ""},
        {"NAME = ann", 7, 3, " ''", "NAME = 'ann'", "ann"},
        {"AGE > 3", 7, 0, "0", "AGE > 30", ""},
        {"AGE >", 5, 0, "5", "AGE > 5", ""},
        {"AGE > 1", 7, 0, ".", "AGE > 1.", ""},
        {"(", 1, 0, " NAME", "(NAME", ""},
    };
    for (const auto &c : cases) {
        f.Condition1->setText(c.before);
        f.Condition1->setFocus();
        if (c.selLength > 0)
            f.Condition1->setSelection(c.selStart, c.selLength);
        else
            f.Condition1->setCursorPosition(c.selStart);
        const QString insert = c.insert;
        // Single characters have their own spacing rule: a digit joins a number but is set apart
        // from an operator. "AGE > 3" plus 0 gives "AGE > 30", and "AGE >" plus 5 gives "AGE > 5".
        if (insert.size() == 1)
            f.InsertDigit(insert.at(0));
        else
            f.InsertText(insert);
        EXPECT_EQ(f.Condition1->text(), c.after) << c.before << " + " << c.insert;
        EXPECT_EQ(f.Condition1->selectedText(), c.selected) << c.before << " + " << c.insert;
    }
    // The decimal button shows and inserts a point whatever the locale.
    EXPECT_EQ(f.DecimalBtn->text(), ".");
}

// The first two blocks use dialogs that are never executed and leave the data alone. The menu
// commands after them build on each other: the first creates OLDER, the second replaces it, and
// the third is refused because the filter names it.
TEST_F(DataOperationsDialogTest, TransformationDialogChecksAskAndRecord)
{
    DataSet &data = TheDataSet();
    // Errors keep the dialog open with the caret before the character.
    {
        TDlgTransform d;
        EXPECT_EQ(d.windowTitle(), "Variable transformation");
        d.NewVar->setText("NEWV");
        d.Conditional->setChecked(false);
        // Without a condition the If box is hidden and the Then box holds the plain formula.
        EXPECT_TRUE(d.IfStr->isHidden());
        EXPECT_EQ(d.ThenLabel->text(), "Formula:");
        d.ThenStr->setText(" 1.2.3 ");
        d.OKBtnClick();
        // Zero means not accepted, which is how these checks see that the dialog would stay open.
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(d.ThenStr->text(), "1.2.3");
        // The blanks are trimmed first, so the position counts in "1.2.3": 3 is just before the
        // second point, where the text stops being a number.
        EXPECT_EQ(d.ThenStr->cursorPosition(), 3);
        EXPECT_EQ(shownBoxes().back().text, "Illegal value");

        d.Conditional->setChecked(true);
        // A valid value, so that the error below can only come from the condition.
        d.ThenStr->setText("1");
        d.IfStr->setText("AGE");  // a number, not a condition
        d.OKBtnClick();
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(shownBoxes().back().text, "Syntax error");

        d.IfStr->setText("AGE > 1");
        d.NewVar->setText("");
        d.OKBtnClick();
        EXPECT_EQ(shownBoxes().back().text, "Invalid variable name: ");

        // A new name asks; No keeps the dialog open.
        d.NewVar->setText("NEWV");
        // Queued before the click, because the question is asked and answered inside OKBtnClick.
        InteractionService::instance().queueAnswer(mrNo);
        d.OKBtnClick();
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(shownBoxes().back().text, "Create variable NEWV?\r\n");
        // A name not found in the field list gets the list's size as its position, one past the
        // last entry.
        EXPECT_EQ(d.NewVarPos, data.FieldListBox.size());
    }

    // Buttons work on the box the user was in.
    {
        TDlgTransform d;
        // The target decides which buttons work: Rel1 does for the condition but not for the
        // value, and for the variable name SB1 and the function list are off as well.
        d.setTarget(d.IfStr);
        EXPECT_TRUE(d.button("Rel1")->isEnabled());
        d.setTarget(d.ThenStr);
        EXPECT_FALSE(d.button("Rel1")->isEnabled());
        EXPECT_TRUE(d.FunctionList->isEnabled());
        d.InsertText(" ABS (numeric)");
        EXPECT_EQ(d.ThenStr->text(), "ABS (numeric)");
        EXPECT_EQ(d.ThenStr->selectedText(), "numeric");
        // Moving the caret to the end drops the selection; otherwise the digit would be typed over
        // "numeric". The 4 then gets a blank after the bracket, and the 2 joins the 4.
        d.ThenStr->setCursorPosition(int(d.ThenStr->text().size()));
        d.InsertDigit('4');
        d.InsertDigit('2');
        EXPECT_EQ(d.ThenStr->text(), "ABS (numeric) 42");
        d.setTarget(d.NewVar);
        EXPECT_FALSE(d.button("SB1")->isEnabled());
        EXPECT_FALSE(d.FunctionList->isEnabled());
    }

    // Through the menu command: the dialog, the recorded lines, the run.
    answer<TDlgTransform>([](TDlgTransform &d) {
        d.NewVar->setText("OLDER");
        d.Conditional->setChecked(true);
        d.IfStr->setText("AGE > 30");
        d.ThenStr->setText("1");
        d.ElseStr->setText("0");
        InteractionService::instance().queueAnswer(mrYes);
        d.OKBtnClick();
    });
    recorded.clear();
    form->Transform1Click();
    // A conditional command is recorded as two lines, the second one indented.
    EXPECT_EQ(recorded, QStringList({"COMPUTE OLDER IF AGE > 30", "  THEN 1 ELSE 0;"}));
    // Ages 35, 20 and 50 against the limit of 30.
    EXPECT_TRUE(sameValues(numbers("OLDER"), {1, 0, 1}));
    EXPECT_EQ(form->GridFieldIndex(), field("OLDER"));

    // Replacing asks 953; a target the active filter names ends the
    // operation with 980 before anything is asked.
    answer<TDlgTransform>([](TDlgTransform &d) {
        d.NewVar->setText("OLDER");
        d.Conditional->setChecked(false);
        d.ThenStr->setText("2");
        InteractionService::instance().queueAnswer(mrYes);
        d.OKBtnClick();
    });
    form->Transform1Click();
    EXPECT_EQ(shownBoxes().back().text, "Are you sure you want to replace OLDER?\r\n");
    EXPECT_TRUE(sameValues(numbers("OLDER"), {2, 2, 2}));

    // All three records hold 2, so the filter hides none of them, and unchanged values below are
    // due to the refusal, not to filtered records.
    ASSERT_TRUE(data.ApplyQueryState({true, "OLDER > 1", false, {}, true}));
    recorded.clear();
    InteractionService::instance().clearShownBoxes();
    answer<TDlgTransform>([](TDlgTransform &d) {
        d.NewVar->setText("OLDER");
        d.Conditional->setChecked(false);
        d.ThenStr->setText("3");
        d.OKBtnClick();
    });
    form->Transform1Click();
    // No answer is queued for this run; the single box is the refusal itself, with no replace
    // question before it.
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, GetIntlString(980));
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_TRUE(sameValues(numbers("OLDER"), {2, 2, 2}));
}

// The size box matters only for a variable still to be created: it is hidden for the existing AGE
// and appears for FRESH, starting at the global StringVarLength.
TEST_F(DataOperationsDialogTest, AlphanumericDialogSizeAndThePanelClick)
{
    TDlgTransform1 d;
    EXPECT_EQ(d.windowTitle(), "Alphanumeric transformation");
    EXPECT_TRUE(d.FunctionList->isHidden());
    EXPECT_FALSE(d.xBaseList->isHidden());
    d.NewVar->setText("AGE");
    EXPECT_TRUE(d.StringSize->isHidden());
    d.NewVar->setText("FRESH");
    EXPECT_FALSE(d.StringSize->isHidden());
    EXPECT_EQ(d.StringSize->value(), StringVarLength);

    // A numeric value is refused.
    d.Conditional->setChecked(false);
    d.ThenStr->setText("AGE");
    d.OKBtnClick();
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(shownBoxes().back().text, "Syntax error");

    // The size chosen is the size of later script runs too.
    d.ThenStr->setText("UPPER(NAME)");
    d.StringSize->setValue(4);
    // FRESH does not exist yet, so OK asks before creating it and needs a Yes to be accepted.
    InteractionService::instance().queueAnswer(mrYes);
    d.OKBtnClick();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(StringVarLength, 4);
    // The accepted dialog wrote its size into a global that outlives it, so the 4 must not be left
    // for tests that run later.
    StringVarLength = 10;

    // A click on the filter panel opens the filter dialog.
    bool opened = false;
    answer<TOpFilter>([&opened](TOpFilter &) { opened = true; });
    form->QueryPanelClick();
    EXPECT_TRUE(opened);
}

} // namespace
