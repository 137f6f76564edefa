#pragma once
// What the models below the windows ask of windows they do not know: the
// script window's recording, the chooser window, the main window's gauge,
// status bar, menus and window switches, the data editor's filter, the run
// window, the notebook window and the preferences. The main block fills
// the table once the windows exist (and the run window its own members);
// tests and headless runs may install stand-ins. Every member may stay
// unset: the functions below then give the default named beside it.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

struct ShellServices
{
    // Script window: appends a line to the script (unset: the line is
    // dropped), and whether Record is checked (unset: not recording).
    std::function<void(const QString &)> addScriptLine;
    std::function<bool()> recordingOn;

    // Chooser: the lists (variables, X, Y) and the weight emptied; the
    // variable list refilled from the open data file; the type filter
    // leaves a variable set (for "All"). Unset: nothing.
    std::function<void()> clearChooser;
    std::function<void()> refreshChooser;
    std::function<void()> resetChooserSetFilter;

    // Main window: the progress gauge, 0..100 (unset: MainGaugePosition).
    std::function<void(int)> setGauge;
    // A status-bar panel's text, panels from 0 (unset: MainStatusPanels).
    std::function<void(int, const QString &)> setStatusPanel;
    // Menus and buttons follow the data state (unset: nothing).
    std::function<void()> updateMenus;
    // Suspend (true) or resume (false) redrawing the menus (unset: nothing).
    std::function<void(bool)> suspendMainMenu;
    // Bring the data window, the chart window or the notebook to the front
    // (unset: nothing).
    std::function<void()> showDataWindow;
    std::function<void()> showGraphWindow;
    std::function<void()> showAnalysisWindow;

    // Data editor: a record filter is applied, and its expression (unset:
    // no filter); the table back to its first record (unset: nothing); the
    // name of the variable set its grid shows, empty for every variable.
    std::function<bool()> isFilterActive;
    std::function<QString()> filterStr;
    std::function<void()> rewindDataTable;
    std::function<QString()> viewedSetName;

    // Run window "Execute": its status line and its case counter (both
    // process pending events, so Cancel is seen); a page of the run begins
    // (`index` of `total`), a page is closed, the run is closed. Unset:
    // nothing is shown.
    std::function<void(const QString &)> setProgressTask;
    std::function<void(std::int64_t)> showCaseCount;
    std::function<void(int index, int total)> runPageStarted;
    std::function<void()> runPageEnded;
    std::function<void()> runEnded;

    // Notebook window: shows the selected page again after a run.
    std::function<void()> showSelectedPage;
    // Hides the script's background screen after a script error.
    std::function<void()> hideScriptBackground;

    // Preferences. Unset: "Beep on error" checked, the default line width,
    // PopUpGraph and PopUpStat checked, font size 9, no listing folder.
    std::function<bool()> beepOnError;
    std::function<int()> outputLineWidth;
    std::function<bool()> popUpGraph;
    std::function<bool()> popUpStat;
    std::function<int()> notebookFontSize;
    std::function<QString()> listingDirectory;
};

extern ShellServices ShellHooks;

inline constexpr int kDefaultOutputLineWidth = 90;

// Where the gauge and the status panels go while no main window shows them.
extern int MainGaugePosition;
extern std::array<QString, 4> MainStatusPanels;

// Records S as a script line while recording is on and no script runs.
void RecordLine(const QString &S);
bool RecordingIsOn();
// Appends S to the script whatever the recording state (the recorder has
// checked it).
void AddScriptLine(const QString &S);

void ClearChooserLists();
void RefreshChooserLists();
void ResetChooserSetFilter();

void SetMainGauge(int position);
void SetStatusPanel(int panel, const QString &text);
void UpdateMainMenus();
void SuspendMainMenu(bool suspend);
void ShowDataWindow();
void ShowGraphWindow();
void ShowAnalysisWindow();

bool FilterIsActive();
QString FilterText();
void RewindDataTable();
QString ViewedSetName();

void SetProgressTask(const QString &text);
void ShowCaseCount(std::int64_t count);
void RunPageStarted(int index, int total);
void RunPageEnded();
void RunEnded();
void ShowSelectedNotebookPage();
void HideScriptBackground();

bool BeepOnErrorChecked();
int OutputLineWidth();
bool PopUpGraphChecked();
bool PopUpStatChecked();
int NotebookFontSize();
QString ListingDirectory();
