#pragma once
// The main window: the MDI frame that holds the chart window (Tag 1), the
// data editor (2), the notebook (3) and the script editor (4), with the main
// menu, the toolbar and the status bar around them.
//
// Menus and buttons are built from one table of commands (main_commands.h)
// and follow the active child's Tag, the open data file and its access
// rights: children and models call UpdateMenusButtons (and HideMenus on
// activation) after every change. Shared commands (cut, copy, paste, delete,
// select all, find, find again, replace, print, new, open, save) go to the
// active child through MdiChildForm::ExecuteChildCommand.
//
// The first show runs the first activation once, from a queued call: the
// children are laid out, recording starts when the preferences ask, an
// unsaved project left by an earlier run is offered for recovery, and the
// data file named as the first command-line argument is opened.
#include "widgets/main_frame.h"

#include "app/main_commands.h"

#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>

enum class FontStyle;
class InstanceGuard;
class MdiChildForm;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QProgressBar;
class QStatusBar;
class QToolBar;
class TzkAppMessenger;
class QToolButton;

// Where the four children go on a W x H frame without a saved desktop.
struct ChildLayout
{
    QRect notebook, data, script, chart;
};

class TMain : public QMainWindow, public MainFrame
{
    Q_OBJECT
public:
    explicit TMain(QWidget *parent = nullptr);
    ~TMain() override;

    // MainFrame
    QWidget *frameWindow() override { return this; }
    QMdiArea *childArea() override { return m_mdiArea; }
    void addChildWindow(MdiChildForm *child) override { addMdiChild(child); }
    QStringList programArguments() const override { return commandLine(); }
    void exitProgram() override { ExitProgramClick(); }
    void recordingStopped() override;
    void whenFirstActivationFinished(QObject *context, std::function<void()> slot) override;
    QString openDialogFolder() const override { return m_notebookFolder; }

    QMdiArea *mdiArea() const { return m_mdiArea; }
    // Wraps a child window into a sub-window of the MDI area. Closing the
    // sub-window hides it: the child windows live as long as the program.
    // The data editor's sub-window cannot be closed.
    QMdiSubWindow *addMdiChild(MdiChildForm *child);
    // The child window of the active sub-window, or none.
    MdiChildForm *activeChild() const;
    // Its Tag; 0 without an active child.
    int activeTag() const;

    // ---- Components other windows use ------------------------------------------
    QMenuBar *MainMenu1 = nullptr;
    QMenu *FileMenu = nullptr, *EditMenu = nullptr, *DataMenu = nullptr, *StatisticsMenu = nullptr,
          *ChartMenu = nullptr, *ScriptMenu = nullptr, *ToolsMenu = nullptr, *WindowsMenu = nullptr,
          *HelpMenu = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QToolBar *TopToolBar = nullptr;
    QStatusBar *StatusBar2 = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QToolButton *RecordButton = nullptr;
    // Checked while script recording is on.
    QAction *RecordScript = nullptr;

    // Any menu item or toolbar button of the command table, by name.
    QAction *item(const QString &name) const;
    // A menu of the command table, by name.
    QMenu *menu(const QString &name) const;
    // The custom-menu Tag of an item: -1 hidden by "MENU.DEF", else 0.
    int itemTag(const QString &name) const;

    // ---- Status bar: 0 gauge, 1 context text, 2 chosen-variable counts,
    // 3 record button, 4 external module status. -------------------------------
    static constexpr std::array<int, 5> kStatusPanelWidths = {150, 300, 100, 90, 50};
    void setStatusPanel(int index, const QString &text);
    QString statusPanel(int index) const;
    void SetStatusPanelText(const QString &text);
    QWidget *statusPanelWidget(int index) const;

    // ---- Frame --------------------------------------------------------------------
    static ChildLayout ChildLayoutFor(int W, int H);
    // Lays the four children out (saved desktop or ChildLayoutFor).
    void LayoutChildren();
    void FirstActivation();
    bool firstActivationPending() const { return m_firstActivation; }
    // The program's arguments (tests set them; default: the process's).
    void setCommandLine(const QStringList &arguments);
    QStringList commandLine() const;
    void RefreshCustomMenu();
    void RefreshAll();
    void RefreshRecordButton();

