/*
 * Shows a notebook as a tree of tabs and pages beside a rich text editor, and lets the user edit,
 * split, search, print, round and save its pages. The notebook model holds the contents, and the
 * editor is a working copy of one item. ShowPage loads the selected item into the editor and
 * SavePage writes the edited text back to the item in CurrentPageNo, so SavePage must run before
 * that number or the editor's text changes. Tree clicks, arrow buttons, page keys and searches
 * meet in itemSelected, which keeps that order. Dialogs are reached through replaceable function
 * members, and the menu state is gathered in MenuState and handed out through menuStateChanged.
 */
#include "ui/notebook/edit_form.h"

#include "widgets/editor_style.h"
#include "core/file_history.h"
#include "widgets/main_frame.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/number_rounding.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "ui/charts/test_gr.h"
#include "ui/notebook/choose_xy.h"
#include "ui/notebook/notebook_dialogs.h"
#include "notebook/notebook_file.h"
#include "notebook/notebook_model.h"
#include "notebook/page_text.h"
#include "core/shell_services.h"
#include "ui/notebook/notebook_printing.h"
#include "ui/notebook/notebook_tree.h"
#include "ui/notebook/round_dlg.h"
#include "ui/notebook/search_t_dlg.h"
#include "notebook/run_protocol.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtf/rtf_writer.h"
#include "ui/script/script_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The dialog helpers below take this pointer as their parent widget, so it should point to the
// live window before one of them runs.
TEditForm *EditForm = nullptr;

namespace {

// Upper limit on the characters SplitPageAtCaret moves to the new page in one go.
constexpr int kMaxSplitCharacters = 64000;

// One source for the font of the editor, the scratch documents used for searching, the export and
// the print job, so they agree on how a page looks.
QFont pageFont()
{
    return NotebookPageFont();
}

bool clipboardHasText()
{
    // The clipboard can return a null pointer for its data, so that is tested before asking for
    // text.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Qt's filter text from "name|pattern|name|pattern" pairs; patterns match
// either letter case.
QStringList qtFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // The parts are taken two at a time, and a last name without a pattern is dropped. The order
    // is kept, because askSaveFileDialog turns the position of the chosen filter into the number
    // SaveAsKind works with.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i);
        const QString pattern = parts.at(i + 1);
        // A pattern with capitals gets its lower case form added inside the brackets: the name
        // "Text (*.TXT)" with the pattern "*.TXT" becomes "Text (*.TXT *.txt)". A name that does
        // not hold the pattern in brackets stays as it is.
        if (pattern != pattern.toLower())
            name.replace(QStringLiteral("(%1)").arg(pattern), QStringLiteral("(%1 %2)").arg(pattern, pattern.toLower()));
        out << name;
    }
    return out;
}

// Whether to save the changed notebook before it goes.
QString saveQuestion(const QString &fileName)
{
    // A notebook without a file name gets a question of its own, since there is no name to put in
    // place of %s.
    return fileName.isEmpty() ? GetIntlString(569) : GetIntlString(570).replace(QStringLiteral("%s"), fileName);
}

// Returns false on cancel and then leaves both output arguments as they were. TabNew1click stops
// in that case.
bool askTabEditDialog(QString &name, bool &after)
{
    TTabEdit dialog(EditForm);
    dialog.TabName->clear();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.TabName->text();
    after = dialog.isAfter->isChecked();
    return true;
}

// The result is the choice insertNotePage expects: 0 for cancelled, 1 for before the selected
// item, 2 for after it.
int askNewPageDialog(bool beforeEnabled)
{
    TNewPage dialog(EditForm);
    // With "before" ruled out, "after" is checked explicitly, so the dialog cannot be accepted
    // with the disabled button still chosen.
    if (!beforeEnabled) {
        dialog.Before->setEnabled(false);
        dialog.After->setChecked(true);
    }
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.After->isChecked() ? 2 : 1;
}

// Fills in the file and the one-based number of the chosen filter. On cancel, or when the dialog
// gives back no file, it returns false and both stay untouched.
bool askSaveFileDialog(const QString &folder, const QString &name, QString &file, int &filterIndex)
{
    const QStringList filters = qtFilters(NotebookSaveFilter());
    QFileDialog dialog(EditForm, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("qnb"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    file = dialog.selectedFiles().constFirst();
    // indexOf counts from 0 and the save kinds are numbered one higher: the second filter has
    // index 1 and gives 2. A filter name that is not in the list gives -1 + 1 = 0, which
    // SaveAsKind does not take for a text export unless the enumeration says so.
    filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

// Lets the user set up the printer and translates the dialog's range into a NotebookPrintChoice.
// The page numbers in it are item numbers of the notebook, not sheets of paper.
bool askPrintDialog(QPrinter &printer, int itemCount, int current, NotebookPrintChoice &choice)
{
    // Without a user to answer, the result is the same as a cancelled dialog, and Print1Click then
    // prints nothing.
    if (!InteractionService::instance().isInteractive())
        return false;
    QPrintDialog dialog(&printer, EditForm);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection
                      | QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies
                      | QAbstractPrintDialog::PrintShowPageSize);
    // The upper limit is kept at 1 or more, so an empty notebook still gives the dialog a valid
    // range.
    dialog.setMinMax(1, std::max(1, itemCount));
    dialog.setFromTo(current, current);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange:
        choice.range = NotebookPrintChoice::Pages;
        choice.from = dialog.fromPage();
        choice.to = dialog.toPage();
        break;
    case QAbstractPrintDialog::Selection:
        choice.range = NotebookPrintChoice::Selection;
        break;
    // Whatever is neither a page range nor a selection prints the whole notebook.
    default:
        choice.range = NotebookPrintChoice::All;
        break;
    }
    return true;
}

// A script prints on the system's default printer, or the first one there
// is.
bool defaultScriptPrinter(QPrinter &printer)
{
    QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) {
        const QStringList names = QPrinterInfo::availablePrinterNames();
        if (names.isEmpty())
            return false;
        name = names.constFirst();
    }
    printer.setPrinterName(name);
    // Setting a name does not prove that the printer can be used, so the validity of the printer
    // object decides. Print1Click reports a false result to the user.
    return printer.isValid();
}

