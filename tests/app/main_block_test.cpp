/*
 * Starts the main block in a temporary home and checks which windows it creates, what state they
 * begin in and how the program ends. The fixture prepares the start-up state but leaves
 * StartMainBlock to the tests, so that a test can first write to MainIni. Clean-up runs in the
 * reverse order: windows first, then the start-up state.
 */
#include "app/intro.h"
#include "app/main_block.h"
#include "app/main_window.h"
#include "widgets/mdi_child.h"
#include "core/startup_state.h"
#include "ui/data/data_form.h"
#include "ui/notebook/edit_form.h"
#include "platform/ini_file.h"
#include "temp_home.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MainBlockTest : public ::testing::Test
{
protected:
    ScopedTempHome home;
    void SetUp() override
    {
        QDir().mkpath(home.root() + "program");
        InitialiseStartupState(home.root() + "program", home.root() + "etc");
    }
    void TearDown() override
    {
        // One test has already freed the windows when this runs, so a second call must find
        // nothing left to free.
        FreeLongLivedWindows();
        FinaliseStartupState();
    }
};

TEST_F(MainBlockTest, CreatesTheWindowsInOrderAndEndsWhenMainCloses)
{
    StartMainBlock();
    const QStringList expected = {
        "TMain",          "TProgressDlg",    "TGridIO",     "TNewDlg",       "TIntro",
        "TWaitDlg",       "TCustomMessageDlg", "TDM",       "TEditDescDlg",  "TFlashDlg",
        "TTT",            "TCaseDescForm",   "TImportAccessDlg", "TFontColorDlg", "TWebUpdateDlg",
        "TPreferences",   "TSecurityDlg",    "TTestGr",     "TScriptEditor", "TGrPreferences",
        "TDataForm",      "TEditForm",       "TSearchDlg",  "TSearchTDlg",   "TChooseXY",
        "TProgress2"};
    EXPECT_EQ(StartupCreationLog(), expected);

    // Exactly one of each long-lived window exists; the splash screen is gone.
    EXPECT_EQ(Intro, nullptr);
    // The log tells what was created, this what is still alive. Class names are compared exactly,
    // so TIntro must count 0 because the splash screen was created and then freed.
    for (const QString &name : expected) {
        int count = 0;
        for (QWidget *w : QApplication::allWidgets())
            count += QString(w->metaObject()->className()) == name ? 1 : 0;
        if (name != "TDM") {  // the data module is no widget
            EXPECT_EQ(count, name == "TIntro" ? 0 : 1) << name.toStdString();
        }
    }

    ASSERT_NE(Main, nullptr);
    EXPECT_EQ(Main->windowTitle(), "Tolvara v2.8.1");
    EXPECT_TRUE(Main->isVisible());
    QStringList children;
    // subWindowList() gives creation order by default, which is why chart, script, data and
    // notebook appear here as they do in the log, whatever their Tags.
    for (QMdiSubWindow *sub : Main->mdiArea()->subWindowList()) {
        auto *child = qobject_cast<MdiChildForm *>(sub->widget());
        ASSERT_NE(child, nullptr);
        children << QString("%1 %2").arg(child->windowTitle()).arg(child->Tag);
    }
    EXPECT_EQ(children, QStringList({"Chart - UNTITLED 1", "Script - UNTITLED 4", "Data - NONE 2",
                                     "Notebook - UNTITLED 3"}));

    // Without a stored font the designed one stays, with bold column titles.
    EXPECT_TRUE(DataForm->DataGrid->horizontalHeader()->font().bold());
    EXPECT_FALSE(DataForm->DataGrid->font().bold());

    // The timer can fire only once the loop runs, so this closes the window from inside
    // RunMessageLoop.
    QTimer::singleShot(0, [] { Main->close(); });
    EXPECT_EQ(RunMessageLoop(), 0);
}

TEST_F(MainBlockTest, StoredDataGridFontReachesGridsAndNotebook)
{
    // The value is split at commas into family "Courier New" and size 12, and the part after the
    // last comma is empty. The cells then stay plain while the column titles are bold in the
    // stored family.
    MainIni->writeBytes("PREFERENCES", "DataGridFont", "Courier New,12,");
    StartMainBlock();
    for (QTableView *grid : {DataForm->DataGrid, DataForm->DataGrid2}) {
        EXPECT_EQ(grid->font().family(), "Courier New");
        EXPECT_EQ(grid->font().pointSize(), 12);
        EXPECT_FALSE(grid->font().bold());
        const QFont title = grid->horizontalHeader()->font();
        EXPECT_EQ(title.family(), "Courier New");
        EXPECT_TRUE(title.bold());
    }
    EXPECT_EQ(EditForm->Memo1->font().family(), "Courier New");
    EXPECT_EQ(EditForm->Memo1->font().pointSize(), 12);
}

TEST_F(MainBlockTest, MalformedDataGridFontLeavesTheDesignedFont)
{
    // With a semicolon there is no comma to split at, so neither family nor size is taken over. A
    // fresh QTableView supplies the font to compare with.
    MainIni->writeBytes("PREFERENCES", "DataGridFont", "Courier New;12");
    StartMainBlock();
    const QFont designed = QTableView().font();
    EXPECT_EQ(DataForm->DataGrid->font().family(), designed.family());
    EXPECT_EQ(DataForm->DataGrid->font().pointSize(), designed.pointSize());
    EXPECT_TRUE(DataForm->DataGrid2->horizontalHeader()->font().bold());
}

TEST_F(MainBlockTest, EndAskedForDuringStartUpStillEndsTheLoop)
{
    StartMainBlock();
    // In Qt a quit() before exec() has no effect, so RunMessageLoop must notice the earlier close
    // by itself; otherwise this test would hang instead of failing.
    Main->close();  // before the loop runs, as a signal during start-up would
    EXPECT_EQ(RunMessageLoop(), 0);
}

TEST_F(MainBlockTest, FreeingClearsEveryGlobal)
{
    StartMainBlock();
    FreeLongLivedWindows();
    EXPECT_EQ(Main, nullptr);
    EXPECT_EQ(DataForm, nullptr);
    EXPECT_EQ(EditForm, nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

} // namespace
