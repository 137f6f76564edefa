#include "core/shared_flags.h"

bool ScriptRunning = false;
bool StopRequested = false;
bool ShowSortProgress = false;
ServiceHooks SharedHooks;

void SetProgressTask(const QString &text)
{
    if (SharedHooks.setProgressTask)
        SharedHooks.setProgressTask(text);
}

void ShowCaseCount(std::int64_t count)
{
    if (SharedHooks.showCaseCount)
        SharedHooks.showCaseCount(count);
}

void HideScriptBackground()
{
    if (SharedHooks.hideScriptBackground)
        SharedHooks.hideScriptBackground();
}

bool BeepOnErrorChecked()
{
    return SharedHooks.beepOnError ? SharedHooks.beepOnError() : true;
}

int OutputLineWidth()
{
    return SharedHooks.outputLineWidth ? SharedHooks.outputLineWidth() : kDefaultOutputLineWidth;
}
