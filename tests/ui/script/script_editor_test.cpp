// The script window: its files, the recorder's entries, printing, going to
// a line, searching, and running its text.
#include "started_state_fixture.h"

#include "core/shell_services.h"
#include "core/file_history.h"
#include "core/message_boxes.h"
#include "core/settings_text.h"
#include "qstring_print.h"
#include "ui/script/script_editor.h"
#include "script/script_file.h"
#include "script/script_variables.h"

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTest>
#include <QTimer>

namespace {

// Gives each test a fresh TScriptEditor inside the started state and publishes it through the
// global ScriptEditor. Dialogs are replaced by the editor's ask callbacks or by answers queued in
// the InteractionService, so no test waits for a user.
class ScriptEditorTest : public StartedStateTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the editor and torn down after it, so the editor lives
        // wholly within the started state.
        StartedStateTest::SetUp();
        editor = std::make_unique<TScriptEditor>();
        ScriptEditor = editor.get();
        editor->resize(600, 400);
    }
    void TearDown() override
    {
        // Cleared before the editor is destroyed, so that the global does not point at a freed
        // object in between.
        ScriptEditor = nullptr;
        editor.reset();
        StartedStateTest::TearDown();
    }
    QString path(const QString &name) const { return home.root() + name; }
    // Filters the recorded boxes by kind and keeps their order. The record grows until
    // clearShownBoxes, so a test that counts boxes after earlier ones has to clear it first.
    static QStringList texts(BoxKind kind)
    {
        QStringList t;
        for (const BoxRecord &r : InteractionService::instance().shownBoxes())
            if (r.kind == kind)
                t << r.text;
        return t;
    }

    // Owned here; the global ScriptEditor only borrows the pointer.
    std::unique_ptr<TScriptEditor> editor;
};

// RecordLine takes a line only with RecordingOn set and ScriptRunning clear, while AddLine heeds
// neither. Of the five lines sent, the first and the fourth are dropped and three remain.
TEST_F(ScriptEditorTest, RecordLineOnlyWhileRecordingAndNoScriptRuns)
{
    EXPECT_EQ(editor->windowTitle(), "Script - UNTITLED");
    EXPECT_EQ(editor->FileName(), "Untitled");
    editor->RecordLine("OPEN \"a.dbf\";");
    EXPECT_FALSE(editor->hasText());
    editor->AddLine("FREQUENCY A;");
    editor->RecordingOn = true;
    editor->RecordLine("DESC A;");
    ScriptRunning = true;
    editor->RecordLine("LIST A;");
    editor->AddLine("* always");
    // The flag is a global shared with the interpreter, so it is put back before the test goes on.
    ScriptRunning = false;
    EXPECT_EQ(editor->Lines(), QStringList({"FREQUENCY A;", "DESC A;", "* always"}));
    EXPECT_TRUE(editor->isModified());
}

TEST_F(ScriptEditorTest, SavingAddsTheExtensionAndTheHistory)
{
    // The accented letter makes the comparison below cover the file's text encoding as well.
    editor->setLines({"FREQUENCY A;", "* é"});
    QString asked;
    // Returns a name without an extension; the editor has to add .SCR before it writes the file,
    // sets the title and enters the name in the history.
    editor->askSaveFile = [&](const QString &, const QString &title) {
        asked = title;
        return path("first");
    };
    // an untitled script asks for a name
    ASSERT_TRUE(editor->Save1Click());
    EXPECT_EQ(asked, "Save Untitled as");
    EXPECT_EQ(editor->FileName(), path("first.SCR"));
    EXPECT_EQ(editor->windowTitle(), "Script - first.SCR");
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(FileHistoryEntries("SCRIPT FILES").value(0), path("first.SCR"));
    QStringList lines;
    ASSERT_TRUE(ReadScriptFile(path("first.SCR"), lines, nullptr));
    EXPECT_EQ(lines, editor->Lines());

    // a named script saves without asking
    asked.clear();
    // One more line makes the second save distinguishable: the file must end in QUIT, not just
    // still exist from the first save.
    editor->AddLine("QUIT;");
    ASSERT_TRUE(editor->Save1Click());
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(ReadScriptFile(path("first.SCR"), lines, nullptr));
    EXPECT_EQ(lines.last(), "QUIT;");
}

