/*
 * Turns SIGTERM and SIGINT into ordinary event-loop work. onSignal writes to one end of a socket
 * pair, and a notifier on the other end calls onPipeReadable, which ends the program.
 */
#include "app/termination_signals.h"

#include "app/main_block.h"
#include "app/main_window.h"
#include "core/program_lifetime.h"
#include "core/shared_flags.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int sig)
{
    // write may change errno, which the interrupted code might be about to read.
    const int savedErrno = errno;
    NoteTerminationSignalPending();
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

void onPipeReadable()
{
    char buffer[64];
    // Empties the socket so the notifier does not fire again for old bytes; several signals may be
    // handled in one pass. The loop ends because the non-blocking read fails once nothing is left.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    NoteTerminationSignal();
    if (Main) {
        Main->TerminateFromSignal();
    } else {
        // A running script stops after its current statement.
        if (ScriptRunning)
            StopRequested = true;
        RequestProgramEnd();
    }
}

} // namespace

bool InstallTerminationSignalHandlers()
{
    if (g_pipe[0] >= 0)
        return true;
    // Made before the handlers are installed, since onSignal writes to g_pipe[1].
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { onPipeReadable(); });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return true;
}
