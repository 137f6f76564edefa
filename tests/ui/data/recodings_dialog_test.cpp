// The data editor's recoding, quick transformation and aggregate dialogs:
// captions, the checks of OK (the dialog stays open), the questions, the
// recorded lines and the refusals that come before anything is created.
#include "data_form_dialog_fixture.h"
#include "analysis/aggregate.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "data/variable_info.h"
#include "ui/data/data_form.h"
#include "ui/data/recode_dlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace {

// Opens a three-case table and drives the recoding dialogs in two ways. Some dialogs are built
// directly to test what OK refuses; others are opened by the form's own command, with a handler
// given to answer() beforehand that fills them in. Questions take their reply from queueAnswer(),
// which must therefore be called before the question appears. Each command is then judged by the
// last box, the lines in recorded and the values in the table. Within a test the steps build on
// each other, as values changed by one command are the input of the next.
class RecodingDialogsTest : public DataFormDialogTest
{
protected:
    void SetUp() override
    {
        DataFormDialogTest::SetUp();
        // The cases in order are NAME b, a, b; AGE 35, 20, 50; G 1, 1, 2. The expected values in
        // the tests are worked out from these.
        openForm("NAME,CHAR,10;AGE,DOUBLE,8,1,NULL;G,INTEGER,NULL", [](xbase::Table &t) {
            appendRow(t, {{"NAME", xbase::Value::string("b")}, {"AGE", xbase::Value::number(35)}, {"G", xbase::Value::number(1)}});
            appendRow(t, {{"NAME", xbase::Value::string("a")}, {"AGE", xbase::Value::number(20)}, {"G", xbase::Value::number(1)}});
            appendRow(t, {{"NAME", xbase::Value::string("b")}, {"AGE", xbase::Value::number(50)}, {"G", xbase::Value::number(2)}});
        });
    }
    void select(const char *name) { form->SetGridSelectedPos(field(name)); }

    static QString lastBox()
    {
        // Gives an empty string when no box has been shown, and leaves the list as it is.
        const auto &shown = InteractionService::instance().shownBoxes();
        return shown.empty() ? QString() : shown.back().text;
    }
};

} // namespace

TEST_F(RecodingDialogsTest, RecodeDialogChecksAsksAndRecords)
{
    {
        TRecodeDlg d("AGE");
        EXPECT_EQ(d.windowTitle(), "Recoding values of AGE");
        EXPECT_EQ(d.RecodeS->currentText(), "(1 = 2) (2 = 3) (ELSE = SYSMIS)");
        EXPECT_EQ(d.NewVar->text(), "AGE");
        d.RecodeS->setEditText("(1 = A)");
        d.OKBtnClick();
        // A refused OK leaves the result at 0, which is how these tests see that the dialog stayed
        // open.
        EXPECT_EQ(d.result(), 0);
        // Positions count from 1: in "(1 = A)" the letter is the sixth character.
        EXPECT_EQ(lastBox(), "Invalid character at 6");
        d.RecodeS->setEditText("(1 2)");
        d.OKBtnClick();
        EXPECT_EQ(d.result(), 0);
        // Two values without "=" are noticed at the closing bracket, the fifth character.
        EXPECT_EQ(lastBox(), "Syntax error at 5");
    }
    select("AGE");
    answer<TRecodeDlg>([](TRecodeDlg &d) {
        d.NewVar->setText("T");
        d.RecodeS->setEditText("(35 = 1) (ELSE = 0)");
        d.OKBtnClick();
    });
    InteractionService::instance().queueAnswer(mrYes);
    recorded.clear();
    form->Recode1Click();
    EXPECT_EQ(lastBox(), "Are you sure you want to create T\r\n");
    // AGE is first copied to T and the copy is recoded, so the source variable keeps its values.
    EXPECT_EQ(recorded, (QStringList{"COMPUTE T = AGE;", "RECODE T (35 = 1) (ELSE = 0);"}));
    // 35 matches the first rule and becomes 1; 20 and 50 fall to ELSE and become 0.
    EXPECT_TRUE(sameValues(numbers("T"), {1, 0, 0}));
    // The history keeps the rule list for the next time.
    EXPECT_EQ(TRecodeDlg("AGE").RecodeS->itemText(0), "(35 = 1) (ELSE = 0)");

    // A target the filter names is refused before it is created.
    ASSERT_TRUE(TheDataSet().ApplyQueryState({true, "NAME <> 'NEWT'", false, {}, true}));
    const int fields = table().fieldCount();
    answer<TRecodeDlg>([](TRecodeDlg &d) {
        d.NewVar->setText("NEWT");
        d.OKBtnClick();
    });
    recorded.clear();
    form->Recode1Click();
    EXPECT_EQ(lastBox(), GetIntlString(980));
    // The unchanged field count shows that the refusal left no half-made variable behind.
    EXPECT_EQ(table().fieldCount(), fields);
    EXPECT_TRUE(recorded.isEmpty());
}

