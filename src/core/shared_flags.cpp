/*
 * Gives the run flags and the print page range their start-up values.
 */
#include "core/shared_flags.h"

bool ScriptRunning = false;
bool StopRequested = false;
bool ShowSortProgress = false;
int PrintFromPage = -1;
int PrintToPage = -1;
