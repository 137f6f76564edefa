#pragma once
// Running external programs (analysis programs, add-on modules and tools,
// the content-analysis program) and reading their work files back.
//
// Programs are named by absolute path with their arguments as a list;
// nothing goes through a shell. A data path is passed as one argument, so
// blanks, quotes, ";" or "$(...)" in it reach the program literally.
// Callers holding a parameter text split it with QProcess::splitCommand.
// The show mode of the original program starts is accepted and ignored.
//
// A wait keeps the program responsive (events are processed every 200 ms)
// and ends at a Stop: StopRequested ends the program and the programs it
// started, and the run counts as failed (-1).
#include <QString>
#include <QStringList>

#include "platform/process.h"

#include <functional>

// What the windows lend to waited runs. Each member may stay unset: then
// no stop window shows and no locate dialog is offered.
struct ProgramRunServices
{
    // A window naming the program with a Stop button, shown while a waited
    // program runs, and hidden again.
    std::function<void(const QString &programName)> showStopWindow;
    std::function<void()> hideStopWindow;
    // Polled during the wait: Stop was pressed.
    std::function<bool()> stopPressed;
    // The locate dialog of a missing program (all files shown): the chosen
    // path, empty when cancelled.
    std::function<QString(const QString &caption, const QString &presetName)> locateProgram;
};
extern ProgramRunServices ProgramRunHooks;

// Seconds a waited program may run: section "MODULES", key "TimeLimit"
// (0: none). Without the key: none with a screen, where Stop is at hand,
// else 3600.
int ProgramTimeLimitSeconds();

// Runs the program and waits: the stop window shows, StopRequested or Stop
// end it (with the programs it started), and past the time limit it is
// ended with an error naming it. With standardOutputFile its output goes
// there.
process::RunOutcome RunProgramWaited(const QString &program, const QStringList &arguments, const QString &folder,
                                     const QString &standardOutputFile = {});

// The first candidate that is an absolute path to a regular, executable
// file; a relative candidate is never resolved against the current folder.
// Empty when none.
QString FindProgram(const QStringList &candidates);
// The candidates, else the locate dialog (when a caption is given and the
// dialog is there): a chosen runnable file, else empty.
QString LocateProgram(const QStringList &candidates, const QString &caption, const QString &presetName);

// Starts program in folder (empty: our current folder, which never changes).
// With wait: RunAndWait, true unless the start failed or the result is -1.
// Without: true when the program started.
bool ExecuteProgram(const QString &program, const QStringList &arguments, const QString &folder, int showMode,
                    bool wait);
// Runs the program and waits: its exit code, -1 when it could not start or
// was stopped.
int RunAndWait(const QString &program, const QStringList &arguments, int showMode, const QString &folder = {});
// Starts the program (and waits for it with wait); a start failure shows
// "Unable to run " and the command line. False when it did not start.
bool RunProgram(const QString &program, const QStringList &arguments, bool wait);
// RunProgram with folder as the program's current folder.
bool RunProgramInFolder(const QString &program, const QStringList &arguments, const QString &folder, bool wait);

// Appends a module's text output to pageLines: every line after the first
// skipLines, tabs expanded, except lines holding "EPI>" and lines that are a
// single form feed. The file is read as UTF-8 when it is valid UTF-8, else as
// Windows-1252; CR LF, LF and CR end lines. Then, unless "/XTEMP" is on, the
// file and the hand-off files TOLVARA.LNK, TOLVARA.LN2 and TEMP.DBF of the
// per-user work folder are deleted (also when the output was missing).
void AppendModuleOutput(const QString &fileName, int skipLines, QStringList &pageLines);
// A module's answer text: UTF-8 when the bytes are valid UTF-8, else
// Windows-1252.
QString DecodeModuleText(const QByteArray &bytes);
// Tab expansion of module output: the first field ends at column 15, the
// following ones 10 columns apart; trailing tabs are dropped.
QString ExpandModuleTabs(const QString &line);

// True when a program argument, upper-cased, contains sw, or else when the
// PREFERENCES value "Param" of the settings file contains it as written.
// sw is given in upper case.
bool HasSwitch(const QString &sw);
// The program's command-line arguments (without the program itself), or
// the list a test set.
QStringList ProgramArguments();
// The first argument after the program itself (arguments[0]) that is no
// switch: switches such as --allow-run begin with "--". Empty when none.
QString FirstProgramArgument(const QStringList &arguments);
void SetProgramArguments(const QStringList &arguments);

// Unless "/XTEMP" is on, deletes TOL2MVSP.CNF and TOL2MVSP.MVS in the
// per-user work folder.
void DeleteMvspFiles();
// Whether the report manager blocks a command: there is none on this
// platform, so never.
bool ReportManagerBlocks();
// Items plus the line breaks inside them.
int CountTextLines(const QStringList &list);
// Copies a file over the target through a temporary file and a rename, so a
// failure never leaves a damaged target. True on success.
bool CopyFileOver(const QString &source, const QString &target);