TEST_F(RecodingDialogsTest, NumericDummyRankAndQuickCommands)
{
    select("AGE");
    InteractionService::instance().clearShownBoxes();
    // AGE is still selected here, and this command takes text variables, the reverse of the rank
    // and transform commands below.
    form->NumericRecoding();
    EXPECT_EQ(lastBox(), "Recoding string fields only");
    // A text variable gets no rank, question or recorded line.
    select("NAME");
    recorded.clear();
    form->Rank1Click();
    EXPECT_EQ(lastBox(), "NAME is not a numeric variable");
    form->QTransform(1);
    EXPECT_EQ(lastBox(), "NAME is not a numeric variable");
    form->Recode1Click();
    EXPECT_EQ(lastBox(), "Cannot recode string variable");
    EXPECT_TRUE(recorded.isEmpty());

    select("NAME");
    answer<TNumRecodeDlg>([](TNumRecodeDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Numeric recoding of NAME");
        d.NewVarName->setText("C");
        d.fvOne->setChecked(true);
        d.OKBtnClick();
    });
    InteractionService::instance().queueAnswer(mrYes);
    recorded.clear();
    form->NumericRecoding();
    EXPECT_EQ(recorded, QStringList{"NUMRECODE NAME INTO C;"});
    // Codes follow first appearance, not the alphabet: b comes first and gets 1, a gets 2, and the
    // second b gets 1 again.
    EXPECT_TRUE(sameValues(numbers("C"), {1, 2, 1}));

    select("G");
    answer<TDummyDlg>([](TDummyDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Dummy recoding of G");
        EXPECT_EQ(d.Prefix->text(), "G");
        EXPECT_FALSE(d.AllVar->isHidden());
        d.EffectType->setChecked(true);
        EXPECT_TRUE(d.AllVar->isHidden());
        d.Prefix->setText("1X");
        d.OKBtnClick();
        // A prefix starting with a digit is refused, so the dialog is still open for the second
        // try.
        EXPECT_EQ(d.result(), 0);
        d.Prefix->setText("E");
        // The error box above took no answer meant for the question.
        InteractionService::instance().queueAnswer(mrYes);
        d.OKBtnClick();
    });
    recorded.clear();
    form->Dummyrecoding1Click();
    // G has two values, and effect coding needs one variable fewer than there are values, hence 1.
    EXPECT_EQ(lastBox(), "Create 1 and replace 0 dummy variables?\r\n");
    EXPECT_EQ(recorded, QStringList{"DUMMY G/PREFIX=\"E\" EFFECT;"});
    // Cases with G = 1 get 1. The last value, 2, has no variable of its own and is marked by -1.
    EXPECT_TRUE(sameValues(numbers("E1"), {1, 1, -1}));

    select("AGE");
    InteractionService::instance().queueAnswer(mrYes);
    recorded.clear();
    form->Rank1Click();
    EXPECT_EQ(lastBox(), "Are you sure you want to transform AGE into ranks?\r\n");
    EXPECT_EQ(recorded, QStringList{"RANK AGE;"});
    // Ranks replace the values in place: 20 is lowest and gets 1, 35 gets 2, 50 gets 3.
    EXPECT_TRUE(sameValues(numbers("AGE"), {2, 1, 3}));

    // The constant: an empty one is refused and keeps the dialog open.
    answer<TAddConst>([](TAddConst &d) {
        EXPECT_EQ(d.windowTitle(), "Quick transform");
        d.OKBtnClick();
        EXPECT_EQ(d.result(), 0);
        // The message ends with the text that was entered, which is empty here.
        EXPECT_EQ(lastBox(), "Illegal value: ");
        d.AddC->setText("2.5");
        InteractionService::instance().queueAnswer(mrYes);
        d.OKBtnClick();
    });
    recorded.clear();
    form->QTransform(3);
    EXPECT_EQ(lastBox(), "Replace values of AGE?\r\n");
    EXPECT_EQ(recorded, QStringList{"COMPUTE AGE = AGE+2.5;"});
    // The constant is added to the ranks left by the step above: 2, 1, 3 plus 2.5.
    EXPECT_TRUE(sameValues(numbers("AGE"), {4.5, 3.5, 5.5}));
    // No leaves the values.
    InteractionService::instance().queueAnswer(mrNo);
    recorded.clear();
    // No dialog handler is set for this transformation; the No goes straight to its question.
    form->QTransform(8);
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_TRUE(sameValues(numbers("AGE"), {4.5, 3.5, 5.5}));
}

