#pragma once
// The output notebook window: the tree of tabs and pages on the left
// (Outline1), the shown page in an editor on the right (Memo1). It shows
// the program's notebook (TheNotebook()) and forwards the user's commands to
// it; the notebook file and its exports are notebook/notebook_file.h.
#include "widgets/mdi_child.h"

#include <QString>

#include <functional>

class NotebookModel;
class NotebookTreeModel;
class NotebookTreeView;
class QLabel;
class QMenu;
class QDialog;
class QMdiSubWindow;
class QPrinter;
class QTextDocument;
class QTextEdit;
struct TextSearchOptions;
class QToolButton;

// What the main window's notebook menu items and buttons should show;
// UpdateMenus and CheckEditButtons fill it and hand it to
// EditForm->menuStateChanged.
struct NotebookMenuState
{
    bool editMenu = false;        // Edit menu, Print item and button, Cut/Copy/Save/Paste/Erase buttons
    bool paste = false;           // clipboard holds text
    bool selection = false;       // Cut, Copy, Delete, Font items
    bool dataOpen = false;        // Data and Statistics menus, chooser button, save-to-report
    bool saveEnabled = false;     // Save button
    bool formatButtons = false;   // Bold ... Color, Cut and Copy buttons
    bool saveToReport = false;
    bool tabsAndPages = false;    // Tabs and Pages items (while the notebook is active)
    bool findAgain = false;       // the last search found something
};

// What the print dialog chose: every item, the items from..to (absolute
// item indexes, as the dialog numbers them), or the selection.
struct NotebookPrintChoice
{
    enum Range { All, Pages, Selection };
    Range range = All;
    int from = 0;
    int to = 0;
};

class TEditForm : public MdiChildForm
{
    Q_OBJECT
public:
    explicit TEditForm(QWidget *parent = nullptr);
    ~TEditForm() override;

    NotebookModel &Notebook() const;

    QTextEdit *Memo1;             // the page editor
    NotebookTreeView *Outline1;   // tabs and pages
    QLabel *PageNb;               // "Page 3 of 7"
    QToolButton *PrevPage;
    QToolButton *NextPage;
    QMenu *TabPopup;

    // The notebook file; empty while untitled.
    QString NoteBookFilename;
    // The shown page's number among all pages (the page counter).
    int PageNo = 0;
    // The new-tab command adds its tab without its dialog.
    bool Speed = false;

    NotebookMenuState MenuState;
    std::function<void(const NotebookMenuState &)> menuStateChanged;

    // Questions the commands ask; tests replace them. The defaults show
    // the dialogs.
    // New tab: the name and whether it starts after the selected item.
    std::function<bool(QString &name, bool &after)> askTabEdit;
    // New page: 0 cancelled, 1 before, 2 after.
    std::function<int(bool beforeEnabled)> askNewPage;
    // Save as: the file and the chosen filter (1..4).
    std::function<bool(const QString &folder, const QString &name, QString &file, int &filterIndex)> askSaveFile;
    // Print: outside a script, the print dialog on `printer`, numbering the
    // items 1..itemCount with from and to preset to `current`; false when
    // cancelled. The default shows QPrintDialog (nothing without a screen).
    std::function<bool(QPrinter &printer, int itemCount, int current, NotebookPrintChoice &choice)> askPrint;
    // Print in a script run: readies the printer without a dialog; false
    // when there is none. The default takes the system's default printer.
    std::function<bool(QPrinter &printer)> scriptPrinter;
    // Shows the find, replace or rounding dialog modally; true when it was
    // closed with OK (its accept() saves its settings). The default runs
    // exec() (Cancel without a screen).
    std::function<bool(QDialog &dialog)> runDialog;

    // Shows the selected item (a tab shows an empty editor).
    void ShowPage(int FromOutline = 0);
    // Stores the editor into the shown page when it was edited.
    void SavePage();
    void UpdateMenus();
    void CheckEditButtons();

    // Names the notebook file (empty: untitled) and clears the modified state.
    void Open(const QString &AFileName);
    // New notebook: asks to save a modified one (Yes/No/Cancel) unless a
    // script runs; returns the answer (mrYes when nothing was asked).
    int ClearNoteBook();
    // At program exit: asks to save a modified notebook; Cancel sets
    // StopRequested and CanClose false.
    void CloseNoteBook(bool &CanClose);
    // Reads a notebook file into the window (the main window's open
    // command): records OPEN and puts the file first in the history. False,
    // with the error shown, when it cannot be read.
    bool OpenNotebook(const QString &fileName);

    bool Save1Click();
    bool Saveas1Click();
    // Save as with the file and filter already chosen.
    bool SaveAsKind(const QString &fileName, int filterIndex);

    void TabNew1click();
    void NewPage1click();
    void Deletepage1Click();
    void PageDelete1click();
    void Edit1Click();
    void MovePreviousPage();
    void MoveNextPage();
    // Ctrl+Enter: the text from the caret on goes to a new page.
    void SplitPageAtCaret();

    // Editor commands of the pop-up menu.
    void HighlightSelection();
    void NormalSelection();

    void FormActivate();
    void FormDeactivate();

    // Prints pages as plain text or as documents (preference PMode): the
    // print dialog's range, or in a script run PrintFromPage..PrintToPage
    // (-1: the first and the last item) without a dialog.
    void Print1Click();
    // Find, Find Again and Replace in the shown page or the whole notebook.
    void Search1click();
    void SearchAgain1Click();
    void Replace1Click();
    // Rounds the numbers of the shown page or of its selection ("Rounding").
    void RoundNumbersClick();

    bool ExecuteChildCommand(ChildCommand command) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectItem(int item);
    void itemSelected(int item);
    void syncTreeSelection();
    void refreshCounter();
    void loadPage(int item);
    void showEditorMenu(const QPoint &pos);
    void showTabMenu(const QPoint &pos);
    bool editorKey(QKeyEvent *event);
    QString dataFileColumn() const;
    int askNewPagePosition();
    bool insertNotePage(int choice);
    void addToHistory(const QString &fileName);
    bool findOnPages(const QString &text, const TextSearchOptions &options);
    void notFound(const QString &text);
    void putCaretAtStart();
    int firstPage() const;

    NotebookTreeModel *m_treeModel;
    bool m_syncing = false;
    bool m_active = false;
};

extern TEditForm *EditForm;
