// Find, Find Again, Replace and Rounding in the notebook window, with the
// dialogs answered by the test.
#include "notebook_window_fixture.h"

#include "core/settings_text.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"
#include "platform/rtf/rtf_reader.h"
#include "ui/notebook/round_dlg.h"
#include "ui/notebook/search_t_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// Settings one test gives to the search or replace dialog. The cases fill it by position, so the
// field order matters: text, notebook, caseSensitive, wholeWord, fromStart. With the defaults the
// search covers this page from the caret, in either case, and inside words too.
struct Search
{
    QString text;
    bool notebook = false;
    bool caseSensitive = false;
    bool wholeWord = false;
    bool fromStart = false;
};

class NotebookSearchTest : public NotebookWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: it resets the notebook and creates the form that
        // addPage and show work on.
        NotebookWindowTest::SetUp();
        // 0 tab "Analysis", 1..3 its pages, 4 tab "Second", 5 its page
        addPage("P1", "alpha beta\r\nGamma alpha\r\n");
        addPage("P2", "delta ALPHA\r\nalphabet\r\n");
        addPage("P3", "nothing here at all\r\n");
        // addPage puts its pages under the first tab, so the page of the second tab is appended to
        // the model directly.
        notebook().appendTab("Second");
        notebook().appendPage(MakePage("P4", "trial.DBF", "alpha again\r\n", 45321.5));
        show(1);
    }

    // The search dialog closes with OK on these settings.
    void answerSearch(const Search &s)
    {
        // The settings are captured by copy because the lambda runs later, when the command opens
        // its dialog, and stays in place until another answer replaces it. The cast to a reference
        // throws if a different dialog comes up, which fails the test.
        form->runDialog = [s](QDialog &dialog) {
            auto &d = dynamic_cast<TSearchTDlg &>(dialog);
            d.FindString->setEditText(s.text);
            (s.notebook ? d.Scope_NoteBook : d.Scope_ThisPage)->setChecked(true);
            d.CaseSensitive->setChecked(s.caseSensitive);
            d.WholeWord->setChecked(s.wholeWord);
            (s.fromStart ? d.Origin_FromStart : d.Origin_CurrentPos)->setChecked(true);
            d.accept();
            return true;
        };
    }

    void answerReplace(const Search &s, const QString &with, bool prompt)
    {
        // Replace has a dialog class of its own with slightly different member names, so it needs
        // its own answer. Text and replacement are copied for the same reason as in answerSearch.
        form->runDialog = [=](QDialog &dialog) {
            auto &d = dynamic_cast<TReplaceTDlg &>(dialog);
            d.FindStr->setEditText(s.text);
            d.ReplaceStr->setEditText(with);
            (s.notebook ? d.Scope_NoteBook : d.Scope_ThisPage)->setChecked(true);
            d.CaseSensitive->setChecked(s.caseSensitive);
            d.WholeWord->setChecked(s.wholeWord);
            d.PromptReplace->setChecked(prompt);
            (s.fromStart ? d.Origin_FromStart : d.Origin_CurrentPosition)->setChecked(true);
            d.accept();
            return true;
        };
    }

    // A page's stored text (rich pages as their plain text).
    QString pageText(int item)
    {
        // A page that was edited is stored from the editor and reads back with "\n" between lines
        // and none at the end, while an untouched page keeps its "\r\n". The expected texts below
        // differ in this way.
        const QString content = notebook().item(item).content;
        return LooksLikeRtf(content) ? RtfToPlainText(content) : content;
    }

    // Positions count a line break as one character. On P1, "alpha beta" fills 0 to 9, the break
    // is 10, "Gamma" starts at 11 and the second "alpha" at 17.
    int selectionStart() const { return form->Memo1->textCursor().selectionStart(); }
    QString selectedText() const { return form->Memo1->textCursor().selectedText(); }
};

QString notFound(const QString &text)
{
    return "Search string \"" + text + "\" not found";
}

} // namespace