// Default for runDialog. With nobody to answer it returns false, which the find, replace and
// rounding commands treat as cancelled.
bool runDialogModally(QDialog &dialog)
{
    if (!InteractionService::instance().isInteractive())
        return false;
    return dialog.exec() == QDialog::Accepted;
}

// Whole-word search looks only for words: a text that does not begin and
// end with a letter or digit is never a whole word.
bool searchableAsWord(const QString &text)
{
    // The empty test comes first because front() and back() need at least one character. For
    // example "p2" and "0.05" can be searched as words, while "p=" cannot, as it ends with a sign.
    return !text.isEmpty() && text.front().isLetterOrNumber() && text.back().isLetterOrNumber();
}

// The next occurrence from `position` on; a null cursor when there is none.
QTextCursor findInDocument(const QTextDocument &document, const QString &text, int position,
                           const TextSearchOptions &options)
{
    // An empty text counts as not found here, so the search and replace loops need no check of
    // their own and cannot stall on an empty match.
    if (text.isEmpty() || (options.wholeWord && !searchableAsWord(text)))
        return {};
    QTextDocument::FindFlags flags;
    if (options.caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    return document.find(text, position, flags);
}

// Searches a stored page in a scratch document, without touching the editor or the selection. The
// text is parsed again on each call.
bool pageContains(const QString &content, const QString &text, const TextSearchOptions &options)
{
    QTextDocument document;
    LoadPageDocument(content, document, pageFont());
    return !findInDocument(document, text, 0, options).isNull();
}

} // namespace

// Builds the widgets and then the connections between tree, model and editor. The model must exist
// before the tree gets it, and the tree must have its model before its selection model is
// connected, since setModel replaces the selection model.
TEditForm::TEditForm(QWidget *parent)
    : MdiChildForm(3, GetIntlString(558), parent), Memo1(new QTextEdit(this)), Outline1(new NotebookTreeView(this)),
      PageNb(new QLabel(QStringLiteral("Empty"), this)), PrevPage(new QToolButton(this)),
      NextPage(new QToolButton(this)), TabPopup(new QMenu(this)),
      m_treeModel(new NotebookTreeModel(TheNotebook(), this))
{
    setObjectName(QStringLiteral("EditForm"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Outline1->setObjectName(QStringLiteral("Outline1"));
    PageNb->setObjectName(QStringLiteral("PageNb"));
    PrevPage->setObjectName(QStringLiteral("PrevPage"));
    NextPage->setObjectName(QStringLiteral("NextPage"));
    PrevPage->setArrowType(Qt::LeftArrow);
    NextPage->setArrowType(Qt::RightArrow);

    Outline1->setModel(m_treeModel);
    Outline1->setColumnHidden(2, true);
    Outline1->header()->setStretchLastSection(false);
    Outline1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    Outline1->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo1->setAcceptRichText(true);
    // Report tables keep their columns only unwrapped.
    Memo1->setLineWrapMode(QTextEdit::NoWrap);
    Memo1->setFont(pageFont());
    Memo1->installEventFilter(this);
    PrevPage->installEventFilter(this);
    NextPage->installEventFilter(this);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(PrevPage);
    bar->addWidget(PageNb);
    bar->addWidget(NextPage);
    bar->addStretch();
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(Memo1);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(Outline1);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    QAction *newTab = TabPopup->addAction(QStringLiteral("&New Tab..."), this, &TEditForm::TabNew1click);
    QAction *newPage = TabPopup->addAction(QStringLiteral("New page..."), this, &TEditForm::NewPage1click);
    QAction *remove = TabPopup->addAction(QStringLiteral("Delete"), this, &TEditForm::Deletepage1Click);
    QAction *edit = TabPopup->addAction(QStringLiteral("&Edit"), this, &TEditForm::Edit1Click);
    // The actions are switched just before the menu opens, so they follow the selection of that
    // moment. With nothing selected they are all disabled.
    connect(TabPopup, &QMenu::aboutToShow, this, [=, this] {
        const bool any = Notebook().selected() >= 0;
        for (QAction *a : {newTab, newPage, remove, edit})
            a->setEnabled(any);
    });

    NotebookModel &notebook = Notebook();
    // After pages were added, removed or moved, the view has to catch up with the model: first the
    // open branches, then the selected row, then the page counter.
    connect(&notebook, &NotebookModel::structureChanged, this, [this] {
        Outline1->applyExpansion();
        syncTreeSelection();
        refreshCounter();
    });
    connect(&notebook, &NotebookModel::selectionChanged, this, [this] { syncTreeSelection(); });
    // An edit of the shown page is kept before an analysis adds pages.
    connect(&notebook, &NotebookModel::pageAboutToBeAdded, this, &TEditForm::SavePage);
    // The hook captures this window, so the destructor has to clear it.
    ShellHooks.showSelectedPage = [this] { ShowPage(); };
    connect(Outline1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Only a change made in the tree itself goes on to itemSelected. While
                // syncTreeSelection moves the current row, m_syncing is set and the change is
                // ignored, otherwise the model and the tree would call each other in turn.
                if (!m_syncing && current.isValid())
                    itemSelected(m_treeModel->itemOf(current));
            });
    // the selection model is replaced when the view gets a new model only;
    // after a reset the notebook's selection is put back by syncTreeSelection
    connect(Outline1, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { Notebook().setExpanded(m_treeModel->itemOf(index), true); });
    connect(Outline1, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { Notebook().setExpanded(m_treeModel->itemOf(index), false); });
    connect(Outline1, &NotebookTreeView::pageDropped, this, [this] { refreshCounter(); });
    connect(Outline1, &QWidget::customContextMenuRequested, this, &TEditForm::showTabMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, &TEditForm::showEditorMenu);
    connect(Memo1, &QTextEdit::selectionChanged, this, &TEditForm::CheckEditButtons);

    // The questions to the user are held as replaceable functions, set here to the real dialogs.
    // Each is tested before it is called, and an empty one counts as a cancelled dialog.
    askTabEdit = askTabEditDialog;
    askNewPage = askNewPageDialog;
    askSaveFile = askSaveFileDialog;
    askPrint = askPrintDialog;
    scriptPrinter = defaultScriptPrinter;
    runDialog = runDialogModally;

    if (MainFrame *frame = TheMainFrame()) {
        // The signal can arrive with a null window and can repeat for the same one. Comparing with
        // m_active makes FormActivate and FormDeactivate run once for each real change.
        connect(frame->childArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
            const bool mine = window && window->widget() == this;
            if (mine && !m_active)
                FormActivate();
            else if (!mine && m_active)
                FormDeactivate();
        });
    }

    Notebook().CurrentPageNo = 0;
    Notebook().ModifiedBN = false;
    Outline1->applyExpansion();
    refreshCounter();
}

