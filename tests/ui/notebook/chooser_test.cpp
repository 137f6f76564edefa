#include "ui/notebook/choose_xy.h"
#include "analysis/chooser_model.h"

#include "core/interaction.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "data/variable_info.h"
#include "data/variable_sets.h"
#include "core/shell_services.h"

#include "qstring_print.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fields: R3C_N0 (hidden key), AGE, NAME (text), SEX, BORN (date), SMOKER
// (Boolean), PHOTO (pictures), NOTES (memo), INCOME, WEIGHT.
class ChooserTest : public ::testing::Test
{
protected:
    ChooserModel &c = TheChooser();

    void SetUp() override
    {
        VarInfoList.clear();
        VarSetList.clear();
        add("R3C_N0", ftString);
        add("AGE", ftFloat, "Age in years");
        add("NAME", ftString);
        add("SEX", ftInteger, "Sex");
        add("BORN", ftDate);
        add("SMOKER", ftBoolean);
        add("PHOTO", ftBlob, "", 10);
        add("NOTES", ftMemo);
        add("INCOME", ftCurrency);
        add("WEIGHT", ftSmallint);
        c = ChooserModel();
        DataFileName = QStringLiteral("/data/trial.DBF");
        ShellHooks = ShellServices();
        MainStatusPanels = {};
        WeightVarIndex = -1;
    }

    void TearDown() override
    {
        VarInfoList.clear();
        VarSetList.clear();
        DataFileName.clear();
        c = ChooserModel();
    }

    static void add(const char *name, TFieldType type, const char *description = "", int decimals = 0)
    {
        auto info = NewVariableInfo(QString::fromLatin1(name), type, 8, decimals);
        info->Description = QString::fromLatin1(description);
        VarInfoList.append(std::move(info));
    }

    QList<int> rowsOf(const QStringList &names) const
    {
        QList<int> rows;
        for (const QString &n : names)
            rows << int(c.VarList.indexOf(n));
        return rows;
    }
};

} // namespace

