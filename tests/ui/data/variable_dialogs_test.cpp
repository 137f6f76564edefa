// The Data menu's set, case-label and security dialogs on a small table:
// what OK and Cancel leave in the sets, the case label, the rights and the
// structure file.
#include "data_form_dialog_fixture.h"
#include "core/file_helpers.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/variable_sets.h"
#include "ui/data/security_dlg.h"
#include "ui/data/set_dlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Runs the set, case-label and security dialogs on a one-case table and compares what they leave
// in global state and in the side files. Dialogs opened from the form get their input from
// handlers registered beforehand, while RunSecurityDialog receives its password prompt and dialog
// runner as arguments. The helpers here read list widgets, set selections and fetch raw file bytes
// for before-and-after comparisons. Rights, passwords, the case label and the session flags are
// globals, so the fixture resets them after each test.
QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Makes the selection exactly the given names: other items are deselected, and names not in the
// list are ignored.
void select(QListWidget *list, const QStringList &names)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(names.contains(list->item(i)->text()));
}

// A file that cannot be opened reads as empty, so checks for some expected content fail on it.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class VariableDialogsTest : public DataFormDialogTest
{
protected:
    void SetUp() override
    {
        DataFormDialogTest::SetUp();
        // One field for each of text, decimal, integer, date and logical, so type filters have
        // something to leave out.
        openForm("NAME,CHAR,10;AGE,DOUBLE,8,1,NULL;N,INTEGER,4,NULL;BORN,DATE,NULL;OK,LOGICAL,1,NULL",
                 [](xbase::Table &t) { appendRow(t, {{"AGE", xbase::Value::number(35)}}); });
    }
    void TearDown() override
    {
        // These globals outlive the fixture; a right or password left over would change how the
        // next test's file behaves.
        DataAccessRights = AccessRights{};
        FullAccess = false;
        ReadOnlySession = false;
        KnownFilePassword.clear();
        CaseLabelVar.clear();
        DataFormDialogTest::TearDown();
    }
    // Returns the text of every box shown since the last clearing, questions included, in the
    // order shown.
    static QStringList errors()
    {
        QStringList out;
        for (const BoxRecord &b : InteractionService::instance().shownBoxes())
            out << b.text;
        return out;
    }
};

TEST_F(VariableDialogsTest, SetsDialogAddsMembersAndCancelKeepsTheSets)
{
    answer<TSetOfVariables>([](TSetOfVariables &d) {
        // Without a set only Add works.
        EXPECT_FALSE(d.MoveButton->isEnabled());
        // Replaces the prompt for the set's name, which would otherwise wait for a user.
        d.askName = [](const QString &) { return std::optional<QString>("Numbers"); };
        d.AddClick();
        d.ListType->setCurrentIndex(1);  // "Numeric": no date, no boolean
        EXPECT_EQ(items(d.ListVar), (QStringList{"AGE", "N"}));
        select(d.ListVar, {"N", "AGE"});
        d.MoveButtonClick();
        // The selection named N first, but members are taken in list order.
        EXPECT_EQ(items(d.SetVarList), (QStringList{"AGE", "N"}));
        EXPECT_TRUE(items(d.ListVar).isEmpty());
        d.accept();
    });
    form->SetsOfVariablesClick();
    ASSERT_EQ(VarSetList.size(), 1);
    EXPECT_EQ(VarSetList[0].Name, "Numbers");
    EXPECT_EQ(VarSetList[0].Members, (QStringList{"AGE", "N"}));
    EXPECT_TRUE(fileBytes(SideFilePath(DataFileName, "set")).contains("\tAGE"));

    // A deleted set comes back on Cancel, and a blank name adds nothing.
    answer<TSetOfVariables>([](TSetOfVariables &d) {
        d.askName = [](const QString &) { return std::optional<QString>("  "); };
        d.AddClick();
        EXPECT_EQ(d.CurrentSet->count(), 1);
        // The dialog empties its own view at once; the shared VarSetList must still hold the set
        // after reject().
        d.DeleteClick();
        EXPECT_EQ(d.CurrentSet->count(), 0);
        d.reject();
    });
    form->SetsOfVariablesClick();
    ASSERT_EQ(VarSetList.size(), 1);
    EXPECT_EQ(VarSetList[0].Members, (QStringList{"AGE", "N"}));
}

TEST_F(VariableDialogsTest, SetsDialogNeedsTheRightToModifyStructure)
{
    DataAccessRights.ModifyStructure = false;
    bool opened = false;
    answer<TSetOfVariables>([&opened](TSetOfVariables &d) {
        opened = true;
        // Closes the dialog if it does open, so a failure is reported and the test does not hang.
        d.reject();
    });
    form->SetsOfVariablesClick();
    EXPECT_FALSE(opened);
    EXPECT_EQ(errors(), QStringList{"Not allowed by the access rights of this file: Modify variable information"});
}

TEST_F(VariableDialogsTest, CaseLabelChoiceAndEmptyingIt)
{
    CaseLabelVar = "NAME";
    answer<TRecordLabelDlg>([](TRecordLabelDlg &d) {
        EXPECT_EQ(d.RecordLabel->text(), "NAME");
        select(d.ListVar, {"AGE"});
        d.MoveButtonClick();
        EXPECT_EQ(d.RecordLabel->text(), "AGE");
        d.accept();
    });
    form->RecordLabelsClick();
    EXPECT_EQ(CaseLabelVar, "AGE");

    // ">" with nothing selected empties it: case numbers are used.
    answer<TRecordLabelDlg>([](TRecordLabelDlg &d) {
        d.ListVar->clearSelection();
        d.MoveButton->setText(">");
        d.MoveButtonClick();
        EXPECT_TRUE(d.RecordLabel->text().isEmpty());
        d.accept();
    });
    form->RecordLabelsClick();
    EXPECT_TRUE(CaseLabelVar.isEmpty());
}

