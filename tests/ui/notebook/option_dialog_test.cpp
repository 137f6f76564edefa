// The widgets: the numeric edit, and the generated dialog mirroring its
// option set.
#include "option_test_support.h"

#include "widgets/radio_group.h"
#include "core/random_generator.h"
#include "core/settings_text.h"
#include "ui/notebook/num_edit.h"
#include "ui/notebook/option_dialog.h"
#include "platform/ini_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Runs a test body in the C locale and in a locale with a decimal comma.
class NumEditTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    // The default locale holds for the whole program, so it is put back for the tests that follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    static QChar sep() { return LocaleDecimalSeparator(); }
    // The text with "." standing for the locale's separator.
    static QString local(const char *text) { return QString::fromLatin1(text).replace('.', sep()); }
};

TEST_P(NumEditTest, TypedKeys)
{
    struct Case
    {
        const char *typed;
        bool positiveOnly;
        bool integerOnly;
        // Both "." and "," are taken as the separator and appear as the locale's own. A second
        // separator or second minus is dropped: "1.2.3" gives "1.23". With IntegerOnly the
        // separator goes but the digits stay, so "-1.5" gives "-15".
        const char *shown;  // "." for the locale's separator
    };
    const Case cases[] = {
        {"3.5", false, false, "3.5"},
        {"3,5", false, false, "3.5"},
        {"1.2.3", false, false, "1.23"},
        {"--5", false, false, "-5"},
        {"5-", false, false, "5-"},  // the minus sign's place is not checked
        {"-1.5", true, false, "1.5"},
        {"-1.5", false, true, "-15"},
        {"1e5 x+", false, false, "15"},
    };
    for (const Case &c : cases) {
        TNumEdit edit;
        edit.PositiveOnly = c.positiveOnly;
        edit.IntegerOnly = c.integerOnly;
        // The keys arrive one by one, so each is judged against the text already in the edit.
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), local(c.shown)) << c.typed;
    }
    TNumEdit edit;
    QTest::keyClicks(&edit, "3.5");
    EXPECT_EQ(edit.Value(), 3.5);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Backspace passes the filter, and a separator left at the end is allowed while typing.
    EXPECT_EQ(edit.text(), local("3."));
    edit.setText("5-");
    edit.RangeMinimum = -7;
    // "5-" can be typed but is no number, so the value falls back to the range minimum.
    EXPECT_EQ(edit.Value(), -7);
    edit.clear();
    // An empty edit counts as 0, even though the minimum is still -7 here.
    EXPECT_EQ(edit.Value(), 0);
    // Characters beyond Latin-1 never pass.
    EXPECT_TRUE(FilterNumEditKey(QChar(0x20AC), "", false, false, sep()).isNull());
}

TEST_P(NumEditTest, PastedTextIsFiltered)
{
    TNumEdit edit;
    edit.setText("7");
    edit.end(false);
    QApplication::clipboard()->setText("a1,2-3.4");
    QTest::keySequence(&edit, QKeySequence::Paste);
    // Pasting goes through the same rules as typing: "a" is dropped, "," becomes the separator,
    // the first "-" stays, and the later "." is dropped as a second separator.
    EXPECT_EQ(edit.text(), local("71.2-34"));
    edit.PositiveOnly = true;
    edit.selectAll();
    QTest::keySequence(&edit, QKeySequence::Paste);
    // The selected text is being replaced, so its separator does not count against the pasted one.
    // The minus is now dropped by PositiveOnly.
    EXPECT_EQ(edit.text(), local("1.234"));
}

TEST_P(NumEditTest, LeavingForcesTheRange)
{
    struct Case
    {
        const char *text;
        double min;
        double max;
        const char *after;
        // How often rangeForced is expected. An empty edit counts as 0: it stays empty in 0 to 1
        // but becomes "2" in 2 to 4. Text that is no number goes to the minimum, so "5-" in 1 to 3
        // gives "1".
        int beeps;
    };
    const Case cases[] = {
        {"1.5", 0, 1, "1", 1}, {"0.5", 0, 1, "0.5", 0}, {"", 0, 1, "", 0},   {"", 2, 4, "2", 1},
        {"-", 0, 1, "0", 1},   {"5-", 1, 3, "1", 1},    {"-9", -2, 2, "-2", 1}, {"0.25", 0.5, 1, "0.5", 1},
    };
    for (const Case &c : cases) {
        TNumEdit edit;
        edit.RangeCheck = true;
        edit.RangeMinimum = c.min;
        edit.RangeMaximum = c.max;
        edit.setNumberText(c.text);
        QSignalSpy beeps(&edit, &TNumEdit::rangeForced);
        QSignalSpy left(&edit, &TNumEdit::left);
        // The event is sent straight to the edit, so the test needs no shown window and no real
        // focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(&edit, &out);
        EXPECT_EQ(edit.text(), local(c.after)) << c.text;
        EXPECT_EQ(beeps.count(), c.beeps) << c.text;
        // left is emitted whether or not the value had to be forced.
        EXPECT_EQ(left.count(), 1);
    }
    // Without RangeCheck leaving changes nothing.
    TNumEdit free;
    free.setText("9");
    free.RangeMaximum = 1;
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&free, &out);
    EXPECT_EQ(free.text(), "9");
}

