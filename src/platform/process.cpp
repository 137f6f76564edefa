/*
 * Starts external programs, either letting go of them or waiting while hooks keep the caller
 * responsive. Both ways check program and folder first and share prepare. run makes the child the
 * leader of its own session, so its pid also names its process group, and a stop or time limit can
 * signal that whole group. runAndWait reduces the outcome of run to one number.
 */
#include "platform/process.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace process {

namespace {

// Input comes from the null device, so a child that reads it sees the end at once instead of
// waiting. Output goes to our own channels unless run redirects it afterwards.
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
    // A negative pid addresses the process group. With 0 the call would signal our own group,
    // hence the check.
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

// The outcome begins as NotStarted, so each early return before the child runs reports just that.
RunOutcome run(const QString &program, const QStringList &arguments, const QString &folder,
               const WaitHooks &hooks, const RunOptions &options)
{
    RunOutcome outcome;
    if (!isRunnable(program) || (!folder.isEmpty() && !QFileInfo(folder).isDir()))
        return outcome;
    QProcess p;
    prepare(p, program, arguments, folder);
    if (!options.standardOutputFile.isEmpty()) {
        // Replaces the forwarding set by prepare; standard error is then discarded, not written to
        // the file.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setStandardOutputFile(options.standardOutputFile, QIODevice::Truncate);
        p.setStandardErrorFile(QProcess::nullDevice());
    }
    // Runs in the child before the program is loaded. Without it the child would stay in our group
    // and signalGroup(pid) would find no group of that number.
    p.setChildProcessModifier([] { ::setsid(); });
    p.start();
    if (!p.waitForStarted(-1))
        return outcome;
    QElapsedTimer clock;
    clock.start();
    const qint64 pid = p.processId();
    // Widened before multiplying: 3,000,000 seconds in milliseconds would overflow an int.
    const qint64 limitMs = static_cast<qint64>(options.timeLimitSeconds) * 1000;
    const auto endGroup = [&p, pid] {
        signalGroup(pid, SIGTERM);
        if (!p.waitForFinished(2000)) {
            signalGroup(pid, SIGKILL);
            p.waitForFinished(-1);
        }
        // Programs the child started may outlive it; the group goes too.
        signalGroup(pid, SIGKILL);
    };
    // Each wait lasts up to 200 ms, so a stop or time limit takes effect up to that much late,
    // plus whatever time the hooks take. A stop request is looked at before the limit.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(200)) {
        if (p.state() == QProcess::NotRunning)
            break;
        if (hooks.idle)
            hooks.idle();
        if (hooks.stopRequested && hooks.stopRequested()) {
            endGroup();
            outcome.end = RunEnd::Stopped;
            return outcome;
        }
        if (limitMs > 0 && clock.elapsed() >= limitMs) {
            endGroup();
            outcome.end = RunEnd::TimeLimit;
            return outcome;
        }
    }
    if (p.exitStatus() != QProcess::NormalExit) {
        outcome.end = RunEnd::Signal;
        return outcome;
    }
    outcome.end = RunEnd::Ended;
    outcome.exitCode = p.exitCode();
    return outcome;
}

int runAndWait(const QString &program, const QStringList &arguments, const QString &folder,
               const WaitHooks &hooks, bool *started)
{
    const RunOutcome outcome = run(program, arguments, folder, hooks, {});
    if (started)
        *started = outcome.end != RunEnd::NotStarted;
    // -1 cannot be mistaken for a real result, as Unix exit codes run from 0 to 255.
    return outcome.ended() ? outcome.exitCode : -1;
}

QString displayCommandLine(const QString &program, const QStringList &arguments)
{
    QStringList parts;
    for (const QString &part : QStringList{program} + arguments) {
        // An empty argument is shown as "" so that it stays visible; a quote inside an argument
        // becomes \".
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
