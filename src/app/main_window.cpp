/*
 * Runs the frame that holds the notebook, data, chart and script windows, from its construction to
 * the first usable screen and on through each change of window. The constructor claims the
 * per-user lock, builds commands and status bar and runs the start-up steps. Showing the frame
 * then queues FirstActivation, which lays out the children, offers recovery and opens the file
 * named on the command line. After that childActivated keeps the menus in step with the current
 * child, whose Tag tells its kind. Other windows reach the frame through ShellHooks, which the
 * destructor empties.
 */
#include "app/main_window.h"

#include "core/external_programs.h"

#include "core/file_helpers.h"
#include "core/file_history.h"
#include "core/interaction.h"
#include "app/main_block.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "widgets/mdi_child.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "widgets/window_placement.h"
#include "ui/charts/test_gr.h"
#include "ui/data/data_form.h"
#include "data/data_set.h"
#include "data/project_archive.h"
#include "data/structure_file.h"
#include "data/variable_sets.h"
#include "analysis/chooser_model.h"
#include "ui/notebook/edit_form.h"
#include "core/shell_services.h"
#include "platform/folders.h"
#include "platform/guard.h"
#include "platform/ini_file.h"
#include "platform/messenger.h"
#include "ui/script/script_editor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

TMain *Main = nullptr;

// Starts true. ExitProgramClick sets it again before the save questions and puts it back to false
// only when the exit is cancelled.
bool MenuUpdatesSuspended = true;

namespace {

const QString kCaption = QStringLiteral("Tolvara v2.8.1");
const QSize kChildMinimumSize(160, 100);

// Pairs the key a window's placement is stored under with the ten-number text to fall back on. The
// keys must match those ExitProgramClick saves under, or the saved desktop is not found again.
struct DesktopKey
{
    const char *key;
    const char *placement;
};

} // namespace

TMain::TMain(QWidget *parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("Main"));
    SetMainFrame(this);
    setWindowTitle(kCaption);
    setCentralWidget(m_mdiArea);
    resize(1024, 720);
    // Connected before any child is added, so the very first window already reaches
    // childActivated.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TMain::childActivated);

    // Another copy of the program running for this user? Its lock file
    // stays in the per-user work folder while it runs.
    if (!UserWorkFolder.isEmpty()) {
        // The guard is a member, so it lasts as long as the frame. Not getting the lock means a
        // second copy only when lockError is empty; if the lock itself failed with an error, the
        // program starts normally.
        m_guard = std::make_unique<InstanceGuard>(UserWorkFolder);
        if (!m_guard->acquired() && m_guard->lockError().isEmpty())
            SecondInstance = true;
    }

    // Built ahead of the second-copy return below, so the status bar widgets exist even in a frame
    // that is about to end.
    buildCommands();
    buildStatusBar();

    if (SecondInstance) {
        ShowMessageText(QStringLiteral("Tolvara already exists!"));
        // A second copy goes no further, so it does not clean up folders or change settings the
        // running copy may be using. showEvent and FirstActivation test SecondInstance too, which
        // keeps it from opening files.
        RequestProgramEnd();
        return;
    }

    // Other copies of the program on this desktop learn of this one.
    zkAppMessenger1 = new TzkAppMessenger(this);
    // Both values are set before zkInitialize, so it starts with them in place.
    zkAppMessenger1->Id = 6677;
    zkAppMessenger1->Listen = true;
    zkAppMessenger1->zkInitialize();

    // Each creation step reports its own failure; the others still run.
    const auto step = [](const std::function<void()> &run) {
        try {
            run();
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    };
    step([] { project::RemoveStaleStagingFolders(ProjectWorkFolder); });
    step([] {
        // Temporary archives of a packing that was killed: beside the recent
        // projects and in the work folders, older than this copy's lock.
        QStringList folders = {UserWorkFolder, ProjectWorkFolder, TempFolder};
        for (const QString &file : FileHistoryEntries(kDataFilesHistory))
            folders << QFileInfo(file).absolutePath();
        const QFileInfo lock(UserWorkFolder + QStringLiteral("Tolvara.lock"));
        // The lock file's time is the cutoff. When there is no lock file the present moment takes
        // its place.
        project::RemoveStalePackTemporaries(folders,
                                            lock.exists() ? lock.lastModified() : QDateTime::currentDateTime());
    });
    step([] {
        if (!IniCopiedAtStart || !MainIni)
            return;
        // First run: the sample data go to a projects folder in the user's
        // documents, which becomes the default folder.
        const QString documents = GetPersonalFolderPath();
        if (documents.isEmpty())
            return;
        const QString projects = QDir(documents).filePath(QStringLiteral("My Kernwick Projects"));
        QDir().mkpath(projects);
        // An exception ends the whole step. If this one throws, none of the directory settings
        // below are written and the earlier values stay in force.
        UnzipArchive(ExeFolder + QStringLiteral("Resources/Tolvara Data.ZIP"), projects, QString());
        IniWriteText(*MainIni, QStringLiteral("PREFERENCES"), QStringLiteral("DataDirectory"), projects);
        IniWriteText(*MainIni, QStringLiteral("PREFERENCES"), QStringLiteral("ScriptDirectory"),
                     projects + QStringLiteral("/Script"));
        IniWriteText(*MainIni, QStringLiteral("PREFERENCES"), QStringLiteral("ListingDirectory"), projects);
        IniWriteText(*MainIni, QStringLiteral("Addons"), QStringLiteral("Addon1"),
                     projects + QStringLiteral("/Script/demoscr,,000010"));
        UnzipArchive(ExeFolder + QStringLiteral("Resources/Lexomind Data.ZIP"), projects, QString());
    });
    ScriptRunning = false;
    step([this] { LoadAddons(); });
    // A missing entry reads as 9 and so is not written; a stored -1 is replaced by 9, while 0 and
    // above stay as they are.
    step([] {
        // The interface language: the translator holds no language yet; a
        // stored number below 0 means the default.
        if (MainIni && MainIni->readInteger(QStringLiteral("OPTIONS"), QStringLiteral("Language"), 9) < 0)
            MainIni->writeInteger(QStringLiteral("OPTIONS"), QStringLiteral("Language"), 9);
    });
}

