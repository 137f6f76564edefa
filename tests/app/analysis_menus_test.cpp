// The Data and Statistics menus: their items, the analysis each runs,
// "Previous Analysis..." (F5), the hidden items' shortcuts and fast delete.
#include "frame_fixture.h"

#include "core/file_helpers.h"
#include "notebook/command_table.h"
#include "platform/ini_file.h"
#include "platform/xbase/table.h"
#include "qstring_print.h"
#include "ui/notebook/choose_xy.h"
#include "ui/script/script_editor.h"

#include "file_utils.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// What the stand-in handlers of the command table saw.
QStringList g_ran;

// A command handler is a plain function pointer and cannot carry data, so the number of the word
// is a template argument: each N gives a separate function. ran<0> notes T-TEST, ran<1> DESC and
// ran<2> FREQUENCY, whatever command it is installed under.
template <int N>
void ran()
{
    static const char *const words[] = {"T-TEST", "DESC", "FREQUENCY"};
    g_ran << words[N];
}

// Lets the menu items be triggered without running an analysis. SetUp replaces three handlers in
// the command table, which outlives a single test, and TearDown puts the earlier ones back; g_ran
// then lists, in order, which handlers ran.
class AnalysisMenusTest : public MainFrameTest
{
protected:
    // The command word and the handler it had before the swap, in the order the swaps were made.
    std::vector<std::pair<QString, void (*)()>> saved;

    void SetUp() override
    {
        MainFrameTest::SetUp();
        g_ran.clear();
        // The analyses themselves are tested with their engines.
        standIn("T-TEST", ran<0>);
        standIn("DESC", ran<1>);
        standIn("FREQUENCY", ran<2>);
        // The items' enabled state follows the handlers just when this is called, so it comes
        // after the swaps.
        Main->UpdateMenusButtons();
    }
    void TearDown() override
    {
        for (const auto &[word, handler] : saved)
            SetCommandHandler(word, handler);
        MainFrameTest::TearDown();
    }
    // Saves the present handler before replacing it. The word must exist in the command table,
    // since the result of the lookup is dereferenced. A null handler is allowed and takes the
    // command's handler away.
    void standIn(const QString &word, void (*handler)())
    {
        saved.emplace_back(word, FindAnalysisCommand(word)->handler);
        SetCommandHandler(word, handler);
    }
    static QAction *item(const char *name) { return Main->item(name); }
    // The menu an item sits in.
    static QString parentMenu(const char *name)
    {
        for (QMenu *m : Main->findChildren<QMenu *>())
            if (m->actions().contains(item(name)))
                return m->objectName();
        return {};
    }
};

