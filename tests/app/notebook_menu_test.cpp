// The main window's Edit menu over the notebook window: Find Again follows
// what the last search found, Round opens the rounding of the shown page.
#include "app/main_block.h"
#include "app/main_window.h"
#include "core/shell_services.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "script/script_interpreter.h"
#include "ui/notebook/edit_form.h"
#include "ui/notebook/round_dlg.h"
#include "ui/notebook/search_t_dlg.h"

#include "started_state_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {

// Fires main window commands against a notebook that holds one known page and checks the page
// text, the state of the menu items or what a command produced. SetUp starts the main block, adds
// the page and makes the notebook the active child window. Where a command would need a dialog or
// a printer, the test first installs a callback that answers for it, then runs the command. Flags
// such as ScriptRunning are global, so a test that sets one puts it back itself.
class NotebookMenuTest : public StartedStateTest
{
protected:
    void SetUp() override
    {
        StartedStateTest::SetUp();
        StartMainBlock();
        Main->setCommandLine({"tolvara"});
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        TheNotebook().select(0);
        // The search, rounding and deletion tests depend on this exact text: MEAN at positions 0
        // to 3, two blanks, then the number from position 6.
        TheNotebook().addPage("P1", "", "MEAN  12.34567\r\nnothing else\r\n", 1.0);
        Main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(EditForm->parentWidget()));
        EditForm->ShowPage();
        Main->UpdateMenusButtons();
    }
    void TearDown() override
    {
        FreeLongLivedWindows();
        ShellHooks = ShellServices{};
        StartedStateTest::TearDown();
    }

    void search(const QString &text)
    {
        // The text is captured by value because the callback stays installed after this function
        // returns. The reference cast throws if another kind of dialog turns up.
        EditForm->runDialog = [text](QDialog &dialog) {
            auto &d = dynamic_cast<TSearchTDlg &>(dialog);
            d.FindString->setEditText(text);
            d.Origin_FromStart->setChecked(true);
            d.accept();
            return true;
        };
        Main->item("Find")->trigger();
    }
};

} // namespace

TEST_F(NotebookMenuTest, FindAgainIsOfferedExactlyAfterAHit)
{
    ASSERT_EQ(Main->activeTag(), 3);
    EXPECT_FALSE(Main->item("FindAgain")->isEnabled());
    search("MEAN");
    EXPECT_EQ(EditForm->Memo1->textCursor().selectedText(), "MEAN");
    EXPECT_TRUE(Main->item("FindAgain")->isEnabled());
    search("absent");
    EXPECT_FALSE(Main->item("FindAgain")->isEnabled());
}

TEST_F(NotebookMenuTest, RoundRoundsTheShownPage)
{
    ASSERT_TRUE(Main->item("RoundNumbers")->isVisible());
    EditForm->runDialog = [](QDialog &dialog) {
        auto &d = dynamic_cast<TRoundDlg &>(dialog);
        d.RoundValue->setValue(2);
        d.accept();
        return true;
    };
    Main->item("RoundNumbers")->trigger();
    // The column keeps its right edge: 12.34567 has 8 characters and 12.35 has 5, so three blanks
    // join the two already there and the line stays 14 characters long.
    EXPECT_EQ(EditForm->Memo1->toPlainText(), "MEAN     12.35\nnothing else");
}

TEST_F(NotebookMenuTest, SaveAsOfAnUntitledNotebookStartsInTheFolderOfTheLastOpenedOne)
{
    const QString folder = home.root() + "notebooks";
    QDir().mkpath(folder);
    QFile file(folder + "/kept.QNB");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\fTAB:Analysis\r\n\fPage\r\nline\r\n");
    file.close();
    Main->askOpenNotebook = [&](const QString &) { return file.fileName(); };
    TheNotebook().ModifiedBN = false;  // opened without the save question
    Main->NotebookOpenClick();
    ASSERT_EQ(EditForm->NoteBookFilename, file.fileName());
    ScriptRunning = true;  // a new notebook without the save question
    Main->NewNotebookClick();
    ScriptRunning = false;
    QString offered;
    // Returning false declines the file box, so the test only records the folder it would have
    // started in.
    EditForm->askSaveFile = [&](const QString &start, const QString &, QString &, int &) {
        offered = start;
        return false;
    };
    EditForm->Saveas1Click();
    EXPECT_EQ(offered, folder);
}

TEST_F(NotebookMenuTest, DeleteRemovesTheSelectedText)
{
    EXPECT_FALSE(Main->item("EditDelete")->isEnabled());
    EXPECT_TRUE(Main->item("EraseButton")->isEnabled());
    QTextCursor c = EditForm->Memo1->textCursor();
    // Anchor at 0 and cursor at 6 select "MEAN" and both blanks, which leaves the line starting
    // with the number.
    c.setPosition(0);
    c.setPosition(6, QTextCursor::KeepAnchor);
    EditForm->Memo1->setTextCursor(c);
    Main->UpdateMenusButtons();
    ASSERT_TRUE(Main->item("EditDelete")->isEnabled());
    Main->item("EditDelete")->trigger();
    EXPECT_EQ(EditForm->Memo1->toPlainText(), "12.34567\nnothing else");
}

TEST_F(NotebookMenuTest, AScriptReachesNotebookPrintingThroughItsHook)
{
    ASSERT_TRUE(ScriptRunHooks.printNotebook);
    const QString pdf = home.root() + "printed.pdf";
    EditForm->scriptPrinter = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    ScriptRunning = true;
    // First and last page are both 1, so one page is printed; the -1 values afterwards take the
    // range away again.
    PrintFromPage = 1;
    PrintToPage = 1;
    ScriptRunHooks.printNotebook();
    ScriptRunning = false;
    PrintFromPage = PrintToPage = -1;
    // A missing file has size 0, so this covers both existence and content.
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_TRUE(shownBoxes().empty());
}
