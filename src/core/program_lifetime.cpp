#include "core/program_lifetime.h"

#include <QCoreApplication>

namespace {
bool g_endRequested = false;
int g_exitCode = 0;
bool g_signalReceived = false;
} // namespace

void RequestProgramEnd()
{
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
    return g_signalReceived;
}

void NoteTerminationSignal()
{
    g_signalReceived = true;
}
