#pragma once
// What the run protocol, the notebook and the variable chooser need from
// windows built elsewhere: the data editor's filter and table, the main
// window's menus, gauge, status panels and window switches, and the
// preference values they read. The owner of each sets its members when it
// is created; every member may stay unset, and the accessors below give
// the default named beside it.
#include <QString>

#include <array>
#include <functional>

struct NotebookServices
{
    // Data editor: a record filter is applied, and its expression.
    std::function<bool()> isFilterActive;        // unset: no filter
    std::function<QString()> filterStr;          // unset: empty
    // Data editor: the table back to its first record, controls enabled.
    std::function<void()> rewindDataTable;       // unset: nothing
    // Data editor: the name of the variable set its grid shows; empty
    // when it shows every variable.
    std::function<QString()> viewedSetName;      // unset: empty

    // Main window: suspend (true) or resume (false) redrawing the menus.
    std::function<void(bool)> suspendMainMenu;   // unset: nothing
    // Main window: the progress gauge, 0..100.
    std::function<void(int)> setGauge;           // unset: MainGaugePosition
    // Main window: a status-bar panel's text (panels count from 0).
    std::function<void(int, const QString &)> setStatusPanel;  // unset: MainStatusPanels
    // Main window: bring the chart window / the notebook to the front.
    std::function<void()> showGraphWindow;       // unset: TMain::ShowGraphWindowClick
    std::function<void()> showAnalysisWindow;    // unset: TMain::ShowAnalysisWindowClick

    // Preferences.
    std::function<bool()> popUpGraph;            // unset: checked
    std::function<bool()> popUpStat;             // unset: checked
    std::function<int()> notebookFontSize;       // unset: 9
    std::function<QString()> listingDirectory;   // unset: empty
};

extern NotebookServices NotebookHooks;

// Where the gauge and the status panels go while the main window has none.
extern int MainGaugePosition;
extern std::array<QString, 4> MainStatusPanels;

bool FilterIsActive();
QString FilterText();
void RewindDataTable();
QString ViewedSetName();
void SuspendMainMenu(bool suspend);
void SetMainGauge(int position);
void SetStatusPanel(int panel, const QString &text);
void ShowGraphWindow();
void ShowAnalysisWindow();
bool PopUpGraphChecked();
bool PopUpStatChecked();
int NotebookFontSize();
QString ListingDirectory();
