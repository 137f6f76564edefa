/*
 * Drives the notebook window through tree selections, key presses and command handlers, then
 * checks both the notebook model and what the window shows. The model numbers its items in one
 * flat sequence, a tab followed by its pages, so insertions and deletions shift the numbers that
 * the tests go on to use. Dialogs are replaced by callbacks on the form, and message boxes take
 * answers that must be queued before the command runs. The notebook, the shell hooks and the
 * script flag are global: the fixture resets the first two, and tests that raise the flag lower it
 * again themselves.
 */
#include "ui/notebook/edit_form.h"

#include "started_state_fixture.h"
#include "core/project_state.h"
#include "core/settings_text.h"
#include "notebook/notebook_file.h"
#include "notebook/notebook_model.h"
#include "core/shell_services.h"
#include "ui/notebook/notebook_tree.h"
#include "notebook/run_protocol.h"
#include "core/shared_state.h"
#include "platform/rtf/rtf_reader.h"
#include "recorded_lines.h"

#include "qstring_print.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

class EditFormTest : public StartedStateTest
{
protected:
    std::unique_ptr<TEditForm> form;
    QTemporaryDir dir;

    void SetUp() override
    {
        StartedStateTest::SetUp();
        // Hooks and notebook are global and may carry over from an earlier test, so both are reset
        // before the form is built on them.
        ShellHooks = ShellServices();
        TheNotebook().reset();
        ProjectFileName = QStringLiteral("/data/trial.DBF");
        form = std::make_unique<TEditForm>();
        EditForm = form.get();
        form->resize(900, 600);
        form->show();
    }

    void TearDown() override
    {
        // Cleared before the form is destroyed, so that the global pointer never refers to a dead
        // window.
        EditForm = nullptr;
        form.reset();
        ProjectFileName.clear();
        ShellHooks = ShellServices();
        StartedStateTest::TearDown();
    }

    NotebookModel &notebook() { return TheNotebook(); }

    // Adds pages under the first tab as a run would.
    void addPages(const QStringList &titles)
    {
        for (const QString &t : titles) {
            // With the tab selected, a new page goes to the end of that tab. Without this the
            // place would depend on the selection; with it, A, B and C become items 1, 2 and 3.
            notebook().select(0);
            notebook().addPage(t, "trial.DBF", t + "\r\nsecond line of " + t + "\r\n", 45321.5);
        }
        form->ShowPage();  // as the end of a run does
    }

    // Goes through the tree and not through the model's select(), so the window reacts as to a
    // click: it stores the page being left and loads the new one.
    void selectInTree(int item)
    {
        auto *model = form->Outline1->notebookModel();
        form->Outline1->setCurrentIndex(model->indexOf(item));
    }

    QString lastQuestion() const { return shownBoxes().empty() ? QString() : shownBoxes().back().text; }
};

} // namespace

TEST_F(EditFormTest, ShowsPagesInTheEditorAndCountsThem)
{
    addPages({"A", "B", "C"});
    selectInTree(2);
    EXPECT_EQ(form->PageNb->text(), "Page 2 of 3");
    EXPECT_EQ(form->Memo1->toPlainText(), "B\nsecond line of B");
    // The text begins with a space, and the date follows the locale of the machine. The .5 in the
    // day number is noon.
    EXPECT_EQ(MainStatusPanels[1], " trial.DBF - " + QLocale().toString(DayNumberToDateTime(45321.5), QLocale::ShortFormat));

    // a tab shows an empty editor
    selectInTree(0);
    form->ShowPage();
    EXPECT_EQ(form->Memo1->toPlainText(), "");

    // short content is loaded as a document, plain or rich
    notebook().select(0);
    notebook().addPage("short", "", "abc", 1.0);
    form->ShowPage();
    EXPECT_EQ(form->Memo1->toPlainText(), "abc");
    notebook().select(0);
    notebook().addPage("rich", "", "{\\rtf1 {\\b bold} text}", 1.0);
    form->ShowPage();
    EXPECT_EQ(form->Memo1->toPlainText(), "bold text");

    // unreadable rich text: the title, an empty line and the raw content in a box
    notebook().select(0);
    notebook().addPage("broken", "", "{\\rtf1 {never closed", 1.0);
    form->ShowPage();
    EXPECT_EQ(lastQuestion(), "broken\r\n\r\n{\\rtf1 {never closed");
}