TMain::~TMain()
{
    // The MDI area outlives this body: closing its children while the base
    // classes are torn down would call childActivated on a half-destroyed
    // frame.
    if (m_mdiArea)
        m_mdiArea->disconnect(this);
    // Several hooks capture this frame. Emptying them keeps a window that outlives the frame from
    // calling into a destroyed object.
    ShellHooks = ShellServices{};
    // Each global is cleared only while it still points here, so destroying this frame cannot
    // unregister another one.
    if (Main == this)
        Main = nullptr;
    if (TheMainFrame() == this)
        SetMainFrame(nullptr);
}

void TMain::recordingStopped()
{
    if (!RecordScript)
        return;
    // QAction::setChecked emits toggled but not triggered, so clearing the mark does not act like
    // a click on the command. The button text is then refreshed by hand.
    RecordScript->setChecked(false);
    RefreshRecordButton();
}

// Register before the first activation ends: the signal is emitted once, and a later connection
// would wait for nothing. Being queued, the slot runs from the event loop after FirstActivation
// has returned, and the connection goes away with the context object.
void TMain::whenFirstActivationFinished(QObject *context, std::function<void()> slot)
{
    connect(this, &TMain::firstActivationFinished, context, std::move(slot), Qt::QueuedConnection);
}

bool TMain::isSecondInstance() const
{
    return SecondInstance;
}

void TMain::setCommandLine(const QStringList &arguments)
{
    // The separate flag lets an empty list count as a real command line; without it commandLine()
    // could not tell that from a list that was never set.
    m_arguments = arguments;
    m_argumentsSet = true;
}

QStringList TMain::commandLine() const
{
    return m_argumentsSet ? m_arguments : QCoreApplication::arguments();
}

// ---- Children ----------------------------------------------------------------------------