TEST_F(ChooserTest, ListsTheVariablesOfEachTypeFilter)
{
    struct Case
    {
        int kind;
        bool sorted;
        QStringList names;
    } cases[] = {
        {0, false, {"AGE", "NAME", "SEX", "BORN", "SMOKER", "PHOTO", "NOTES", "INCOME", "WEIGHT"}},
        {1, false, {"AGE", "SEX", "INCOME", "WEIGHT"}},
        {2, false, {"NAME", "NOTES"}},  // a blob of pictures is not text
        {3, false, {"BORN"}},
        {4, false, {"SMOKER"}},
        {1, true, {"AGE", "INCOME", "SEX", "WEIGHT"}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(VariableListNames(k.kind, k.sorted), k.names) << k.kind;

    // variable sets come after the five types: members still in the file, in set order
    VarSetList = {{"Health", {"SMOKER", "GONE", "age"}}, {"Money", {"INCOME"}}};
    EXPECT_EQ(VariableListNames(5, false), QStringList({"SMOKER", "age"}));
    EXPECT_EQ(VariableListNames(6, false), QStringList({"INCOME"}));
    EXPECT_EQ(VariableListNames(9, false), QStringList());
    EXPECT_EQ(VarTypeFilterItems(), QStringList({"All", "Numeric", "Strings", "Date", "Boolean", "Health", "Money"}));
    EXPECT_EQ(VarTypeFilterSelection(VarTypeFilterItems(), "Money"), 6);
    EXPECT_EQ(VarTypeFilterSelection(VarTypeFilterItems(), "Removed set"), 1);  // "Numeric"

    EXPECT_EQ(IndentedVarDescription(3, 1), "   Age in years");
    EXPECT_EQ(IndentedVarDescription(3, 2), "   ");
    EXPECT_EQ(IndentedVarDescription(3, -1), "");
    EXPECT_EQ(IndentedVarDescription(3, 10), "");
}

TEST_F(ChooserTest, ThreeXAndTwoYGivePositionsAndTheStatusText)
{
    c.RefreshChooserVarList();
    // afterwards VarList selects the row the last moved name left (WEIGHT
    // took INCOME's row 5), or the row before it past the end
    EXPECT_EQ(c.IncludeItems(ChosenList::X, rowsOf({"AGE", "SEX", "INCOME"})), 5);
    EXPECT_EQ(c.IncludeItems(ChosenList::Y, rowsOf({"WEIGHT", "BORN"})), 3);
    EXPECT_EQ(c.IndepList, QStringList({"AGE", "SEX", "INCOME"}));
    EXPECT_EQ(c.DepList, QStringList({"BORN", "WEIGHT"}));  // in VarList order
    UpdateSelectionCounts();
    ResolveChosenPositions();
    EXPECT_EQ(MainStatusPanels[2], "X : 3     Y : 2");
    EXPECT_EQ(NbVarX(), 3);
    EXPECT_EQ(NbVarY(), 2);
    EXPECT_EQ(NbVarXY(), 5);
    EXPECT_EQ(c.PosListX.values(), std::vector<int>({1, 3, 8}));
    EXPECT_EQ(c.PosListY.values(), std::vector<int>({4, 9}));
    EXPECT_EQ(c.PosListXY.values(), std::vector<int>({1, 3, 8, 4, 9}));
    EXPECT_EQ(c.PosListXY[4], 4);
    EXPECT_EQ(WeightVarIndex, -1);

    // without a data file the status bar is left alone
    DataFileName.clear();
    MainStatusPanels[2].clear();
    UpdateSelectionCounts();
    EXPECT_EQ(MainStatusPanels[2], "");
}

TEST_F(ChooserTest, MovesFollowTheChoosersRules)
{
    c.RefreshChooserVarList();
    // a selected name the target already holds stays in VarList
    c.IndepList = {"AGE"};
    c.VarList.prepend("AGE");
    c.IncludeItems(ChosenList::X, {0, int(c.VarList.indexOf("SEX"))});
    EXPECT_EQ(c.IndepList, QStringList({"AGE", "SEX"}));
    EXPECT_TRUE(c.VarList.contains("AGE"));
    EXPECT_EQ(c.IncludeItems(ChosenList::X, {}), -1);  // nothing selected: nothing happens

    // back to an unsorted list: its field-order place
    c.RefreshChooserVarList();
    c.ExcludeItems(ChosenList::X, {1});  // SEX
    EXPECT_EQ(c.VarList, QStringList({"NAME", "SEX", "BORN", "SMOKER", "PHOTO", "NOTES", "INCOME", "WEIGHT"}));
    // with "Sorted": its alphabetical place
    c.SetSorted(true);
    c.IncludeItems(ChosenList::Y, rowsOf({"INCOME"}));
    c.IndepList = {"AGE", "NAME"};
    c.VarList.removeAll("NAME");
    c.ExcludeItems(ChosenList::X, {1});
    EXPECT_EQ(c.VarList,
              QStringList({"BORN", "NAME", "NOTES", "PHOTO", "SEX", "SMOKER", "WEIGHT"}));

    // the type filter never drops chosen text variables
    c = ChooserModel();
    c.DepList = {"NAME"};
    c.ListTypeIndex = 1;
    c.RefreshChooserVarList();
    EXPECT_EQ(c.DepList, QStringList({"NAME"}));
    c.ListTypeIndex = 0;
    c.RefreshChooserVarList();
    EXPECT_FALSE(c.VarList.contains("NAME"));

    // a variable deleted from the data file leaves both lists at the next rebuild
    c.IndepList = {"AGE", "SEX"};
    c.DepList = {"NAME", "SEX"};
    VarInfoList.removeAt(FieldIndexOf("SEX"));
    c.RefreshChooserVarList();
    EXPECT_EQ(c.IndepList, QStringList({"AGE"}));
    EXPECT_EQ(c.DepList, QStringList({"NAME"}));
}

TEST_F(ChooserTest, WeightExchangeAndClear)
{
    c.RefreshChooserVarList();
    const int row = int(c.VarList.indexOf("WEIGHT"));
    EXPECT_TRUE(c.PutWeight(row));
    EXPECT_EQ(c.WeightVarName, "WEIGHT");
    EXPECT_FALSE(c.VarList.contains("WEIGHT"));
    EXPECT_EQ(WeightVarIndex, 9);
    EXPECT_EQ(c.ChooserTarget, 3);
    EXPECT_TRUE(c.weightButtonRemoves());
    EXPECT_TRUE(c.PutWeight(-1));
    EXPECT_EQ(c.WeightVarName, "");
    EXPECT_TRUE(c.VarList.contains("WEIGHT"));
    EXPECT_EQ(WeightVarIndex, -1);

    // "&Exchange" and then Cancel: the lists stay exchanged, the counts
    // never disagree with them; the status text follows at the next OK
    c.IndepList = {"AGE", "SEX", "INCOME"};
    c.DepList = {"NAME"};
    UpdateSelectionCounts();
    c.Exchange();
    EXPECT_EQ(c.IndepList, QStringList({"NAME"}));
    EXPECT_EQ(NbVarX(), 1);
    EXPECT_EQ(NbVarY(), 3);
    EXPECT_EQ(MainStatusPanels[2], "X : 3     Y : 1");
    UpdateSelectionCounts();
    EXPECT_EQ(MainStatusPanels[2], "X : 1     Y : 3");

    c.PutWeight(int(c.VarList.indexOf("WEIGHT")));
    c.ClearVariablesClick();
    EXPECT_EQ(NbVarXY(), 0);
    EXPECT_EQ(c.WeightVarName, "WEIGHT");  // the weight stays
    EXPECT_FALSE(c.VarList.contains("WEIGHT"));
}

TEST_F(ChooserTest, ThousandsOfNamesAndNamesTheTableCannotResolve)
{
    VarInfoList.clear();
    for (int i = 0; i < 5000; ++i)
        add(qPrintable(QStringLiteral("V%1").arg(i)), ftFloat);
    c.RefreshChooserVarList();
    QList<int> rows;
    for (int i = 0; i < 3000; ++i)
        rows << i;
    c.IncludeItems(ChosenList::X, rows);
    ASSERT_EQ(NbVarX(), 3000);
    ResolveChosenPositions();
    ASSERT_EQ(c.PosListX.count(), 3000);
    EXPECT_EQ(c.PosListX[1], 0);
    EXPECT_EQ(c.PosListX[3000], 2999);
    EXPECT_EQ(c.PosListXY.count(), 3000);
    EXPECT_THROW(c.PosListX[3001], std::out_of_range);

    // a name a script put in that the table does not hold
    c.DepList = {"NOSUCH", "v7"};
    ResolveChosenPositions();
    EXPECT_EQ(c.PosListY.values(), std::vector<int>({-1, 7}));
}

TEST_F(ChooserTest, DialogMovesNamesAndResolvesOnOk)
{
    TChooseXY dialog;
    dialog.show();
    EXPECT_EQ(dialog.ListType->currentText(), "All");
    EXPECT_EQ(dialog.VarList->count(), 9);
    dialog.ListType->setCurrentIndex(1);
    EXPECT_EQ(dialog.VarList->count(), 4);  // numeric
    dialog.ListType->setCurrentIndex(0);

    dialog.VarList->setCurrentRow(0);  // AGE
    dialog.VarListClick();
    EXPECT_EQ(dialog.Panel1->text(), " Age in years");
    dialog.IncDepBntClick();
    EXPECT_EQ(dialog.IndepList->count(), 1);
    EXPECT_EQ(dialog.VarList->item(0)->text(), "NAME");

    dialog.VarList->setCurrentRow(1);  // SEX
    dialog.VarListDblClick();          // the X button is the active one
    EXPECT_EQ(c.IndepList, QStringList({"AGE", "SEX"}));

    dialog.IndepList->setCurrentRow(0);
    dialog.IndepListClick();
    EXPECT_EQ(dialog.IncludeBtn->text(), "<");
    EXPECT_FALSE(dialog.IncdepBtn->isEnabled());
    dialog.IncDepBntClick();
    EXPECT_EQ(c.IndepList, QStringList({"SEX"}));
    EXPECT_EQ(dialog.VarList->item(0)->text(), "AGE");  // back at its field-order place

    dialog.BitBtn1->click();
    EXPECT_EQ(dialog.DepList->count(), 1);
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(MainStatusPanels[2], "X : 0     Y : 1");
    EXPECT_EQ(c.PosListY.values(), std::vector<int>({3}));
}

TEST_F(ChooserTest, NonNumericChoicesAreRemovedOrStopTheAnalysis)
{
    auto &service = InteractionService::instance();
    service.clearShownBoxes();
    c.IndepList = {"AGE", "NAME", "BORN"};
    c.DepList = {"NOTES", "SEX"};

    service.queueAnswer(mrNo);
    RemoveNonNumericChoices(true, true);
    ASSERT_EQ(service.shownBoxes().size(), 1u);  // asked once, for the first one
    EXPECT_EQ(service.shownBoxes().back().text, "NAME is not numeric - Remove all invalid variable types");
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(NbVarXY(), 5);
    StopRequested = false;

    service.queueAnswer(mrYes);
    RemoveNonNumericChoices(true, false);  // only the X list is checked
    EXPECT_EQ(c.IndepList, QStringList({"AGE", "BORN"}));  // a date counts as numeric
    EXPECT_EQ(c.DepList, QStringList({"NOTES", "SEX"}));
    EXPECT_FALSE(StopRequested);
    EXPECT_EQ(MainStatusPanels[2], "X : 2     Y : 2");

    LoadChosenVariables();
    EXPECT_EQ(AnalysisVarNames, QStringList({"AGE", "BORN", "NOTES", "SEX"}));
    AnalysisVarNames.clear();
}
