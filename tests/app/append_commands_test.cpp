// File > Data > Append > Cases and Variables and Data > Find duplicates from
// the menu: the dialogs answered, the questions, the recorded MATCH and the
// menu state.
#include "frame_fixture.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "platform/xbase/table.h"
#include "qstring_print.h"
#include "recorded_lines.h"
#include "ui/data/append_dlgs.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

namespace {

// Runs the append and duplicate-search menu commands with no user present. A test opens a copied
// table with open(), installs hooks that stand in for the file dialog and the data dialog, and
// calls the click handler. It then checks the shared table, the recorded message boxes, the MATCH
// lines or the menu items. Hooks and queued answers must be in place before the click, because the
// handler uses them while it runs.
const QString kFixtures = QStringLiteral(TOLVARA_FIXTURES) + "/append/";

class AppendCommandsTest : public MainFrameTest
{
protected:
    // The tables are copied into the test's own folder so that appending changes the copies and
    // not the shared fixtures.
    void SetUp() override
    {
        MainFrameTest::SetUp();
        for (const QString &f : QDir(kFixtures).entryList({"*.dbf"}, QDir::Files))
            QFile::copy(kFixtures + f, folder + f);
        QDir().mkpath(TempFolder);
    }

    // A failed ASSERT leaves only this helper, so the calling test still goes on. The flag and the
    // box list are reset after the file is open, so whatever a test finds in them later comes from
    // the command it ran.
    void open(const QString &name)
    {
        ASSERT_TRUE(DataForm->OpenDataFile(folder + name));
        DataModified = false;
        Main->UpdateMenusButtons();
        InteractionService::instance().clearShownBoxes();
    }
    // The path is captured by value because the hook runs after choose() has returned. Returning
    // true stands for an accepted dialog; the second argument keeps the caller's value.
    void choose(const QString &file)
    {
        Main->askOpenData = [file](QString &chosen, bool &) {
            chosen = file;
            return true;
        };
    }
    static xbase::Table &table() { return TheDataSet().Table1; }
    // Boxes keep the order in which they were shown, so value(0) is the oldest one of that kind
    // since the last clear.
    static QStringList boxTexts(BoxKind kind)
    {
        QStringList texts;
        for (const BoxRecord &b : InteractionService::instance().shownBoxes())
            if (b.kind == kind)
                texts << b.text;
        return texts;
    }
    // The outcome depends on the list's order, not on the order of names; a name that the list
    // lacks is passed over without a failure.
    static void select(QListWidget *list, const QStringList &names)
    {
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(names.contains(list->item(i)->text()));
    }
    static QStringList items(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

TEST_F(AppendCommandsTest, AppendItemsFollowTheFileAndItsRights)
{
    // The rows run in order and an opened file stays open, so the row without a file has to come
    // first. In the third row the missing right to create records disables only the item that adds
    // cases; in the fourth the missing right to modify disables both.
    const struct
    {
        bool open, modify, create;
        bool cases, variables;
    } cases[] = {
        {false, true, true, false, false},
        {true, true, true, true, true},
        {true, true, false, false, true},
        {true, false, true, false, false},
    };
    for (const auto &c : cases) {
        if (c.open && DataFileName.isEmpty())
            open("append_target.dbf");
        DataAccessRights.ModifyData = c.modify;
        DataAccessRights.CreateRecord = c.create;
        Main->UpdateMenusButtons();
        EXPECT_EQ(Main->item("AppendRecords")->isEnabled(), c.cases) << c.open << c.modify << c.create;
        EXPECT_EQ(Main->item("AppendVariables")->isEnabled(), c.variables) << c.open << c.modify << c.create;
    }
}

TEST_F(AppendCommandsTest, AppendCasesShowsOneWarningForRefusedValues)
{
    open("append_target.dbf");
    choose(folder + "append_source.dbf");
    Main->AppendfromClick();
    // A refused value costs only its own cell and its case is still appended. The total of 2 in
    // the box is the sum of the counts per field.
    EXPECT_EQ(table().recordCount(), 6u);
    // By R's coercion (tests/fixtures/append/append_refused.csv).
    EXPECT_EQ(boxTexts(BoxKind::Information),
              QStringList{"2 values could not be stored and were left empty: NAME (1), SCORE (1)"});
    EXPECT_TRUE(DataModified);
}

TEST_F(AppendCommandsTest, AppendVariablesAsksAddsAndRecordsTheMatch)
{
    open("match_master.dbf");
    const QString source = folder + "match_using.dbf";
    choose(source);
    RecordedLines recorder;
    int shown = 0;
    // The hook runs once for each click, first for the No round and then for the Yes round, which
    // is why shown ends at 2. A dialog of another type makes the reference cast throw and fails
    // the test.
    Main->execDataDialog = [&](QDialog &d) {
        ++shown;
        auto &dialog = dynamic_cast<TJoinMatch &>(d);
        EXPECT_EQ(dialog.windowTitle(), "Append variables");
        EXPECT_EQ(items(dialog.ListBox1), QStringList({"ID", "WAVE"}));
        dialog.OKBtnClick();  // no key yet: a beep, the dialog stays
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // The names are given as WAVE, ID, yet they move in list order. That order, ID then WAVE,
        // is also the one recorded in KEY.
        select(dialog.ListBox1, {"WAVE", "ID"});
        dialog.IncludeBtn->click();
        EXPECT_EQ(items(dialog.ListBox2), QStringList({"ID", "WAVE"}));
        // Z is left out through "Select variables".
        dialog.execSelect = [](TSelectVar &s) {
            EXPECT_EQ(items(s.VarToAdd), QStringList({"Y", "Z", "BORN"}));
            select(s.VarToAdd, {"Z"});
            // Row 1 is Z in the list Y, Z, BORN. No mouse is involved, so the press signal is
            // emitted by hand before the button is clicked.
            s.VarToAdd->setCurrentRow(1);
            emit s.VarToAdd->itemPressed(s.VarToAdd->item(1));
            s.IncludeBtn->click();
            EXPECT_EQ(items(s.ListBox1), QStringList({"Z"}));
            s.OKBtnClick();
            return s.result();
        };
        // Opens the variable selection through execSelect, so that hook has to be set first. With
        // Z left out, Y and BORN remain: the 2 variables of the question and the names after
        // /KEEP.
        dialog.BitBtn1Click();
        dialog.OKBtnClick();
        return dialog.result();
    };

    // No keeps everything as it was.
    InteractionService::instance().queueAnswer(mrNo);
    Main->AppendVariablesClick();
    // The confirmation box ends its text with a line break.
    EXPECT_EQ(boxTexts(BoxKind::Question), QStringList{"Are you sure you want to create 2 new variables?\r\n"});
    EXPECT_EQ(table().fieldIndex("Y"), -1);
    EXPECT_FALSE(DataModified);
    EXPECT_TRUE(recorder.Lines().isEmpty());

    InteractionService::instance().queueAnswer(mrYes);
    Main->AppendVariablesClick();
    EXPECT_EQ(shown, 2);
    EXPECT_GE(table().fieldIndex("Y"), 0);
    EXPECT_GE(table().fieldIndex("BORN"), 0);
    EXPECT_EQ(table().fieldIndex("Z"), -1);
    EXPECT_TRUE(DataModified);
    EXPECT_EQ(recorder.Lines(),
              QStringList({"MATCH FILE=\"" + source + "\" KEY=\"ID WAVE\"", " /KEEP Y BORN;"}));
    // The repeated source key is reported.
    EXPECT_EQ(boxTexts(BoxKind::Information).value(0),
              source + ": 1 key values occur more than once; the first record of each was used");
}

TEST_F(AppendCommandsTest, NoCommonVariableEndsBeforeTheDialog)
{
    open("dups.dbf");
    choose(folder + "match_using.dbf");
    Main->execDataDialog = [](QDialog &) {
        ADD_FAILURE() << "no dialog expected";
        return int(QDialog::Rejected);
    };
    // The two files share no variable name, so the command must stop with an error; the hook above
    // fails the test if a dialog is opened at all.
    Main->AppendVariablesClick();
    EXPECT_EQ(boxTexts(BoxKind::Error), QStringList{"No variable with identical names"});
}

TEST_F(AppendCommandsTest, FindDuplicatesShowsTheDuplicateCasesAndCountsThem)
{
    open("dups.dbf");
    Main->execDataDialog = [&](QDialog &d) {
        auto &dialog = dynamic_cast<TFindDupDlg &>(d);
        EXPECT_EQ(dialog.windowTitle(), "Find duplicates");
        EXPECT_EQ(dialog.ListType->itemText(2), "Strings/Memo");
        // The variables are added one at a time, so keys() shows them in the order of adding.
        for (const char *name : {"K1", "T1", "T2"}) {
            select(dialog.VarList, {name});
            emit dialog.VarList->itemPressed(dialog.VarList->selectedItems().value(0));
            dialog.IncludeBtn->click();
        }
        EXPECT_EQ(dialog.keys(), QStringList({"K1", "T1", "T2"}));
        return int(QDialog::Accepted);
    };
    Main->Findduplicates1Click();
    // Five cases by R's duplicated() (dups_expected.csv).
    EXPECT_EQ(table().recordCount(), 5u);
    EXPECT_EQ(boxTexts(BoxKind::Information), QStringList{"Duplicate cases: 5"});
}

} // namespace