TEST_F(VariableDialogsTest, SecurityBoxesFollowModifyDataAndTheGroupDoubleClick)
{
    TSecurityDlg dialog;
    dialog.load(SecurityEditor(AccessRights{}, {}));
    dialog.ModifyData->setChecked(false);
    // These four depend on the right to modify data and are greyed out without it; exporting does
    // not.
    for (QCheckBox *b : {dialog.CreateVar, dialog.DeleteVar, dialog.CreateRecord, dialog.DeleteRecord})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(dialog.ExportData->isEnabled());
    // With ModifyData off, not everything is checked, so the first call turns all boxes on, which
    // also enables the four dependent ones. The second call finds all checked and turns them off.
    dialog.toggleAll();  // not all checked: all seven on
    for (QCheckBox *b : dialog.findChildren<QCheckBox *>())
        EXPECT_TRUE(b->isChecked() && b->isEnabled()) << b->objectName().toStdString();
    dialog.toggleAll();
    for (QCheckBox *b : dialog.findChildren<QCheckBox *>())
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
}

TEST_F(VariableDialogsTest, SecurityPasswordCases)
{
    const QString str = SideFilePath(DataFileName, "str");
    DataAccessRights.Password = ScramblePassword("SECRET");
    SaveStructure();
    // The bytes on disk are the reference for the refused and cancelled attempts below.
    const QByteArray saved = fileBytes(str);
    // Marks the test as failed if it is ever run, then returns Rejected so that the remaining
    // checks still take place.
    const auto never = [](QDialog &) {
        ADD_FAILURE() << "the security dialog opened";
        return int(QDialog::Rejected);
    };

    // A wrong password: "Wrong password", nothing opens.
    EXPECT_FALSE(RunSecurityDialog(form, [](const QString &) { return std::optional<QString>("guess"); }, never));
    EXPECT_EQ(errors(), QStringList{GetIntlString(632)});
    InteractionService::instance().clearShownBoxes();

    // The right one in lower case opens it; a new password confirmed with
    // other letters keeps it open and the file as it was; Cancel then
    // leaves the rights exactly as before.
    QStringList answers{"secret", "other"};
    // Captures the list by reference, so refilling answers later serves the same prompt function
    // again.
    const PasswordAsker ask = [&answers](const QString &) { return std::optional<QString>(answers.takeFirst()); };
    EXPECT_FALSE(RunSecurityDialog(form, ask, [&](QDialog &d) {
        auto &dlg = static_cast<TSecurityDlg &>(d);
        EXPECT_EQ(dlg.Password->text(), "SECRET");
        // This change has to be lost on Cancel; ExportData is checked again after the dialog ends.
        dlg.ExportData->setChecked(false);
        dlg.Password->setText("newpw");
        dlg.OKBtnClick();
        EXPECT_NE(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(errors(), QStringList{GetIntlString(957)});
        // The failed confirmation must not have written anything, even before Cancel.
        EXPECT_EQ(fileBytes(str), saved);
        return int(QDialog::Rejected);
    }));
    EXPECT_TRUE(DataAccessRights.ExportData);
    EXPECT_TRUE(PasswordMatches("SECRET", DataAccessRights.Password));
    EXPECT_EQ(fileBytes(str), saved);

    // Confirmed in another case: saved, never in clear.
    answers = QStringList{"SECRET", "NewPw"};
    EXPECT_TRUE(RunSecurityDialog(form, ask, [](QDialog &d) {
        auto &dlg = static_cast<TSecurityDlg &>(d);
        dlg.ModifyStructure->setChecked(false);
        dlg.Password->setText("newpw");
        dlg.OKBtnClick();
        return dlg.result();
    }));
    EXPECT_FALSE(DataAccessRights.ModifyStructure);
    // Matching ignores case, which is why "newpw" and "NewPw" agreed.
    EXPECT_TRUE(PasswordMatches("NEWPW", DataAccessRights.Password));
    EXPECT_TRUE(DataModified);
    const QByteArray now = fileBytes(str);
    // The file starts with seven digits for the rights, and the last is 0 because ModifyStructure
    // was switched off. A byte order mark may come first. Its literal is split because a hex
    // escape would otherwise swallow the digits that follow.
    EXPECT_TRUE(now.startsWith("\xEF\xBB\xBF" "1111110") || now.startsWith("1111110")) << now.left(20).toStdString();
    // Upper-casing the content finds the password in whatever case it might have been written.
    EXPECT_FALSE(now.toUpper().contains("NEWPW"));
}

TEST_F(VariableDialogsTest, ReadOnlySessionKeepsStoredRightsAndCloseClearsFullAccess)
{
    ReadOnlySession = true;
    FullAccess = true;
    // The read-only session outweighs even full access for both kinds of change, while exporting
    // stays allowed.
    EXPECT_FALSE(hasRight(DataRight::ModifyData));
    EXPECT_FALSE(hasRight(DataRight::ModifyStructure));
    EXPECT_TRUE(hasRight(DataRight::ExportData));
    // What a save of the structure (as on close) would write: the file's own rights.
    EXPECT_TRUE(StructureFileLines(VarInfoList, DataAccessRights).first().startsWith("1111111"));
    // Closing ends both session flags, so the next file does not inherit them.
    ASSERT_TRUE(TheDataSet().CloseDataFile());
    EXPECT_FALSE(FullAccess);
    EXPECT_FALSE(ReadOnlySession);
}

}  // namespace
