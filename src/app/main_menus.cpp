// The main window's menus, toolbar and pop-up menu: built from the command
// table, kept in step with the active child and the data file, and the
// commands they run.
#include "app/main_window.h"

#include "widgets/editor_style.h"
#include "core/shell_services.h"
#include "core/file_helpers.h"
#include "core/file_history.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "ui/charts/test_gr.h"
#include "ui/data/append_dlgs.h"
#include "ui/data/data_form.h"
#include "data/append_data.h"
#include "data/case_editing.h"
#include "data/find_duplicates.h"
#include "data/data_set.h"
#include "platform/xbase/table.h"
#include "data/grid_display.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "notebook/analysis_handlers.h"
#include "notebook/command_table.h"
#include "ui/notebook/choose_xy.h"
#include "ui/notebook/edit_form.h"
#include "notebook/notebook_model.h"
#include "ui/script/script_editor.h"
#include "app/intro.h"
#include "app/preferences.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// The command an analysis item runs has a handler (its analysis is built).
bool CommandHasHandler(const QString &word)
{
    // A word missing from the command table and a command that has no handler both give false.
    // applyRules uses this to decide whether an analysis item can run at all.
    const AnalysisCommand *command = FindAnalysisCommand(word);
    return command && command->handler;
}

const CommandDef *commandOf(const QString &name)
{
    // A plain search with an exact, case-sensitive match. The result points into the command table
    // itself; null means the name belongs to no table row, which SetLastmenu relies on to ignore
    // foreign actions.
    for (const CommandDef &d : MainCommands())
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

// File > Open: a dialog of this program's own (so that it has the
// "Open as read-only" box), the kinds matched without case.
bool askOpenDataDialog(QWidget *parent, const QString &folder, QString &file, bool &readOnly)
{
    // file and readOnly are written only when the dialog is accepted, so after a cancel the
    // caller's values are untouched.
    QFileDialog dialog(parent, QStringLiteral("Open"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters({QStringLiteral("Projects (*.kprj *.kpj)"), QStringLiteral("xBase tables (*.dbf)"),
                           QStringLiteral("All files (*)")});
    auto *box = new QCheckBox(QStringLiteral("Open as read-only"), &dialog);
    // The box can be placed because Qt's own dialog, unlike a native one, has a grid layout.
    // rowCount() is the first free row, and the column span of -1 stretches the box to the right
    // edge.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    file = dialog.selectedFiles().first();
    readOnly = box->isChecked();
    return true;
}

QString askFileDialog(QWidget *parent, const QString &folder, const QString &filters, bool save)
{
    // filters holds the patterns in one string separated by ";;". Saving adds "txt" when no
    // extension is typed, so "notes" becomes "notes.txt". An empty return means cancelled.
    QFileDialog dialog(parent, save ? QStringLiteral("Save") : QStringLiteral("Open"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

// ---- Building -------------------------------------------------------------------------------

void TMain::buildCommands()
{
    // Creates the bars and the pop-up menu, then one action per table row, then the special cases
    // that the table cannot express. The pop-up menu is registered in m_menus before the loop, so
    // rows that name "PopupMenu1" as their parent find it.
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    TopToolBar = addToolBar(QStringLiteral("Toolbar"));
    TopToolBar->setObjectName(QStringLiteral("TopToolBar"));
    TopToolBar->setMovable(false);
    TopToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    m_menus[QStringLiteral("PopupMenu1")] = PopupMenu1;
    connect(TopToolBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(TopToolBar->mapToGlobal(at)); });

    for (const CommandDef &d : MainCommands()) {
        const QString name = QLatin1String(d.name);
        // Tag 0 means the custom menu does not hide the item; applyRules shows only items whose
        // tag is 0.
        m_tags[name] = 0;
        // menu() finds only menus already made, so a menu's row must come before the rows of its
        // children. Otherwise the parent is null here: a submenu would land on the menu bar, and
        // an item would be attached to the window without appearing in a menu.
        QMenu *parentMenu = d.parent ? menu(QLatin1String(d.parent)) : nullptr;
        switch (d.kind) {
        case CommandKind::Menu: {
            auto *m = new QMenu(QString::fromUtf8(d.caption), this);
            m->setObjectName(name);
            m_menus[name] = m;
            // A menu is represented by its menuAction, so applyRules can hide or disable a whole
            // menu through m_items just as it does a single item.
            m_items[name] = m->menuAction();
            m->menuAction()->setObjectName(name);
            if (parentMenu)
                parentMenu->addMenu(m);
            else
                MainMenu1->addMenu(m);
            break;
        }
        case CommandKind::Separator: {
            // A separator without a parent menu still gets an action that is shown nowhere, so
            // looking it up by name works as for any other row.
            QAction *s = parentMenu ? parentMenu->addSeparator() : new QAction(this);
            s->setObjectName(name);
            m_items[name] = s;
            break;
        }
        case CommandKind::Item:
        case CommandKind::Button: {
            auto *action = new QAction(QString::fromUtf8(d.caption), this);
            // The object name is the row's name. SetLastmenu reads it back from the action to find
            // the row again.
            action->setObjectName(name);
            if (d.shortcut)
                action->setShortcut(QKeySequence(QLatin1String(d.shortcut)));
            if (d.kind == CommandKind::Button) {
                action->setToolTip(QString::fromUtf8(d.caption));
                if (d.icon >= 0)
                    action->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(d.icon)));
                TopToolBar->addAction(action);
            } else if (parentMenu) {
                parentMenu->addAction(action);
            } else {
                // An item without a menu is added to the window itself, which is what lets Qt fire
                // its shortcut.
                addAction(action);
            }
            // A row's handler takes precedence over its analysis command. A row with neither is
            // left unconnected, and applyRules keeps it disabled.
            if (d.handler) {
                const auto handler = d.handler;
                connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
            } else if (d.command) {
                connect(action, &QAction::triggered, this, [this, name, action] { RunAnalysisItem(name, action); });
            }
            if (d.shortcut && d.kind == CommandKind::Item) {
                // Qt fires no shortcut of an invisible item: while the item
                // is off the menu, the window itself carries its key.
                auto *carrier = new QAction(this);
                carrier->setObjectName(name + QStringLiteral("Key"));
                addAction(carrier);
                // Qt counts an invisible action as disabled: the carrier
                // holds the item's own enabled state (see applyRules).
                connect(carrier, &QAction::triggered, action, [action] { action->trigger(); });
                m_shortcutCarriers[name] = carrier;
            }
            m_items[name] = action;
            break;
        }
        }
    }
    // Menu-bar menus the table made are the named members.
    FileMenu = menu(QStringLiteral("FileMenu"));
    EditMenu = menu(QStringLiteral("EditMenu"));
    DataMenu = menu(QStringLiteral("DataMenu"));
    StatisticsMenu = menu(QStringLiteral("StatisticsMenu"));
    ChartMenu = menu(QStringLiteral("ChartMenu"));
    ScriptMenu = menu(QStringLiteral("ScriptMenu"));
    ToolsMenu = menu(QStringLiteral("ToolsMenu"));
    WindowsMenu = menu(QStringLiteral("WindowsMenu"));
    HelpMenu = menu(QStringLiteral("HelpMenu"));

    // Script recording is a check mark; the action toggles it itself.
    RecordScript = item(QStringLiteral("RecordScript"));
    RecordScript->setCheckable(true);
    // The loop above may have connected the row's handler. It is removed so that one click is not
    // handled twice; the lambda below receives the new check state from Qt and passes it to the
    // script editor.
    disconnect(RecordScript, &QAction::triggered, this, nullptr);
    connect(RecordScript, &QAction::triggered, this, [this](bool checked) {
        if (ScriptEditor)
            ScriptEditor->RecordingOn = checked;
        RefreshRecordButton();
    });
    // Grid view: labels or numbers.
    auto *gridView = new QActionGroup(this);
    // QActionGroup is exclusive by default, so ticking one of the two unticks the other.
    // Labels1Click and Numeric1Click therefore tick only their own item.
    for (const char *name : {"Numeric1", "Labels1"}) {
        QAction *a = item(QLatin1String(name));
        a->setCheckable(true);
        gridView->addAction(a);
    }
    item(QStringLiteral("Numeric1"))->setChecked(!ShowValueLabels);
    item(QStringLiteral("Labels1"))->setChecked(ShowValueLabels);
    for (const char *name : {"Toolbar1", "Statusbar1"})
        item(QLatin1String(name))->setCheckable(true);

    // The ticks are read from the bars each time the pop-up opens, since the bars can also change
    // through ApplyBarPreferences.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        item(QStringLiteral("Toolbar1"))->setChecked(TopToolBar->isVisible());
        item(QStringLiteral("Statusbar1"))->setChecked(StatusBar2 && StatusBar2->isVisible());
    });
    // Menus post a pending edit of the data table when they open (the Edit
    // menu excepted) and refresh what depends on the moment.
    for (QMenu *m : {FileMenu, DataMenu, StatisticsMenu, ChartMenu, ScriptMenu, ToolsMenu}) {
        connect(m, &QMenu::aboutToShow, this, [this] {
            if (DataForm)
                DataForm->PostPendingEdit();
            UpdateMenusButtons();
        });
    }
    connect(EditMenu, &QMenu::aboutToShow, this, [this] {
        // The notebook goes first, because UpdateMenusButtons reads EditForm->MenuState when it
        // fills the context for the rules.
        if (activeTag() == 3 && EditForm)
            EditForm->UpdateMenus();
        UpdateMenusButtons();
    });
    // The history submenus are passed on without a check; fillHistoryMenu ignores one that the
    // table did not make.
    fillHistoryMenu(menu(QStringLiteral("ReopenData")), kDataFilesHistory, &TMain::OpenDataFromHistory);
    fillHistoryMenu(menu(QStringLiteral("ReopenNotebook")), kNotebookFilesHistory, &TMain::OpenNotebookFromHistory);
    fillHistoryMenu(menu(QStringLiteral("ReopenScript")), kScriptFilesHistory,
                    &TMain::OpenScriptFromHistory);
    fillHistoryMenu(menu(QStringLiteral("ReopenChart")), kChartFilesHistory, &TMain::OpenChartFromHistory);
    connect(WindowsMenu, &QMenu::aboutToShow, this, &TMain::fillWindowList);

    TopToolBar->setVisible(PreferenceChecked(QStringLiteral("ShowToolbar")));
    placeWindowButtons();
    // The rules come last, once the items, menus and shortcut carriers exist, and give each of
    // them its first state.
    applyRules(menuContext());
}

void TMain::placeWindowButtons()
{
    // The four window buttons keep to the right end of the toolbar.
    static const char *const windows[] = {"DataWindowButton", "NotebookWindowButton", "ChartsWindowButton",
                                          "ScriptWindowButton"};
    // Calling this again does nothing, because the spacer is recognised by its object name.
    if (!TopToolBar || TopToolBar->findChild<QWidget *>(QStringLiteral("WindowButtonSpacer")))
        return;
    auto *spacer = new QWidget(TopToolBar);
    spacer->setObjectName(QStringLiteral("WindowButtonSpacer"));
    // The expanding spacer takes up the free width and pushes what follows it to the right. It
    // goes in front of the data window button, so the four buttons reach the right end only if
    // they are the last ones in the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    TopToolBar->insertWidget(item(QLatin1String(windows[0])), spacer);
}

void TMain::fillHistoryMenu(QMenu *history, const QString &section, void (TMain::*open)(const QString &))
{
    if (!history)
        return;
    // The list is rebuilt each time the submenu opens, so files added to the history since then
    // appear without further notice. A null submenu has been turned away above.
    connect(history, &QMenu::aboutToShow, this, [this, history, section, open] {
        history->clear();
        int n = 0;
        for (const QString &file : FileHistoryEntries(section)) {
            // The number is also the access key, taken modulo 10 to stay one digit: the ninth file
            // gets "&9", the tenth "&0", and an eleventh would get "&1" again.
            QAction *entry = history->addAction(QStringLiteral("&%1 %2").arg(++n % 10).arg(file));
            connect(entry, &QAction::triggered, this, [this, open, file] { (this->*open)(file); });
        }
    });
}

void TMain::fillWindowList()
{
    // Deleting a QAction also removes it from the menu. Only the entries added by the previous
    // opening are kept in this list, so the fixed items of the Windows menu stay.
    for (QAction *a : m_windowListActions)
        delete a;
    m_windowListActions.clear();
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
    int n = 0;
    for (QMdiSubWindow *sub : windows) {
        // Hidden windows are left out before the counter moves, so the numbers have no gaps: of
        // three windows with the second hidden, the third is listed as 2.
        if (!sub->isVisible())
            continue;
        QAction *a = WindowsMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdiArea->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            if (auto *child = qobject_cast<MdiChildForm *>(sub->widget()))
                bringChildForward(child);
        });
        m_windowListActions.push_back(a);
    }
}