TEST_F(AnalysisMenusTest, ItemsSitInTheirMenusWithTheirCaptionsAndKeys)
{
    const struct
    {
        // The caption includes the ampersand of its mnemonic, and menu is the object name of the
        // menu, not its visible title. An empty shortcut means that no key is compared, not that
        // the item has none.
        const char *name, *caption, *menu, *shortcut;
    } items[] = {
        {"ChooseX_Y", "&Choose X-Y", "StatisticsMenu", "F4"},
        {"List", "&List...", "Descriptives", ""},
        {"DescriptiveAnalysis", "&Descriptives", "Descriptives", ""},
        {"Frequency", "&Frequency...", "Descriptives", ""},
        {"Crosstab", "&Crosstab...", "Tables", ""},
        {"InterRaters", "&Inter-Raters...", "Tables", ""},
        {"Banner", "&Banner...", "Tables", ""},
        {"Breakdown", "&Breakdown...", "Tables", ""},
        {"Ttests", "&T-tests...", "Comparison", ""},
        {"OnewayAnova", "&Oneway Anova...", "Comparison", ""},
        {"GLMAnovaAncova", "&GLM Anova/Ancova...", "Comparison", ""},
        {"Correlations", "&Correlations...", "Regression", ""},
        {"RegressionAnalysis", "&Regression...", "Regression", ""},
        {"MultipleRegression", "&Multiple Regression...", "Regression", ""},
        {"PartialCorrelations", "&Partial correlations...", "Regression", ""},
        {"TimeSeriesAnalysis", "&Time series Plot...", "TimeSeries", ""},
        {"SingleCaseDesign", "&Single Case Design...", "TimeSeries", ""},
        {"Reliability", "&Reliability...", "ScalesTesting", ""},
        {"Sensitivity", "&Sensitivity...", "ScalesTesting", ""},
        {"ItemAnalysis", "&Item analysis...", "ScalesTesting", ""},
        {"BinomialTest", "&Binomial Test...", "Nonparametrics", ""},
        {"ChisquareTest", "&Chi-square Test...", "Nonparametrics", ""},
        {"RunsTest", "&Runs Test...", "Nonparametrics", ""},
        {"McNemar", "&McNemar...", "Nonparametrics", ""},
        {"MannWhitney", "M&ann-Whitney...", "Nonparametrics", ""},
        {"Wilcoxon", "&Wilcoxon...", "Nonparametrics", ""},
        {"Sign", "&Sign Test...", "Nonparametrics", ""},
        {"KSOneSample", "&One sample...", "KolmogorovSmirnov", ""},
        {"KSTwoSamples", "&Two samples...", "KolmogorovSmirnov", ""},
        {"MedianTest", "Me&dian Test...", "Nonparametrics", ""},
        {"MosesTest", "M&oses Test...", "Nonparametrics", ""},
        {"KruskalWallis", "Kr&uskal-Wallis...", "Nonparametrics", ""},
        {"Friedman", "&Friedman", "Nonparametrics", ""},
        {"NparMatrix", "&Npar Matrix...", "Nonparametrics", ""},
        {"MultFreq", "&Frequency...", "MultipleResponses", ""},
        {"MultCrosstab", "&Crosstab...", "MultipleResponses", ""},
        {"MultInterRaters", "&Inter-Raters...", "MultipleResponses", ""},
        {"BootOneVariable", "&One Variable...", "Bootstrap", ""},
        {"BootTwoVariables", "&Two Variables...", "Bootstrap", ""},
        {"Random", "&Random...", "Bootstrap", ""},
        {"FullAnalysis", "&Full Analysis...", "Bootstrap", ""},
        {"Extraction", "&Extraction...", "Bootstrap", ""},
        {"FactorAnalysis", "&Factor Analysis...", "Other", ""},
        {"PrincipalComponentAnalysis", "&Principal Component Analysis (MVSP)...", "Other", ""},
        {"PrincipalCoordinates", "&Principal coordinates (MVSP)...", "Other", ""},
        {"CorrespondenceAnalysis", "&Correspondence Analysis (MVSP)...", "Other", ""},
        {"Clusteranalysis", "Cl&uster Analysis (MVSP)...", "Other", ""},
        {"DiversityAnalysis", "&Diversity Analysis (MVSP)...", "Other", ""},
        {"ContentAnalysis", "Content Analysis...", "StatisticsMenu", ""},
        {"RecallLastAnalysis", "Previous Analysis...", "StatisticsMenu", ""},
        {"DefineVariable", "Define &Variable...", "DataMenu", "F10"},
        {"SetsOfVariables", "S&ets of Variables...", "DataMenu", ""},
        {"AddVariables", "&Add Variables...", "DataMenu", ""},
        {"DeleteVariables", "&Delete Variables..", "DataMenu", ""},
        {"ReorderVariables", "Re&order Variables...", "DataMenu", ""},
        {"Compute", "&Compute...", "TransformVariable", ""},
        {"RemoveMean", "Remove &mean", "QuickTransform", ""},
        {"Recode", "R&ecode...", "TransformVariable", ""},
        {"Rank", "&Rank...", "TransformVariable", ""},
        {"DummyRecoding", "&Dummy Recoding...", "TransformVariable", ""},
        {"NumericRecoding", "&Numeric Recoding...", "TransformVariable", ""},
        {"Computestring1", "Compute &String...", "TransformVariable", ""},
        {"VariableStatistics", "Varia&ble Statistics", "DataMenu", "F7"},
        {"DeleteRecord", "Delete &Case", "DataMenu", ""},
        {"FilterRecords", "&Filter Cases...", "DataMenu", ""},
        {"SortRecords", "&Sort Cases...", "DataMenu", ""},
        {"Findduplicates1", "Find duplicates...", "DataMenu", ""},
        {"Numeric1", "Numeric", "GridView", ""},
        {"Labels1", "Labels", "GridView", ""},
        {"GotoVariable", "&Go To...", "DataMenu", "Ctrl+G"},
        {"Aggregate1", "A&ggregate...", "DataFiles", ""},
    };
    openSurvey();
    for (const auto &i : items) {
        QAction *a = item(i.name);
        // Fatal, because the action is dereferenced right below; the name printed tells which row
        // of the table failed.
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), i.caption) << i.name;
        EXPECT_EQ(parentMenu(i.name), i.menu) << i.name;
        if (*i.shortcut) {
            EXPECT_EQ(a->shortcut(), QKeySequence(i.shortcut)) << i.name;
        }
    }
    // The two hidden items without an action are left out.
    EXPECT_EQ(item("RepeatedmeasureANOVA1"), nullptr);
    EXPECT_EQ(item("SurvivalAnalysis"), nullptr);
}

