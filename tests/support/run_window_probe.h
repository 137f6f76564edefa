#pragma once
// Stands in for the run window "Execute" while it lives: notes each page
// the run protocol announces ("index/total") and whether the window would
// be shown.
#include "core/shared_flags.h"
#include "core/shell_services.h"

#include <QStringList>

class RunWindowProbe
{
public:
    RunWindowProbe()
    {
        ShellHooks.runPageStarted = [this](int index, int total) {
            pages << QStringLiteral("%1/%2").arg(index).arg(total);
            shown = true;
        };
        ShellHooks.runPageEnded = [this] { shown = false; };
        ShellHooks.runEnded = [this] {
            shown = false;
            ++runsEnded;
        };
    }
    ~RunWindowProbe()
    {
        ShellHooks.runPageStarted = nullptr;
        ShellHooks.runPageEnded = nullptr;
        ShellHooks.runEnded = nullptr;
    }
    RunWindowProbe(const RunWindowProbe &) = delete;
    RunWindowProbe &operator=(const RunWindowProbe &) = delete;

    // What the window's Cancel button asks of the run.
    static void cancel()
    {
        StopRequested = true;
        ScriptRunning = false;
    }

    QStringList pages;
    bool shown = false;
    int runsEnded = 0;
};