    // ---- Menu state ------------------------------------------------------------------
    MenuContext menuContext() const;
    void HideMenus(bool force = false);
    void UpdateMenusButtons();
    // The data window's grids and structure button follow the rights, the
    // status bar the open file (UpdateMenusButtons has set the menus).
    void RefreshDataForm(bool dataOpen);
    void RefreshMDIChild();
    // Runs a shared command by the active child's Tag.
    void RouteCommand(ChildCommand command);

    // ---- Commands ----------------------------------------------------------------------
    void OpenDataClick();
    void CloseDataClick();
    void Save1Click();
    // Saves the project under another name and kind (".kprj" or the legacy
    // ".kpj") and goes on with the new file.
    void SaveACopyAsClick();
    void PackFileClick();
    // Stores the data file and its side files in a ZIP archive.
    void BackupClick();
    // Extracts a backup archive into a folder the user chooses.
    void RestoreClick();
    void NewDataClick();
    void AddVariablesClick();
    void OpenDataFromHistory(const QString &entry);
    void NewNotebookClick();
    void NotebookOpenClick();
    void OpenNotebookFromHistory(const QString &entry);
    void SaveNotebookClick();
    void SaveNotebookAsClick();
    // File > Chart: the chart window's file commands.
    void NewChartClick();
    void OpenChartClick();
    void OpenChartFromHistory(const QString &entry);
    void AppendChartClick();
    void SaveChartClick();
    void SaveChartAsClick();
    void ExportChartClick();
    // The Chart menu, the chart window's Edit items and its toolbar buttons:
    // forwarded to the chart window, nothing while its book is empty.
    void TitlesClick();
    void AxisClick();
    void LegendClick();
    void DataLabelsClick();
    void SpecificOptionsClick();
    void GlobalOptionsClick();
    void ZoomInChartClick();
    void ZoomResetClick();
    void RotateButtonClick();
    void Button3DClick();
    void ZoomButtonClick();
    void ChartBitmapClick();
    void ChartMetafileClick();
    void EraseGraphClick();
    void ChartOrderClick();
    // Ends the program: writes the file histories, asks every save question
    // (data, notebook, script, chart book) before anything is closed, then
    // closes the data file, saves the desktop when asked and leaves the
    // event loop with the exit code (1 when an error was shown meanwhile).
    // False when a Cancel or a failed save kept the program running. The
    // only way out of the program: File > Exit, closing the window, QUIT.
    bool ExitProgramClick();
    // File > Exit.
    void ExitProgramItemClick() { ExitProgramClick(); }
    // A termination signal: no question is asked. Unsaved data stay in the
    // project work folder, the unsaved notebook and script are kept beside
    // it; the next start offers them back.
    void TerminateFromSignal();
    void ProgramPreferencesClick();
    void AboutClick();
    // Help > Access Web site... and the update dialog.
    void WebSiteClick();
    void Webupdate1Click();
    // The notebook's selected text colours (menu item and toolbar button).
    void ColorClick();
    void SetupPrinterClick();
    void EditCutClick();
    void EditCopyClick();
    void EditPasteClick();
    void EditDeleteClick();
    void SelectAllClick();
    void FindClick();
    void FindAgainClick();
    void ReplaceClick();
    void ReplaceTextClick();
    void ReplaceValueClick();
    void PrintClick();
    void NewButtonClick();
    void OpenButtonClick();
    void SaveButtonClick();
    void BoldClick();
    void ItalicClick();
    void UnderlineClick();
    void StrikeoutClick();
    void NormalClick();
    void HighlightClick();
    void NewTabClick();
    void NewPageClick();
    void DeletePageClick();
    void RoundNumbersClick();
    void PageButtonClick();
    void NothingClick();
    void Labels1Click();
    void Numeric1Click();
    void ChooseX_YClick();
    // Data menu: transformations, filter and sort of the data editor.
    void ComputeClick();
    void Computestring1Click();
    void FilterRecordsClick();
    void SortRecordsClick();
    // Data menu: the variable commands of the data editor
    // (main_variable_commands.cpp).
    void DefineVariableClick();
    void DeleteVariablesClick();
    void ReorderVariablesClick();
    void GotoVariableClick();
    void SetsOfVariablesClick();
    void RecordLabelsClick();
    void SecurityClick();
    // Data menu: recodings, quick transformations and File > Data >
    // Aggregate (main_recode_commands.cpp).
    void RecodeClick();
    void RankClick();
    void DummyRecodingClick();
    void NumericRecodingClick();
    void RemoveMeanClick();
    void StudentizeClick();
    void AddConstantClick();
    void NaturalLogarithmClick();
    void SquareRootClick();
    void InverseClick();
    void ExponentialClick();
    void ReverseClick();
    void Aggregate1Click();
    // File > Data > Append > Cases / Variables, Data > Find duplicates.
    void AppendfromClick();
    void AppendVariablesClick();
    void Findduplicates1Click();
    void ExportDataClick();
    // Data > Fast delete: deletes the current case without a question.
    void Fastdelete1Click();
    void DeleteRecordClick();
    void VariableStatisticsClick();