TEditForm::~TEditForm()
{
    // The hook holds a pointer to this window and would otherwise be called on a destroyed object.
    ShellHooks.showSelectedPage = nullptr;
    if (SearchTDlg && SearchTDlg->parent() == this)
        SearchTDlg = nullptr;  // made here for want of the start-up one; deleted with the window
}

NotebookModel &TEditForm::Notebook() const
{
    return TheNotebook();
}

// Copies the model's selection into the tree, never the other way. An item without a valid index
// clears the current row as well as the selection.
void TEditForm::syncTreeSelection()
{
    m_syncing = true;
    const int item = Notebook().selected();
    const QModelIndex index = m_treeModel->indexOf(item);
    if (index.isValid()) {
        Outline1->setCurrentIndex(index);
        Outline1->scrollTo(index);
    } else {
        Outline1->selectionModel()->clear();
    }
    m_syncing = false;
}

// Selection from code. The tree row moves with m_syncing set, so the tree's own handler stays
// silent and itemSelected has to be called directly.
void TEditForm::selectItem(int item)
{
    Notebook().select(item);  // the tree follows through selectionChanged
    itemSelected(item);
}

// Common end of a tree click and of selectItem. For a page the editor changes over to it. For a
// tab only the selection moves, and the editor keeps its text and CurrentPageNo, so a later
// SavePage still stores to the right page.
void TEditForm::itemSelected(int item)
{
    NotebookModel &notebook = Notebook();
    notebook.select(item);
    if (notebook.isPage(item)) {
        // The order matters: SavePage writes to CurrentPageNo, so the old page must be stored
        // before the number changes and before ShowPage replaces the text.
        SavePage();
        notebook.CurrentPageNo = item;
        ShowPage();
    }
}

void TEditForm::refreshCounter()
{
    const NotebookModel &notebook = Notebook();
    // PageNo is 0 when nothing is selected.
    PageNo = notebook.selected() >= 0 ? notebook.pageNumberOf(notebook.selected()) : 0;
    PageNb->setText(notebook.pageCounterText());
}

// The file name without its folder, stored with a new note page: "/work/trial.abc" gives
// "trial.abc". With no project name the result is empty.
QString TEditForm::dataFileColumn() const
{
    return QFileInfo(ProjectFileName).fileName();
}

// Loads the selected item into the editor. If it is already the one in CurrentPageNo, it is read
// again from the model without a save, so a caller that may hold unsaved typing has to call
// SavePage first.
void TEditForm::ShowPage(int)
{
    NotebookModel &notebook = Notebook();
    // Cleared at the start, so that a tab or an empty notebook does not keep the data file and
    // time of the page shown before.
    SetStatusPanel(1, QString());
    const int selected = notebook.selected();
    if (selected < 0 || notebook.CurrentPageNo < 0) {
        // Nothing to show: no text of a page that is gone, and nothing typed
        // where no page would keep it.
        Memo1->document()->clear();
        Memo1->setReadOnly(true);
        PageNb->setText(GetIntlString(981));
        Memo1->document()->setModified(false);
        return;
    }
    // The editor always shows (and SavePage always stores into) the
    // selected item, so an edit can never land on another page.
    if (notebook.CurrentPageNo != selected)
        SavePage();
    notebook.CurrentPageNo = selected;
    Memo1->setEnabled(true);
    // A tab has no text of its own, so the editor is locked while one is shown.
    Memo1->setReadOnly(!notebook.isPage(selected));
    loadPage(selected);
    refreshCounter();
    if (notebook.isPage(selected)) {
        const NotebookItem &page = notebook.item(selected);
        SetStatusPanel(1, QStringLiteral(" ") + page.dataFile + QStringLiteral(" - ")
                              + QLocale().toString(DayNumberToDateTime(page.time), QLocale::ShortFormat));
        UpdateMenus();
    }
    // Filling the document can mark it as modified. Resetting the mark keeps the loading itself
    // from being taken for an edit, which SavePage would write back and the closing question would
    // ask about.
    Memo1->document()->setModified(false);
}

// Replaces the editor's text with the stored content of the item, which may be RTF or plain text.
// It neither saves the old text nor resets the modified mark; both are left to the caller.
void TEditForm::loadPage(int item)
{
    const NotebookModel &notebook = Notebook();
    QTextDocument *document = Memo1->document();
    const QFont font = pageFont();
    document->clear();
    // The font is set on the widget, the document and the typing position before the text goes in,
    // so that text without a font of its own, and later typing, use the page font.
    Memo1->setFont(font);
    document->setDefaultFont(font);
    Memo1->setCurrentFont(font);
    if (!notebook.isPage(item))
        return;  // a tab shows an empty editor
    const NotebookItem &page = notebook.item(item);
    const QString &content = page.content;
    if (LooksLikeRtf(content)) {
        // A failed read may leave part of the text behind, so the document is emptied again and
        // the raw content is shown in a message under the page's title.
        if (!ReadRtf(content, *document)) {
            document->clear();
            ShowMessageText(page.title + QStringLiteral("\r\n\r\n") + content);
        }
    } else {
        Memo1->setPlainText(ShownPlainText(content));
    }
    Memo1->moveCursor(QTextCursor::Start);
}

// Writes the editor back to the model. It does nothing unless there is an edit and CurrentPageNo
// is a page, so it may be called freely before anything that changes the page or reads the model.
void TEditForm::SavePage()
{
    NotebookModel &notebook = Notebook();
    if (!Memo1->document()->isModified() || !notebook.isPage(notebook.CurrentPageNo))
        return;
    try {
        // An edited page is stored as RTF, even if it was plain text before. A page that was only
        // looked at keeps its stored form, because the test above returns first.
        notebook.setContent(notebook.CurrentPageNo, DocumentToRtf(*Memo1->document()));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("Error saving the RTF ") + QString::number(notebook.CurrentPageNo));
    }
    Memo1->document()->setModified(false);
}

