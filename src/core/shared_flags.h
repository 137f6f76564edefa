#pragma once
// Run flags every subsystem reads. Everything runs on the user-interface
// thread. What the shared services ask of windows goes through the shell
// services (core/shell_services.h).

// A script is executing (set and cleared by the interpreter and by Cancel buttons).
extern bool ScriptRunning;
// The running analysis or script is to stop; every long loop tests it.
extern bool StopRequested;
// Whole-row sorts of the value matrix report "sorting..." in the run window.
extern bool ShowSortProgress;
// The FROM and TO pages of a script's PRINT NOTEBOOK or PRINT CHART, -1
// when not given.
extern int PrintFromPage;
extern int PrintToPage;