TEST_F(NotebookSearchTest, FindsByScopeOriginCaseAndWholeWord)
{
    // Each case shows its own item and sets its own caret and every dialog field, so no case
    // depends on where the one before it ended.
    struct Case
    {
        const char *name;
        int item, caret;
        Search search;
        int foundItem;  // the item shown afterwards
        // For the whole word case the search starts at 11 on P2, just behind "ALPHA". It passes
        // "alphabet" at 12, finds nothing on P3, skips the tab at item 4 and hits P4 at 0.
        int foundAt;    // start of the selected hit; -1: not found
    } cases[] = {
        {"page, from the beginning", 1, 5, {"alpha", false, false, false, true}, 1, 0},
        {"page, from the caret", 1, 1, {"alpha", false, false, false, false}, 1, 17},
        {"page: nothing after the caret, the page stays", 1, 18, {"alpha", false, false, false, false}, 1, -1},
        {"notebook from the beginning starts on the first page", 5, 3, {"Gamma", true, false, false, true}, 1, 11},
        {"notebook, case sensitive", 3, 0, {"ALPHA", true, true, false, true}, 2, 6},
        {"notebook, whole word passes alphabet and the tab", 2, 11, {"alpha", true, false, true, false}, 5, 0},
        {"notebook: not found ends on the last page", 1, 0, {"zeta", true, false, false, false}, 5, -1},
        {"notebook: no wrap to the first page", 5, 5, {"alpha", true, false, false, false}, 5, -1},
        {"an empty text finds nothing", 1, 0, {"", false, false, false, true}, 1, -1},
        {"a text across a blank", 1, 0, {"a b", false, false, false, true}, 1, 4},
        {"whole word: a text that is no word finds nothing", 1, 0, {"a b", false, false, true, true}, 1, -1},
    };
    for (const Case &c : cases) {
        show(c.item);
        // The caret belongs to the page being shown, so the page must be selected first.
        setCaret(c.caret);
        answerSearch(c.search);
        // Boxes of earlier cases are dropped, or the check for no box after a hit would fail.
        InteractionService::instance().clearShownBoxes();
        EXPECT_TRUE(form->ExecuteChildCommand(ChildCommand::Find));
        EXPECT_EQ(notebook().selected(), c.foundItem) << c.name;
        // Find Again is offered after a hit and withdrawn after a miss.
        EXPECT_EQ(form->MenuState.findAgain, c.foundAt >= 0) << c.name;
        if (c.foundAt >= 0) {
            EXPECT_EQ(selectionStart(), c.foundAt) << c.name;
            // Without case sensitivity the selected hit may be spelled differently from the search
            // text, so the case is ignored here.
            EXPECT_EQ(selectedText().compare(c.search.text, Qt::CaseInsensitive), 0) << c.name;
            EXPECT_TRUE(shownBoxes().empty()) << c.name;
        } else {
            EXPECT_EQ(lastBox(), notFound(c.search.text)) << c.name;
        }
    }
}

TEST_F(NotebookSearchTest, FindAgainGoesOnAfterTheHitAndTheSettingsAreKept)
{
    // From the beginning applies to the first search only. If Find Again used it too, each step
    // would come back to item 1, position 0.
    answerSearch({"alpha", true, false, false, true});
    form->Search1click();
    std::vector<std::pair<int, int>> hits{{notebook().selected(), selectionStart()}};
    for (int i = 0; i < 4; ++i) {
        form->SearchAgain1Click();
        hits.emplace_back(notebook().selected(), selectionStart());
    }
    // P1 twice, "ALPHA" and "alphabet" on P2, P4
    EXPECT_EQ(hits, (std::vector<std::pair<int, int>>{{1, 0}, {1, 17}, {2, 6}, {2, 12}, {5, 0}}));
    EXPECT_TRUE(form->MenuState.findAgain);
    // The sixth search has no hit left behind P4. It reports the miss, turns Find Again off and
    // leaves the last page shown.
    form->SearchAgain1Click();
    EXPECT_EQ(lastBox(), notFound("alpha"));
    EXPECT_FALSE(form->MenuState.findAgain);
    EXPECT_EQ(notebook().selected(), 5);

    const QString section = QStringLiteral("SEARCH TEXT");
    // Entry 0 is the newest text. Scope and origin are stored as words, the check boxes as "0" or
    // "1".
    EXPECT_EQ(IniReadText(*MainIni, section, "FindString0"), "alpha");
    EXPECT_EQ(IniReadText(*MainIni, section, "Scope"), "NoteBook");
    EXPECT_EQ(IniReadText(*MainIni, section, "Origin"), "FromStart");
    EXPECT_EQ(IniReadText(*MainIni, section, "CaseSensitive"), "0");

    // the history keeps the last ten texts, newest first, also in a new dialog
    for (int i = 1; i <= 11; ++i) {
        // Eleven texts follow "alpha", twelve in all. Ten are kept, "11" down to "2", so "alpha"
        // and "1" drop out.
        SearchTDlg->FindString->setEditText(QString::number(i));
        SearchTDlg->OKBtnClick();
    }
    TSearchTDlg again;
    ASSERT_EQ(again.FindString->count(), 10);
    EXPECT_EQ(again.FindString->itemText(0), "11");
    EXPECT_EQ(again.FindString->itemText(9), "2");
    EXPECT_EQ(again.FindString->currentText(), "11");
    EXPECT_TRUE(again.Scope_NoteBook->isChecked());
}

