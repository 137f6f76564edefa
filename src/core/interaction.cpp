/*
 * Answers the program's boxes, whether a user is present or not. A request takes a queued answer
 * first, then goes to an adapter if the service is interactive, and otherwise gets a default that
 * is printed to stderr. Whichever way it is answered, the box ends up in a bounded log. Beeps,
 * progress, busy state and notices go to the same adapter and show nothing without one.
 * ScopedSafeAnswer objects influence the defaults for as long as they live.
 */
#include "core/interaction.h"

#include <QCoreApplication>
#include <QVariant>

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kLogLimit = 1000;

bool offers(const BoxRequest &request, int result)
{
    return std::find(request.buttons.begin(), request.buttons.end(), result) != request.buttons.end();
}

QString kindName(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error: return QStringLiteral("error");
    case BoxKind::Information: return QStringLiteral("information");
    case BoxKind::Question: return QStringLiteral("question");
    case BoxKind::Message: return QStringLiteral("message");
    case BoxKind::Input: return QStringLiteral("input");
    }
    return {};
}

void printUnattended(const BoxRequest &request, const QString &answer)
{
    QString text = request.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The arg() overload with three strings fills the markers in one pass, so a box text that
    // itself contains "%3" is printed unchanged.
    const QString line = QStringLiteral("[%1] %2 -> %3\n").arg(kindName(request.kind), text, answer);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

QString modalResultName(int result)
{
    switch (result) {
    case mrOk: return QStringLiteral("OK");
    case mrCancel: return QStringLiteral("Cancel");
    case mrYes: return QStringLiteral("Yes");
    case mrNo: return QStringLiteral("No");
    case mrAll: return QStringLiteral("All");
    default: return QString::number(result);
    }
}

InteractionService &InteractionService::instance()
{
    static InteractionService service;
    return service;
}

void InteractionService::setMode(Mode mode)
{
    m_mode = mode;
}

// Whenever this returns true, one of the two adapters is set, so callers may use adapter() without
// a null test. Keep that true when adding a mode.
bool InteractionService::isInteractive() const
{
    switch (m_mode) {
    case Mode::Interactive: return m_adapter || m_screenAdapter;
    case Mode::NonInteractive: return false;
    case Mode::Automatic: break;
    }
    // In automatic mode an explicitly set adapter counts at once, while the screen adapter also
    // needs a widget application on a platform that really displays windows.
    if (m_adapter)
        return true;
    const QCoreApplication *app = QCoreApplication::instance();
    // Testing the class by name avoids a dependency on the widgets library here.
    if (!m_screenAdapter || !app || !app->inherits("QApplication"))
        return false;
    const QString platform = app->property("platformName").toString();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void InteractionService::setAdapter(InteractionAdapter *adapter)
{
    m_adapter = adapter;
}

void InteractionService::setScreenAdapter(InteractionAdapter *adapter)
{
    m_screenAdapter = adapter;
}

InteractionAdapter *InteractionService::adapter()
{
    return m_adapter ? m_adapter : m_screenAdapter;
}

// Picks an answer the box actually offers: the declared one, then the innermost scoped one, then
// Cancel, No or OK. For a Yes/No box with OK declared and no scoped answers, OK and Cancel are not
// offered, so the result is No. A box with none of these gets its first button, and one without
// buttons mrNone.
int InteractionService::safeAnswer(const BoxRequest &request, std::optional<int> declared) const
{
    if (declared && offers(request, *declared))
        return *declared;
    for (auto it = m_scopedAnswers.rbegin(); it != m_scopedAnswers.rend(); ++it)
        if (offers(request, *it))
            return *it;
    for (int changesNothing : {mrCancel, mrNo, mrOk})
        if (offers(request, changesNothing))
            return changesNothing;
    return request.buttons.empty() ? mrNone : request.buttons.front();
}

void InteractionService::record(const BoxRequest &request, int answer, const QString &inputAnswer)
{
    // Dropping half at once keeps trimming rare: at 1000 entries the oldest 500 go, and the new
    // one makes 501.
    if (m_log.size() >= kLogLimit)
        m_log.erase(m_log.begin(), m_log.begin() + kLogLimit / 2);
    m_log.push_back({request.kind, request.text, request.caption, answer, inputAnswer, m_pendingBeep});
    if (request.kind == BoxKind::Error)
        ++m_errorCount;
    // A beep belongs to the next recorded box only, so the mark is cleared once it has been
    // stored.
    m_pendingBeep = false;
}

int InteractionService::ask(const BoxRequest &request, std::optional<int> declared)
{
    int answer;
    // Queued answers come before the adapter even in interactive mode, are used in the order they
    // were queued, and are not compared with the box's buttons.
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    } else if (isInteractive()) {
        answer = adapter()->showBox(request);
    } else {
        answer = safeAnswer(request, declared);
        printUnattended(request, modalResultName(answer));
    }
    record(request, answer, {});
    return answer;
}

QString InteractionService::input(const BoxRequest &request, bool *accepted)
{
    QString text = request.inputDefault;
    bool ok = false;
    if (!m_inputAnswers.empty()) {
        text = m_inputAnswers.front();
        m_inputAnswers.pop_front();
        ok = true;
    } else if (isInteractive()) {
        ok = adapter()->inputBox(request, text);
        // A cancelled box returns the default, whatever the adapter left in the text.
        if (!ok)
            text = request.inputDefault;
    } else {
        // Without a user the default text is returned but reported as not accepted, and is logged
        // as a cancel.
        printUnattended(request, QLatin1Char('"') + text + QLatin1Char('"'));
    }
    if (accepted)
        *accepted = ok;
    record(request, ok ? mrOk : mrCancel, text);
    return text;
}

ScriptBoxAnswer InteractionService::scriptBox(const ScriptBoxRequest &request)
{
    ScriptBoxAnswer answer;
    answer.text = request.current;
    // Only a choice box starts from a preselected value; the other kinds start from 0.
    answer.choice = request.kind == ScriptBoxKind::Choice ? request.preselect : 0;
    // The log and the stderr line take a BoxRequest, so the script request is first mapped to the
    // nearest box kind, with lines or menu captions joined into one text.
    BoxRequest logged;
    logged.kind = request.kind == ScriptBoxKind::Message       ? BoxKind::Message
                  : request.kind == ScriptBoxKind::ValuePrompt ? BoxKind::Input
                                                               : BoxKind::Question;
    logged.text = request.kind == ScriptBoxKind::ValuePrompt ? request.prompt
                  : request.kind == ScriptBoxKind::PopupMenu ? request.captions.join(QLatin1Char('\n'))
                                                             : request.lines.join(QLatin1Char('\n'));
    bool queued = false;
    // A stop request is tested first because it applies to every kind, including messages, which
    // leave other queued answers in place for later boxes.
    if (!m_answers.empty() && m_answers.front() == kScriptBoxStop) {
        m_answers.pop_front();
        answer.choice = kScriptBoxStop;
        queued = true;
    } else if (request.kind == ScriptBoxKind::ValuePrompt && !m_inputAnswers.empty()) {
        answer.text = m_inputAnswers.front();
        m_inputAnswers.pop_front();
        queued = true;
    } else if (request.kind != ScriptBoxKind::Message && request.kind != ScriptBoxKind::ValuePrompt
               && !m_answers.empty()) {
        answer.choice = m_answers.front();
        m_answers.pop_front();
        queued = true;
    }
    if (queued) {
        // The stop marker is turned into a flag here, so a queued stop reaches the script as
        // choice 0 with stopped set.
        if (answer.choice == kScriptBoxStop) {
            answer.choice = 0;
            answer.stopped = true;
        }
    } else if (!(isInteractive() && adapter()->scriptBox(request, answer))) {
        answer.unattended = true;
        switch (request.kind) {
        case ScriptBoxKind::Message: printUnattended(logged, QStringLiteral("OK")); break;
        case ScriptBoxKind::ValuePrompt: printUnattended(logged, QLatin1Char('"') + answer.text + QLatin1Char('"')); break;
        default: printUnattended(logged, QString::number(answer.choice)); break;
        }
    }
    // For choices and menus the log holds the choice number itself, not a modal result.
    record(logged, answer.stopped ? mrCancel : (request.kind == ScriptBoxKind::Message ? mrOk : answer.choice),
           answer.text);
    return answer;
}

void InteractionService::beep()
{
    // Set even when nothing sounds, so the log shows the beep in unattended runs too. Unlike this,
    // sound() leaves no trace in the log.
    m_pendingBeep = true;
    if (isInteractive())
        adapter()->beep();
}

void InteractionService::sound()
{
    if (isInteractive())
        adapter()->beep();
}

void InteractionService::setProgress(const ProgressState &state)
{
    // Stored before the interactive test, so the latest state is kept without a display as well.
    m_progress = state;
    if (isInteractive())
        adapter()->showProgress(state);
}

void InteractionService::setBusy(bool on)
{
    const bool was = m_busyDepth > 0;
    // Calls nest, and the adapter hears only of changes between idle and busy: on, on, off, off
    // notifies it at the first and the last. A surplus off stays at 0 and notifies nobody.
    m_busyDepth = std::max(0, m_busyDepth + (on ? 1 : -1));
    const bool is = m_busyDepth > 0;
    if (was != is && isInteractive())
        adapter()->setBusy(is);
}

void InteractionService::showNotice(const QString &text, int milliseconds)
{
    if (isInteractive())
        adapter()->showNotice(text, milliseconds);
}

bool InteractionService::editPageDescription(QString &title, QString &description)
{
    // Without a user this is false, and title and description keep their values.
    return isInteractive() && adapter()->editPageDescription(title, description);
}

bool InteractionService::shiftKeyDown()
{
    return isInteractive() && adapter()->shiftKeyDown();
}

void InteractionService::queueAnswer(int result)
{
    m_answers.push_back(result);
}

void InteractionService::queueInputAnswer(const QString &text)
{
    m_inputAnswers.push_back(text);
}

void InteractionService::clearQueuedAnswers()
{
    m_answers.clear();
    m_inputAnswers.clear();
}

void InteractionService::clearShownBoxes()
{
    m_log.clear();
    m_pendingBeep = false;
}

ScopedSafeAnswer::ScopedSafeAnswer(int answer)
{
    InteractionService::instance().m_scopedAnswers.push_back(answer);
}

ScopedSafeAnswer::~ScopedSafeAnswer()
{
    // Removes the last answer on the stack, not a particular one, so these objects must be
    // destroyed in reverse order of creation, as local variables are.
    InteractionService::instance().m_scopedAnswers.pop_back();
}
