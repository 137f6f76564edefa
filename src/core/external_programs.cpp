/*
 * Starts outside programs, waited or detached, and reads back and clears away the files they
 * leave. Waited runs all pass through RunProgramWaited, which adds the time limit, the stop checks
 * and the stop window; RunAndWait and RunProgramInFolder turn its outcome into an exit code or a
 * message. Windows are reached only through the functions in ProgramRunHooks, so the same code
 * runs when none are set. HasSwitch decides, from the command line or the settings, whether work
 * files stay on disk.
 */
#include "core/external_programs.h"

#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/safe_write.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

const QLatin1String kKeepSwitch("/XTEMP");
const char *const kHandOffFiles[] = {"TOLVARA.LNK", "TOLVARA.LN2", "TEMP.DBF"};
const char *const kMvspFiles[] = {"TOL2MVSP.CNF", "TOL2MVSP.MVS"};

// Set even by an empty list, which then hides the real command line.
std::optional<QStringList> g_argumentsOverride;

process::WaitHooks waitHooks()
{
    process::WaitHooks hooks;
    // Handling events here lets other commands start while the wait is still on the stack; without
    // an application object there are none to handle.
    hooks.idle = [] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };
    hooks.stopRequested = [] { return StopRequested; };
    return hooks;
}

void deleteWorkFiles(const char *const *names, std::size_t count)
{
    // With no work folder the bare names would be looked up in the current folder and deleted
    // there.
    if (UserWorkFolder.isEmpty())
        return;
    for (std::size_t i = 0; i < count; ++i)
        ForceDeleteFile(FindFileNoCase(UserWorkFolder + QLatin1String(names[i])));
}

} // namespace

QString DecodeModuleText(const QByteArray &bytes)
{
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // A lone byte E9, an accented e in Windows-1252, is not valid UTF-8 and so takes the second
    // path; plain ASCII reads the same either way.
    if (codepage::isValidUtf8(view))
        return QString::fromUtf8(bytes);
    return QString::fromStdString(codepage::decode(view));
}

ProgramRunServices ProgramRunHooks;

int ProgramTimeLimitSeconds()
{
    const QString section = QStringLiteral("MODULES"), key = QStringLiteral("TimeLimit");
    if (MainIni && MainIni->valueExists(section, key))
        return std::max(0, MainIni->readInteger(section, key, 0));
    return InteractionService::instance().isInteractive() ? 0 : 3600;
}

process::RunOutcome RunProgramWaited(const QString &program, const QStringList &arguments, const QString &folder,
                                     const QString &standardOutputFile)
{
    process::WaitHooks hooks = waitHooks();
    // Replaces the plain check from waitHooks, so either the global flag or the window's button
    // ends the run.
    hooks.stopRequested = [] { return StopRequested || (ProgramRunHooks.stopPressed && ProgramRunHooks.stopPressed()); };
    process::RunOptions options;
    options.timeLimitSeconds = ProgramTimeLimitSeconds();
    options.standardOutputFile = standardOutputFile;
    // Asked before the start, so a missing program does not flash a stop window.
    const bool window = process::isRunnable(program) && ProgramRunHooks.showStopWindow;
    if (window)
        ProgramRunHooks.showStopWindow(QFileInfo(program).fileName());
    const process::RunOutcome outcome = process::run(program, arguments, folder, hooks, options);
    if (window && ProgramRunHooks.hideStopWindow)
        ProgramRunHooks.hideStopWindow();
    if (outcome.end == process::RunEnd::TimeLimit)
        ShowErrorMessage(QFileInfo(program).fileName() + QStringLiteral(" did not end within ") +
                         QString::number(options.timeLimitSeconds) + QStringLiteral(" seconds and was stopped"));
    return outcome;
}

QString FindProgram(const QStringList &candidates)
{
    for (const QString &candidate : candidates)
        if (!candidate.isEmpty() && process::isRunnable(candidate))
            return candidate;
    return {};
}

QString LocateProgram(const QStringList &candidates, const QString &caption, const QString &presetName)
{
    const QString found = FindProgram(candidates);
    if (!found.isEmpty() || caption.isEmpty() || !ProgramRunHooks.locateProgram)
        return found;
    // The chosen path passes the same test as the candidates: a cancelled dialog or a file that
    // cannot run gives an empty result.
    return FindProgram({ProgramRunHooks.locateProgram(caption, presetName)});
}

bool ExecuteProgram(const QString &program, const QStringList &arguments, const QString &folder, int showMode,
                    bool wait)
{
    if (wait)
        return RunAndWait(program, arguments, showMode, folder) != -1;
    return process::startDetached(program, arguments, folder);
}

int RunAndWait(const QString &program, const QStringList &arguments, int /*showMode*/, const QString &folder)
{
    const process::RunOutcome outcome = RunProgramWaited(program, arguments, folder);
    return outcome.ended() ? outcome.exitCode : -1;
}