// Renews the menu state that depends on the notebook and the open files, then leaves the rest and
// the notification to CheckEditButtons. While another window is active the fields still change,
// but nobody is notified.
void TEditForm::UpdateMenus()
{
    const NotebookModel &notebook = Notebook();
    const bool several = notebook.count() > 1;
    MenuState.editMenu = several;
    MenuState.paste = clipboardHasText();
    MenuState.selection = Memo1->textCursor().hasSelection();
    MenuState.dataOpen = !DataFileName.isEmpty();
    MenuState.saveEnabled = notebook.ModifiedBN;
    CheckEditButtons();
}

void TEditForm::CheckEditButtons()
{
    // An inactive window must not overwrite the main window's buttons. Without a main window there
    // is nothing to compete with, so the state is then passed on regardless.
    if (!m_active && TheMainFrame())
        return;
    const NotebookModel &notebook = Notebook();
    const bool selection = Memo1->textCursor().hasSelection();
    MenuState.selection = selection;
    MenuState.formatButtons = notebook.count() >= 2 && selection;
    MenuState.paste = clipboardHasText();
    MenuState.saveToReport = notebook.count() > 1 && !DataFileName.isEmpty();
    if (menuStateChanged)
        menuStateChanged(MenuState);
}

void TEditForm::FormActivate()
{
    // Has to be set before UpdateMenus, because CheckEditButtons returns early for an inactive
    // window.
    m_active = true;
    MenuState.tabsAndPages = true;
    UpdateMenus();
    ShowPage();
}

// Stores the edit before another window takes over, which also makes the reload in FormActivate
// harmless to it. The state is sent directly, so only tabsAndPages changes on the way out.
void TEditForm::FormDeactivate()
{
    MenuState.tabsAndPages = false;
    SavePage();
    if (menuStateChanged)
        menuStateChanged(MenuState);
    m_active = false;
}

// Gives the notebook in memory its file name and title and marks it as unchanged. It reads no
// file: OpenNotebook has done that before, and ClearNoteBook passes an empty name for a new
// notebook.
void TEditForm::Open(const QString &AFileName)
{
    NoteBookFilename = AFileName;
    setWindowTitle(AFileName.isEmpty() ? GetIntlString(558) : GetIntlString(556) + QFileInfo(AFileName).fileName());
    // Leaves nothing selected, so a caller that wants a page shown must select it after this call.
    Notebook().select(-1);
    Notebook().ModifiedBN = false;
    Memo1->document()->setModified(false);
}

// Empties the notebook after offering to save it, and returns the answer. mrYes is also returned
// when no question was needed, and mrCancel means that the notebook was kept.
int TEditForm::ClearNoteBook()
{
    NotebookModel &notebook = Notebook();
    int answer = mrYes;
    // Typing that has not reached the model counts as a change too. A running script is not asked.
    // Choosing a text export in answer to the save question ends as mrCancel, since SaveAsKind
    // returns false for an export.
    if ((Memo1->document()->isModified() || notebook.ModifiedBN) && !ScriptRunning) {
        answer = AskMessage(saveQuestion(NoteBookFilename), 3);
        // a save that did not happen keeps the notebook
        if (answer == mrYes && !Save1Click())
            answer = mrCancel;
    }
    if (answer != mrCancel) {
        notebook.reset();
        notebook.CurrentPageNo = 0;
        PageNb->clear();
        ShowPage();
        Open(QString());
    }
    UpdateMenus();
    return answer;
}

void TEditForm::CloseNoteBook(bool &CanClose)
{
    NotebookModel &notebook = Notebook();
    CanClose = true;
    if (!Memo1->document()->isModified() && !notebook.ModifiedBN)
        return;
    // Without a screen: No, so a batch run ends without saving what its
    // script did not save.
    const int answer = AskMessage(saveQuestion(NoteBookFilename), 3, mrNo);
    // The notebook stays as it is: the caller empties it once every other
    // question of the exit was answered.
    if (answer == mrCancel || (answer == mrYes && !Save1Click())) {
        // Reached on cancel and also on yes when the save failed or was abandoned, so the program
        // does not close over unsaved work.
        StopRequested = true;
        CanClose = false;
    }
}

// Reads the file into the model, then shows its last item with the tree fully expanded. If reading
// fails, the name, the title and the recent files list stay as they were.
bool TEditForm::OpenNotebook(const QString &fileName)
{
    NotebookModel &notebook = Notebook();
    QString error;
    if (!ReadNotebookFile(fileName, notebook, &error)) {
        ShowErrorMessage(error);
        return false;
    }
    // Comes right after reading: it clears the editor's modified mark, so text typed in the
    // previous notebook cannot be saved into the new one. It also drops the selection, so it must
    // precede the select call below.
    Open(fileName);
    for (int i = 0; i < notebook.count(); ++i)
        notebook.setExpanded(i, true);
    Outline1->applyExpansion();
    // With 5 items this is item 4. An empty notebook gives -1, and ShowPage then takes its branch
    // for nothing to show.
    const int last = notebook.count() - 1;
    notebook.select(last);
    // Set to the selected item by hand, so ShowPage sees no change of page and does not save the
    // old editor text first.
    notebook.CurrentPageNo = last;
    ShowAnalysisWindow();
    ShowPage();
    RecordLine(QStringLiteral("OPEN \"%1\";").arg(fileName));
    addToHistory(fileName);
    Memo1->moveCursor(QTextCursor::Start);
    return true;
}

// Puts the file at the head of the recent files list, which is read and written back as a whole.
// Before the startup state exists, the list is left alone.
void TEditForm::addToHistory(const QString &fileName)
{
    if (!IsStartupStateInitialised())
        return;
    QStringList history;
    LoadMruList(kNotebookFilesHistory, history);
    // Removing the name first moves a known file to the top instead of listing it twice. With 10
    // other names stored, the new one makes 11 and the oldest drops off.
    history.removeAll(fileName);
    history.prepend(fileName);
    while (history.size() > 10)
        history.removeLast();
    SaveMruList(kNotebookFilesHistory, history);
}

