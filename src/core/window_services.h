#pragma once
// What the data set model and the data operations ask of windows they do
// not know: the script recorder, the variable chooser, the main window's
// gauge and menu refresh. Each call reaches the real window when it exists;
// tests and headless runs may install stand-ins in WindowHooks.
#include <QString>

#include <functional>

struct WindowServices
{
    // The script editor's RecordLine: records while recording is on and no
    // script runs.
    std::function<void(const QString &)> recordLine;
    // Empties the chooser's lists (variables, X, Y) and its weight.
    std::function<void()> clearChooser;
    // Refills the chooser's variable list from the open data file.
    std::function<void()> refreshChooser;
    // The main window's gauge, 0..100.
    std::function<void(int)> setGauge;
    // The main window's menus and buttons follow the data state.
    std::function<void()> updateMenus;
    // The data window comes to the front.
    std::function<void()> showDataWindow;
    // The chooser's type filter leaves a variable set (for "All").
    std::function<void()> resetChooserSetFilter;
};

extern WindowServices WindowHooks;

void RecordLine(const QString &S);
void ClearChooserLists();
void RefreshChooserLists();
void SetGaugePosition(int percent);
void UpdateMainMenus();
void ShowDataWindow();
void ResetChooserSetFilter();