TEST_F(NotebookSearchTest, PromptedReplaceAnswersYesNoAllAndStoresEachPage)
{
    // Cleared so that the check at the end sees a change made by the replace and not by filling
    // the notebook.
    notebook().ModifiedBN = false;
    answerReplace({"alpha", true, false, false, true}, "omega", true);
    auto &service = InteractionService::instance();
    // Answers are used up in the order they are queued, one for each prompt.
    service.queueAnswer(mrYes);  // P1 "alpha beta"
    service.queueAnswer(mrNo);   // P1 "Gamma alpha"
    service.queueAnswer(mrAll);  // P2 "ALPHA", and every later one unasked
    form->ExecuteChildCommand(ChildCommand::Replace);
    // There are five hits but three prompts: after All, "alphabet" on P2 and "alpha" on P4 are
    // replaced without asking.
    ASSERT_EQ(shownBoxes().size(), 3u);
    for (const BoxRecord &box : shownBoxes())
        EXPECT_EQ(box.text, "Replace this instance?");
    EXPECT_EQ(pageText(1), "omega beta\nGamma alpha");
    // The hit's capitals are not carried over, and without whole word the front of "alphabet" is
    // replaced as well.
    EXPECT_EQ(pageText(2), "delta omega\nomegabet");
    EXPECT_EQ(pageText(3), "nothing here at all\r\n");  // no hit: left as it was
    EXPECT_EQ(pageText(5), "omega again");
    EXPECT_TRUE(notebook().ModifiedBN);

    const QString section = QStringLiteral("REPLACE TEXT");
    EXPECT_EQ(IniReadText(*MainIni, section, "FindStr0"), "alpha");
    EXPECT_EQ(IniReadText(*MainIni, section, "ReplaceStr0"), "omega");
    EXPECT_EQ(IniReadText(*MainIni, section, "PromptReplace"), "1");
    TReplaceTDlg again;
    EXPECT_EQ(again.ReplaceStr->currentText(), "omega");
    EXPECT_TRUE(again.Scope_NoteBook->isChecked() && again.Origin_FromStart->isChecked());
}

TEST_F(NotebookSearchTest, CancelEndsTheReplaceAndAReplacementHoldingTheTextNeverLoops)
{
    answerReplace({"alpha", true, false, false, true}, "omega", true);
    InteractionService::instance().queueAnswer(mrYes);
    // Cancel comes at the second hit. The first replacement stays, the second hit is left alone,
    // and P2 is not reached and keeps its original line ends.
    InteractionService::instance().queueAnswer(mrCancel);
    form->Replace1Click();
    EXPECT_EQ(shownBoxes().size(), 2u);
    EXPECT_EQ(pageText(1), "omega beta\nGamma alpha");
    EXPECT_EQ(pageText(2), "delta ALPHA\r\nalphabet\r\n");

    addPage("Fruit", "banana split\r\n");
    answerReplace({"a", false, false, false, true}, "aa", false);
    form->Replace1Click();
    // Each of the three "a" becomes "aa" once. The search has to go on behind the inserted text,
    // or it would find its own "a" again without end.
    EXPECT_EQ(form->Memo1->toPlainText(), "baanaanaa split");

    InteractionService::instance().clearShownBoxes();
    // A replace without a hit reports it with the same message as a search.
    answerReplace({"kiwi", false, false, false, true}, "x", false);
    form->Replace1Click();
    EXPECT_EQ(lastBox(), notFound("kiwi"));
}