QMdiSubWindow *TMain::addMdiChild(MdiChildForm *child)
{
    // A small explicit minimum: tiling shares the area among the children
    // (their tool bars fold away) instead of widening the frame to fit the
    // widest one's tool bar.
    child->setMinimumSize(kChildMinimumSize);
    // The wrapper made here becomes the child's parent. bringChildForward and LayoutChildren
    // depend on that when they cast parentWidget() to QMdiSubWindow.
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(child);
    // Closing must only hide the window, since globals such as EditForm and TestGr go on pointing
    // to the form inside.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    if (child->Tag == 2) {
        // The data window is emptied by File > Close, never closed.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                            | Qt::WindowMinMaxButtonsHint);
        // Leaving the close button out of the flags does not take Close out of the system menu. It
        // is found by shortcut or by text and disabled.
        if (QMenu *system = sub->systemMenu())
            for (QAction *action : system->actions())
                if (action->shortcut() == QKeySequence::Close || action->text().contains(QLatin1String("Close")))
                    action->setEnabled(false);
    }
    TrackNormalGeometry(sub);
    sub->show();
    return sub;
}

MdiChildForm *TMain::activeChild() const
{
    // The current one: it stays while the frame itself is not active.
    QMdiSubWindow *sub = m_mdiArea->currentSubWindow();
    return sub ? qobject_cast<MdiChildForm *>(sub->widget()) : nullptr;
}

int TMain::activeTag() const
{
    const MdiChildForm *child = activeChild();
    // With no current child the result is 0, which differs from the tags tested elsewhere: 1 for
    // the chart hints, 2 for the data window, 3 for the notebook colours.
    return child ? child->Tag : 0;
}

void TMain::childActivated(QMdiSubWindow *window)
{
    MdiChildForm *child = window ? qobject_cast<MdiChildForm *>(window->widget()) : nullptr;
    if (!window)
        return;  // the frame lost focus: the last child stays the one the menus follow
    // The data form is told it was left before the new child is recorded. When the frame merely
    // loses and regains focus, m_lastChild is still the data form, so FormDeactivate is skipped
    // but FormActivate runs again.
    if (m_lastChild && m_lastChild != child && m_lastChild == DataForm)
        DataForm->FormDeactivate();
    m_lastChild = child;
    const bool data = child && child->Tag == 2;
    if (data && child == DataForm)
        DataForm->FormActivate();
    // The same buttons serve every kind of child, so their texts are set on each activation, in
    // both directions; otherwise the data window's wording would stay behind after leaving it.
    if (QAction *button = item(QStringLiteral("NewButton")))
        button->setToolTip(data ? GetIntlString(608) : QStringLiteral("New"));
    if (QAction *button = item(QStringLiteral("PrintButton")))
        button->setToolTip(data ? GetIntlString(612) : QStringLiteral("Print"));
    if (QAction *button = item(QStringLiteral("OpenButton")))
        button->setToolTip(data ? GetIntlString(611) : QStringLiteral("Open"));
    if (QAction *print = item(QStringLiteral("Print")))
        print->setText(data ? GetIntlString(613) : QStringLiteral("&Print..."));
    setChartHints(child && child->Tag == 1);
    HideMenus();
    UpdateMenusButtons();
}

void TMain::bringChildForward(MdiChildForm *child)
{
    if (!child)
        return;
    auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget());
    // A form that has no MDI wrapper is handled as a window of its own.
    if (!sub) {
        child->showNormal();
        child->raise();
        return;
    }
    if (sub->isMinimized())
        sub->showNormal();
    // A closed child is hidden, not deleted, so wrapper and form are both shown before the window
    // is made active.
    sub->show();
    child->show();
    m_mdiArea->setActiveSubWindow(sub);
    // The keyboard goes there too: when the frame is activated again, the
    // window holding the focus becomes the active child.
    QWidget *focus = child->focusWidget();
    // The data form's focus goes to the visible grid, whichever control had it last. The other
    // forms get their remembered control back, or take the focus themselves if there is none.
    if (child == DataForm)
        focus = DataForm->visibleGrid();
    (focus ? focus : child)->setFocus(Qt::OtherFocusReason);
}

void TMain::ShowDataWindowClick()
{
    bringChildForward(DataForm);
}

void TMain::ShowAnalysisWindowClick()
{
    bringChildForward(EditForm);
}

void TMain::ShowGraphWindowClick()
{
    bringChildForward(TestGr);
}

void TMain::ShowScriptWindowClick()
{
    bringChildForward(ScriptEditor);
}

// ---- Status bar ---------------------------------------------------------------------------