TEST_F(AnalysisMenusTest, AnAnalysisItemIsEnabledOnceItsCommandHasAHandler)
{
    openSurvey();
    Main->UpdateMenusButtons();
    EXPECT_TRUE(item("Ttests")->isEnabled());
    // A command without a handler (the factor analysis's taken away): the
    // item waits for its handler.
    standIn("FACTOR", nullptr);
    Main->UpdateMenusButtons();
    EXPECT_FALSE(item("FactorAnalysis")->isEnabled());
    // Set directly this time. A second standIn() would save the null handler as well, and TearDown
    // would put that back last.
    SetCommandHandler("FACTOR", ran<2>);
    Main->UpdateMenusButtons();
    EXPECT_TRUE(item("FactorAnalysis")->isEnabled());
    item("FactorAnalysis")->trigger();
    // ran<2> notes FREQUENCY even when installed for FACTOR, so this word proves that the factor
    // item ran the handler of its own command.
    EXPECT_EQ(g_ran, QStringList({"FREQUENCY"}));
    // Without a data file the whole menu is off.
    TheDataSet().CloseDataFile();
    Main->UpdateMenusButtons();
    // The action that opens the menu is what gets disabled, so the items need not be looked at one
    // by one.
    EXPECT_FALSE(Main->menu("StatisticsMenu")->menuAction()->isEnabled());
}

TEST_F(AnalysisMenusTest, PreviousAnalysisRepeatsTheLastRememberedItem)
{
    openSurvey();
    QAction *recall = item("RecallLastAnalysis");
    // Before any analysis: nothing.
    recall->trigger();
    // Recalling with nothing remembered runs nothing and leaves the remembered name empty.
    EXPECT_TRUE(g_ran.isEmpty());
    EXPECT_TRUE(Main->LastAnalysisHandler.isEmpty());

    item("Ttests")->trigger();
    recall->trigger();
    recall->trigger();
    // One run from the item itself and one from each recall; recalling does not use up what is
    // remembered.
    EXPECT_EQ(g_ran, QStringList({"T-TEST", "T-TEST", "T-TEST"}));
    // Descriptives is not remembered.
    item("DescriptiveAnalysis")->trigger();
    recall->trigger();
    // The first three entries are the t-tests above. Descriptives runs when chosen, yet the recall
    // after it still gives the t-test.
    EXPECT_EQ(g_ran.mid(3), QStringList({"DESC", "T-TEST"}));
    // What is kept is the name of the menu item, not the command word.
    EXPECT_EQ(Main->LastAnalysisHandler, "Ttests");

    // A script's analysis does not change what F5 repeats.
    item("Frequency")->trigger();
    ScriptEditor->setLines({"T-TEST AGE BY SEX;"});
    ScriptEditor->RunScript(0);
    EXPECT_EQ(g_ran.last(), "T-TEST");
    // Emptied so that the next comparison sees the recall's run alone.
    g_ran.clear();
    recall->trigger();
    EXPECT_EQ(g_ran, QStringList({"FREQUENCY"}));
    // Nor does a sender that is no menu item.
    Main->SetLastmenu(Main);
    // The recall item must not be remembered either; otherwise the next F5 would point at itself
    // instead of at an analysis.
    Main->SetLastmenu(recall);
    EXPECT_EQ(Main->LastAnalysisHandler, "Frequency");
}

TEST_F(AnalysisMenusTest, HiddenItemsAreOffTheMenuAndTheirKeysStillWork)
{
    openSurvey();
    Main->activateWindow();
    // Qt delivers a shortcut in the active window, so the F5 pressed below would be lost without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main));
    activate(DataForm);
    const struct
    {
        const char *name, *key;
    } hidden[] = {{"RecordLabels", "Ctrl+L"},
                  {"Temp1", "Alt+Backspace"},
                  {"Fastdelete1", "Shift+Alt+Backspace"},
                  {"RecallLastAnalysis", "F5"}};
    for (const auto &h : hidden) {
        EXPECT_FALSE(item(h.name)->isVisible()) << h.name;
        // Qt does not fire the shortcut of an invisible action, so a second action, named after
        // the item with "Key" added, holds the key while the item is hidden.
        QAction *carrier = Main->findChild<QAction *>(QString(h.name) + "Key");
        ASSERT_NE(carrier, nullptr) << h.name;
        EXPECT_EQ(carrier->shortcut(), QKeySequence(h.key)) << h.name;
    }
    EXPECT_FALSE(item("Findduplicates1")->isVisible());
    EXPECT_FALSE(item("Computestring1")->isVisible());

    // F5 pressed on the window repeats the t-test.
    item("Ttests")->trigger();
    QTest::keyClick(Main, Qt::Key_F5);
    // One run from the item and one from the key, although the recall item itself is not visible.
    EXPECT_EQ(g_ran, QStringList({"T-TEST", "T-TEST"}));

    // The custom menu file can show a hidden item; its key moves with it.
    writeFile(IniFolder + "MENU.DEF", "[CUSTOMMENU]\r\nFastdelete1=1\r\n");
    // Reads the changed menu file; the call after it brings the items up to date before they are
    // checked.
    Main->RefreshCustomMenu();
    Main->UpdateMenusButtons();
    EXPECT_TRUE(item("Fastdelete1")->isVisible());
    EXPECT_EQ(item("Fastdelete1")->shortcut(), QKeySequence("Shift+Alt+Backspace"));
    // The key must leave the carrier when the item shows. If two enabled actions held it, Qt would
    // treat the shortcut as ambiguous and trigger neither.
    EXPECT_TRUE(Main->findChild<QAction *>("Fastdelete1Key")->shortcut().isEmpty());
    // An item that the file does not name stays hidden.
    EXPECT_FALSE(item("Temp1")->isVisible());
}

