// Replace Text and Replace Value in the data grid: the answers to the
// prompt, the columns left alone, refusals that stop the walk, and the
// numbers the value edits take. Expected cells are worked out by hand from
// the survey fixture (tests/fixtures/data/make_opening_fixtures.py).
#include "core/interaction.h"
#include "core/preference_values.h"
#include "core/startup_state.h"
#include "data/variable_info.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/replace_dlg.h"

#include "opening_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTableView>

namespace {

class GridReplaceTest : public OpenedDataTest
{
protected:
    TDataForm *form = nullptr;
    void SetUp() override
    {
        OpenedDataTest::SetUp();
        openSurvey();
        ShowValueLabels = false;
        form = new TDataForm;
        form->resize(800, 600);
        form->show();
        TheDataSet().ReOpenDataFile();
        InteractionService::instance().clearShownBoxes();
        InteractionService::instance().clearQueuedAnswers();
    }
    void TearDown() override
    {
        InteractionService::instance().clearQueuedAnswers();
        if (VariableInfo *name = VarInfoList.find(QStringLiteral("NAME")))
            name->ReadOnly = false;
        delete form;
        OpenedDataTest::TearDown();
    }
    static xbase::Table &table() { return TheDataSet().Table1; }
    static int field(const char *name) { return table().fieldIndex(name); }
    static QString name(std::uint32_t recno)
    {
        return QString::fromStdString(table().getTextAt(recno, field("NAME"))).trimmed();
    }
    void select(const char *column, int row)
    {
        form->DataGrid->setCurrentIndex(form->GridModel()->index(row, field(column)));
    }
    // Runs a replace as if the user filled the dialog and pressed OK.
    void replace(bool values, const QString &search, const QString &replacement, bool database, bool prompt)
    {
        form->execDialog = [&](QDialog &dialog) {
            auto &dlg = static_cast<TReplaceDlg &>(dialog);
            dlg.FindStr->setEditText(search);
            dlg.ReplaceStr->setEditText(replacement);
            (database ? dlg.RdataBase : dlg.RVariable)->setChecked(true);
            dlg.PromptReplace->setChecked(prompt);
            if (dlg.CaseSensitive)
                dlg.CaseSensitive->setChecked(true);
            dlg.accept();
            return dlg.result();
        };
        if (values)
            form->ReplaceValueClick();
        else
            form->ReplaceTextClick();
    }
};

TEST_F(GridReplaceTest, PromptAnswersDecideEachCell)
{
    // NAME holds Zoë, Bob, Ann, Éva (rows 0-3; record 4 is deleted). The
    // cases run one after the other on the same file.
    struct Case
    {
        std::vector<int> answers;
        QString zoe, bob;
    };
    const Case cases[] = {
        {{mrCancel}, "Zoë", "Bob"},  // Cancel at the first prompt changes nothing
        {{mrNo, mrYes}, "Zoë", "B0b"},
        {{mrAll}, "Z0ë", "B0b"},
    };
    for (const Case &c : cases) {
        InteractionService::instance().clearShownBoxes();
        for (int answer : c.answers)
            InteractionService::instance().queueAnswer(answer);
        select("NAME", 2);  // the walk comes back here
        replace(false, "o", "0", false, true);
        EXPECT_EQ(name(1), c.zoe);
        EXPECT_EQ(name(2), c.bob);
        EXPECT_EQ(form->DataGrid->currentIndex(), form->GridModel()->index(2, field("NAME")));
        QStringList texts;
        for (const BoxRecord &b : boxes())
            texts << b.text;
        EXPECT_EQ(texts.count("Replace expression in this string?"), static_cast<int>(c.answers.size()));
        EXPECT_FALSE(texts.contains("Search string not found"));
    }
    // What the dialog keeps for next time.
    const auto setting = [](const char *section, const char *key) {
        return QString::fromUtf8(MainIni->readBytes(QString::fromLatin1(section), QString::fromLatin1(key)));
    };
    EXPECT_EQ(setting("REPLACE DATA TEXT", "FindStr0"), "o");
    EXPECT_EQ(setting("REPLACE DATA TEXT", "ReplaceStr0"), "0");
    EXPECT_EQ(setting("REPLACE DATA TEXT", "Scope"), "Variable");
    EXPECT_EQ(setting("REPLACE DATA TEXT", "CaseSensitive"), "1");
    EXPECT_EQ(setting("REPLACE DATA TEXT", "PromptReplace"), "1");
}

TEST_F(GridReplaceTest, TextReplaceLeavesPicturesRichTextAndReadOnlyAlone)
{
    select("AGE", 0);
    replace(false, "first", "1st", true, false);  // a memo is written
    EXPECT_EQ(QString::fromStdString(table().getTextAt(1, field("NOTE"))), "1st note");

    const std::string pic = table().getTextAt(1, field("PIC"));
    const std::string doc = table().getTextAt(1, field("DOC"));
    InteractionService::instance().clearShownBoxes();
    replace(false, "IMG", "X", true, false);
    replace(false, "rtf", "X", true, false);
    EXPECT_EQ(table().getTextAt(1, field("PIC")), pic);
    EXPECT_EQ(table().getTextAt(1, field("DOC")), doc);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].text, "Search string not found");

    VarInfoList.find(QStringLiteral("NAME"))->ReadOnly = true;
    replace(false, "Bob", "Rob", true, false);
    EXPECT_EQ(name(2), "Bob");
}