void TMain::buildStatusBar()
{
    StatusBar2 = new QStatusBar(this);
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    StatusBar2->setSizeGripEnabled(false);
    setStatusBar(StatusBar2);
    Gauge1 = new QProgressBar(StatusBar2);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    RecordButton = new QToolButton(StatusBar2);
    RecordButton->setObjectName(QStringLiteral("RecordButton"));
    connect(RecordButton, &QToolButton::clicked, this, &TMain::RecordScriptClick);
    // The index is the panel number callers use: 0 is the gauge, 3 the record button, and 1, 2 and
    // 4 are labels. Only labels go into m_panels, so the text functions check the entry as well as
    // the range.
    for (int i = 0; i < 5; ++i) {
        QWidget *widget = nullptr;
        if (i == 0) {
            widget = Gauge1;
        } else if (i == 3) {
            widget = RecordButton;
        } else {
            auto *label = new QLabel(StatusBar2);
            label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
            label->setAlignment(Qt::AlignCenter);
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            m_panels[static_cast<std::size_t>(i)] = label;
            widget = label;
        }
        widget->setFixedWidth(kStatusPanelWidths[static_cast<std::size_t>(i)]);
        StatusBar2->addWidget(widget);
    }
    StatusBar2->setContextMenuPolicy(Qt::CustomContextMenu);
    // PopupMenu1 is looked up when the click comes, not when the connection is made. The point
    // arrives in status bar coordinates and popup() needs screen ones.
    connect(StatusBar2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(StatusBar2->mapToGlobal(at)); });
    StatusBar2->setVisible(PreferenceChecked(QStringLiteral("ShowStatusBar")));
    RefreshRecordButton();
}

QWidget *TMain::statusPanelWidget(int index) const
{
    switch (index) {
    case 0:
        return Gauge1;
    case 3:
        return RecordButton;
    default:
        return index >= 0 && index < 5 ? m_panels[static_cast<std::size_t>(index)] : nullptr;
    }
}

void TMain::setStatusPanel(int index, const QString &text)
{
    if (index >= 0 && index < 5 && m_panels[static_cast<std::size_t>(index)])
        m_panels[static_cast<std::size_t>(index)]->setText(text);
}

QString TMain::statusPanel(int index) const
{
    // An empty result can mean a blank label, a panel that is no label or an index outside 0 to 4.
    if (index >= 0 && index < 5 && m_panels[static_cast<std::size_t>(index)])
        return m_panels[static_cast<std::size_t>(index)]->text();
    return {};
}

void TMain::SetStatusPanelText(const QString &text)
{
    setStatusPanel(4, text);
}

void TMain::RefreshRecordButton()
{
    if (!RecordButton)
        return;
    // The state is read afresh from the RecordScript check mark, so the button keeps none of its
    // own that could disagree with the menu.
    const bool recording = RecordScript && RecordScript->isChecked();
    RecordButton->setText(recording ? GetIntlString(740).trimmed() : QStringLiteral(" "));
}

void TMain::RecordScriptClick()
{
    // Going through the action gives the button and the menu command one path, and flips the check
    // mark if the action is checkable.
    RecordScript->trigger();
}

// ---- Services other windows reach through hooks ----------------------------------------------

void TMain::connectServices()
{
    // Positions are clamped to the gauge's range, so 130 shows as 100 and -5 as 0.
    ShellHooks.setGauge = [this](int position) { Gauge1->setValue(qBound(0, position, 100)); };
    ShellHooks.setStatusPanel = [this](int panel, const QString &text) { setStatusPanel(panel, text); };
    // This only holds back repainting of the menu bar; it does not disable any command.
    ShellHooks.suspendMainMenu = [this](bool suspend) { MainMenu1->setUpdatesEnabled(!suspend); };
    ShellHooks.isFilterActive = [] { return TheDataSet().IsFilterActive; };
    ShellHooks.filterStr = [] { return TheDataSet().FilterStr; };
    ShellHooks.rewindDataTable = [] {
        xbase::Table &t = TheDataSet().Table1;
        if (t.isOpen())
            t.first();
    };
    ShellHooks.viewedSetName = [] {
        // Tab 0 stands for no set, so tab 1 is VarSetList[0]. With two sets, tab 3 fails the range
        // test (2 is not below 2) and gives an empty name.
        const int tab = SetTabs.selected;
        return tab > 0 && tab - 1 < VarSetList.size() ? VarSetList[tab - 1].Name : QString();
    };
    ShellHooks.beepOnError = [] { return PreferenceChecked(QStringLiteral("BeepOnError")); };
    ShellHooks.outputLineWidth = [] { return PreferenceNumber(QStringLiteral("Largeur")); };
    ShellHooks.popUpGraph = [] { return PreferenceChecked(QStringLiteral("PopUpGraph")); };
    ShellHooks.popUpStat = [] { return PreferenceChecked(QStringLiteral("PopUpStat")); };
    ShellHooks.notebookFontSize = [] {
        const int size = PreferenceNumber(QStringLiteral("NotebookFontSize"));
        return size > 0 ? size : 9;
    };
    ShellHooks.listingDirectory = [] { return PreferenceText(QStringLiteral("ListingDirectory")); };
    ShellHooks.updateMenus = [this] { UpdateMenusButtons(); };
    ShellHooks.showDataWindow = [this] { ShowDataWindowClick(); };
    ShellHooks.showGraphWindow = [this] { ShowGraphWindowClick(); };
    ShellHooks.showAnalysisWindow = [this] { ShowAnalysisWindowClick(); };
}

