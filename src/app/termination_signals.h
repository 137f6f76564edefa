#pragma once
// SIGTERM and SIGINT end the program without a question (TMain::
// TerminateFromSignal): what was not saved is kept for the next start.
// The signal handler only writes a byte into a pipe; the event loop reads it
// and hands over to the main window (or quits when there is none), so no
// program code runs inside the handler.

// Installs the handlers once per process (later calls do nothing). Needs
// the application object. Returns false when the pipe cannot be made.
bool InstallTerminationSignalHandlers();

// Whether a signal arrived: TerminationSignalReceived (core/program_lifetime.h).
