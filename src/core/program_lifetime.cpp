/*
 * Keeps the end request, exit code and signal state in file-local variables behind small
 * functions.
 */
#include "core/program_lifetime.h"

#include <QCoreApplication>

#include <csignal>

namespace {
bool g_endRequested = false;
int g_exitCode = 0;
bool g_signalReceived = false;
// A signal handler may portably write this type, unlike the plain bool above.
volatile std::sig_atomic_t g_signalPending = 0;
} // namespace

void RequestProgramEnd()
{
    // quit() has no effect before the event loop starts, so this flag keeps the request.
    g_endRequested = true;
    QCoreApplication::quit();
}

bool ProgramEndRequested()
{
    return g_endRequested;
}

void ClearProgramEndRequest()
{
    g_endRequested = false;
}

void SetProgramExitCode(int code)
{
    g_exitCode = code;
}

int ProgramExitCode()
{
    return g_exitCode;
}

bool TerminationSignalReceived()
{
    return g_signalReceived || g_signalPending != 0;
}

void NoteTerminationSignalPending()
{
    g_signalPending = 1;
}

bool TerminationSignalPending()
{
    return g_signalPending != 0;
}

void NoteTerminationSignal()
{
    g_signalReceived = true;
}