TEST_P(NumEditTest, StoredTextIsShownInTheLocale)
{
    TNumEdit edit;
    // The text is given with a point, as in the settings. Under de_DE it shows as "0,4", and the
    // value is 0.4 in both locales.
    edit.setText("0.4");
    edit.show();
    EXPECT_EQ(edit.text(), local("0.4"));
    EXPECT_EQ(edit.Value(), 0.4);
}

// Every TEST_P above runs once for each locale, with decimal point and decimal comma.
INSTANTIATE_TEST_SUITE_P(Locales, NumEditTest, ::testing::Values("C", "de_DE"));

class OptionDialogTest : public OptionTest
{
};

TEST_F(OptionDialogTest, TheDialogMirrorsItsOptionSet)
{
    OptionSet &set = CreateOptions("opTtest");
    set.activate();
    TOptionDialog dialog(set);
    EXPECT_EQ(dialog.windowTitle(), "T-test options");
    EXPECT_EQ(dialog.pages()->count(), 2);

    // From the widgets to the set, and the set's reactions back.
    auto *design = qobject_cast<RadioGroup *>(dialog.control("Design"));
    ASSERT_NE(design, nullptr);
    // The dialog is not shown in this test, so isVisible would be false for everything.
    // isVisibleTo tells whether the holder would appear along with the dialog.
    EXPECT_FALSE(dialog.holder("Value1")->isVisibleTo(&dialog));
    design->setItemIndex(1);
    EXPECT_EQ(set.item("Design"), 1);
    EXPECT_TRUE(dialog.holder("Value1")->isVisibleTo(&dialog));
    auto *barChart = qobject_cast<QCheckBox *>(dialog.control("BarChart"));
    EXPECT_FALSE(dialog.control("UpperBar")->isEnabled());
    barChart->setChecked(true);
    EXPECT_TRUE(dialog.control("UpperBar")->isEnabled());

    // From the set to the widgets; a group may show no checked button.
    set.setChecked("NormalCurve", true);
    EXPECT_TRUE(qobject_cast<QCheckBox *>(dialog.control("NormalCurve"))->isChecked());
    // A click cannot uncheck the chosen button of an exclusive group, but the set can. Both
    // buttons must then be off, without the other one being checked in its place.
    set.setChecked("Test_TwoTails", false);
    EXPECT_FALSE(qobject_cast<QRadioButton *>(dialog.control("Test_TwoTails"))->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton *>(dialog.control("Test_OneTail"))->isChecked());
    qobject_cast<QRadioButton *>(dialog.control("Test_OneTail"))->setChecked(true);
    EXPECT_TRUE(set.checked("Test_OneTail"));

    // A double click on a group toggles its boxes.
    QTest::mouseDClick(dialog.control("GroupBox2"), Qt::LeftButton);
    EXPECT_TRUE(set.checked("ErrorBar"));
    EXPECT_TRUE(set.checked("LinkBars"));
}

TEST_F(OptionDialogTest, ATableButtonRunsItsAction)
{
    OptionSet &set = CreateOptions("opFull");
    set.activate();
    TOptionDialog dialog(set);
    auto *shuffle = qobject_cast<QPushButton *>(dialog.control("Button1"));
    ASSERT_NE(shuffle, nullptr);
    EXPECT_EQ(shuffle->text(), "Shu&ffle");
    auto *seed = qobject_cast<TNumEdit *>(dialog.control("Seed"));
    ASSERT_NE(seed, nullptr);
    // The edit is emptied first, so a seed found in it after the click must come from the button's
    // action. The global, the set and the edit all have to agree afterwards.
    seed->setText("");
    RandomSeed = 0;
    dialog.show();
    QTest::mouseClick(shuffle, Qt::LeftButton);
    EXPECT_EQ(set.text("Seed"), QString::number(RandomSeed));
    EXPECT_EQ(seed->text(), QString::number(RandomSeed));
    EXPECT_EQ(dialog.result(), 0);  // the dialog stays open
    // The table's Choose row is not shown twice beside the dialog's own button.
    EXPECT_TRUE(dialog.holder("BitBtn1")->isHidden());
}

