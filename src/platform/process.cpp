#include "platform/process.h"

#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace process {

namespace {

void prepare(QProcess &p, const QString &program, const QStringList &arguments, const QString &folder)
{
    p.setProgram(program);
    p.setArguments(arguments);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
}

void signalGroup(qint64 pid, int sig)
{
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), sig);
}

} // namespace

bool isRunnable(const QString &program)
{
    const QFileInfo info(program);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &folder)
{
    if (!isRunnable(program) || (!folder.isEmpty() && !QFileInfo(folder).isDir()))
        return false;
    QProcess p;
    prepare(p, program, arguments, folder);
    // A detached program runs in a session of its own.
    return p.startDetached();
}

int runAndWait(const QString &program, const QStringList &arguments, const QString &folder,
               const WaitHooks &hooks, bool *started)
{
    if (started)
        *started = false;
    if (!isRunnable(program) || (!folder.isEmpty() && !QFileInfo(folder).isDir()))
        return -1;
    QProcess p;
    prepare(p, program, arguments, folder);
    p.setChildProcessModifier([] { ::setsid(); });
    p.start();
    if (!p.waitForStarted(-1))
        return -1;
    if (started)
        *started = true;
    const qint64 pid = p.processId();
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(200)) {
        if (p.state() == QProcess::NotRunning)
            break;
        if (hooks.idle)
            hooks.idle();
        if (hooks.stopRequested && hooks.stopRequested()) {
            signalGroup(pid, SIGTERM);
            if (!p.waitForFinished(2000)) {
                signalGroup(pid, SIGKILL);
                p.waitForFinished(-1);
            }
            // Programs the child started may outlive it; the group goes too.
            signalGroup(pid, SIGKILL);
            return -1;
        }
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

QString displayCommandLine(const QString &program, const QStringList &arguments)
{
    QStringList parts;
    for (const QString &part : QStringList{program} + arguments) {
        if (part.isEmpty() || part.contains(QLatin1Char(' ')) || part.contains(QLatin1Char('"'))) {
            QString quoted = part;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            parts << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            parts << part;
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace process