// ---- First activation -----------------------------------------------------------------------

void TMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    setWindowTitle(kCaption);
    // A frame can be shown more than once before the queued call runs. The queued flag prevents a
    // second posting, and m_firstActivation prevents a second run.
    if (m_firstActivation && !SecondInstance && !m_firstActivationQueued) {
        m_firstActivationQueued = true;
        // The other windows exist by now: they hand their state to the frame.
        if (EditForm)
            EditForm->menuStateChanged = [this](const NotebookMenuState &) { UpdateMenusButtons(); };
        connectChartWindow();
        // Runs from the event loop, also where no activation ever comes.
        QMetaObject::invokeMethod(this, &TMain::FirstActivation, Qt::QueuedConnection);
    }
}

ChildLayout TMain::ChildLayoutFor(int W, int H)
{
    // The division comes first and drops the remainder: 1024 by 720 gives 128 * 7 = 896 by 72 * 7
    // = 504, while a width of 1023 gives only 127 * 7 = 889. The corners step by 22 pixels so that
    // each title bar stays visible.
    const int width = (W / 8) * 7;
    const int height = (H / 10) * 7;
    ChildLayout layout;
    layout.notebook = QRect(44, 44, width, height);
    layout.data = QRect(66, 66, width, height);
    layout.script = QRect(0, 0, width, height);
    layout.chart = QRect(22, 22, width, height);
    return layout;
}

void TMain::LayoutChildren()
{
    if (PreferenceChecked(QStringLiteral("SaveDesktop"))) {
        const std::pair<QWidget *, DesktopKey> children[] = {
            {ScriptEditor, {"Script", "0,1,-1,-1,-1,-1,0,0,546,257"}},
            {TestGr, {"Graph", "0,1,-1,-1,-1,-1,22,22,568,279"}},
            {EditForm, {"Notebook", "0,1,-1,-1,-1,-1,44,44,590,301"}},
            {DataForm, {"Data", "0,1,-1,-1,-1,-1,66,66,612,323"}},
        };
        for (const auto &[child, key] : children) {
            if (!child)
                continue;
            try {
                RestoreWindowPlacement(QLatin1String(key.key), child, QLatin1String(key.placement));
            } catch (const std::exception &) {
                // A placement that is not ten numbers: the default one.
                try {
                    // ExitProgramClick saves nothing under the key "-", so the default text is
                    // used instead of the bad entry. If that fails as well, the window stays where
                    // it is and the loop goes on.
                    RestoreWindowPlacement(QStringLiteral("-"), child, QLatin1String(key.placement));
                } catch (const std::exception &) {
                }
            }
        }
        return;
    }
    const ChildLayout layout = ChildLayoutFor(frameGeometry().width(), frameGeometry().height());
    const std::pair<QWidget *, QRect> children[] = {
        {EditForm, layout.notebook}, {DataForm, layout.data}, {ScriptEditor, layout.script}, {TestGr, layout.chart}};
    for (const auto &[child, rect] : children) {
        if (!child)
            continue;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget())) {
            // The rectangle is meant for the normal state, so a minimized or maximized window is
            // restored before it is applied.
            if (sub->isMinimized() || sub->isMaximized())
                sub->showNormal();
            sub->setGeometry(rect);
        }
    }
}