TEST_F(GridReplaceTest, AReplacementACellCannotTakeStopsAtThatCell)
{
    // AGE 34.5 -> "3x.5"; case 1's cell stays and the message names it.
    select("AGE", 0);
    replace(false, "4", "x", false, false);
    EXPECT_EQ(table().getNumberAt(1, field("AGE")), 34.5);
    EXPECT_EQ(errorTexts(), QStringList{"Illegal value: 3x.5 (AGE, case 1)"});
}

TEST_F(GridReplaceTest, EmptyValueFillsOnlyEmptyNumericCells)
{
    // Empty numeric cells: AGE of case 3 (NULL), SEX of case 2 (-214748364),
    // INCOME of cases 2 (-1.66e308) and 3 (NULL), GENDER2 of case 3 (NULL).
    select("AGE", 0);
    replace(true, "", "9", true, false);
    EXPECT_EQ(table().getNumberAt(3, field("AGE")), 9.0);
    EXPECT_EQ(table().getNumberAt(2, field("SEX")), 9.0);
    EXPECT_EQ(table().getNumberAt(2, field("INCOME")), 9.0);
    EXPECT_EQ(table().getNumberAt(3, field("INCOME")), 9.0);
    EXPECT_EQ(table().getNumberAt(3, field("GENDER2")), 9.0);
    // Filled cells, text and date cells are not touched.
    EXPECT_EQ(table().getNumberAt(1, field("AGE")), 34.5);
    EXPECT_EQ(table().getNumberAt(5, field("INCOME")), 0.0);
    EXPECT_TRUE(table().isNullAt(2, field("BIRTH")));
    EXPECT_TRUE(table().getTextAt(2, field("NOTE")).empty());
}

TEST_F(GridReplaceTest, AValueSomeColumnCannotTakeChangesNothing)
{
    // 1.5 is no whole number for the integer SEX: refused before any write,
    // AGE's 34.5 -> 1.5 included.
    select("AGE", 0);
    replace(true, "34.5", "1.5", true, false);
    EXPECT_EQ(table().getNumberAt(1, field("AGE")), 34.5);
    EXPECT_EQ(errorTexts(), QStringList{"Illegal value: 1.5"});

    // One column alone takes it; "," reads as the decimal point.
    replace(true, "34,5", "1.5", false, false);
    EXPECT_EQ(table().getNumberAt(1, field("AGE")), 1.5);
    const auto setting = [](const char *key) {
        return QString::fromUtf8(MainIni->readBytes(QStringLiteral("REPLACE VALUE"), QString::fromLatin1(key)));
    };
    EXPECT_EQ(setting("FindStr0"), "34,5");
    EXPECT_EQ(setting("FindStr1"), "34.5");
    EXPECT_EQ(setting("Scope"), "Variable");
    EXPECT_EQ(setting("CaseSensitive"), "");
}

TEST(ReplaceValueText, OnlyNumbersOrTheEmptyText)
{
    const std::pair<const char *, bool> cases[] = {
        {"", true},  {"12", true}, {"-1", true},  {"1,5", true}, {"2.", true},
        {"-", false}, {".", false}, {"1e5", false}, {"abc", false}, {"1.2.3", false},
    };
    for (const auto &[text, ok] : cases)
        EXPECT_EQ(IsReplaceValueText(QString::fromLatin1(text)), ok) << text;
}

} // namespace
