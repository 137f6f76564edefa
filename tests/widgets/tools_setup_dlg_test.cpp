/*
 * Clicks through the tool dialogs by way of their public widgets and reads back the visible state,
 * the edited records and the message boxes. Where a dialog would open another window, the test
 * puts a lambda in browse or editRecord, so no click waits for a user. Steps within a test build
 * on each other: the list left by one click is the input of the next.
 */
#include "widgets/tools_setup_dlg.h"

#include "file_utils.h"
#include "started_state_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ToolsSetupTest : public StartedStateTest
{
protected:
    // Title and program path are set, so tool("A") points at /opt/A; the other fields keep their
    // defaults.
    static AddonInfoType tool(const QString &title)
    {
        AddonInfoType a;
        a.AddonTitle = title;
        a.AddonProgram = "/opt/" + title;
        return a;
    }
};

TEST_F(ToolsSetupTest, ToolPropertiesControlsAndOk)
{
    TAddonInstallDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Tool Properties");
    EXPECT_EQ(dlg.GroupBox2->title(), "Program / script information:");
    EXPECT_EQ(dlg.IsModule->text(), "&External data analysis module");
    ASSERT_EQ(dlg.TypeOfModule->count(), 6);
    EXPECT_EQ(dlg.TypeOfModule->itemText(0), "single X then single Y ");  // trailing blank kept
    EXPECT_EQ(dlg.TypeOfModule->itemText(5), "all X and all Y");

    // Unchecking the module box hides its group and shrinks the dialog.
    dlg.IsModule->setChecked(true);
    // Showing or hiding a child posts a layout request, so events must run before sizeHint()
    // reflects the change.
    QApplication::processEvents();
    const int tall = dlg.sizeHint().height();
    EXPECT_TRUE(dlg.GroupBox1->isVisible());
    dlg.IsModule->setChecked(false);
    QApplication::processEvents();
    EXPECT_FALSE(dlg.GroupBox1->isVisible());
    EXPECT_LT(dlg.sizeHint().height(), tall);

    // Empty title and path; then a path naming no file: the dialog stays.
    dlg.OKBtn->click();
    EXPECT_TRUE(dlg.isVisible());
    // Only the path changes before the second click, which moves the complaint from the title to
    // the missing file.
    dlg.AddonProgram->setText(exe + "calc");
    dlg.OKBtn->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.TempAddon, AddonInfoType());  // the record is not updated
    // One box for each refused click; ASSERT stops here because the next lines index both entries.
    ASSERT_EQ(shownBoxes().size(), 2u);
    EXPECT_EQ(shownBoxes()[0].text, "Title required");
    EXPECT_EQ(shownBoxes()[1].text, "Program file not found");

    // An existing program: the title is its file name with extension.
    writeFile(exe + "calc.bin", "x");
    // With the title blank, the calc.bin expected below has to come from the path.
    dlg.AddonTitle->clear();
    dlg.AddonProgram->setText(exe + "calc.bin");
    dlg.IsWait->setChecked(true);
    dlg.OKBtn->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.TempAddon.AddonTitle, "calc.bin");
    EXPECT_TRUE(dlg.TempAddon.Wait);
    EXPECT_EQ(FormatAddonValue(dlg.TempAddon), "calc.bin," + exe + "calc.bin,,1000000");

    // Stands in for the file chooser. The returned path lands in AddonProgram even though this
    // test creates no file called chosen.
    dlg.browse = [this](QWidget *, const QString &) { return exe + "chosen"; };
    dlg.Button1->click();
    EXPECT_EQ(dlg.AddonProgram->text(), exe + "chosen");
}

TEST_F(ToolsSetupTest, ToolsListButtons)
{
    TInstallAddon dlg({tool("A"), tool("B"), tool("C")});
    EXPECT_EQ(dlg.windowTitle(), "Tools Setup");
    ASSERT_EQ(dlg.ListOfAddons->count(), 3);
    // No row is current yet, so there is nothing to edit or delete.
    EXPECT_FALSE(dlg.EditBtn->isEnabled());
    EXPECT_FALSE(dlg.DeleteBtn->isEnabled());
    dlg.ListOfAddons->setCurrentRow(0);
    EXPECT_TRUE(dlg.EditBtn->isEnabled());
    EXPECT_FALSE(dlg.SpeedButton2->isEnabled());  // up, on the first
    EXPECT_TRUE(dlg.SpeedButton1->isEnabled());
    dlg.ListOfAddons->setCurrentRow(2);
    EXPECT_TRUE(dlg.SpeedButton2->isEnabled());
    EXPECT_FALSE(dlg.SpeedButton1->isEnabled());  // down, on the last

    // Each click moves the current row up by one and the selection follows it: A,B,C becomes
    // A,C,B, then C,A,B.
    dlg.SpeedButton2->click();
    dlg.SpeedButton2->click();
    EXPECT_EQ(dlg.model().titles(), QStringList({"C", "A", "B"}));
    EXPECT_EQ(dlg.ListOfAddons->currentRow(), 0);
    EXPECT_EQ(dlg.ListOfAddons->item(0)->text(), "C");

    // The callback changes the record in place, and returning true accepts the change.
    dlg.editRecord = [](QWidget *, AddonInfoType &record) {
        record.AddonTitle += "2";
        return true;
    };
    dlg.EditBtn->click();
    EXPECT_EQ(dlg.ListOfAddons->item(0)->text(), "C2");
    dlg.DeleteBtn->click();  // no question
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(dlg.model().titles(), QStringList({"A", "B"}));

    dlg.editRecord = [](QWidget *, AddonInfoType &record) {
        record.AddonTitle = "New";
        return true;
    };
    // Two rows are left after the deletion, so eight additions reach exactly ten. Equal titles are
    // accepted.
    for (int i = 0; i < 8; ++i)
        dlg.Button1->click();
    EXPECT_EQ(dlg.ListOfAddons->count(), 10);
    EXPECT_FALSE(dlg.Button1->isEnabled());  // only ten are read back
    dlg.editRecord = [](QWidget *, AddonInfoType &) { return false; };
    // A click on a disabled button does nothing, so a row has to go before the cancelled addition
    // can be tried: ten becomes nine and stays nine.
    dlg.ListOfAddons->setCurrentRow(1);
    dlg.DeleteBtn->click();
    dlg.Button1->click();  // cancelled: nothing added
    EXPECT_EQ(dlg.ListOfAddons->count(), 9);
}

TEST(ProgramStopDlg, StopAndCloseBothStop)
{
    TProgramStopDlg dlg;
    dlg.showFor("module.bin");
    EXPECT_EQ(dlg.ProgramLabel->text(), "module.bin");
    EXPECT_FALSE(dlg.stopPressed());
    dlg.StopBtn->click();
    EXPECT_TRUE(dlg.stopPressed());
    // Showing the dialog again clears the earlier stop, so one instance can serve several
    // programs.
    dlg.showFor("other");
    EXPECT_FALSE(dlg.stopPressed());
    // QDialog routes Escape and the window's close button through reject(), so this covers leaving
    // without StopBtn.
    dlg.reject();
    EXPECT_TRUE(dlg.stopPressed());
}

} // namespace