TEST_F(NotebookSearchTest, RoundingDialogKeepsItsValueBetween0And6)
{
    const QString section = QStringLiteral("PREFERENCES");
    const struct
    {
        const char *stored;
        // Values out of range move to the nearer limit, and a text that is no number gives 1.
        int shown;
    } stored[] = {{"9", 6}, {"-1", 0}, {"abc", 1}, {"3", 3}};
    for (const auto &s : stored) {
        // Written as raw text so that entries which are no number can be tried. The dialog is
        // built anew in each pass because it takes the value over when created.
        MainIni->writeBytes(section, "Round", s.stored);
        TRoundDlg dialog(false);
        EXPECT_EQ(dialog.RoundValue->value(), s.shown) << s.stored;
    }
    TRoundDlg dialog(false);
    EXPECT_FALSE(dialog.SelectedText->isEnabled());
    EXPECT_TRUE(dialog.CurrentPage->isChecked());
    dialog.RoundValue->setValue(9);  // typed
    EXPECT_EQ(dialog.RoundValue->value(), 6);
    dialog.RoundValue->setValue(-1);
    EXPECT_EQ(dialog.RoundValue->value(), 0);
    dialog.RoundValue->setValue(2);
    dialog.accept();
    // The default of -5 lies outside the range, so a missing entry could not pass for a stored
    // one.
    EXPECT_EQ(MainIni->readInteger(section, "Round", -5), 2);

    // The argument tells the dialog whether text is selected. With a selection that choice is
    // enabled and preset; without one it is disabled and the page is preset.
    TRoundDlg withSelection(true);
    EXPECT_TRUE(withSelection.SelectedText->isEnabled() && withSelection.SelectedText->isChecked());
    EXPECT_FALSE(withSelection.CurrentPage->isChecked());
}

TEST_F(NotebookSearchTest, RoundingKeepsTheFormatsOfARichPageAndCanActOnASelection)
{
    addPage("Rich", "{\\rtf1 MEAN {\\b 12.34567}\\par N 0.4567}");
    // Taken from the notebook, since the page goes under the first tab and not at the end of the
    // items.
    const int rich = notebook().selected();
    form->runDialog = [](QDialog &dialog) {
        auto &d = dynamic_cast<TRoundDlg &>(dialog);
        EXPECT_TRUE(d.CurrentPage->isChecked());
        d.RoundValue->setValue(2);
        d.accept();
        return true;
    };
    form->RoundNumbersClick();
    // A rounded number is padded on the left to its old width so that columns stay aligned:
    // "12.34567" has 8 characters, so "12.35" gets 3 blanks in front.
    EXPECT_EQ(form->Memo1->toPlainText(), "MEAN    12.35\nN   0.46");
    EXPECT_TRUE(form->Memo1->document()->isModified());
    // stored as rich text when left, and the number is still bold
    show(1);
    show(rich);
    EXPECT_EQ(form->Memo1->toPlainText(), "MEAN    12.35\nN   0.46");
    for (int at = 5; at < 13; ++at) {
        QTextCursor c(form->Memo1->document());
        // A cursor reports the format of the character before it, hence at + 1. Positions 5 to 12
        // are the 8 characters of the padded number, blanks included.
        c.setPosition(at + 1);
        EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold) << at;
    }

    // a selection: "1.234 B" of "A 1.234 B 5.678"
    addPage("Plain", "A 1.234 B 5.678\r\n");
    select(2, 9);
    form->runDialog = [](QDialog &dialog) {
        auto &d = dynamic_cast<TRoundDlg &>(dialog);
        EXPECT_TRUE(d.SelectedText->isChecked());
        d.RoundValue->setValue(1);
        d.accept();
        return true;
    };
    form->RoundNumbersClick();
    // "1.234" becomes "1.2" with 2 blanks in front, and "5.678" outside the selection is not
    // rounded.
    EXPECT_EQ(form->Memo1->toPlainText(), "A   1.2 B 5.678");
}

TEST_F(NotebookSearchTest, AfterANewNotebookTheTextPaneIsEmptyAndReadOnly)
{
    show(1);
    ScriptRunning = true;  // cleared without a question
    form->ClearNoteBook();
    // The flag is global and would otherwise carry over into later tests.
    ScriptRunning = false;
    EXPECT_EQ(form->Memo1->toPlainText(), "");
    EXPECT_TRUE(form->Memo1->isReadOnly());
    EXPECT_EQ(form->Memo1->lineWrapMode(), QTextEdit::NoWrap);
    // Adding a page makes the pane editable again.
    addPage("New", "fresh page text\r\n");
    EXPECT_FALSE(form->Memo1->isReadOnly());
    EXPECT_EQ(form->Memo1->toPlainText(), "fresh page text");
}
