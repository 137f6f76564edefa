/*
 * Passes requests from code below the windows on to the callbacks in ShellHooks. Calling an empty
 * std::function throws, so a callback is tested before it is called. When it is empty, an action
 * does nothing, the gauge and the status panels store the value in a variable, and a query returns
 * a default. The table is read anew at each call, so callbacks can be installed or replaced at run
 * time.
 */
#include "core/shell_services.h"

#include "core/shared_flags.h"

ShellServices ShellHooks;
int MainGaugePosition = 0;
std::array<QString, 4> MainStatusPanels;

namespace {

// Serves the callbacks that take no argument and return nothing; the others need their own test.
void call(const std::function<void()> &f)
{
    if (f)
        f();
}

} // namespace

bool RecordingIsOn()
{
    return ShellHooks.recordingOn && ShellHooks.recordingOn();
}

void AddScriptLine(const QString &S)
{
    if (ShellHooks.addScriptLine)
        ShellHooks.addScriptLine(S);
}

void RecordLine(const QString &S)
{
    // The ScriptRunning test keeps commands carried out by a script from being added to the script
    // again.
    if (RecordingIsOn() && !ScriptRunning)
        AddScriptLine(S);
}

void ClearChooserLists()
{
    call(ShellHooks.clearChooser);
}

void RefreshChooserLists()
{
    call(ShellHooks.refreshChooser);
}

void ResetChooserSetFilter()
{
    call(ShellHooks.resetChooserSetFilter);
}

void SetMainGauge(int position)
{
    // MainGaugePosition is the fallback only: it is not updated while a callback is set, and the
    // position is not limited to 0..100 here.
    if (ShellHooks.setGauge)
        ShellHooks.setGauge(position);
    else
        MainGaugePosition = position;
}

void SetStatusPanel(int panel, const QString &text)
{
    // The index is checked only for the fallback array, where panel 4 is dropped because the array
    // holds 0 to 3. A callback receives the index as given.
    if (ShellHooks.setStatusPanel)
        ShellHooks.setStatusPanel(panel, text);
    else if (panel >= 0 && panel < int(MainStatusPanels.size()))
        MainStatusPanels[std::size_t(panel)] = text;
}

void UpdateMainMenus()
{
    call(ShellHooks.updateMenus);
}

void SuspendMainMenu(bool suspend)
{
    if (ShellHooks.suspendMainMenu)
        ShellHooks.suspendMainMenu(suspend);
}

void ShowDataWindow()
{
    call(ShellHooks.showDataWindow);
}

void ShowGraphWindow()
{
    call(ShellHooks.showGraphWindow);
}

void ShowAnalysisWindow()
{
    call(ShellHooks.showAnalysisWindow);
}

bool FilterIsActive()
{
    return ShellHooks.isFilterActive && ShellHooks.isFilterActive();
}

QString FilterText()
{
    return ShellHooks.filterStr ? ShellHooks.filterStr() : QString();
}

void RewindDataTable()
{
    call(ShellHooks.rewindDataTable);
}

QString ViewedSetName()
{
    return ShellHooks.viewedSetName ? ShellHooks.viewedSetName() : QString();
}

void SetProgressTask(const QString &text)
{
    if (ShellHooks.setProgressTask)
        ShellHooks.setProgressTask(text);
}

void ShowCaseCount(std::int64_t count)
{
    if (ShellHooks.showCaseCount)
        ShellHooks.showCaseCount(count);
}

void RunPageStarted(int index, int total)
{
    if (ShellHooks.runPageStarted)
        ShellHooks.runPageStarted(index, total);
}

void RunPageEnded()
{
    call(ShellHooks.runPageEnded);
}

void RunEnded()
{
    call(ShellHooks.runEnded);
}

void ShowSelectedNotebookPage()
{
    call(ShellHooks.showSelectedPage);
}

void HideScriptBackground()
{
    call(ShellHooks.hideScriptBackground);
}

bool BeepOnErrorChecked()
{
    // This default is true, unlike the recording and filter queries, which answer false when
    // unset.
    return ShellHooks.beepOnError ? ShellHooks.beepOnError() : true;
}

int OutputLineWidth()
{
    return ShellHooks.outputLineWidth ? ShellHooks.outputLineWidth() : kDefaultOutputLineWidth;
}

bool PopUpGraphChecked()
{
    return ShellHooks.popUpGraph ? ShellHooks.popUpGraph() : true;
}

bool PopUpStatChecked()
{
    return ShellHooks.popUpStat ? ShellHooks.popUpStat() : true;
}

int NotebookFontSize()
{
    return ShellHooks.notebookFontSize ? ShellHooks.notebookFontSize() : 9;
}

QString ListingDirectory()
{
    return ShellHooks.listingDirectory ? ShellHooks.listingDirectory() : QString();
}