// Returns true only when the notebook was written to its own file; the closing code relies on this
// before it lets the contents go.
bool TEditForm::Save1Click()
{
    SavePage();
    // Without a name the work goes to Saveas1Click, which comes back here through SaveAsKind once
    // the name is set, so the two do not call each other endlessly.
    if (NoteBookFilename.isEmpty())
        return Saveas1Click();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool saved = SaveNotebookFile(Notebook(), NoteBookFilename, &error);
    QApplication::restoreOverrideCursor();
    SetMainGauge(0);
    // The error text is tested apart from the result, so a message that comes with a successful
    // save is shown too.
    if (!error.isEmpty())
        ShowErrorMessage(error);
    if (!saved)
        return false;
    Notebook().ModifiedBN = false;
    Memo1->document()->setModified(false);
    UpdateMenus();
    return true;
}

bool TEditForm::Saveas1Click()
{
    SavePage();
    const QFileInfo current(NoteBookFilename);
    QString folder;
    // The starting folder is the first one that is not empty: that of the notebook, the main
    // window's folder for opening files, the listing directory, then the project's folder.
    if (!NoteBookFilename.isEmpty())
        folder = current.absolutePath();
    if (folder.isEmpty() && TheMainFrame())
        folder = TheMainFrame()->openDialogFolder();
    if (folder.isEmpty())
        folder = ListingDirectory();
    if (folder.isEmpty() && !ProjectFileName.isEmpty())
        folder = QFileInfo(ProjectFileName).absolutePath();
    QString file;
    int filterIndex = 1;
    if (!askSaveFile || !askSaveFile(folder, current.completeBaseName(), file, filterIndex))
        return false;
    return SaveAsKind(file, filterIndex);
}

// Writes the notebook under the given name or exports it as text, depending on the filter number.
// Just the first case changes NoteBookFilename and marks the notebook as saved.
bool TEditForm::SaveAsKind(const QString &fileName, int filterIndex)
{
    const auto kind = static_cast<NotebookSaveKind>(filterIndex);
    if (kind == NotebookSaveKind::Text || kind == NotebookSaveKind::RichText) {
        // The export reads the model, so typing still in the editor has to be stored first.
        SavePage();
        QString error;
        const QFont font = pageFont();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString written = ExportNotebook(Notebook(), fileName, kind, font.family(), font.pointSizeF(), &error);
        QApplication::restoreOverrideCursor();
        SetMainGauge(0);
        if (written.isEmpty())
            ShowErrorMessage(error);
        return false;  // the notebook itself is not saved by an export
    }
    QString target = fileName;
    // A name without a suffix gets one: "report" becomes "report.qnb", while "report.old" stays as
    // typed.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".qnb");
    const QString previous = NoteBookFilename;
    // Save1Click writes to NoteBookFilename, so the new name must be in place before the call. If
    // the save fails, the old name returns and a later save goes to the former file.
    NoteBookFilename = target;
    if (!Save1Click()) {
        NoteBookFilename = previous;
        return false;
    }
    setWindowTitle(GetIntlString(556) + QFileInfo(target).fileName());
    addToHistory(target);
    return true;
}

void TEditForm::TabNew1click()
{
    SavePage();
    QString name;
    bool after = false;
    // With Speed set no question is asked, and the tab is split with an empty name and after =
    // false.
    if (!Speed && (!askTabEdit || !askTabEdit(name, after)))
        return;
    Notebook().splitTab(name, after);
    refreshCounter();
}

void TEditForm::NewPage1click()
{
    NotebookModel &notebook = Notebook();
    if (notebook.selected() < 0)
        return;
    SavePage();
    // The page was saved just before, because insertNotePage ends by loading the new page into the
    // editor.
    insertNotePage(askNewPagePosition());
}

int TEditForm::askNewPagePosition()
{
    return askNewPage ? askNewPage(Notebook().canInsertBefore()) : 0;
}

// Takes the numbers of askNewPageDialog: 0 does nothing, 2 inserts after and the other value
// before. Returns true when a page was added and shown, which SplitPageAtCaret needs to know
// before it fills the page.
bool TEditForm::insertNotePage(int choice)
{
    if (choice == 0)
        return false;
    const int page = Notebook().insertNote(choice == 2, dataFileColumn(), CurrentDayNumber());
    if (page < 0)
        return false;
    ShowPage();
    return true;
}

void TEditForm::Deletepage1Click()
{
    NotebookModel &notebook = Notebook();
    const int item = notebook.selected();
    if (item < 0)
        return;
    // Only a whole tab is worth a question; a single page is deleted at once.
    if (notebook.isTab(item) && !ConfirmBox(QStringLiteral("Are you sure you want to delete this section?")))
        return;
    // The editor may still show a page other than the selected item, for example after a click on
    // a tab. Its edits are stored while CurrentPageNo still points to it.
    if (item != notebook.CurrentPageNo)
        SavePage();
    // Without this, the SavePage inside ShowPage could write the deleted page's text into the item
    // that has taken its number.
    Memo1->document()->setModified(false);  // the shown page may be the one deleted
    notebook.deleteSelected();
    ShowPage();
}

void TEditForm::PageDelete1click()
{
    Deletepage1Click();
}

void TEditForm::Edit1Click()
{
    const QModelIndex index = m_treeModel->indexOf(Notebook().selected());
    if (index.isValid())
        Outline1->edit(index);
}

void TEditForm::MovePreviousPage()
{
    const int selected = Notebook().selected();
    // Covers no selection as well as items 0 and 1, where there is no earlier page to go to.
    if (selected < 2)
        return;
    const int page = Notebook().previousPage(selected);
    if (page >= 0)
        selectItem(page);
}

void TEditForm::MoveNextPage()
{
    const int page = Notebook().nextPage(Notebook().selected());
    if (page >= 0)
        selectItem(page);
}

