// Replace Text and Replace Value in the data grid: the answers to the
// prompt, the columns left alone, refusals that stop the walk, and the
// numbers the value edits take. Expected cells are worked out by hand from
// the survey fixture (tests/fixtures/data/make_opening_fixtures.py).
#include "core/interaction.h"
#include "core/preference_values.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "data/variable_info.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/replace_dlg.h"

#include "opening_support.h"

#include <QCheckBox>
#include <QFile>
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

TEST_F(GridReplaceTest, AValueIsComparedAsTheCellWritesIt)
{
    // A cell matches when its text (its variable's decimals, ten
    // significant digits) reads as the searched number, not its stored
    // value. Worked by hand; the doubles' exact values from Python's
    // decimal.Decimal.
    struct Case
    {
        const char *column;
        double stored;
        const char *search;
        bool replaced;
    } cases[] = {
        {"AGE", 34.45, "34.5", true},      // 34.4500000000000028... shows "34.5"
        {"AGE", 34.449, "34.5", false},    // "34.4"
        {"INCOME", 1234.499, "1234,5", true},  // "1234.50"
        {"INCOME", 1234.494, "1234.5", false},  // "1234.49"
        {"INCOME", 12345678901.2, "12345678900", true},  // "1.234567890E+10"
        {"INCOME", 12345678901.2, "12345678901", false},
        {"SEX", 1, "1.0", true},
        {"SEX", 1, "1.5", false},
    };
    for (const Case &c : cases) {
        table().goToRecno(1);
        table().edit();
        table().setNumber(field(c.column), c.stored);
        table().post();
        InteractionService::instance().clearShownBoxes();
        select(c.column, 0);
        replace(true, QString::fromLatin1(c.search), "7", false, false);
        EXPECT_EQ(table().getNumberAt(1, field(c.column)), c.replaced ? 7.0 : c.stored) << c.column << " " << c.stored;
        QStringList texts;
        for (const BoxRecord &b : boxes())
            texts << b.text;
        EXPECT_EQ(texts.contains("Search string not found"), !c.replaced) << c.column << " " << c.stored;
    }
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

TEST_F(GridReplaceTest, ValuesTooWideForAColumnAndTextsTooLongForOne)
{
    // CODE C(5) and AMT N(5,1), added to the survey; AMT of case 1 is 34.5
    // like its AGE, case 2's 1.5.
    ASSERT_NO_THROW(table().restructure("CODE,CHAR,5;AMT,NUMERIC,5,1", "", ""));
    TheDataSet().ReOpenDataFile();
    const auto put = [](std::uint32_t recno, const char *code, double amount) {
        table().goToRecno(recno);
        table().edit();
        table().setText(field("CODE"), code);
        table().setNumber(field("AMT"), amount);
        table().post();
    };
    put(1, "b", 34.5);
    put(2, "abcd", 1.5);
    put(3, "b", 1.5);
    InteractionService::instance().clearShownBoxes();
    const auto tableBytes = [] {
        QFile f(DataFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // With one decimal AMT holds five places: "1000.0" and "-100.0" take
    // six and are refused before AGE changes, the table byte for byte as
    // it was; "999.0" and "-99.0" fit exactly.
    const QByteArray before = tableBytes();
    select("AGE", 0);
    for (const char *text : {"1000", "-100"}) {
        InteractionService::instance().clearShownBoxes();
        replace(true, "34.5", text, true, false);
        EXPECT_EQ(errorTexts(), QStringList{QString("Illegal value: ") + text});
        EXPECT_EQ(table().getNumberAt(1, field("AGE")), 34.5);
        EXPECT_EQ(table().getNumberAt(1, field("AMT")), 34.5);
        EXPECT_EQ(tableBytes(), before);
    }
    QString from = "34.5";
    for (const char *text : {"999", "-99"}) {
        InteractionService::instance().clearShownBoxes();
        replace(true, from, text, true, false);
        EXPECT_TRUE(errorTexts().isEmpty()) << text;
        EXPECT_EQ(table().getNumberAt(1, field("AMT")), QString(text).toDouble());
        EXPECT_EQ(table().getNumberAt(1, field("AGE")), QString(text).toDouble());
        from = text;
    }

    // Text: "abbbcd" is six characters for C(5). Case 1 was replaced, case
    // 2 stops the walk unchanged, case 3 is not reached.
    InteractionService::instance().clearShownBoxes();
    select("CODE", 0);
    replace(false, "b", "bbb", false, false);
    EXPECT_EQ(table().getTextAt(1, field("CODE")), "bbb");
    EXPECT_EQ(table().getTextAt(2, field("CODE")), "abcd");
    EXPECT_EQ(table().getTextAt(3, field("CODE")), "b");
    EXPECT_EQ(errorTexts(), QStringList{"Illegal value: abbbcd (CODE, case 2)"});
}

TEST_F(GridReplaceTest, ReplacingInTheSortKeyVisitsEachCaseOnce)
{
    // NAME is the sort key; "a" -> "aa" moves case 1 ("a") behind case 2
    // ("a!": "!" sorts before "a") while the walk runs.
    const std::pair<std::uint32_t, const char *> names[] = {{1, "a"}, {2, "a!"}, {3, "Ann"}, {5, "ba"}};
    for (const auto &[recno, text] : names) {
        table().goToRecno(recno);
        table().edit();
        table().setText(field("NAME"), text);
        table().post();
    }
    QueryState sorted;
    sorted.IsSortActive = true;
    sorted.SortExp = "NAME";
    ASSERT_TRUE(TheDataSet().ApplyQueryState(sorted));
    select("NAME", 0);
    replace(false, "a", "aa", false, false);
    EXPECT_EQ(name(1), "aa");
    EXPECT_EQ(name(2), "aa!");
    EXPECT_EQ(name(3), "Ann");  // the search is case-sensitive here
    EXPECT_EQ(name(5), "baa");
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(GridReplaceTest, GaugeFollowsTheWalkEveryTwentyCases)
{
    // 45 more cases make 49 shown: the gauge is set at cases 0, 20 and 40
    // (20 * 100 / 49 = 40.8, 40 * 100 / 49 = 81.6, cut to whole numbers),
    // then reset.
    for (int i = 0; i < 45; ++i) {
        table().append();
        table().setText(field("NAME"), "x");
        table().post();
    }
    TheDataSet().ReOpenDataFile();
    ASSERT_EQ(form->GridModel()->rowCount(), 49);
    std::vector<int> gauge;
    ShellHooks.setGauge = [&gauge](int position) { gauge.push_back(position); };
    select("NAME", 0);
    replace(false, "x", "y", false, false);
    EXPECT_EQ(gauge, (std::vector<int>{0, 40, 81, 0}));
    EXPECT_EQ(name(49), "y");
}

TEST_F(GridReplaceTest, TextDialogForgetsItsTextsWhileAScriptRuns)
{
    select("NAME", 0);
    replace(false, "Bob", "Rob", false, false);
    replace(true, "61", "62", true, false);
    const struct
    {
        bool values;
        const char *search;
    } cases[] = {{false, ""}, {true, "61"}};
    ScriptRunning = true;
    for (const auto &c : cases) {
        std::unique_ptr<TReplaceDlg> dlg(c.values ? new TReplaceValueDlg : new TReplaceDlg);
        EXPECT_EQ(dlg->FindStr->currentText(), c.search) << c.values;
    }
    ScriptRunning = false;
    TReplaceDlg restored;
    EXPECT_EQ(restored.FindStr->currentText(), "Bob");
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