    // ---- Statistics menu ----------------------------------------------------------------
    // Runs an analysis item's command as choosing the item does; sender is
    // the item or "Previous Analysis...".
    void RunAnalysisItem(const QString &name, QAction *sender);
    // Notes sender as what F5 repeats: a menu item other than
    // RecallLastAnalysis; anything else leaves it.
    void SetLastmenu(QObject *sender);
    // F5: repeats the remembered analysis item; nothing before the first.
    void RecallLastAnalysisClick();
    // The remembered analysis item's name; empty at start.
    QString LastAnalysisHandler;
    void RecordScriptClick();
    void ImportTextClick();
    void ExportTextClick();
    void TileWindowsClick();
    void CascadeWindowsClick();
    void ArrangeIconClick();
    void Toolbar1Click();
    void Statusbar1Click();
    void ShowDataWindowClick();
    void ShowAnalysisWindowClick();
    void ShowGraphWindowClick();
    void ShowScriptWindowClick();
    void NewScriptClick();
    void OpenScriptClick();
    void OpenScriptFromHistory(const QString &entry);
    void SaveScriptClick();
    void SaveScriptAsClick();
    void RunScriptClick();
    void RunSelectionClick();
    void RunFromCursorClick();

    // ---- Tools menu, content analysis, report pages (main_addon_commands.cpp) -------------
    // Registers the installers' tools and reads the Tools list (start-up).
    void LoadAddons();
    // Shows items Addon1 to Addon10 for the tools of AddonList.
    void UpdateAddonMenu();
    // Any of the ten items: the item's name gives the tool.
    void Addon1Click();
    // Runs tool k (from 0) of AddonList.
    void RunAddon(int k);
    void ToolsSetupClick();
    void ContentAnalysis1Click();
    void Reportmanager1Click();
    void SaveToReportClick();
    // Tools Setup shown modally (tests replace it and work the dialog).
    std::function<void(class TInstallAddon &)> runToolsSetup;