// The extension .scz given to saveAs makes the script protected: the text becomes read-only and
// hidden, a label takes its place, and recording is switched off. New1Click undoes the hiding.
TEST_F(ScriptEditorTest, ProtectedScriptsAreHiddenButRun)
{
    // FOO is not a command, so the error box it causes later proves that the hidden text really
    // reached the interpreter.
    editor->setLines({"FOO;"});
    editor->RecordingOn = true;
    ASSERT_TRUE(editor->saveAs(path("run.scz")));
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_TRUE(editor->Editor1->isHidden());
    EXPECT_EQ(editor->MemoLabel1->text(), "Script - run.scz");
    EXPECT_FALSE(editor->RecordingOn);

    // opened again: hidden, and Print, Save and Save as do nothing
    editor->New1Click();
    EXPECT_FALSE(editor->isReadOnly());
    EXPECT_FALSE(editor->Editor1->isHidden());
    ASSERT_TRUE(editor->OpenScriptFile(path("run.scz")));
    EXPECT_TRUE(editor->Editor1->isHidden());
    EXPECT_FALSE(editor->MemoLabel1->isHidden());
    EXPECT_EQ(editor->Lines(), QStringList{"FOO;"});
    // Both callbacks set this one flag, so a single check covers Save, Save as and Print.
    bool asked = false;
    editor->askSaveFile = [&](const QString &, const QString &) {
        asked = true;
        return path("copy.scr");
    };
    editor->askPrint = [&](QPrinter &, bool, bool &) { return asked = true; };
    EXPECT_FALSE(editor->Save1Click());
    EXPECT_FALSE(editor->SaveAs1Click());
    editor->Print1Click();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QFile::exists(path("copy.scr")));
    // but it runs
    InteractionService::instance().clearShownBoxes();
    // The run returns true although its only statement is unknown; the mistake shows up as an
    // error box and not in the return value.
    EXPECT_TRUE(editor->RunScript(kRunAll));
    EXPECT_EQ(texts(BoxKind::Error), QStringList{"Unknown command: FOO"});

    // a damaged one leaves the editor empty
    QFile bad(path("bad.scz"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a zip");
    // Closed here so that the bytes are on disk before the editor opens the file.
    bad.close();
    InteractionService::instance().clearShownBoxes();
    EXPECT_FALSE(editor->OpenScriptFile(path("bad.scz")));
    EXPECT_FALSE(editor->hasText());
    ASSERT_EQ(texts(BoxKind::Error).size(), 1);
    EXPECT_TRUE(texts(BoxKind::Error)[0].startsWith("Error extracting data from bad.scz"));
}

TEST_F(ScriptEditorTest, OpeningAskAboutChangesAndHonourTheReadOnlyBox)
{
    QFile file(path("a.scr"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("LIST A;\r\nQUIT;\r\n");
    file.close();
    // Returns the file name and ticks the read-only box through the reference, as the open dialog
    // would.
    editor->askOpenFile = [&](const QString &, bool &readOnly) {
        readOnly = true;
        return path("a.scr");
    };
    editor->AddLine("changed");
    // The queued Cancel answers the question of the next Open only. It keeps the changed text and
    // raises the global StopRequested, which is cleared by hand below so that the second Open
    // starts from a clear flag.
    InteractionService::instance().queueAnswer(mrCancel);
    editor->Open1Click();
    EXPECT_EQ(editor->Lines(), QStringList{"changed"});
    EXPECT_TRUE(StopRequested);
    StopRequested = false;
    EXPECT_EQ(texts(BoxKind::Question).value(0), "Save changes in current script file?");

    // unattended the answer is No: nothing is saved, the file opens read-only
    editor->Open1Click();
    EXPECT_EQ(editor->Lines(), QStringList({"LIST A;", "QUIT;"}));
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_FALSE(editor->Editor1->isHidden());
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(editor->windowTitle(), "Script - a.scr");

    // New asks too; unattended it drops the text
    editor->New1Click();
    EXPECT_FALSE(editor->isReadOnly());
    editor->AddLine("more");
    // The questions asked while opening are still on record; without this the count below would
    // include them.
    InteractionService::instance().clearShownBoxes();
    editor->New1Click();
    EXPECT_FALSE(editor->hasText());
    EXPECT_EQ(texts(BoxKind::Question).size(), 1);
    EXPECT_EQ(editor->windowTitle(), "Script - UNTITLED");
    // Shows that the unattended No did not save the text under the default name.
    EXPECT_FALSE(QFile::exists(path("Untitled.SCR")));
}

TEST_F(ScriptEditorTest, GoToLineAndSearch)
{
    // The empty string at the end counts as a line of its own, which gives the range 1 to 5 in the
    // prompt.
    editor->setLines({"T-TEST A by G;", "t-test b by g;", "LIST TTEST;", "FREQ A;", ""});
    InteractionService::instance().queueInputAnswer("3");
    editor->GotoLine1Click();
    EXPECT_EQ(editor->source().caretLine(), 3);
    EXPECT_EQ(InteractionService::instance().shownBoxes().back().text, "Enter Line Number (1 to 5)");
    EXPECT_EQ(InteractionService::instance().shownBoxes().back().caption, "Go to Line Number");
    InteractionService::instance().queueInputAnswer("x");
    editor->GotoLine1Click();
    EXPECT_EQ(editor->source().caretLine(), 3);

    editor->source().setCaret(1, 1);
    editor->FindText = "t-test";
    EXPECT_TRUE(editor->FindDialog1Find());
    EXPECT_EQ(editor->source().caretLine(), 1);
    editor->FindNext1Click();
    EXPECT_EQ(editor->source().caretLine(), 2);
    editor->OptionSet.matchCase = true;
    editor->FindText = "T-TEST";
    EXPECT_FALSE(editor->FindDialog1Find());
    EXPECT_EQ(texts(BoxKind::Information).last(), "Search string 'T-TEST' not found");

    editor->OptionSet = {};
    editor->OptionSet.wholeWord = true;
    editor->FindText = "ttest";
    editor->ReplaceText = "X";
    // whole words only: "t-test" holds no word TTEST
    EXPECT_EQ(editor->ReplaceDialog1Replace(true), 1);
    EXPECT_EQ(texts(BoxKind::Information).last(), "1 replacement(s)");
    editor->OptionSet.wholeWord = false;
    editor->FindText = "a";
    editor->ReplaceText = "Y";
    EXPECT_EQ(editor->ReplaceDialog1Replace(true), 2);
    EXPECT_EQ(editor->Lines(), QStringList({"T-TEST Y by G;", "t-test b by g;", "LIST X;", "FREQ Y;", ""}));
    editor->Editor1->undo();
    EXPECT_EQ(editor->Lines()[0], "T-TEST A by G;");
    editor->FindText = "zz";
    // A single replacement that finds nothing returns -1 and not a count of 0.
    EXPECT_EQ(editor->ReplaceDialog1Replace(false), -1);
}

TEST_F(ScriptEditorTest, PrintedLinesTakeTheMarginAndTheSelection)
{
    IniWriteText(*MainIni, "PREFERENCES", "LeftMargin", "2");
    editor->setLines({"FREQUENCY A;", "T-TEST B by G;", "QUIT;"});
    EXPECT_EQ(editor->PrintLines(false), QStringList({"  FREQUENCY A;", "  T-TEST B by G;", "  QUIT;"}));
    // Lines and indexes count from 0 here: from index 4 of the first line up to index 6 of the
    // second. The four characters left out are printed as blanks after the margin of 2, so UENCY
    // keeps its column behind 6 blanks, and the second line is cut after T-TEST.
    editor->Editor1->setSelection(0, 4, 1, 6);
    EXPECT_EQ(editor->PrintLines(true), QStringList({"      UENCY A;", "  T-TEST"}));

    QString title;
    const QString pdf = path("script.pdf");
    // The selection is still set, so the callback is told that there is one; it asks for the whole
    // script and sends the output to a PDF file, which needs no printer.
    editor->askPrint = [&](QPrinter &printer, bool selection, bool &selectionOnly) {
        title = printer.docName();
        EXPECT_TRUE(selection);
        selectionOnly = false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    editor->bindFileName("job.SCR");
    editor->Print1Click();
    EXPECT_EQ(title, "Tolvara script - job.SCR");
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(ScriptEditorTest, EscapeStopsARunAfterConfirmation)
{
    // Esc without a run does nothing
    QTest::keyClick(editor->Editor1, Qt::Key_Escape);
    EXPECT_TRUE(InteractionService::instance().shownBoxes().empty());

    // PAUSE holds the run until Esc arrives. FOO would cause an error box if the run went on, so
    // the empty error list below proves that it stopped.
    editor->setLines({"PAUSE;", "FOO;"});
    InteractionService::instance().queueAnswer(mrYes);
    // Queued before RunScript because that call returns only when the run has ended; the key is
    // sent from the event processing inside the run.
    QTimer::singleShot(0, [&] { QTest::keyClick(editor->Editor1, Qt::Key_Escape); });
    EXPECT_TRUE(editor->RunScript(kRunAll));
    EXPECT_EQ(texts(BoxKind::Question), QStringList{"Are you sure you want to stop?\r\n"});
    EXPECT_TRUE(texts(BoxKind::Error).isEmpty());
    // Both flags have to be clear again after a stopped run, or they would affect the next one.
    EXPECT_FALSE(ScriptRunning);
    EXPECT_FALSE(StopRequested);
}

TEST_F(ScriptEditorTest, EscapeStopsATightLoop)
{
    // Esc pressed while a loop of short statements runs is still seen: the
    // loop ends long before its count.
    editor->setLines({"LET NUMERIC $I = 0;", ":LOOP", "LET $I = $I + 1;", "IF $I < 2000000 THEN GOTO LOOP;",
                      "FOO;"});
    InteractionService::instance().queueAnswer(mrYes);
    // The delay of 30 ms lets the loop get under way. The key can arrive only if the interpreter
    // handles events between statements.
    QTimer::singleShot(30, [&] { QTest::keyClick(editor->Editor1, Qt::Key_Escape); });
    EXPECT_TRUE(editor->RunScript(kRunAll));
    EXPECT_EQ(texts(BoxKind::Question), QStringList{"Are you sure you want to stop?\r\n"});
    EXPECT_TRUE(texts(BoxKind::Error).isEmpty());
    // Names and values are parallel lists, so the index found in one is used in the other.
    const qsizetype i = ScriptVarNames.indexOf("$I");
    ASSERT_GE(i, 0);
    // The first character of a stored value marks its type and is dropped before the conversion. A
    // value below the limit shows that the loop was cut short.
    EXPECT_LT(ScriptVarValues[i].mid(1).toDouble(), 2000000);
    EXPECT_FALSE(ScriptRunning);
    EXPECT_FALSE(StopRequested);
}

TEST_F(ScriptEditorTest, TheEditorKeepsEveryCharacter)
{
    // A NUL inside a line, a character outside the 16-bit range, a very long line and an empty
    // last line, which still counts as the fourth.
    const QStringList lines = {QString("A") + QChar(0) + "B;", "日本語 𝄞", QString(5000, 'x'), ""};
    editor->setLines(lines);
    EXPECT_EQ(editor->Lines(), lines);
    EXPECT_EQ(editor->lineCount(), 4);
    EXPECT_EQ(editor->source().line(2), "日本語 𝄞");
    // The end at byte 3 lies after one character, and source() counts characters from 1, so the
    // selection ends at column 2 and not 4.
    editor->Editor1->setSelection(1, 0, 1, 3);  // "日" is three bytes
    EXPECT_EQ(editor->source().selection().lastColumn, 2);
}

} // namespace
