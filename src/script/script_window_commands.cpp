/*
 * Carries out the script statements that place windows, edit the current chart page, start a new
 * notebook or chart book and run external programs. Each command takes its keywords and options
 * out of the current statement through the shared readers, then acts through a hook of the host
 * where one is set, or on the global models directly. A faulty option stops the script by setting
 * StopRequested, so the chart command tests that flag between its stages. Running a program goes
 * through a fixed order: find the file, get permission, check that it can be executed, then start
 * it and wait.
 */
#include "script/script_window_commands.h"

#include "chartbook/chart_book.h"
#include "chartbook/graph_page.h"
#include "core/external_programs.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "script/script_interpreter.h"
#include "script/script_readers.h"
#include "script/script_variables.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <set>

namespace {

// Halves go to the even pixel in the default rounding mode: 25 percent of 1366 is 341.5 and gives
// 342, while 75 percent is 1024.5 and gives 1024. The product is formed in double, so a large
// percentage cannot overflow an int before the division.
int percentOf(int size, int percent)
{
    return int(std::nearbyint(double(size) * percent / 100.0));
}

// Chart kinds without a 3D view.
bool has3DView(int graphType)
{
    static const std::set<int> flat = {2, 6, 8, 9, 10, 11, 12, 13, 14, 17, 19, 21};
    return !flat.count(graphType);
}

// The value is a mask, not a bit position: callers with a position shift 1 by it first, while the
// grid masks 4, 1 and 2 are passed as they are.
void setBit(std::int32_t &flags, int value, bool on)
{
    flags = on ? (flags | value) : (flags & ~value);
}

// The programs a run has asked about, and the answers.
const ScriptRun *g_askedRun = nullptr;
QHash<QString, bool> g_allowed;

// Without a user to ask, the answer depends on the --allow-run argument alone. Otherwise the user
// is asked once per program and run, and the answer, yes or no, is reused for the same resolved
// path.
bool programAllowed(const QString &program, const QStringList &arguments)
{
    InteractionService &service = InteractionService::instance();
    if (!service.isInteractive())
        return ProgramArguments().contains(QStringLiteral("--allow-run"));
    const ScriptRun *run = CurrentScriptRun();
    // A different current run drops the earlier answers, so a permission given in one run is not
    // carried into the next.
    if (run != g_askedRun) {
        g_askedRun = run;
        g_allowed.clear();
    }
    const auto known = g_allowed.constFind(program);
    if (known != g_allowed.constEnd())
        return *known;
    QStringList shown{program};
    // Arguments with a blank are quoted for display only, so that the user can see where each one
    // ends. The list handed to the process is unchanged.
    for (const QString &a : arguments)
        shown << (a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    const bool yes = ConfirmBox(QStringLiteral("The script wants to run:\r\n") + shown.join(QLatin1Char(' '))
                                    + QStringLiteral("\r\nAllow it?"),
                                mrNo);
    g_allowed.insert(program, yes);
    return yes;
}

} // namespace

ScriptWindowPlacement PlaceWindow(int screenWidth, int screenHeight, int left, int top, int width, int height)
{
    // The fields start at -1, so an option that was not given leaves its side alone. LEFT 0 and
    // TOP 0 are real positions, but WIDTH 0 counts as not given. On a 1024 by 768 screen, left 0,
    // top 50, width 50 and height -1 give 0, 384, 512 and -1.
    ScriptWindowPlacement p;
    if (left >= 0)
        p.left = percentOf(screenWidth, left);
    if (top >= 0)
        p.top = percentOf(screenHeight, top);
    if (width > 0)
        p.width = percentOf(screenWidth, width);
    if (height > 0)
        p.height = percentOf(screenHeight, height);
    return p;
}

void WindowCommand()
{
    const int state = MatchKeywordList(QStringLiteral("MINIMIZED,NORMAL,MAXIMIZED"), false);
    const bool silent = HasScriptKeyword(QStringLiteral("SILENT"), false);
    const int which = MatchKeywordList(QStringLiteral("NOTEBOOK,DATA,CHART,SCRIPT,ALL"), false);
    // ALL is the fifth word and becomes the windows 1 to 4; another word gives a range of one
    // window. Without a window word both ends are 0 and the loop does not run, which still lets a
    // bare CASCADE or TILE work.
    const int first = which == 5 ? 1 : which;
    const int last = which == 5 ? 4 : which;
    for (int window = first; window >= 1 && window <= last; ++window) {
        // With ALL the position words are taken by the first window.
        const int left = GetScriptIntOption(QStringLiteral("LEFT"), -1, true);
        const int top = GetScriptIntOption(QStringLiteral("TOP"), -1, true);
        const int width = GetScriptIntOption(QStringLiteral("WIDTH"), -1, true);
        const int height = GetScriptIntOption(QStringLiteral("HEIGHT"), -1, true);
        // The test comes after the four options are read, so they are taken from the statement
        // even when no host can place windows.
        if (!ScriptRunHooks.placeWindow)
            continue;
        const QSize screen = ScriptRunHooks.screenSize ? ScriptRunHooks.screenSize() : QSize(1024, 768);
        ScriptRunHooks.placeWindow(window, PlaceWindow(screen.width(), screen.height(), left, top, width, height),
                                   state, silent);
    }
    const int arrange = MatchKeywordList(QStringLiteral("CASCADE,TILE"), false);
    if (arrange > 0 && ScriptRunHooks.arrangeWindows)
        ScriptRunHooks.arrangeWindows(arrange == 2);
    ScriptRunsWithoutDialog();
}

// Moves to the page asked for, then changes that page in place. Each option passes the page's
// present value as its default, so what the statement leaves out stays as it was. A book without
// pages is left untouched.
void ChartCommand()
{
    const int move = MatchKeywordList(QStringLiteral("FIRST,LAST,NEXT,PRIOR,PREVIOUS"), false);
    ChartBook &book = TheChartBook();
    const int pages = book.NbGPages();
    if (pages < 1)
        return;
    int current = book.CurrentGpage();
    switch (move) {
    case 1: current = 1; break;
    case 2: current = pages; break;
    case 3: ++current; break;
    case 4:
    case 5: --current; break;
    default: break;
    }
    // Page 0 is no page: the first and last pages are the ends.
    current = std::clamp(current, 1, pages);
    if (current != book.CurrentGpage())
        book.setCurrentGpage(current);
    GraphPage *page = book.AGpage();
    if (!page)
        return;
    // The four titles are written by index below, so a page with a shorter label list is filled up
    // with empty texts first.
    while (page->GLabels.size() < 4)
        page->GLabels << QString();
    static const char *const titles[] = {"LABELY2", "LABELY", "TITLE", "LABELX"};
    static const int items[] = {kRightTitleLabel, kLeftTitleLabel, kChartTitleLabel, kBottomTitleLabel};
    for (int i = 0; i < 4 && !StopRequested; ++i)
        page->GLabels[items[i]] = TakeQuotedOption(QLatin1String(titles[i]), page->GLabels[items[i]]);
    GetScriptRange(QStringLiteral("SCALEX"), page->GXmin, page->GXMax);
    GetScriptRange(QStringLiteral("SCALEY"), page->GYmin, page->GYmax);
    page->GXGap = GetScriptRealOption(QStringLiteral("INCX"), false, page->GXGap);
    page->GYgap = GetScriptRealOption(QStringLiteral("INCY"), false, page->GYgap);
    // The depth is stored in one byte. Without the clamp, 256 would wrap round to 0.
    page->Depth3D = std::uint8_t(std::clamp(GetScriptIntOption(QStringLiteral("DEPTH"), page->Depth3D, false), 0, 255));
    // An absent switch gives 0, which must not be mistaken for OFF (2); the same holds for the
    // other switches below.
    const int shadow = TakeSwitchOption(QStringLiteral("SHADOW"));
    if (shadow > 0)
        page->Shadow = shadow == 1 ? 1 : 0;
    if (StopRequested)
        return;

    // Brings an angle into 1 to 360: 0 becomes 360, 450 becomes 90 and -90 becomes 270. The second
    // step is needed because % keeps the sign of a negative value.
    const auto angle = [](int value) {
        value %= 360;
        return value < 1 ? value + 360 : value;
    };
    const int rotation = angle(GetScriptIntOption(QStringLiteral("ROTATION"), page->Angle3D % 1000, false));
    const int elevation = angle(GetScriptIntOption(QStringLiteral("ELEVATION"), page->Angle3D / 1000, false));
    // Both angles share one number, the elevation in thousands: elevation 20 and rotation 345 are
    // stored as 20345. This can be split again by / and % 1000 because a rotation stays at or
    // below 360.
    page->Angle3D = elevation * 1000 + rotation;

    // The decimals are packed as three digits: hundreds for X, tens for Y, and units that this
    // command carries over. From 213, DECX 1 and DECY 0 give 103. Clamping to 0 to 9 keeps one
    // digit from spilling into its neighbour.
    const int units = page->NbDecimals % 10;
    const int decX = std::clamp(GetScriptIntOption(QStringLiteral("DECX"), NbDecimalsDigit(page->NbDecimals, 0), false), 0, 9);
    const int decY = std::clamp(GetScriptIntOption(QStringLiteral("DECY"), NbDecimalsDigit(page->NbDecimals, 1), false), 0, 9);
    page->NbDecimals = decX * 100 + decY * 10 + units;

    // Worked on as a 32-bit copy, since setBit takes a reference to that type, and narrowed to 16
    // bits when stored back.
    std::int32_t options = page->GrOptions;
    const int orthogonal = TakeSwitchOption(QStringLiteral("ORTHOGONAL"));
    // The stored bit means the oblique view, the opposite of the keyword, so ORTHOGONAL OFF sets
    // it and ON clears it.
    if (orthogonal > 0)
        setBit(options, 1 << kObliqueViewBit, orthogonal == 2);
    // GRIDY2 is looked for before GRIDY, which is the beginning of it, so the longer word has
    // already been removed when the shorter one is sought. The bits follow the order of the names.
    static const char *const grids[] = {"GRIDY2", "GRIDY", "GRIDX"};
    static const int gridBits[] = {4, 1, 2};
    for (int i = 0; i < 3; ++i) {
        const int on = TakeSwitchOption(QLatin1String(grids[i]));
        if (on > 0)
            setBit(page->Grid, gridBits[i], on == 1);
    }
    // For a flat chart kind the switch is still taken from the statement, but the 3D bit keeps its
    // state.
    const int threeD = TakeSwitchOption(QStringLiteral("3D"));
    if (threeD > 0 && has3DView(page->GraphType))
        setBit(options, 1 << k3DBit, threeD == 1);
    page->GrOptions = std::uint16_t(options);
    if (StopRequested)
        return;
    book.Modified = true;
    book.NewlyCreated = false;
    emit book.currentPageChanged(book.CurrentGpage());
}

// The target word is read before the dialog test, so it is taken even when the command then does
// nothing. Without a host hook the global notebook or chart book is emptied directly.
void NewCommand()
{
    const int target = MatchKeywordList(QStringLiteral("NOTEBOOK,CHART"), false);
    if (!ScriptRunsWithoutDialog())
        return;
    if (target == 1) {
        if (ScriptRunHooks.newNotebook)
            ScriptRunHooks.newNotebook();
        else
            TheNotebook().clear();
    } else if (target == 2) {
        if (ScriptRunHooks.newChartBook)
            ScriptRunHooks.newChartBook();
        else
            TheChartBook().DeleteAllCharts();
    }
}

QString ResolveScriptProgram(const QString &program, const QString &runningScript)
{
    if (program.isEmpty())
        return {};
    if (!QFileInfo(program).isRelative())
        return QFileInfo(program).isFile() ? program : QString();
    QStringList folders;
    if (!runningScript.isEmpty())
        folders << QFileInfo(runningScript).absolutePath();
    const QString scriptFolder = PreferenceText(QStringLiteral("ScriptDirectory"));
    // An empty folder must not get into the list, because QDir reads an empty path as the current
    // folder, which is not to be searched.
    if (!scriptFolder.isEmpty())
        folders << scriptFolder;
    for (const QString &folder : folders) {
        const QString candidate = QDir(folder).filePath(program);
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

void RunCommand()
{
    // The whole first line is the command, so that an argument may be
    // quoted; quotes around the whole of it are taken off.
    QString command;
    if (!ScriptOptions.isEmpty()) {
        command = ScriptOptions[0].trimmed();
        ScriptOptions[0].clear();
    }
    if (command.endsWith(QLatin1Char(';')))
        command.chop(1);
    command = command.trimmed();
    if (command.size() > 1 && (command.front() == QLatin1Char('"') || command.front() == QLatin1Char('\''))
        && command.back() == command.front())
        command = command.mid(1, command.size() - 2);
    // Splits at blanks outside double quotes: tool -a "b c" gives the program tool and the
    // arguments -a and b c. An empty command gives an empty name, which ends in the not-found
    // error below.
    QStringList arguments = QProcess::splitCommand(command);
    const QString name = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const ScriptRun *run = CurrentScriptRun();
    const QString program = ResolveScriptProgram(name, run ? run->fileName() : QString());
    if (program.isEmpty()) {
        ScriptError(GetIntlString(694) + name);
        return;
    }
    if (!programAllowed(program, arguments)) {
        ScriptError(GetIntlString(693) + name + QStringLiteral(" (not allowed)"));
        return;
    }
    if (!QFileInfo(program).isExecutable()) {
        ScriptError(GetIntlString(693) + name + QStringLiteral(" (not executable)"));
        return;
    }
    // Only -1 is reported as a failure; other results do not stop the script. If the script is
    // already stopping, no second error is raised.
    if (RunAndWait(program, arguments, 1) == -1 && !StopRequested)
        ScriptError(GetIntlString(693) + name + QStringLiteral(" (it could not start or did not end normally)"));
}