TEST_F(EditFormTest, AnEditedPageIsStoredAsRichTextWhenLeft)
{
    addPages({"A", "B"});
    selectInTree(1);
    QTextCursor c = form->Memo1->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(" edited");
    form->Memo1->setTextCursor(c);
    // Lowered after the edit, so that finding it raised below proves that leaving the page raised
    // it.
    notebook().ModifiedBN = false;
    selectInTree(2);
    EXPECT_TRUE(LooksLikeRtf(notebook().item(1).content));
    // The line break was stored as CR LF and comes back from the rich text as a single LF.
    EXPECT_EQ(RtfToPlainText(notebook().item(1).content), "A\nsecond line of A edited");
    EXPECT_TRUE(notebook().ModifiedBN);
    // untouched pages stay plain
    EXPECT_FALSE(LooksLikeRtf(notebook().item(2).content));
}

TEST_F(EditFormTest, TreeCommandsThroughTheWindow)
{
    addPages({"A", "B", "C"});
    selectInTree(2);  // B
    form->askTabEdit = [](QString &name, bool &after) {
        name = "Second";
        after = false;
        return true;
    };
    // With "after" false the tab goes in before B: 0 Analysis, 1 A, 2 Second, 3 B, 4 C. B and C
    // now belong to the new tab.
    form->TabNew1click();
    ASSERT_EQ(notebook().count(), 5);
    EXPECT_TRUE(notebook().isTab(2));
    EXPECT_EQ(notebook().item(2).title, "Second");

    // a new page before a tab goes to the end of the preceding tab
    form->askNewPage = [](bool beforeEnabled) { return beforeEnabled ? 1 : 0; };
    selectInTree(2);
    // The callback picks "before" if the window offers it and cancels otherwise. The note lands at
    // 2, as the last page of Analysis, and pushes the tab Second to 3.
    form->NewPage1click();
    EXPECT_EQ(notebook().item(2).title, "NOTE");
    EXPECT_EQ(notebook().item(2).content, "");
    EXPECT_EQ(notebook().item(2).dataFile, "trial.DBF");
    EXPECT_EQ(notebook().parentOf(2), 0);
    EXPECT_EQ(notebook().selected(), 2);

    // deleting a tab asks first
    selectInTree(3);
    InteractionService::instance().queueAnswer(mrNo);
    form->Deletepage1Click();
    EXPECT_TRUE(lastQuestion().startsWith("Are you sure you want to delete this section?"));
    EXPECT_EQ(notebook().count(), 6);
    InteractionService::instance().queueAnswer(mrYes);
    form->Deletepage1Click();
    EXPECT_EQ(notebook().count(), 3);  // the tab and its two pages

    // the page-delete command deletes the selected page
    selectInTree(1);
    // No answer is queued here: unlike a tab, the page goes without a confirmation.
    form->PageDelete1click();
    EXPECT_EQ(notebook().count(), 2);

    // deleting the only tab leaves a fresh "Analysis"
    selectInTree(0);
    InteractionService::instance().queueAnswer(mrYes);
    form->Deletepage1Click();
    ASSERT_EQ(notebook().count(), 1);
    EXPECT_EQ(notebook().item(0).title, "Analysis");
    EXPECT_EQ(form->PageNb->text(), "empty");
}