TEST_F(RecodingDialogsTest, AggregateDialogChecksInOrderAndWritesTheFile)
{
    const auto shown = [](TAggregateDlg &d) {
        QStringList names;
        for (int i = 0; i < d.ListVar->count(); ++i)
            names << d.ListVar->item(i)->text();
        return names;
    };
    {
        TAggregateDlg d;
        EXPECT_EQ(d.windowTitle(), "Aggretate file");
        EXPECT_EQ(shown(d), (QStringList{"NAME", "AGE", "G"}));
        d.ListType->setCurrentIndex(1);
        EXPECT_EQ(shown(d), (QStringList{"AGE", "G"}));
        d.ListType->setCurrentIndex(0);
        // Listed in the order in which OK makes its checks. Each step below mends one lack, so
        // that the next check is reached.
        const char *messages[] = {"At least one break variable is required", "At least one new variable is required",
                                  "No statistics selected", "NAME is not a numeric variable"};
        d.OKBtnClick();
        EXPECT_EQ(lastBox(), messages[0]);
        // Row 2 is G, which moves to the break variables and leaves the source list.
        d.ListVar->item(2)->setSelected(true);
        d.MoveButton->click();
        EXPECT_EQ(shown(d), (QStringList{"NAME", "AGE"}));
        d.OKBtnClick();
        EXPECT_EQ(lastBox(), messages[1]);
        d.ListVar->item(0)->setSelected(true);
        d.MoveButton2->click();
        d.OKBtnClick();
        EXPECT_EQ(lastBox(), messages[2]);
        // NAME was accepted as a new variable so far; its type matters once a statistic such as
        // the sum is chosen.
        d.StatSum->setChecked(true);
        d.OKBtnClick();
        EXPECT_EQ(lastBox(), messages[3]);
        EXPECT_EQ(d.result(), 0);
    }
    answer<TAggregateDlg>([](TAggregateDlg &d) {
        // The names go straight into the lists, without the move buttons tested above.
        d.BreakVarList->addItem("G");
        d.IncludeVarList->addItem("AGE");
        d.StatMean->setChecked(true);
        d.StatCount->setChecked(true);
        d.OKBtnClick();
    });
    const QString target = folder + "agg";
    // Stands in for the file dialog. The path is captured by value because the hook can outlive
    // this function; it has no extension, and ".kprj" is added for the non-legacy format.
    ChooseAggregateFile = [target](QWidget *, bool &legacy) {
        legacy = false;
        return target;
    };
    recorded.clear();
    form->Aggregate();
    EXPECT_EQ(recorded, (QStringList{"AGGREGATE AGE", "  /FILE=\"" + target + ".kprj\"", "  /BREAK=\"G\"",
                                     "  / MEAN COUNT;"}));
    EXPECT_TRUE(QFileInfo::exists(target + ".kprj"));
}