TEST_F(AnalysisMenusTest, FastDeleteNeedsBothRightsAndKeepsTheCursorBeforeTheDeletedCase)
{
    openSurvey();
    activate(DataForm);
    xbase::Table &t = TheDataSet().Table1;
    const std::uint32_t n = t.recordCount();
    // The test deletes three cases: one in the rights loop and two after it. Starting from four,
    // there are two left when the last case is deleted, so the position before it still exists.
    ASSERT_GE(n, 4u);

    const struct
    {
        // Deleting a case needs both the delete and the modify right; each is withheld in turn,
        // and full access with neither does not replace them.
        bool deleteRecord, modifyData, fullAccess;
        bool deletes;
    } rights[] = {
        {true, true, false, true},
        {true, false, false, false},
        {false, true, false, false},
        {false, false, true, false},  // the password does not stand in here
    };
    std::uint32_t count = n;
    for (const auto &r : rights) {
        DataAccessRights.DeleteRecord = r.deleteRecord;
        DataAccessRights.ModifyData = r.modifyData;
        FullAccess = r.fullAccess;
        // Put back on the second case for every row, as the deletion in the first row moves the
        // cursor.
        t.goToRecno(t.recnoAtPosition(2));
        Main->Fastdelete1Click();
        // The expected count drops in the first row and must then stay at n - 1 through the three
        // refusals.
        if (r.deletes)
            --count;
        EXPECT_EQ(t.recordCount(), count) << r.deleteRecord << r.modifyData << r.fullAccess;
    }
    EXPECT_TRUE(shownBoxes().empty());  // no question at all
    EXPECT_TRUE(DataModified);
    // The last row left both rights off, and the deletions below need them, so the defaults are
    // restored first.
    DataAccessRights = AccessRights{};
    FullAccess = false;

    // A middle case: the cursor rests on the case before it.
    const std::uint32_t before = t.recnoAtPosition(1);
    t.goToRecno(t.recnoAtPosition(2));
    Main->Fastdelete1Click();
    EXPECT_EQ(t.recno(), before);
    // The last case: where the table put it, the new last case.
    const std::uint32_t last = t.recordCount();
    // With the last case at position last, the one before it becomes the new end. Its record
    // number is also taken before the deletion.
    const std::uint32_t newLast = t.recnoAtPosition(last - 1);
    t.goToRecno(t.recnoAtPosition(last));
    Main->Fastdelete1Click();
    EXPECT_EQ(t.recno(), newLast);
    EXPECT_EQ(t.recordCount(), last - 1);

    // Only in the data window.
    activate(EditForm);
    // The rights are the same as for the two deletions just made; the active window alone makes
    // the difference, and the count must not change.
    Main->Fastdelete1Click();
    EXPECT_EQ(t.recordCount(), last - 1);
}

TEST_F(AnalysisMenusTest, ChooseXYShowsTheChooserOnlyWithAFileOpen)
{
    int shown = 0;
    // Has to be called before the command, because a modal chooser blocks until it is closed. The
    // zero timer fires from whichever event loop runs next: the dialog's own, or processEvents()
    // if no dialog opened. It counts and closes just the chooser, so shown stays 0 when nothing is
    // up.
    const auto closeChooser = [&] {
        QTimer::singleShot(0, [&] {
            if (QApplication::activeModalWidget() == ChooseXY) {
                ++shown;
                ChooseXY->reject();
            }
        });
    };
    closeChooser();
    Main->ChooseX_YClick();
    // Without a file no dialog loop runs, so the pending timer is let through here. Left waiting,
    // it would fire during the second part and be mixed up with the timer set there.
    processEvents();
    EXPECT_EQ(shown, 0);
    openSurvey();
    closeChooser();
    item("ChooseX_Y")->trigger();
    // The chooser appeared once, and trigger() returned because the timer rejected it.
    EXPECT_EQ(shown, 1);
}

} // namespace