// Moves the text after the caret to a new page. The steps are cut, save the shortened page, insert
// the page, paste; the save has to come before the insertion, which loads another page into the
// editor.
void TEditForm::SplitPageAtCaret()
{
    if (Notebook().selected() < 0)
        return;
    // Asked first: a cancelled question leaves the page as it was.
    const int choice = askNewPagePosition();
    if (choice == 0)
        return;
    QTextDocument *document = Memo1->document();
    QTextCursor cut(document);
    const int from = Memo1->textCursor().position();
    cut.setPosition(from);
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // With the caret at 1000 and the end at 70000, the 69000 characters exceed the limit. The
    // selection then ends at 1000 + 64000 = 65000, and the last 5000 characters stay on the old
    // page.
    if (cut.position() - from > kMaxSplitCharacters)
        cut.setPosition(from + kMaxSplitCharacters, QTextCursor::KeepAnchor);
    // The fragment keeps its own copy of the text and formatting, so it survives both the removal
    // and the loading of the new page.
    const QTextDocumentFragment rest = cut.selection();
    cut.removeSelectedText();
    SavePage();
    // When no page could be added, the text goes back to the place it was cut from and is saved
    // again, so nothing is lost.
    if (!insertNotePage(choice)) {
        QTextCursor back(document);
        back.setPosition(from);
        back.insertFragment(rest);
        document->setModified(true);
        SavePage();
        return;
    }
    QTextCursor paste(Memo1->document());
    paste.insertFragment(rest);
    Memo1->moveCursor(QTextCursor::Start);
    // Marks the pasted text as an edit, so the next SavePage stores it in the new page.
    Memo1->document()->setModified(true);
}

void TEditForm::HighlightSelection()
{
    QTextCursor cursor = Memo1->textCursor();
    if (!cursor.hasSelection())
        return;
    QTextCharFormat yellow;
    yellow.setBackground(Qt::yellow);
    // Merging changes just the background and leaves the font, bold and colour of the selected
    // text alone.
    cursor.mergeCharFormat(yellow);
    const int end = cursor.selectionEnd();
    // what is typed after the highlight is not highlighted
    QTextCursor after(Memo1->document());
    after.setPosition(end);
    // At the very end of the document there is no next character; the move fails and nothing is
    // painted white.
    if (after.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor)) {
        QTextCharFormat white;
        white.setBackground(Qt::white);
        after.mergeCharFormat(white);
    }
    // Setting the position without an anchor drops the selection and leaves the caret behind the
    // highlighted text.
    cursor.setPosition(end);
    Memo1->setTextCursor(cursor);
    Memo1->document()->setModified(true);
}

void TEditForm::NormalSelection()
{
    QTextCursor cursor = Memo1->textCursor();
    if (!cursor.hasSelection())
        return;
    QTextCharFormat normal;
    normal.setForeground(Qt::black);
    normal.setBackground(Qt::white);
    // Resets the text and background colours only; bold, italic and the font stay.
    cursor.mergeCharFormat(normal);
    Memo1->document()->setModified(true);
}

void TEditForm::showTabMenu(const QPoint &pos)
{
    TabPopup->popup(Outline1->viewport()->mapToGlobal(pos));
}

void TEditForm::showEditorMenu(const QPoint &pos)
{
    const bool selection = Memo1->textCursor().hasSelection();
    // The menu is built anew each time, with its entries enabled for the selection and clipboard
    // of that moment. It may live on the stack because exec returns only after the menu has
    // closed.
    QMenu menu(this);
    auto add = [&](const QString &text, bool enabled, auto slot) {
        QAction *a = menu.addAction(text, this, slot);
        a->setEnabled(enabled);
    };
    add(QStringLiteral("Cu&t"), selection, [this] { Memo1->cut(); });
    add(QStringLiteral("&Copy"), selection, [this] { Memo1->copy(); });
    add(QStringLiteral("&Paste"), clipboardHasText(), [this] { Memo1->paste(); });
    add(QStringLiteral("&Delete"), selection, [this] { Memo1->textCursor().removeSelectedText(); });
    menu.addSeparator();
    add(QStringLiteral("&Bold"), selection, [this] { ToggleSelectionFontStyle(*Memo1, FontStyle::Bold); });
    add(QStringLiteral("&Italic"), selection, [this] { ToggleSelectionFontStyle(*Memo1, FontStyle::Italic); });
    add(QStringLiteral("&Underline"), selection, [this] { ToggleSelectionFontStyle(*Memo1, FontStyle::Underline); });
    add(QStringLiteral("&Highlight"), selection, [this] { HighlightSelection(); });
    add(QStringLiteral("&Strikeout"), true, [this] { ToggleSelectionFontStyle(*Memo1, FontStyle::StrikeOut); });
    add(QStringLiteral("&Normal"), true, [this] { NormalSelection(); });
    menu.addSeparator();
    add(QStringLiteral("R&ound..."), true, [this] { RoundNumbersClick(); });
    add(QStringLiteral("Select &All"), true, [this] { Memo1->selectAll(); });
    add(QStringLiteral("Choose &variables..."), true, [this] {
        if (ChooseXY)
            ChooseXY->exec();
        UpdateMenus();
    });
    add(QStringLiteral("C&hart window"), true, [] { ShowGraphWindow(); });
    menu.exec(Memo1->viewport()->mapToGlobal(pos));
}

// Handles the keys that split or turn a page. True means that the key was used and the editor must
// not see it; false leaves it to the editor's normal handling.
bool TEditForm::editorKey(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl) {
        SplitPageAtCaret();
        return true;
    }
    // Plain PageUp turns the page only from position 0 or 1. The caret is put at position 1 after
    // the turn, so pressing the key again goes on to the page before.
    if (key == Qt::Key_PageUp && (ctrl || Memo1->textCursor().position() <= 1)) {
        Memo1->moveCursor(QTextCursor::Start);
        MovePreviousPage();
        QTextCursor c = Memo1->textCursor();
        // characterCount includes the closing paragraph mark, so an empty page counts 1 and gives
        // position 0, while "ab" counts 3 and gives position 1. The limit keeps the position
        // inside the document.
        c.setPosition(qMin(1, Memo1->document()->characterCount() - 1));
        Memo1->setTextCursor(c);
        return true;
    }
    if (key == Qt::Key_PageDown) {
        // Paragraphs are compared here; the editor does not wrap, so a paragraph is one line on
        // the screen.
        const QTextCursor c = Memo1->textCursor();
        // plain PageDown on the last line also turns the page
        const bool onLastLine = c.block() == Memo1->document()->lastBlock();
        if (ctrl || onLastLine) {
            MoveNextPage();
            QTextCursor start = Memo1->textCursor();
            start.setPosition(qMin(1, Memo1->document()->characterCount() - 1));
            start.movePosition(QTextCursor::StartOfLine);
            Memo1->setTextCursor(start);
            return true;
        }
    }
    return false;
}