bool RunProgramInFolder(const QString &program, const QStringList &arguments, const QString &folder, bool wait)
{
    bool started = false;
    // A program that was stopped or ran out of time did start, so it gets no "Unable to run"
    // message here.
    if (wait)
        started = RunProgramWaited(program, arguments, folder).end != process::RunEnd::NotStarted;
    else
        started = process::startDetached(program, arguments, folder);
    if (!started)
        ShowMessageText(QStringLiteral("Unable to run ") + process::displayCommandLine(program, arguments));
    return started;
}

bool RunProgram(const QString &program, const QStringList &arguments, bool wait)
{
    return RunProgramInFolder(program, arguments, QString(), wait);
}

QString ExpandModuleTabs(const QString &line)
{
    QString s = line;
    while (s.endsWith(QLatin1Char('\t')))
        s.chop(1);
    // For "AB", tab, "1" the tab is at 2, so 13 blanks go in front and it lands at 15.
    const qsizetype first = s.indexOf(QLatin1Char('\t'));
    // A first tab at character 1 to 15 moves to character 16.
    if (first >= 0 && first < 15)
        s.prepend(QString(15 - first, QLatin1Char(' ')));
    for (qsizetype tab = s.indexOf(QLatin1Char('\t')); tab >= 0; tab = s.indexOf(QLatin1Char('\t'))) {
        const qsizetype next = s.indexOf(QLatin1Char('\t'), tab + 1);
        // With tabs at 15 and 17 the distance is 2: eight blanks go in and the second tab moves to
        // 25. At a distance of ten or more nothing is inserted and the tab just becomes one blank.
        const qsizetype distance = (next >= 0 ? next : s.size() - 1) - tab;
        s[tab] = QLatin1Char(' ');
        if (10 - distance > 0)
            s.insert(tab, QString(10 - distance, QLatin1Char(' ')));
    }
    return s;
}

void AppendModuleOutput(const QString &fileName, int skipLines, QStringList &pageLines)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        QString text = DecodeModuleText(file.readAll());
        // Pairs go first; otherwise each CR LF would become two line ends.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Only one line end is cut, so split adds no empty last line but blank lines before it
        // stay.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = ExpandModuleTabs(lines[i]);
            if (i + 1 > skipLines && !line.contains(QLatin1String("EPI>")) && line != QLatin1String("\f"))
                pageLines << line;
        }
        file.close();
    }
    if (!HasSwitch(kKeepSwitch)) {
        ForceDeleteFile(fileName);
        deleteWorkFiles(kHandOffFiles, std::size(kHandOffFiles));
    }
}

QStringList ProgramArguments()
{
    if (g_argumentsOverride)
        return *g_argumentsOverride;
    return QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
}

QString FirstProgramArgument(const QStringList &arguments)
{
    // Starts at 1, so it needs the full list with the program in front, not the result of
    // ProgramArguments.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith(QLatin1String("--")))
            return arguments[i];
    return {};
}

void SetProgramArguments(const QStringList &arguments)
{
    g_argumentsOverride = arguments;
}

bool HasSwitch(const QString &sw)
{
    // A part of an argument is enough: "/xtemp1" also turns on "/XTEMP".
    for (const QString &argument : ProgramArguments())
        if (argument.toUpper().contains(sw))
            return true;
    return MainIni && IniReadText(*MainIni, QStringLiteral("PREFERENCES"), QStringLiteral("Param")).contains(sw);
}

void DeleteMvspFiles()
{
    if (!HasSwitch(kKeepSwitch))
        deleteWorkFiles(kMvspFiles, std::size(kMvspFiles));
}

bool ReportManagerBlocks()
{
    return false;
}

int CountTextLines(const QStringList &list)
{
    int count = 0;
    for (const QString &item : list) {
        // An empty item still counts as one line; "a", CR, LF, "b" counts as two, since a CR
        // before an LF is left to the LF.
        ++count;
        for (qsizetype i = 0; i < item.size(); ++i) {
            if (item[i] == QLatin1Char('\n'))
                ++count;
            else if (item[i] == QLatin1Char('\r') && (i + 1 >= item.size() || item[i + 1] != QLatin1Char('\n')))
                ++count;
        }
    }
    return count;
}

bool CopyFileOver(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return platform::SaveFileSafely(
        target,
        [&in](QIODevice &out, QString *) {
            char buffer[65536];
            for (;;) {
                const qint64 n = in.read(buffer, sizeof buffer);
                // A read error gives -1 and fails the save, as a short write does below; 0 is the
                // normal end.
                if (n < 0)
                    return false;
                if (n == 0)
                    return true;
                if (out.write(buffer, n) != n)
                    return false;
            }
        },
        nullptr);
}