void TMain::FirstActivation()
{
    if (!m_firstActivation || SecondInstance)
        return;
    // Cleared before anything else, because showing windows or message boxes below can bring
    // events that lead back here.
    m_firstActivation = false;
    showMaximized();
    // Comes after showMaximized because the default layout is worked out from the frame's size.
    LayoutChildren();
    if (EditForm)
        EditForm->show();
    if (DataForm)
        DataForm->show();
    UpdateSelectionCounts();
    // RecordScriptClick toggles, so calling it while recording is already on would switch it off.
    if (PreferenceChecked(QStringLiteral("AutoRecord")) && !RecordScript->isChecked())
        RecordScriptClick();
    RefreshCustomMenu();
    // The order decides which window ends up in front: the data window, activated last.
    ShowAnalysisWindowClick();
    ShowDataWindowClick();

    const QStringList arguments = commandLine();
    const QString first = FirstProgramArgument(arguments);
    // Only the file name counts, in any letter case and any folder. It must be settled before the
    // recovery below, and the shutdown code reads it too, to leave out the data file question.
    SiblingProjectOpen = !first.isEmpty()
                         && QFileInfo(first).fileName().compare(QLatin1String("NTRPROJ.DBF"), Qt::CaseInsensitive) == 0;
    // Recovery comes before the command line file is opened, so work left from the last run is
    // dealt with before another project takes its place.
    if (!SiblingProjectOpen)
        RecoverUnsavedProject();
    offerUnsavedTexts();
    if (!first.isEmpty()) {
        const QString extension = QFileInfo(first).suffix().toLower();
        // An argument with another extension is passed over silently; only a project name whose
        // file does not exist brings a message.
        if (extension == QLatin1String("dbf") || IsPackedProjectName(first)) {
            if (QFileInfo::exists(first)) {
                // The path exactly as given: names differ by case here.
                openDataFile(first);
            } else {
                ShowErrorMessage(GetIntlString(0));
            }
        }
    }
    UpdateMenusButtons();
    emit firstActivationFinished();
}

// ---- Custom menu and refresh ------------------------------------------------------------------

void TMain::RefreshCustomMenu()
{
    const QString file = FindFileNoCase(IniFolder + QStringLiteral("MENU.DEF"));
    if (IniFolder.isEmpty() || !QFileInfo::exists(file))
        return;
    try {
        IniFile definitions(file);
        const QString section = QStringLiteral("CUSTOMMENU");
        const bool custom = MenuCustomChecked();
        // Emptied first, so a command that has since been hidden does not linger from an earlier
        // call.
        m_customShown.clear();
        for (const CommandDef &d : MainCommands()) {
            const QString name = QLatin1String(d.name);
            // The order of MainCommands matters: About and whatever follows it are not touched by
            // the definitions, so they cannot be hidden here.
            if (name == QLatin1String("About"))
                break;
            // A command the file does not mention keeps the tag it had.
            if (!definitions.valueExists(section, name))
                continue;
            const QString value = QString::fromLatin1(definitions.readBytes(section, name)).trimmed();
            bool number = false;
            const int n = value.toInt(&number);
            // "true", "1" and "-1" all show the command; "0", an empty value or any other word
            // hides it.
            const bool shown = value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || (number && n != 0);
            // Hiding needs both the custom menu switched on and a value that says no. With it
            // switched off, each listed command gets 0 and counts as shown.
            m_tags[name] = custom && !shown ? -1 : 0;
            if (m_tags[name] == 0)
                m_customShown.insert(name);
        }
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    // Runs after a failure too, so the tags set before the exception still take effect.
    applyRules(menuContext());
}

void TMain::RefreshAll()
{
    placeWindowButtons();
    UpdateMenusButtons();
    RefreshRecordButton();
    // Without an open file the title is left alone. The name shown is the project's, though the
    // test is on the data file.
    if (DataForm && !DataFileName.isEmpty())
        DataForm->setWindowTitle(GetIntlString(591) + QFileInfo(ProjectFileName).fileName());
    if (EditForm && !EditForm->NoteBookFilename.isEmpty())
        EditForm->setWindowTitle(GetIntlString(556) + QFileInfo(EditForm->NoteBookFilename).fileName());
}

void TMain::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
    RefreshRecordButton();
}
