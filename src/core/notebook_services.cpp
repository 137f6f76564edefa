/*
 * Forwards requests from the notebook and its neighbours to whatever functions the window owners
 * have put in NotebookHooks. Each accessor tests its hook at the moment of the call, because
 * calling an empty std::function throws, so hooks may be set or cleared at any time between calls.
 */
#include "core/notebook_services.h"

#include "app/main_window.h"

NotebookServices NotebookHooks;
int MainGaugePosition = 0;
std::array<QString, 4> MainStatusPanels;

bool FilterIsActive()
{
    return NotebookHooks.isFilterActive && NotebookHooks.isFilterActive();
}

QString FilterText()
{
    return NotebookHooks.filterStr ? NotebookHooks.filterStr() : QString();
}

void RewindDataTable()
{
    if (NotebookHooks.rewindDataTable)
        NotebookHooks.rewindDataTable();
}

QString ViewedSetName()
{
    return NotebookHooks.viewedSetName ? NotebookHooks.viewedSetName() : QString();
}

void SuspendMainMenu(bool suspend)
{
    if (NotebookHooks.suspendMainMenu)
        NotebookHooks.suspendMainMenu(suspend);
}

void SetMainGauge(int position)
{
    // The variable is only a fallback: once a hook is set, it keeps its last value and no longer
    // follows the gauge.
    if (NotebookHooks.setGauge)
        NotebookHooks.setGauge(position);
    else
        MainGaugePosition = position;
}

void SetStatusPanel(int panel, const QString &text)
{
    // A hook receives the panel number unchecked; the range test guards only the fallback array.
    if (NotebookHooks.setStatusPanel)
        NotebookHooks.setStatusPanel(panel, text);
    else if (panel >= 0 && panel < int(MainStatusPanels.size()))
        MainStatusPanels[std::size_t(panel)] = text;
}

void ShowGraphWindow()
{
    // The hook takes precedence over the main window, and with neither present the request is
    // dropped.
    if (NotebookHooks.showGraphWindow)
        NotebookHooks.showGraphWindow();
    else if (Main)
        Main->ShowGraphWindowClick();
}

void ShowAnalysisWindow()
{
    if (NotebookHooks.showAnalysisWindow)
        NotebookHooks.showAnalysisWindow();
    else if (Main)
        Main->ShowAnalysisWindowClick();
}

bool PopUpGraphChecked()
{
    return NotebookHooks.popUpGraph ? NotebookHooks.popUpGraph() : true;
}

bool PopUpStatChecked()
{
    return NotebookHooks.popUpStat ? NotebookHooks.popUpStat() : true;
}

int NotebookFontSize()
{
    return NotebookHooks.notebookFontSize ? NotebookHooks.notebookFontSize() : 9;
}

QString ListingDirectory()
{
    return NotebookHooks.listingDirectory ? NotebookHooks.listingDirectory() : QString();
}