bool TEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1) {
        if (event->type() == QEvent::KeyPress)
            return editorKey(static_cast<QKeyEvent *>(event));
        // Typing reaches the model when the editor loses the focus, before a click elsewhere can
        // act on the notebook.
        if (event->type() == QEvent::FocusOut)
            SavePage();
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove)
            CheckEditButtons();
    } else if ((watched == NextPage || watched == PrevPage) && event->type() == QEvent::MouseButtonRelease) {
        // The cast is valid because the event type was checked in the condition above. The right
        // button on the next arrow compares true with false and goes back; on the previous arrow
        // it compares false with false and goes forward.
        const bool left = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        // the left button goes the arrow's way, any other the other way
        if ((watched == NextPage) == left)
            MoveNextPage();
        else
            MovePreviousPage();
        return true;
    }
    return MdiChildForm::eventFilter(watched, event);
}

// ---- Printing ------------------------------------------------------------------------------------------

void TEditForm::Print1Click()
{
    // Printing reads the pages from the model, so the editor's text is stored first.
    SavePage();
    NotebookModel &notebook = Notebook();
    const int count = notebook.count();
    const bool rich = PreferenceText(QStringLiteral("PMode")).compare(QLatin1String("Rich"), Qt::CaseInsensitive) == 0;
    QPrinter printer(QPrinter::HighResolution);
    // Item numbers are absolute indexes of the tree, tabs included: in a
    // notebook of one tab, number k is its k-th page.
    int from = 0;
    int to = count - 1;
    if (ScriptRunning) {
        printer.setCopyCount(1);
        // A negative number means that the script gave no limit, and the end of the notebook set
        // above stays in force.
        if (PrintFromPage >= 0)
            from = PrintFromPage;
        if (PrintToPage >= 0)
            to = PrintToPage;
        if (!scriptPrinter || !scriptPrinter(printer)) {
            ShowErrorMessage(QStringLiteral("No printer is available"));
            return;
        }
    } else {
        NotebookPrintChoice choice;
        // The item offered in the dialog is at least 1. The upper limit must not be below the
        // lower one for clamp, which is why an empty notebook uses 1 as well.
        const int current = std::clamp(notebook.CurrentPageNo, 1, std::max(1, count));
        if (!askPrint || !askPrint(printer, count, current, choice))
            return;
        if (choice.range == NotebookPrintChoice::Selection)
            return;  // a selection of items is no range: nothing prints
        if (choice.range == NotebookPrintChoice::Pages) {
            from = choice.from;
            to = choice.to;
        }
        if (printer.copyCount() < 1)
            printer.setCopyCount(1);
        // Repeats the user's choice as a script command, such as "PRINT NOTEBOOK FROM=2 TO=5;". It
        // is not recorded for rich printing, nor when a script is already running.
        if (!rich)
            RecordLine(choice.range == NotebookPrintChoice::All
                           ? QStringLiteral("PRINT NOTEBOOK;")
                           : QStringLiteral("PRINT NOTEBOOK FROM=%1 TO=%2;").arg(from).arg(to));
    }
    printer.setDocName((rich ? QStringLiteral("Tolvara Notebook page ") : QStringLiteral("Tolvara Notebook "))
                       + QString::number(from));

    NotebookPrintJob job;
    job.from = from;
    job.to = to;
    job.rich = rich;
    job.font = pageFont();
    job.leftMargin = PreferenceNumber(QStringLiteral("LeftMargin"));
    // Progress in percent: printing items 2 to 6, item 3 gives (3 - 2) / (6 - 2) * 100 = 25. A
    // single item is skipped, as it would divide by zero.
    job.itemDone = [from, to](int item) {
        if (from != to)
            SetMainGauge(int(std::lround(double(item - from) / double(to - from) * 100.0)));
    };
    QString error;
    bool printed = false;
    {
        ScopedBusyIndicator busy;
        printed = PrintNotebookPages(notebook, printer, job, &error);
    }
    SetMainGauge(0);
    if (!printed)
        ShowErrorMessage(error);
}

// ---- Find and replace ----------------------------------------------------------------------------------

int TEditForm::firstPage() const
{
    // Starting from -1, before item 0, finds the first page of the notebook; a negative result
    // means that there is none.
    return Notebook().nextPage(-1);
}

void TEditForm::putCaretAtStart()
{
    QTextCursor start = Memo1->textCursor();
    start.setPosition(0);
    Memo1->setTextCursor(start);
}

void TEditForm::notFound(const QString &text)
{
    ShowInfoMessage(GetIntlString(572) + text + GetIntlString(555));
}

// Searches from the caret, then through the later pages if the whole notebook was asked for. On a
// hit the text is selected in the editor and true is returned.
bool TEditForm::findOnPages(const QString &text, const TextSearchOptions &options)
{
    NotebookModel &notebook = Notebook();
    const QTextCursor from = Memo1->textCursor();
    // Starting at the end of the selection steps over the hit of the previous search, so searching
    // again moves forward.
    const QTextCursor hit = findInDocument(*Memo1->document(), text, from.selectionEnd(), options);
    if (!hit.isNull()) {
        Memo1->setTextCursor(hit);
        Memo1->ensureCursorVisible();
        return true;
    }
    if (!options.wholeNotebook)
        return false;
    // The later pages are searched without being shown; the page of the
    // hit is shown with the hit selected. It never wraps to the first page.
    int last = -1;
    for (int page = notebook.nextPage(notebook.selected()); page >= 0; page = notebook.nextPage(page)) {
        last = page;
        QTextDocument document;
        LoadPageDocument(notebook.item(page).content, document, pageFont());
        const QTextCursor found = findInDocument(document, text, 0, options);
        if (found.isNull())
            continue;
        selectItem(page);
        QTextCursor shown = Memo1->textCursor();
        // The positions come from the scratch document and are used in the editor, so
        // LoadPageDocument and loadPage must produce the same characters for a page.
        shown.setPosition(found.selectionStart());
        shown.setPosition(found.selectionEnd(), QTextCursor::KeepAnchor);
        Memo1->setTextCursor(shown);
        Memo1->ensureCursorVisible();
        return true;
    }
    if (last >= 0) {
        // the search went through to the last page, and stops there
        selectItem(last);
        putCaretAtStart();
    }
    return false;
}

