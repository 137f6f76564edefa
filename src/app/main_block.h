#pragma once
// The program's main block: what runs between the start-up state and the
// end of the process.
//
//   RunTolvara(programFolder, "/etc/")      what main() calls: everything below
//     InstallTerminationSignalHandlers()
//     InitialiseStartupState(...)           core/startup_state.h
//     StartMainBlock()                      translator, title, the long-lived
//                                           windows, preferences, random seed,
//                                           data-grid font, splash freed
//     RunMessageLoop()                      until the main window closes
//     FreeLongLivedWindows()                in reverse creation order
//     FinaliseStartupState()
//
// Tests call the steps one by one to look at the state in between.
#include "core/program_lifetime.h"

#include <QString>
#include <QStringList>

class QTranslator;

// The help file, stored for the help commands.
extern QString HelpFileName;
// The user-interface translator (no language files yet).
extern QTranslator *InterfaceTranslator;

void StartMainBlock();
// Runs the event loop and returns its exit code; returns 0 at once when the
// end of the program was already asked for during start-up.
int RunMessageLoop();
void FreeLongLivedWindows();

// Class names of the long-lived windows in the order this start created them.
const QStringList &StartupCreationLog();

int RunTolvara(const QString &programFolder, const QString &windowsFolder);

// Empties the lists every part shares (dictionary, variable sets, the case
// matrices, the script options): at start-up and at the end.
void ClearSharedLists();

// Gives the data grids and the notebook editor the font stored under
// PREFERENCES/DataGridFont; the grids' column titles are always bold.
void ApplyDataGridFont();
