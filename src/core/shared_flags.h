#pragma once
// Run flags every subsystem reads, and the hooks through which the shared
// services reach windows that are built later (the run window's status
// line, the script background screen, the preferences). Everything runs on
// the user-interface thread.
#include <QString>

#include <cstdint>
#include <functional>

// A script is executing (set and cleared by the interpreter and by Cancel buttons).
extern bool ScriptRunning;
// The running analysis or script is to stop; every long loop tests it.
extern bool StopRequested;
// Whole-row sorts of the value matrix report "sorting..." in the run window.
extern bool ShowSortProgress;

struct ServiceHooks
{
    // The status line of the run window "Execute" (it also processes pending events).
    std::function<void(const QString &)> setProgressTask;
    // The case counter of the run window, refreshed by the long data passes
    // (which throttle it); pending events are processed, so Cancel is seen.
    std::function<void(std::int64_t)> showCaseCount;
    // Hides the script's background screen after a script error.
    std::function<void()> hideScriptBackground;
    // The preference "Beep on error"; unset counts as checked, its designed default.
    std::function<bool()> beepOnError;
    // The preference "Maximum width" of report lines; unset gives its default.
    std::function<int()> outputLineWidth;
};

// Set by the windows when they are created; every member may stay unset.
extern ServiceHooks SharedHooks;

inline constexpr int kDefaultOutputLineWidth = 90;

// The hooks with their defaults when unset.
void SetProgressTask(const QString &text);
void ShowCaseCount(std::int64_t count);
void HideScriptBackground();
bool BeepOnErrorChecked();
int OutputLineWidth();