void TEditForm::Search1click()
{
    // Normally the dialog exists already. One made here belongs to this window, and the destructor
    // then clears the global pointer.
    if (!SearchTDlg)
        SearchTDlg = new TSearchTDlg(this);
    if (!runDialog || !runDialog(*SearchTDlg))
        return;
    const TextSearchOptions options = SearchTDlg->options();
    // The first page is shown before the caret is set to the start; in the other order the caret
    // would be placed on the page being left.
    if (options.wholeNotebook && options.fromStart) {
        const int first = firstPage();
        if (first >= 0 && first != Notebook().selected())
            selectItem(first);
    }
    if (options.fromStart)
        putCaretAtStart();
    SearchAgain1Click();
}

void TEditForm::SearchAgain1Click()
{
    const QString text = SearchTDlg ? SearchTDlg->FindExpression : QString();
    const TextSearchOptions options = SearchTDlg ? SearchTDlg->options() : TextSearchOptions();
    // The result also decides whether searching again stays enabled. Without a dialog the text is
    // empty, which counts as not found.
    MenuState.findAgain = findOnPages(text, options);
    if (!MenuState.findAgain)
        notFound(text);
    UpdateMenus();
}

void TEditForm::Replace1Click()
{
    // Stores earlier typing first, because the later pages are searched in the model and the first
    // page may be about to change.
    SavePage();
    TReplaceTDlg dialog(this);
    if (!runDialog || !runDialog(dialog))
        return;
    NotebookModel &notebook = Notebook();
    const TextSearchOptions options = dialog.options();
    const QString text = dialog.FindStr->currentText();
    const QString replacement = dialog.ReplaceStr->currentText();
    bool ask = dialog.PromptReplace->isChecked();
    if (options.wholeNotebook && options.fromStart) {
        const int first = firstPage();
        if (first >= 0 && first != notebook.selected())
            selectItem(first);
    }
    if (options.fromStart)
        putCaretAtStart();

    bool found = false;
    bool cancelled = false;
    while (!cancelled) {
        // A selected tab has no text to search, so the loop goes straight to the pages after it,
        // or ends if just the current page was asked for.
        if (notebook.isPage(notebook.selected())) {
            QTextDocument *document = Memo1->document();
            int position = Memo1->textCursor().selectionEnd();
            for (;;) {
                QTextCursor hit = findInDocument(*document, text, position, options);
                if (hit.isNull())
                    break;
                found = true;
                Memo1->setTextCursor(hit);
                Memo1->ensureCursorVisible();
                // Cancel stops the whole run and keeps the replacements already made. No skips
                // this hit, and other answers replace it; after mrAll the question is not asked
                // again.
                const int answer = ask ? AskMessage(GetIntlString(568), 4) : mrYes;
                if (answer == mrCancel) {
                    cancelled = true;
                    break;
                }
                if (answer == mrNo) {
                    position = hit.selectionEnd();
                    continue;
                }
                if (answer == mrAll) {
                    dialog.ReplaceAllStr = true;
                    ask = false;
                }
                // the search goes on after the inserted text, so a
                // replacement holding the text never loops
                hit.insertText(replacement);
                Memo1->setTextCursor(hit);
                document->setModified(true);
                position = hit.position();
            }
            // Stores the replacements of this page, also after a cancel, before another page is
            // loaded.
            SavePage();
        }
        if (cancelled || !options.wholeNotebook)
            break;
        // Pages without a hit are passed over in scratch documents, so the editor changes only to
        // pages where something will be found.
        int next = notebook.nextPage(notebook.selected());
        while (next >= 0 && !pageContains(notebook.item(next).content, text, options))
            next = notebook.nextPage(next);
        if (next < 0)
            break;
        selectItem(next);
        putCaretAtStart();
    }
    if (!found)
        notFound(text);
    UpdateMenus();
}

// ---- Rounding ------------------------------------------------------------------------------------------

void TEditForm::RoundNumbersClick()
{
    // A tab has no numbers to round, so the dialog is not opened for one.
    if (!Notebook().isPage(Notebook().selected()))
        return;
    const QTextCursor selection = Memo1->textCursor();
    TRoundDlg dialog(selection.hasSelection(), this);
    if (!runDialog || !runDialog(dialog))
        return;
    const int decimals = dialog.RoundValue->value();
    // The whole page is passed as the range from 0 to -1, the selection by its real start and end.
    if (dialog.CurrentPage->isChecked())
        RoundNumbersInDocument(*Memo1->document(), 0, -1, decimals);
    else
        RoundNumbersInDocument(*Memo1->document(), selection.selectionStart(), selection.selectionEnd(), decimals);
    // Marks the page as edited, so the rounded numbers are stored by the next SavePage.
    Memo1->document()->setModified(true);
    Memo1->viewport()->update();
}

// ---- Commands of the main window -----------------------------------------------------------------------

bool TEditForm::ExecuteChildCommand(ChildCommand command)
{
    // Returns true for a command dealt with here, even if it changed nothing, and false to leave
    // it to the caller.
    switch (command) {
    case ChildCommand::Cut: Memo1->cut(); return true;
    case ChildCommand::Copy: Memo1->copy(); return true;
    case ChildCommand::Paste: Memo1->paste(); return true;
    case ChildCommand::Delete:
        // Removing text through a cursor bypasses the editor's read-only setting, so it is checked
        // here. The editor's own cut and paste respect it themselves.
        if (!Memo1->isReadOnly())
            Memo1->textCursor().removeSelectedText();
        return true;
    case ChildCommand::SelectAll: Memo1->selectAll(); return true;
    case ChildCommand::Find: Search1click(); return true;
    case ChildCommand::FindAgain: SearchAgain1Click(); return true;
    case ChildCommand::Replace: Replace1Click(); return true;
    case ChildCommand::Print: Print1Click(); return true;
    case ChildCommand::Save: Save1Click(); return true;
    case ChildCommand::New:
    case ChildCommand::Open:
        return false;  // the main window's notebook commands
    }
    return false;
}
