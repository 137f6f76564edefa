#pragma once
// How the program ends: the request to end the event loop (also before it
// has started), the exit code it ends with, and whether a termination
// signal asked for the end. The main block reads these; scripts and
// windows that finish a batch run set them.

// Ends the event loop, also when it has not started yet.
void RequestProgramEnd();
// The end was asked for and the event loop has not returned since.
bool ProgramEndRequested();
// Forgets an end request (a new start, or the loop has returned).
void ClearProgramEndRequest();

// The exit code the program ends with (0 unless set; the last setting
// holds). A run of a script named on the command line sets it.
void SetProgramExitCode(int code);
int ProgramExitCode();

// A termination signal (SIGTERM, SIGINT) has asked the program to end.
bool TerminationSignalReceived();
// Called by the signal watcher when a signal has arrived.
void NoteTerminationSignal();
// Called from the signal handler itself (async-signal-safe), before the
// event loop hears of the signal: long work that runs without the event
// loop (reading a huge statement) tests TerminationSignalPending to stop.
void NoteTerminationSignalPending();
bool TerminationSignalPending();