QAction *TMain::item(const QString &name) const
{
    // Null for an unknown name. applyRules skips such rows, whereas the calls in this file that
    // use the result directly depend on the row being in the table.
    const auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

QMenu *TMain::menu(const QString &name) const
{
    const auto it = m_menus.find(name);
    return it == m_menus.end() ? nullptr : it->second;
}

int TMain::itemTag(const QString &name) const
{
    // A name without a tag counts as 0, that is, as not hidden by the custom menu.
    const auto it = m_tags.find(name);
    return it == m_tags.end() ? 0 : it->second;
}

// ---- Rules ------------------------------------------------------------------------------------

MenuContext TMain::menuContext() const
{
    // Takes one snapshot of all the state the rules may look at, so the rules themselves need no
    // access to windows or globals. Fields whose window does not exist keep the defaults of
    // MenuContext.
    MenuContext c;
    c.tag = activeTag();
    c.shortMenu = PreferenceChecked(QStringLiteral("ShortMenu"));
    c.dataOpen = !DataFileName.isEmpty();
    c.dataModified = DataModified;
    c.siblingOpen = SiblingProjectOpen;
    c.projectNamed = !ProjectFileName.isEmpty();
    c.memoPaneOpen = DataForm && DataForm->MemoPaneOpen;
    c.chartHasPages = TestGr && TestGr->Book().NbGPages() > 0;
    // Without a chart window or a current page, chartKind stays -1 and the zoom flag stays false,
    // so a rule can test the kind without asking for a page first.
    if (const GraphPage *page = TestGr ? TestGr->Book().AGpage() : nullptr) {
        c.chartKind = page->GraphType;
        c.showDataPoint = page->ShowDataPoint;
        c.chartZoomArmed = TestGr->zoomArmed();
    }
    c.scriptHasText = ScriptEditor && ScriptEditor->hasText();
    c.scriptReadOnly = ScriptEditor && ScriptEditor->isReadOnly();
    c.scriptRunning = ScriptRunning;
    if (const QClipboard *clipboard = QGuiApplication::clipboard())
        c.clipboardText = !clipboard->text().isEmpty();
    if (EditForm) {
        c.notebookSelection = EditForm->MenuState.selection;
        c.notebookPages = EditForm->Notebook().count() > 1;
        c.notebookModified = EditForm->MenuState.saveEnabled;
        c.notebookFindAgain = EditForm->MenuState.findAgain;
    }
    // A read-only session changes nothing, whatever the boxes or the password.
    const bool writable = !ReadOnlySession;
    // FullAccess is masked too, because right() accepts either the box or full access. With
    // ReadOnlySession set and every right granted, both boxModifyData and fullAccess become false,
    // so modifyData() is false.
    c.fullAccess = FullAccess && writable;
    const AccessRights &r = DataAccessRights;
    c.boxModifyData = r.ModifyData && writable;
    c.boxCreateVar = r.CreateVar && writable;
    c.boxDeleteVar = r.DeleteVar && writable;
    c.boxCreateRecord = r.CreateRecord && writable;
    c.boxDeleteRecord = r.DeleteRecord && writable;
    // Exporting only reads the data, so the read-only session does not take this right away.
    c.boxExportData = r.ExportData;
    // Changing the structure also needs the right to modify data; the structure box alone is not
    // enough.
    c.boxModifyStructure = r.ModifyStructure && r.ModifyData && writable;
    return c;
}

void TMain::applyRules(const MenuContext &c)
{
    // Guards against re-entry: if changing the actions leads back here, the inner call returns and
    // the outer loop finishes with its own context.
    if (m_applying)
        return;
    m_applying = true;
    // No flicker while the items change.
    MainMenu1->setUpdatesEnabled(false);
    TopToolBar->setUpdatesEnabled(false);
    for (const CommandDef &d : MainCommands()) {
        const QString name = QLatin1String(d.name);
        QAction *action = item(name);
        if (!action)
            continue;
        // An item the custom menu hides stays hidden whatever the rules say;
        // one hidden by design shows only when the custom menu names it.
        const bool visible = itemTag(name) == 0 && (!d.hidden || m_customShown.count(name) > 0)
                             && (!d.visible || d.visible(c));
        action->setVisible(visible);
        // Separators only have a visibility; the enabling and shortcut steps below do not apply to
        // them.
        if (d.kind == CommandKind::Separator)
            continue;
        // A menu can always be opened, so it needs no handler. For the other kinds this test comes
        // before the row's own enabled rule, which therefore cannot switch on a command that has
        // nothing to run.
        const bool runnable = d.kind == CommandKind::Menu || d.handler != nullptr
                              || (d.command && CommandHasHandler(QLatin1String(d.command)));
        const bool enabled = runnable && (!d.enabled || d.enabled(c));
        action->setEnabled(enabled);
        const auto carrier = m_shortcutCarriers.find(name);
        if (carrier != m_shortcutCarriers.end()) {
            // The key sits on exactly one of the two actions: on the visible item, where the menu
            // also displays it, or on the carrier while the item is hidden. If both held it, Qt
            // would see an ambiguous shortcut and trigger neither.
            const QKeySequence key(QLatin1String(d.shortcut));
            action->setShortcut(visible ? key : QKeySequence());
            carrier->second->setShortcut(visible ? QKeySequence() : key);
            carrier->second->setEnabled(enabled);
        }
    }
    applyChartChecks(c);
    MainMenu1->setUpdatesEnabled(true);
    TopToolBar->setUpdatesEnabled(true);
    m_applying = false;
}

void TMain::HideMenus(bool force)
{
    (void)force;  // without the short menu the rules show every menu
    // While updates are suspended the rules are left alone, but the active child's layout is still
    // refreshed.
    if (!MenuUpdatesSuspended)
        applyRules(menuContext());
    RefreshMDIChild();
}

void TMain::UpdateMenusButtons()
{
    // The same snapshot serves the rules and the data window, so both act on one state. The data
    // window is brought up to date only while it is the active child and no script is running.
    const MenuContext c = menuContext();
    applyRules(c);
    if (c.tag == 2 && !ScriptRunning)
        RefreshDataForm(c.dataOpen);
    RefreshMDIChild();
}

void TMain::RefreshDataForm(bool dataOpen)
{
    if (DataForm) {
        // The grids accept typing only with a file open and the right to modify it; a closed file
        // makes them read-only whatever the rights are. The button for editing variables follows
        // the structure right in the same way.
        DataForm->SetGridsReadOnly(!(dataOpen && hasRight(DataRight::ModifyData)));
        DataForm->EditVarBtn->setVisible(dataOpen && hasRight(DataRight::ModifyStructure));
    }
    // Panel 1 shows the project's file name without its folder, and is emptied when no data file
    // is open.
    setStatusPanel(1, dataOpen ? QFileInfo(ProjectFileName).fileName() : QString());
}

void TMain::RefreshMDIChild()
{
    // Qt lays a maximised child out again by itself when the menus change.
    if (QMdiSubWindow *sub = m_mdiArea->activeSubWindow())
        if (sub->isMaximized())
            sub->updateGeometry();
}

// ---- Routing ------------------------------------------------------------------------------------

void TMain::RouteCommand(ChildCommand command)
{
    // The first row for the command decides, and the function returns after it. A command without
    // a row falls out of the loop and does nothing, not even a menu refresh.
    for (const RouteRow &row : RoutingTable()) {
        if (row.command != command)
            continue;
        const int tag = activeTag();
        switch (RouteFor(row, tag)) {
        // Nothing has happened in this case, so the menus are not refreshed either.
        case RouteTarget::None:
            return;
        case RouteTarget::Main: {
            // A Main cell stands only in the data and notebook columns, so a tag other than 2
            // means the notebook's action. The row may leave the action unset, hence the test
            // before the call.
            const auto action = tag == 2 ? row.dataAction : row.notebookAction;
            if (action)
                (this->*action)();
            break;
        }
        case RouteTarget::Child: {
            MdiChildForm *child = activeChild();
            // The child window is asked first. Only when it reports that it did not handle the
            // command does the frame try its own fallback, so a command is not carried out twice.
            if (child && !child->ExecuteChildCommand(command))
                childFallback(child, command);
            break;
        }
        }
        UpdateMenusButtons();
        return;
    }
}

bool TMain::childFallback(MdiChildForm *child, ChildCommand command)
{
    // What the frame itself knows of the notebook and the chart window.
    if (child == EditForm && EditForm) {
        // Returns true when the frame handled the command. In the notebook that covers the basic
        // editing of its text and Save; other commands are declined.
        QTextEdit *editor = EditForm->Memo1;
        switch (command) {
        case ChildCommand::Cut:
            editor->cut();
            return true;
        case ChildCommand::Copy:
            editor->copy();
            return true;
        case ChildCommand::Paste:
            editor->paste();
            return true;
        case ChildCommand::SelectAll:
            editor->selectAll();
            return true;
        case ChildCommand::Save:
            EditForm->Save1Click();
            return true;
        default:
            return false;
        }
    }
    // For the chart window the only command known here is Delete; the rest must be handled by the
    // window itself.
    if (child == TestGr && TestGr && command == ChildCommand::Delete) {
        TestGr->MnuDeleteClick();
        return true;
    }
    return false;
}

void TMain::EditCutClick() { RouteCommand(ChildCommand::Cut); }
void TMain::EditCopyClick() { RouteCommand(ChildCommand::Copy); }
void TMain::EditPasteClick() { RouteCommand(ChildCommand::Paste); }
void TMain::EditDeleteClick() { RouteCommand(ChildCommand::Delete); }
void TMain::SelectAllClick() { RouteCommand(ChildCommand::SelectAll); }
void TMain::FindClick() { RouteCommand(ChildCommand::Find); }
void TMain::FindAgainClick() { RouteCommand(ChildCommand::FindAgain); }
void TMain::ReplaceClick() { RouteCommand(ChildCommand::Replace); }
void TMain::ReplaceTextClick()
{
    // Unlike the routed commands around it, this one goes straight to the data window, whichever
    // child is active.
    if (DataForm)
        DataForm->ReplaceTextClick();
}
void TMain::ReplaceValueClick()
{
    if (DataForm)
        DataForm->ReplaceValueClick();
}
void TMain::PrintClick() { RouteCommand(ChildCommand::Print); }
void TMain::NewButtonClick() { RouteCommand(ChildCommand::New); }
void TMain::OpenButtonClick() { RouteCommand(ChildCommand::Open); }
void TMain::SaveButtonClick() { RouteCommand(ChildCommand::Save); }

// A row that uses this handler counts as runnable in applyRules and can be enabled, yet choosing
// it changes nothing.
void TMain::NothingClick() {}

// ---- Data file commands ----------------------------------------------------------------------------

void TMain::OpenDataClick()
{
    if (DataForm)
        DataForm->PostPendingEdit();
    // A modified file has to be closed before the new name is asked for, and a refused close ends
    // the command. An unmodified file stays open while the dialog is shown, so cancelling the
    // dialog leaves it in place.
    if (!DataFileName.isEmpty() && DataModified && !TheDataSet().CloseDataFile()) {
        UpdateMenusButtons();
        return;
    }
    QString folder = m_openDataFolder;
    // The folder used last in this session wins; the DataDirectory preference serves only until a
    // file has been chosen.
    if (folder.isEmpty())
        folder = PreferenceText(QStringLiteral("DataDirectory"));
    QString file;
    bool readOnly = false;
    const bool chosen = askOpenData ? askOpenData(file, readOnly) : askOpenDataDialog(this, folder, file, readOnly);
    if (!chosen || file.isEmpty()) {
        UpdateMenusButtons();
        return;
    }
    if (openDataFile(file)) {
        const AccessRights &rights = DataAccessRights;
        // The user's read-only choice lasts for this session only: the
        // file's own rights are left as they are stored.
        ReadOnlySession = readOnly;
        // The file's password given as a program argument grants every right.
        FullAccess = false;
        // The remembered password belongs to the previous file and is dropped before the new
        // file's rights are looked at.
        KnownFilePassword.clear();
        if (!rights.Password.isEmpty()) {
            const QStringList arguments = commandLine();
            // Starts at 1 because argument 0 is the program itself, and stops at the first match.
            // Arguments are put in upper case before the comparison, and the matching one is
            // remembered in that form.
            for (int i = 1; i < arguments.size() && !FullAccess; ++i) {
                FullAccess = PasswordMatches(arguments[i].toUpper(), rights.Password);
                if (FullAccess)
                    KnownFilePassword = arguments[i].toUpper();
            }
        }
    }
    // The folder is remembered even when the file could not be opened, so the next attempt starts
    // where the user was looking.
    m_openDataFolder = QFileInfo(file).absolutePath();
    UpdateMenusButtons();
}

void TMain::OpenDataFromHistory(const QString &entry)
{
    openDataFile(ResolveHistoryEntry(kDataFilesHistory, entry));
    UpdateMenusButtons();
}

bool TMain::openDataFile(const QString &file)
{
    // Through the data window when it exists, so that it shows the file.
    return DataForm ? DataForm->OpenDataFile(file) : TheDataSet().OpenDataFile(file);
}

void TMain::CloseDataClick()
{
    TheDataSet().CloseDataFile();
    UpdateMenusButtons();
}

void TMain::Save1Click()
{
    // Only a named, packed project can be saved this way; without a data file, without a project
    // name or with a sibling project open, the command only refreshes the menus.
    if (!DataFileName.isEmpty() && !ProjectFileName.isEmpty() && !SiblingProjectOpen)
        TheDataSet().SaveNpkFile(ProjectFileName, true);
    UpdateMenusButtons();
}

void TMain::NewDataClick()
{
    // The new-data chooser comes with its own command.
    if (!showNewDataDialog)
        return;
    // The chooser appears only after the open file has closed; if the close is refused, the
    // current file stays and no chooser is shown.
    if (TheDataSet().CloseDataFile())
        showNewDataDialog();
    UpdateMenusButtons();
}

// ---- Notebook file commands ---------------------------------------------------------------------------

void TMain::NewNotebookClick()
{
    if (EditForm)
        EditForm->ClearNoteBook();
    UpdateMenusButtons();
}

void TMain::NotebookOpenClick()
{
    // The current notebook is dealt with before a file is asked for. A cancel there ends the
    // command with the notebook still in use.
    if (!EditForm || EditForm->ClearNoteBook() == mrCancel)
        return;
    QString folder = m_notebookFolder;
    // The starting folder is tried in three steps: the one used last, the ListingDirectory
    // preference, then the folder of the open project. If all are empty, the dialog gets an empty
    // folder.
    if (folder.isEmpty())
        folder = PreferenceText(QStringLiteral("ListingDirectory"));
    if (folder.isEmpty() && !ProjectFileName.isEmpty())
        folder = QFileInfo(ProjectFileName).absolutePath();
    const QString file = askOpenNotebook
                             ? askOpenNotebook(folder)
                             : askFileDialog(this, folder,
                                             QStringLiteral("Notebooks (*.qnb);;Text files (*.txt *.lis);;"
                                                            "All files (*)"),
                                             false);
    if (file.isEmpty())
        return;
    m_notebookFolder = QFileInfo(file).absolutePath();
    EditForm->OpenNotebook(file);
    ShowAnalysisWindowClick();
    UpdateMenusButtons();
}

void TMain::OpenNotebookFromHistory(const QString &entry)
{
    // The same cancel rule as in NotebookOpenClick applies, but no dialog follows, and the folder
    // remembered for that dialog is not changed.
    if (!EditForm || EditForm->ClearNoteBook() == mrCancel)
        return;
    EditForm->OpenNotebook(ResolveHistoryEntry(kNotebookFilesHistory, entry));
    ShowAnalysisWindowClick();
    UpdateMenusButtons();
}

void TMain::SaveNotebookClick()
{
    if (EditForm)
        EditForm->Save1Click();
}

void TMain::SaveNotebookAsClick()
{
    if (EditForm)
        EditForm->Saveas1Click();
}

// ---- Notebook editing ---------------------------------------------------------------------------------

void TMain::toggleNotebookStyle(FontStyle style)
{
    // The style commands act on the notebook's selection, so they do nothing unless the notebook
    // is the active child (Tag 3), even if it exists in the background.
    if (EditForm && activeTag() == 3)
        ToggleSelectionFontStyle(*EditForm->Memo1, style);
}

void TMain::BoldClick() { toggleNotebookStyle(FontStyle::Bold); }
void TMain::ItalicClick() { toggleNotebookStyle(FontStyle::Italic); }
void TMain::UnderlineClick() { toggleNotebookStyle(FontStyle::Underline); }
void TMain::StrikeoutClick() { toggleNotebookStyle(FontStyle::StrikeOut); }

void TMain::NormalClick()
{
    if (EditForm && activeTag() == 3)
        EditForm->NormalSelection();
}

void TMain::HighlightClick()
{
    if (EditForm && activeTag() == 3)
        EditForm->HighlightSelection();
}

void TMain::NewTabClick()
{
    if (EditForm && activeTag() == 3)
        EditForm->TabNew1click();
}

void TMain::NewPageClick()
{
    if (EditForm && activeTag() == 3)
        EditForm->NewPage1click();
}

void TMain::DeletePageClick()
{
    if (EditForm && activeTag() == 3)
        EditForm->PageDelete1click();
}

void TMain::RoundNumbersClick()
{
    if (EditForm && activeTag() == 3)
        EditForm->RoundNumbersClick();
}

void TMain::PageButtonClick()
{
    // This works from any child except the data window, and also with none active, while
    // NewPageClick asks for the notebook to be active.
    if (EditForm && activeTag() != 2)
        EditForm->NewPage1click();
}

// ---- Data editor commands --------------------------------------------------------------------------------

void TMain::Labels1Click()
{
    // The flag must be set before the grids are refreshed. Ticking this item unticks Numeric1
    // through their shared action group.
    ShowValueLabels = true;
    item(QStringLiteral("Labels1"))->setChecked(true);
    if (DataForm)
        DataForm->RefreshGrids();
}

void TMain::Numeric1Click()
{
    ShowValueLabels = false;
    item(QStringLiteral("Numeric1"))->setChecked(true);
    if (DataForm)
        DataForm->RefreshGrids();
}

void TMain::ComputeClick()
{
    if (DataForm)
        DataForm->Transform1Click();
}

void TMain::Computestring1Click()
{
    if (DataForm)
        DataForm->STransform1Click();
}

void TMain::FilterRecordsClick()
{
    if (DataForm)
        DataForm->FilterClick();
}

void TMain::SortRecordsClick()
{
    if (DataForm)
        DataForm->Sort1Click();
}

void TMain::ChooseX_YClick()
{
    if (!DataFileName.isEmpty() && ChooseXY)
        ChooseXY->exec();
}

// ---- Append cases and variables, find duplicates ------------------------------------

namespace {
// One string with ";;" between the filters, which is the form askFileDialog splits.
const char *const kDataFileFilters = "Projects (*.kprj *.kpj);;xBase tables (*.dbf);;All files (*)";
}

QString TMain::askAppendSource()
{
    // Shared by appending cases and appending variables. It posts the pending edit before the data
    // changes, and uses the same last folder as File > Open. An empty result means cancelled.
    if (DataForm)
        DataForm->PostPendingEdit();
    QString folder = m_openDataFolder;
    if (folder.isEmpty())
        folder = PreferenceText(QStringLiteral("DataDirectory"));
    QString file;
    // The open-data hook reports a read-only choice as well; it has no meaning for a file that is
    // only read from, so the value is not used.
    bool readOnly = false;
    if (askOpenData) {
        if (!askOpenData(file, readOnly))
            return {};
    } else {
        file = askFileDialog(this, folder, QLatin1String(kDataFileFilters), false);
    }
    if (!file.isEmpty())
        m_openDataFolder = QFileInfo(file).absolutePath();
    return file;
}

void TMain::AppendfromClick()
{
    if (DataFileName.isEmpty())
        return;
    const QString file = askAppendSource();
    if (file.isEmpty())
        return;
    const AppendCasesResult result = AppendCasesFromFile(file);
    // An error takes the place of a warning, so at most one message appears.
    if (!result.error.isEmpty())
        ShowErrorMessage(result.error);
    else if (!result.warning.isEmpty())
        ShowInfoMessage(result.warning);
    UpdateMenusButtons();
}

void TMain::AppendVariablesClick()
{
    if (DataFileName.isEmpty())
        return;
    const QString file = askAppendSource();
    if (file.isEmpty())
        return;
    AppendSource source;
    QString error = source.open(file);
    // The source's table is looked at only if opening it succeeded. Records are matched on
    // variables that both files share, so an empty list is turned into an error before the dialog
    // is shown.
    const QStringList common = error.isEmpty() ? CommonVariables(source.table) : QStringList();
    if (error.isEmpty() && common.isEmpty())
        error = GetIntlString(749);
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return;
    }
    TJoinMatch dialog(common, VariablesToAdd(source.table), this);
    if ((execDataDialog ? execDataDialog(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    const QStringList keys = dialog.keys();
    const QStringList toAdd = dialog.variablesToAdd();
    // The choice is checked before the confirmation, so the user is not asked to confirm a match
    // that would then be refused.
    error = MatchRefusal(source, keys, toAdd);
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return;
    }
    // The question is put together from two message texts with the number of variables to add
    // between them.
    if (!ConfirmBox(GetIntlString(751) + QString::number(toAdd.size()) + GetIntlString(752) + QLatin1Char('?')))
        return;
    const MatchResult result = MatchVariables(source, keys, toAdd);
    if (!result.error.isEmpty()) {
        ShowErrorMessage(result.error);
    } else {
        // The script lines are recorded only after a successful match, so a failed attempt leaves
        // no trace in the recording.
        for (const QString &line : MatchRecordLines(file, keys, toAdd, dialog.narrowed()))
            RecordLine(line);
        if (!result.warning.isEmpty())
            ShowInfoMessage(result.warning);
    }
    UpdateMenusButtons();
}

void TMain::Findduplicates1Click()
{
    if (DataFileName.isEmpty())
        return;
    if (DataForm)
        DataForm->PostPendingEdit();
    TFindDupDlg dialog(this);
    // The hook, when set, answers the dialog in place of exec(). Accepting without choosing a key
    // variable is treated like a cancel.
    if ((execDataDialog ? execDataDialog(dialog) : dialog.exec()) != QDialog::Accepted || dialog.keys().isEmpty())
        return;
    const FindDuplicatesResult result = FindDuplicates(dialog.keys());
    if (!result.error.isEmpty())
        ShowErrorMessage(result.error);
    else
        ShowInfoMessage(DuplicatesSummaryText(result.count));
    UpdateMenusButtons();
}

void TMain::Fastdelete1Click()
{
    // Only in the data window, and only with both rights ticked: the file's
    // password does not stand in for them here. The data set checks its
    // own rule as well.
    if (activeTag() != 2 || DataFileName.isEmpty() || !DataAccessRights.DeleteRecord || !DataAccessRights.ModifyData)
        return;
    DataSet &data = TheDataSet();
    xbase::Table &table = data.Table1;
    // At the end or beginning of the table there is no current case to delete.
    if (!table.isOpen() || table.eof() || table.bof())
        return;
    // The edit is posted before the count and position are taken, so both describe the table as it
    // stands right before the deletion.
    if (DataForm)
        DataForm->PostPendingEdit();
    try {
        // k counts from 0: the deleted case's place among the n cases.
        const std::uint32_t n = table.recordCount();
        const std::uint32_t position = table.keyPosition();
        // keyPosition() counts from 1. With n = 5, deleting the third case gives k = 2, and 3 < 5
        // moves the cursor back by one; deleting the fifth gives k = 4, and 5 < 5 is false, so it
        // stays. A position of 0 sets k = n, which also leaves the cursor alone.
        const std::uint32_t k = position > 0 ? position - 1 : n;
        data.DeleteCurrentCase();
        // The table moves to the next case; the cursor goes back to the case
        // before the deleted one. After the last case it stays where the
        // table put it, on the new last case.
        if (k + 1 < n)
            table.prior();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    // The data window is told after a failure too, so that its grids match whatever state the
    // table is in.
    if (DataForm)
        DataForm->CaseDeleted();
    UpdateMenusButtons();
}

void TMain::DeleteRecordClick()
{
    if (activeTag() == 2 && DataForm)
        DataForm->DeleteCase1Click();
}

void TMain::VariableStatisticsClick()
{
    if (DataForm && !DataFileName.isEmpty())
        DataForm->Statistic1Click();
}

// ---- Statistics menu --------------------------------------------------------------------------------------

void TMain::RunAnalysisItem(const QString &name, QAction *sender)
{
    // Both the row and its analysis command are checked again here, because the recall command
    // passes a stored name and does not go through the item's enabled state.
    const CommandDef *d = commandOf(name);
    if (!d || !d->command)
        return;
    const AnalysisCommand *command = FindAnalysisCommand(QLatin1String(d->command));
    if (!command || !command->handler)
        return;
    // The item is remembered before the handler runs, so an analysis the user cancels can still be
    // repeated with F5.
    if (d->remembered)
        SetLastmenu(sender);
    command->handler();
    UpdateMenusButtons();
}

void TMain::SetLastmenu(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    // The recall item itself is turned away. Without this test, repeating an analysis would store
    // the recall command as the thing to repeat.
    if (!action || action == item(QStringLiteral("RecallLastAnalysis")))
        return;
    const QString name = action->objectName();
    if (commandOf(name))
        LastAnalysisHandler = name;
}

void TMain::RecallLastAnalysisClick()
{
    // Nothing has been run yet in this case. Otherwise the stored name is looked up afresh by
    // RunAnalysisItem.
    if (LastAnalysisHandler.isEmpty())
        return;
    // The item runs as if chosen, with the recall item as its sender, so
    // what F5 repeats stays the same.
    RunAnalysisItem(LastAnalysisHandler, item(QStringLiteral("RecallLastAnalysis")));
}

void TMain::ImportTextClick()
{
    if (!DataForm || !DataForm->MemoPaneOpen)
        return;
    // Importing changes the data.
    if (!hasRight(DataRight::ModifyData)) {
        ShowErrorMessage(QStringLiteral("The data file may not be modified"));
        return;
    }
    const QString file = askMemoImportFile
                             ? askMemoImportFile()
                             : askFileDialog(this, QString(), QStringLiteral("Text files (*.TXT);;all files (*)"), false);
    if (file.isEmpty())
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ShowErrorMessage(QStringLiteral("Cannot read %1: %2").arg(file, in.errorString()));
        return;
    }
    // The whole file is read and decoded first, then handed to the memo pane as lines in one go.
    DataForm->AssignMemoLines(DecodeSideFileLines(in.readAll()));
    UpdateMenusButtons();
}

void TMain::ExportTextClick()
{
    if (!DataForm || !DataForm->MemoPaneOpen)
        return;
    // Exporting has its own right, separate from the one for modifying; a session opened as
    // read-only can still hold it.
    if (!hasRight(DataRight::ExportData)) {
        ShowErrorMessage(AccessRightError(DataRight::ExportData).text());
        return;
    }
    const QString file = askMemoExportFile
                             ? askMemoExportFile()
                             : askFileDialog(this, QString(), QStringLiteral("Text files (*.TXT);;all files (*)"), true);
    if (file.isEmpty())
        return;
    // A failure while writing arrives as an exception and is shown as a message; it does not leave
    // this handler.
    try {
        SaveListToFile(DataForm->MemoLines(), file);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// ---- Frame commands ---------------------------------------------------------------------------------------

void TMain::SetupPrinterClick()
{
    QPrinter printer;
    QPageSetupDialog dialog(&printer, this);
    dialog.exec();
}

void TMain::TileWindowsClick()
{
    // Minimised children are restored first so that they take their place among the tiles.
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (sub->isMinimized())
            sub->showNormal();
    m_mdiArea->tileSubWindows();
}

void TMain::CascadeWindowsClick()
{
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (sub->isMinimized())
            sub->showNormal();
    m_mdiArea->cascadeSubWindows();
}

void TMain::ArrangeIconClick()
{
    // The MDI area keeps minimised children in a row along its bottom.
}

namespace {

// The switch becomes a preference, kept at once.
void keepBarPreference(const QString &name, bool shown)
{
    // The preference is changed in memory before it is saved, so if saving fails the user sees the
    // reason and the switch still holds for this session.
    SetPreferenceChecked(name, shown);
    try {
        SavePreferences();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

} // namespace

void TMain::Toolbar1Click()
{
    const bool show = !TopToolBar->isVisible();
    // The bar, its tick and the stored preference are set from the same value, so the three stay
    // in step.
    TopToolBar->setVisible(show);
    item(QStringLiteral("Toolbar1"))->setChecked(show);
    keepBarPreference(QStringLiteral("ShowToolbar"), show);
}

void TMain::Statusbar1Click()
{
    const bool show = !StatusBar2->isVisible();
    StatusBar2->setVisible(show);
    item(QStringLiteral("Statusbar1"))->setChecked(show);
    keepBarPreference(QStringLiteral("ShowStatusBar"), show);
}

void TMain::ApplyBarPreferences()
{
    TopToolBar->setVisible(PreferenceChecked(QStringLiteral("ShowToolbar")));
    StatusBar2->setVisible(PreferenceChecked(QStringLiteral("ShowStatusBar")));
    m_hintsShown = PreferenceChecked(QStringLiteral("ShowHints"));
    // Tool tips go to the buttons and panels themselves.
    for (QWidget *bar : {static_cast<QWidget *>(TopToolBar), static_cast<QWidget *>(StatusBar2)}) {
        // Qt does not deliver an event twice when the same filter is installed again, so this may
        // run after each change of preferences. Only child widgets that exist at this moment are
        // covered.
        bar->installEventFilter(this);
        for (QWidget *child : bar->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
}

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    // Without hints the toolbar and the status bar show no tool tips.
    if (event->type() == QEvent::ToolTip && !m_hintsShown)
        return true;
    // Returning true above swallows the tool tip; everything else takes the normal path of the
    // base class.
    return QMainWindow::eventFilter(watched, event);
}

void TMain::ProgramPreferencesClick()
{
    if (!Preferences)
        return;
    // Read before the dialog opens, so that the value can be compared afterwards. The grids are
    // laid out again only if the width changed and a data file is open.
    const int minCellWidth = PreferenceNumber(QStringLiteral("MinCellWidth"));
    if (showPreferences)
        showPreferences();
    else
        Preferences->exec();
    if (DataForm && TheDataSet().isOpen() && minCellWidth != PreferenceNumber(QStringLiteral("MinCellWidth")))
        DataForm->ResetGridDisplay();
    UpdateMenusButtons();
    // The custom menu is read again only if its setting was touched. HideMenus then applies the
    // rules once more, since they depend on preferences such as ShortMenu and on the tags.
    if (Preferences->menuChanged())
        RefreshCustomMenu();
    HideMenus(true);
}

void TMain::AboutClick()
{
    // The window flags are changed while the dialog is still hidden, because Qt hides a window
    // whose flags change. exec() waits until it is closed, and the object ends with this function.
    TIntro about(this);
    // A borderless dialog of the frame, no longer the splash screen.
    about.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    about.setCursor(Qt::ArrowCursor);
    about.OKButton->show();
    about.exec();
}

// ---- Script file and run commands --------------------------------------------------------------------------------

void TMain::NewScriptClick()
{
    if (!ScriptEditor)
        return;
    ScriptEditor->New1Click();
    ShowScriptWindowClick();
    UpdateMenusButtons();
}

void TMain::OpenScriptClick()
{
    if (!ScriptEditor)
        return;
    ScriptEditor->Open1Click();
    ShowScriptWindowClick();
    UpdateMenusButtons();
}

void TMain::OpenScriptFromHistory(const QString &entry)
{
    // The editor's close question is asked only for a modified script; a refusal keeps the script
    // and opens nothing.
    if (!ScriptEditor || (ScriptEditor->isModified() && !ScriptEditor->FormCloseQuery()))
        return;
    ScriptEditor->OpenScriptFile(ResolveHistoryEntry(kScriptFilesHistory, entry));
    ShowScriptWindowClick();
    UpdateMenusButtons();
}

void TMain::SaveScriptClick()
{
    // The menus are refreshed even without a script editor, and whatever the outcome of the save.
    if (ScriptEditor)
        ScriptEditor->Save1Click();
    UpdateMenusButtons();
}

void TMain::SaveScriptAsClick()
{
    if (ScriptEditor)
        ScriptEditor->SaveAs1Click();
    UpdateMenusButtons();
}

void TMain::RunScriptClick()
{
    // The argument is all that separates the three run commands: 0 here, 1 in RunSelectionClick
    // and 2 in RunFromCursorClick.
    if (ScriptEditor)
        ScriptEditor->RunScript(0);
}

void TMain::RunSelectionClick()
{
    if (ScriptEditor)
        ScriptEditor->RunScript(1);
}

void TMain::RunFromCursorClick()
{
    if (ScriptEditor)
        ScriptEditor->RunScript(2);
}
