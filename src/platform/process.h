#pragma once
// Starting external programs: always an absolute program path and an
// argument list, never a shell, so that no file name or parameter can change
// what runs. A bare program name is refused, not looked up on PATH or in the
// current folder. The working folder is set for the child only; ours never
// changes. Every child gets a process group of its own, so that a stop ends
// it together with the programs it started.
#include <QString>
#include <QStringList>

#include <functional>

namespace process {

// True when program names an existing, executable file by absolute path.
bool isRunnable(const QString &program);

// Starts the program and returns at once; true when it started.
bool startDetached(const QString &program, const QStringList &arguments, const QString &folder);

struct WaitHooks
{
    // Called between the waits of 200 ms (processing pending events).
    std::function<void()> idle;
    // Polled after each wait; true ends the program: SIGTERM to its process
    // group, SIGKILL two seconds later.
    std::function<bool()> stopRequested;
};

// Starts the program and waits for it. Returns its exit code; -1 when it
// could not start, was stopped, or ended by a signal. *started tells
// whether it started.
int runAndWait(const QString &program, const QStringList &arguments, const QString &folder,
               const WaitHooks &hooks = {}, bool *started = nullptr);

// How a waited run ended. A non-zero exit code still counts as Ended.
enum class RunEnd { Ended, NotStarted, Stopped, TimeLimit, Signal };

struct RunOptions
{
    // Seconds the program may run; past it the program and its children are
    // ended as by a stop. 0: no limit.
    int timeLimitSeconds = 0;
    // When set, the program's standard output goes into this file (created
    // or emptied); else it is passed on to ours.
    QString standardOutputFile;
};

struct RunOutcome
{
    RunEnd end = RunEnd::NotStarted;
    int exitCode = -1;  // meaningful when end is Ended
    bool ended() const { return end == RunEnd::Ended; }
};

RunOutcome run(const QString &program, const QStringList &arguments, const QString &folder,
               const WaitHooks &hooks, const RunOptions &options);

// The command line as a user reads it: arguments holding blanks or quotes
// are quoted. For messages only; nothing is ever run from it.
QString displayCommandLine(const QString &program, const QStringList &arguments);

} // namespace process