TEST_F(OptionDialogTest, OkWaitsForTheVariablesCancelKeepsTheSettings)
{
    int chooserShown = 0;
    // Stands in for the variable chooser and picks variables when called. The first OK finds none,
    // opens the chooser and neither closes the dialog nor saves; the second OK is accepted and
    // writes the settings.
    OptionSetServices.openChooser = [&] {
        ++chooserShown;
        choose(1, 1);
    };
    OptionSet &set = CreateOptions("opBreak");
    set.activate();
    {
        TOptionDialog dialog(set);
        set.setText("RangeFrom", "2");
        dialog.OKBtn->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(chooserShown, 1);
        EXPECT_EQ(IniReadText(*MainIni, "BREAKDOWN", "RangeFrom", "<none>"), "<none>");
        dialog.OKBtn->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(IniReadText(*MainIni, "BREAKDOWN", "RangeFrom", "<none>"), "2");
    }
    OptionSet &again = CreateOptions("opBreak");
    again.activate();
    TOptionDialog dialog(again);
    again.setText("RangeFrom", "9");
    dialog.CancelBtn->click();
    EXPECT_EQ(again.modalResult, mrCancel);
    // The 9 reached the set but not the settings, which still hold the 2 from the accepted dialog.
    EXPECT_EQ(IniReadText(*MainIni, "BREAKDOWN", "RangeFrom", "<none>"), "2");
}

TEST_F(OptionDialogTest, LeavingTheWidthSetsSigma)
{
    OptionSet &set = CreateOptions("opTimeSeries");
    set.activate();
    TOptionDialog dialog(set);
    auto *width = qobject_cast<TNumEdit *>(dialog.control("ConfidenceWidth"));
    ASSERT_NE(width, nullptr);
    EXPECT_TRUE(width->RangeCheck);
    width->setText("99");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(width, &out);
    // Sigma follows when the edit is left: 99% of a normal distribution lies within 2.576 standard
    // deviations of the mean.
    EXPECT_EQ(qobject_cast<TNumEdit *>(dialog.control("Sigma"))->text(), "2.576");
    width->setText("150");
    QApplication::sendEvent(width, &out);
    // The width is forced to its maximum first, and the forced value is what the set receives.
    EXPECT_EQ(width->text(), "99.999");
    EXPECT_EQ(set.text("ConfidenceWidth"), "99.999");
}

TEST_F(OptionDialogTest, PagesGridsAndPerAnalysisSetUp)
{
    // The three variables chosen here become the three rows of the order grid, with X3 in the last
    // one.
    choose(3, 1);
    OptionSet &multReg = CreateOptions("opMultRegress");
    multReg.activate();
    TOptionDialog dialog(multReg);
    QTabWidget *pages = dialog.pages();
    EXPECT_FALSE(pages->isTabVisible(2));
    // The order page depends on the method: it is hidden at first and appears with item 0.
    multReg.setItem("Method", 0);
    EXPECT_TRUE(pages->isTabVisible(2));
    EXPECT_EQ(pages->tabText(2), "Order");
    auto *grid = qobject_cast<QTableWidget *>(dialog.control("OrderGrid"));
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(2, 0)->text(), "X3");
    grid->item(2, 1)->setText("2");
    // An edit in a cell goes to the same row and column of the set's grid.
    EXPECT_EQ(multReg.grid("OrderGrid").rows[2][1], "2");

    bool checked = false;
    // This hook replaces showing the dialog. It builds one on the set it is given, and its false
    // makes ApplyScriptOptions return false.
    OptionApplication.showDialog = [&](OptionSet &set) {
        TOptionDialog shown(set);
        EXPECT_EQ(shown.windowTitle(), "Inter-raters agreement table options");
        // Hidden by the set, not by a page that is not shown.
        EXPECT_TRUE(shown.holder("Cross1")->isHidden());
        EXPECT_FALSE(shown.holder("Rater1")->isHidden());
        EXPECT_EQ(qobject_cast<QCheckBox *>(shown.control("PrintTable"))->text(), "A&greement table");
        EXPECT_EQ(shown.pages()->currentIndex(), 0);
        checked = true;
        return false;
    };
    EXPECT_FALSE(ApplyScriptOptions(2));
    // Without this flag the test would pass even if the hook, and the checks inside it, had not
    // run.
    EXPECT_TRUE(checked);
}

} // namespace