    // ---- What the commands ask (tests replace these) -----------------------------
    // File > Open: the file and the "Open as read-only" box; false: cancelled.
    std::function<bool(QString &file, bool &readOnly)> askOpenData;
    // Tests answer the append and find-duplicates dialogs here.
    std::function<int(QDialog &)> execDataDialog;
    // The main window's messenger (Id 6677, listening).
    TzkAppMessenger *zkAppMessenger1 = nullptr;
    // Notebook open: the file; empty: cancelled.
    std::function<QString(const QString &folder)> askOpenNotebook;
    // Memo import and export: the file; empty: cancelled.
    std::function<QString()> askMemoImportFile;
    std::function<QString()> askMemoExportFile;
    // The new-data chooser.
    std::function<void()> showNewDataDialog;
    // Save as: the file and its kind (1 ".kprj", 2 ".kpj"); false: cancelled.
    std::function<bool(const QString &proposed, QString &file, int &kind)> askSaveDataAs;
    // Backup: the archive to write; empty: cancelled.
    std::function<QString(const QString &proposed)> askBackupFile;
    // Restore: the archive, then the destination folder; empty: cancelled.
    std::function<QString(const QString &folder)> askRestoreArchive;
    std::function<QString(const QString &folder)> askRestoreFolder;
    // Shows the preferences dialog modally (tests answer it themselves).
    std::function<void()> showPreferences;
    // The chart book's save question at exit. Unset: the main window asks,
    // and Yes saves through the chart window. False stops the shutdown.
    std::function<bool()> closeChartBook;

    // Toolbar, status bar and their hints as the preferences say.
    void ApplyBarPreferences();
    // Where the data and notebook open dialogs start.
    void setOpenDataFolder(const QString &folder) { m_openDataFolder = folder; }
    void setNotebookFolder(const QString &folder) { m_notebookFolder = folder; }
    QString openDataFolder() const { return m_openDataFolder; }
    QString notebookFolder() const { return m_notebookFolder; }
    // A shutdown ran to its end.
    bool shutdownDone() const { return m_shutdownDone; }

    // This copy found another one running.
    bool isSecondInstance() const;

    // Fills the shell services the main window answers (gauge, status bar,
    // menus, window switches, the data editor's filter, preferences); the
    // main block calls it once the windows exist.
    void connectServices();

signals:
    // The first-activation steps are done (a command-line script may run).
    void firstActivationFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCommands();
    void buildStatusBar();

    void applyRules(const MenuContext &context);
    // Check marks of the chart items and the zoom button.
    void applyChartChecks(const MenuContext &context);
    // Hints and captions while the chart window is the active child.
    void setChartHints(bool chartActive);
    void connectChartWindow();
    void setItemVisible(const QString &name, bool visible);
    void childActivated(QMdiSubWindow *window);
    void bringChildForward(MdiChildForm *child);
    void fillHistoryMenu(QMenu *menu, const QString &section, void (TMain::*open)(const QString &));
    void fillWindowList();
    void toggleNotebookStyle(FontStyle style);
    // Opens a data file through the data window (or the data set without one).
    bool openDataFile(const QString &file);
    bool childFallback(MdiChildForm *child, ChildCommand command);
    void placeWindowButtons();
    void writeHistoriesAndLanguage(bool &errorShown);
    bool askShutdownQuestions();
    bool askChartBookQuestion();
    void finishShutdown(bool errorShown);
    void keepUnsavedTexts();
    void offerUnsavedTexts();

    QMdiArea *m_mdiArea;
    std::map<QString, QAction *> m_items;
    std::map<QString, QMenu *> m_menus;
    std::map<QString, int> m_tags;
    std::array<QLabel *, 5> m_panels{};
    QStringList m_arguments;
    bool m_argumentsSet = false;
    bool m_firstActivation = true;
    bool m_firstActivationQueued = false;
    bool m_applying = false;
    bool m_shuttingDown = false;
    bool m_dropDataChanges = false;
    bool m_shutdownDone = false;
    bool m_hintsShown = true;
    // Items "MENU.DEF" shows, hidden ones included.
    std::set<QString> m_customShown;
    // The main window carries the shortcuts of items that are not shown.
    std::map<QString, QAction *> m_shortcutCarriers;
    QString m_openDataFolder;
    // The other file of an append: asked in the data folder; empty when
    // cancelled.
    QString askAppendSource();
    QString m_notebookFolder;
    MdiChildForm *m_lastChild = nullptr;
    std::unique_ptr<InstanceGuard> m_guard;
    std::vector<QAction *> m_windowListActions;
};

extern TMain *Main;

// Set while start-up builds the windows and while the program shuts down:
// HideMenus then leaves the menus as they are.
extern bool MenuUpdatesSuspended;