TEST_F(EditFormTest, CtrlEnterMovesTheRestOfThePageToANewNote)
{
    // Moving the text must leave the user's clipboard as it was; the last check of this test
    // compares it.
    QGuiApplication::clipboard()->setText("clipboard stays");
    addPages({"A"});
    selectInTree(1);
    QTextCursor c(form->Memo1->document());
    c.movePosition(QTextCursor::NextBlock);  // start of the second line
    form->Memo1->setTextCursor(c);

    form->askNewPage = [](bool) { return 0; };  // cancelled: nothing moves
    QTest::keyClick(form->Memo1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(notebook().count(), 2);
    EXPECT_EQ(form->Memo1->toPlainText(), "A\nsecond line of A");

    form->askNewPage = [](bool) { return 2; };  // after the current page
    // Sets the split point again, so that the second attempt starts from the same place as the
    // cancelled one.
    form->Memo1->setTextCursor(c);
    QTest::keyClick(form->Memo1, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(notebook().count(), 3);
    EXPECT_EQ(notebook().item(2).title, "NOTE");
    EXPECT_EQ(notebook().selected(), 2);
    EXPECT_EQ(form->Memo1->toPlainText(), "second line of A");
    EXPECT_EQ(form->Memo1->textCursor().position(), 0);
    // The split falls right after the line break, so the break stays behind on the old page and
    // the note starts with the text itself.
    EXPECT_EQ(RtfToPlainText(notebook().item(1).content), "A\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "clipboard stays");
}

TEST_F(EditFormTest, ClearingAskedOnlyWhenModifiedAndNotInScripts)
{
    addPages({"A"});
    EXPECT_EQ(form->ClearNoteBook(), mrCancel);  // unattended: the safe answer keeps it
    EXPECT_EQ(lastQuestion(), "Save changes in untitled notebook file?");
    EXPECT_EQ(notebook().count(), 2);

    // No discards the pages: of the two items just the tab is left.
    InteractionService::instance().queueAnswer(mrNo);
    EXPECT_EQ(form->ClearNoteBook(), mrNo);
    EXPECT_EQ(notebook().count(), 1);
    EXPECT_EQ(form->windowTitle(), "Notebook - UNTITLED");

    addPages({"A"});
    ScriptRunning = true;
    // Earlier boxes stay in the list, so silence during a script is shown by an unchanged count.
    const std::size_t boxes = shownBoxes().size();
    EXPECT_EQ(form->ClearNoteBook(), mrYes);
    EXPECT_EQ(shownBoxes().size(), boxes);
    EXPECT_EQ(notebook().count(), 1);
    // Lowered before the next step, because with the flag up the question about saving would not
    // be asked.
    ScriptRunning = false;

    // a named notebook: Yes saves, then clears
    addPages({"A"});
    const QString file = dir.filePath("named.QNB");
    // Nothing has written this file yet. The call gives the notebook the name that the question
    // below quotes.
    form->Open(file);
    notebook().ModifiedBN = true;
    InteractionService::instance().queueAnswer(mrYes);
    EXPECT_EQ(form->ClearNoteBook(), mrYes);
    EXPECT_EQ(lastQuestion(), "Save changes to '" + file + "'?");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(notebook().count(), 1);

    // at exit, Cancel stops the exit
    addPages({"A"});
    // Starts as true, so a false afterwards must have been set by the call.
    bool canClose = true;
    InteractionService::instance().queueAnswer(mrCancel);
    form->CloseNoteBook(canClose);
    EXPECT_FALSE(canClose);
    EXPECT_TRUE(StopRequested);
}

TEST_F(EditFormTest, SaveAsSavesOrExports)
{
    addPages({"A", "B"});
    const QString base = dir.filePath("report");
    QString askedFolder;
    form->askSaveFile = [&](const QString &folder, const QString &, QString &file, int &filter) {
        askedFolder = folder;
        file = base;
        filter = 2;
        return true;
    };
    ShellHooks.listingDirectory = [] { return QStringLiteral("/listings"); };
    // Filter 2 writes text and filter 3 rich text. Both are exports: they return false and leave
    // the notebook unnamed and modified. Filter 1 is the real save, which returns true, takes over
    // the name and lowers the flag.
    EXPECT_FALSE(form->Saveas1Click());
    EXPECT_EQ(askedFolder, "/listings");
    EXPECT_TRUE(QFile::exists(base + ".TXT"));
    EXPECT_TRUE(form->NoteBookFilename.isEmpty());
    EXPECT_TRUE(notebook().ModifiedBN);

    EXPECT_FALSE(form->SaveAsKind(base, 3));
    EXPECT_TRUE(QFile::exists(base + ".RTF"));

    EXPECT_TRUE(form->SaveAsKind(base, 1));
    EXPECT_EQ(form->NoteBookFilename, base + ".qnb");
    EXPECT_TRUE(QFile::exists(base + ".qnb"));
    EXPECT_EQ(form->windowTitle(), "Notebook - report.qnb");
    EXPECT_FALSE(notebook().ModifiedBN);
    QStringList history;
    LoadMruList("NOTEBOOK FILES", history);
    EXPECT_EQ(history.value(0), base + ".qnb");

    // a failed save names the file and keeps the notebook modified
    notebook().ModifiedBN = true;
    // Makes the write fail without touching the disk. The hook is global, so it is taken out right
    // after the call.
    NotebookWriteCheck = [](const QString &) { return false; };
    EXPECT_FALSE(form->Save1Click());
    NotebookWriteCheck = nullptr;
    EXPECT_TRUE(lastQuestion().contains(base + ".qnb"));
    EXPECT_TRUE(notebook().ModifiedBN);
}

TEST_F(EditFormTest, OpeningANotebookFile)
{
    // Has to exist before the file is opened, since it collects the lines recorded from then on.
    RecordedLines script;
    const QString file = QStringLiteral(TOLVARA_FIXTURES "/notebook/two_tabs_loose_page_escapes.QNB");
    ASSERT_TRUE(form->OpenNotebook(file));
    EXPECT_EQ(notebook().count(), 6);
    EXPECT_EQ(notebook().selected(), 5);
    EXPECT_EQ(form->Memo1->toPlainText(), "Bold text\nsecond");
    EXPECT_EQ(form->windowTitle(), "Notebook - two_tabs_loose_page_escapes.QNB");
    EXPECT_EQ(script.Lines(), QStringList({"OPEN \"" + file + "\";"}));
    QStringList history;
    LoadMruList("NOTEBOOK FILES", history);
    EXPECT_EQ(history.value(0), file);

    // during a script nothing is recorded
    ScriptRunning = true;
    form->OpenNotebook(file);
    EXPECT_EQ(script.Lines().size(), 1);
    ScriptRunning = false;

    // a missing file: the error names it, the notebook stays
    EXPECT_FALSE(form->OpenNotebook(dir.filePath("missing.QNB")));
    EXPECT_TRUE(lastQuestion().contains("missing.QNB"));
    EXPECT_EQ(notebook().count(), 6);
}

TEST_F(EditFormTest, PopupFormattingActsOnTheSelection)
{
    addPages({"A"});
    selectInTree(1);
    QTextCursor c(form->Memo1->document());
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    form->Memo1->setTextCursor(c);
    form->HighlightSelection();
    QTextCursor check(form->Memo1->document());
    // A cursor's character format is that of the character before it, so position 1 reads the "A"
    // at position 0.
    check.setPosition(1);
    EXPECT_EQ(check.charFormat().background().color(), QColor(Qt::yellow));
    EXPECT_FALSE(form->Memo1->textCursor().hasSelection());
    EXPECT_TRUE(form->Memo1->document()->isModified());
}

TEST_F(EditFormTest, TreeShowsTabsWithTheirPagesAndWaitsForTheEndOfARun)
{
    addPages({"A", "B"});
    auto *model = form->Outline1->notebookModel();
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex tab = model->index(0, 0);
    EXPECT_EQ(model->data(tab, Qt::DisplayRole).toString(), "Analysis");
    ASSERT_EQ(model->rowCount(tab), 2);
    EXPECT_EQ(model->data(model->index(1, 0, tab), Qt::DisplayRole).toString(), "B");
    EXPECT_EQ(model->data(model->index(1, 1, tab), Qt::DisplayRole).toString(), "trial.DBF");
    EXPECT_EQ(model->parent(model->index(1, 0, tab)), tab);
    EXPECT_TRUE(form->Outline1->isExpanded(tab));

    // during a run the tree keeps its shape; one rebuild at the end
    StartAnalysis();
    // Each round is one complete analysis that adds a page. The tree must go on showing the 2 old
    // rows until the run ends, then show 2 + 50 = 52 with the last page current.
    for (int i = 0; i < 50; ++i) {
        Entete("P:", "", 0, 50, 0, 0);
        CaseCount = 1;
        FinAnal();
        EXPECT_EQ(model->rowCount(tab), 2);
    }
    EndAnalysisRun();
    EXPECT_EQ(model->rowCount(tab), 52);
    EXPECT_EQ(model->itemOf(form->Outline1->currentIndex()), 52);
    EXPECT_EQ(form->PageNb->text(), "Page 52 of 52");
}
