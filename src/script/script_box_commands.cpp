/*
 * Runs the script commands that ask the user something in a box or change the background screen. A
 * handler reads its options from the shared statement in ScriptOptions and fills a request. Boxes
 * go to the InteractionService, screen requests to ScriptScreenHooks. Block text has to leave the
 * statement before keywords are looked up, or words in the text would be taken for options. The
 * two prompting commands repeat the box until an answer is accepted or the run stops, and only
 * then store it in the variable named by the statement.
 */
#include "script/script_box_commands.h"

#include "chartbook/chart_book.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "script/script_interpreter.h"
#include "script/script_readers.h"
#include "script/script_variables.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

// Members start empty, and calling an empty std::function throws, so the handlers test a member
// before they use it.
ScriptScreenServices ScriptScreenHooks;

namespace {

// The user answered "stop" in a box: the run ends without a message.
void stopByUser()
{
    // The prompts return straight after this call, before they store anything, so the variable is
    // not assigned.
    ScriptRunning = false;
    StopRequested = true;
}

// Takes the text lines of a block (between its first and its last line)
// out of the statement, so that no keyword is read from them.
QStringList takeBlockLines()
{
    QStringList lines;
    // Entries are emptied but not removed, so the closing line is still ScriptOptions.last() for
    // the caller. Of five entries, 1 to 3 are taken; with fewer than three the result is empty.
    for (qsizetype i = 1; i + 1 < ScriptOptions.size(); ++i) {
        lines << ScriptOptions[i];
        ScriptOptions[i].clear();
    }
    return lines;
}

// A refused answer: asked again on a screen (or with queued answers);
// without one the run stops with the text instead of asking for ever.
bool refuseAnswer(const ScriptBoxAnswer &answer, const QString &text)
{
    // The result tells the prompt loop whether to ask again. StopRequested is read after the
    // message, so a stop raised by then ends the loop as well.
    if (answer.unattended) {
        ScriptError(text);
        return false;
    }
    ShowErrorMessage(text);
    return !StopRequested;
}

QString wholeNumber(double x)
{
    // Used for the limits in the range message. Format 'f' keeps large numbers free of an
    // exponent, and in the default rounding mode halves go to the even number, so 2.5 gives "2".
    return QString::number(std::nearbyint(x), 'f', 0);
}

bool fileHere(QString &file)
{
    // The name is tried as it stands first, then, if relative, beside the running script. The
    // argument is rewritten only when the second place has the file; on failure it keeps the
    // written name, which PictureCommand puts in its error text.
    if (QFileInfo(file).isFile())
        return true;
    const ScriptRun *run = CurrentScriptRun();
    if (run && !run->fileName().isEmpty() && QFileInfo(file).isRelative()) {
        const QString beside = QFileInfo(run->fileName()).dir().filePath(file);
        if (QFileInfo(beside).isFile()) {
            file = beside;
            return true;
        }
    }
    return false;
}

} // namespace

void MessageBoxCommand()
{
    const ScriptRun *run = CurrentScriptRun();
    // Command number 36 has its text on lines of its own, closed by ENDBOX; otherwise the text is
    // the first argument.
    const bool block = run && run->commandNumber() == 36;
    ScriptBoxRequest request;
    request.kind = ScriptBoxKind::Message;
    if (block) {
        if (ScriptOptions.size() > 2)
            request.lines = takeBlockLines();
        RemoveScriptKeyword(QStringLiteral("ENDBOX"));
        // The closing line is emptied so that nothing on it is read as an option. With a single
        // entry, last() would be the command line itself and its options would be lost, hence the
        // size test.
        if (ScriptOptions.size() > 1)
            ScriptOptions.last().clear();
    } else {
        request.lines << TakeFirstArgument();
    }
    request.fontSize = GetScriptIntOption(QStringLiteral("FONTSIZE"), 11, true);
    const int color = ReadColorKeyword();
    // The colour is remembered in shared state: a box without a colour uses the one set by an
    // earlier box.
    if (color >= 0)
        BoxTextColor = color;
    request.color = BoxTextColor;
    request.button = !HasScriptKeyword(QStringLiteral("NOBUTTON"), true);
    request.left = GetScriptIntOption(QStringLiteral("LEFT"), -1, true);
    request.top = GetScriptIntOption(QStringLiteral("TOP"), -1, true);
    ScriptDelayLength = GetScriptIntOption(QStringLiteral("DELAY"), -1, true);
    // A missing DELAY leaves -1 in the shared ScriptDelayLength, but the box gets 0, as a wait
    // cannot be negative.
    request.buttonDelay = std::max(0, ScriptDelayLength);
    request.beep = HasScriptKeyword(QStringLiteral("BEEP"), true);
    request.demoDelay = DemoDelay;
    // Leftover options of a message box are not reported.
    ScriptOptions.clear();
    // Tested once the options are read, so a stop raised while reading them keeps the box from
    // appearing.
    if (StopRequested)
        return;
    if (request.beep)
        InteractionService::instance().sound();
    if (InteractionService::instance().scriptBox(request).stopped)
        stopByUser();
}

void ValuePromptCommand()
{
    if (!FindVariableReferenceOrStop(ReadDeclaredVariableType()))
        return;
    // CurrentReference is shared, so the target is copied before the rest of the statement is
    // processed and put back just before the answer is stored.
    const ScriptReference reference = CurrentReference;
    SubstituteInStatement(true);
    ScriptBoxRequest request;
    request.kind = ScriptBoxKind::ValuePrompt;
    request.numeric = reference.valueType == 1;
    request.fontSize = GetScriptIntOption(QStringLiteral("FONTSIZE"), 11, true);
    request.color = ReadColorKeyword();
    // 0 means no length limit, and a negative LEN is treated the same way.
    request.maxLength = std::max(0, GetScriptIntOption(QStringLiteral("LEN"), 0, true));
    const bool clear = HasScriptKeyword(QStringLiteral("CLEAR"), true);
    request.left = GetScriptIntOption(QStringLiteral("LEFT"), -1, true);
    request.top = GetScriptIntOption(QStringLiteral("TOP"), -1, true);
    // The defaults are real limits: without MAX, a numeric answer of 10000 is refused.
    const double minimum = GetScriptRealOption(QStringLiteral("MIN"), true, -9999);
    const double maximum = GetScriptRealOption(QStringLiteral("MAX"), true, 9999);
    const bool noSkip = HasScriptKeyword(QStringLiteral("NOSKIP"), true);
    request.prompt = TakeFirstArgument();
    if (!clear) {
        // Values of kind 1 are stored with one leading type character, which mid(1) drops: "N3" is
        // shown as "3".
        request.current = reference.kind == 1 ? ScriptVarValues.value(reference.index).mid(1)
                                              : GetReferenceValue(reference.name);
        if (request.maxLength > 0)
            request.current.truncate(request.maxLength);
    }
    if (!ScriptRunsWithoutDialog())
        return;
    QString text;
    // The request is not changed inside the loop, so after a refusal the box starts from the same
    // text again.
    for (;;) {
        const ScriptBoxAnswer answer = InteractionService::instance().scriptBox(request);
        if (answer.stopped) {
            stopByUser();
            return;
        }
        text = answer.text.trimmed();
        // Cut after trimming and before the checks, so with LEN 3 the answer " 12345" is tested
        // and stored as "123".
        if (request.maxLength > 0)
            text.truncate(request.maxLength);
        // Text is accepted here, empty or not; the checks below apply to numbers.
        if (!request.numeric)
            break;
        if (text.isEmpty()) {
            // Without NOSKIP an empty answer is valid and is stored as empty text.
            if (!noSkip)
                break;
            if (!refuseAnswer(answer, GetIntlString(678)))
                return;
            continue;
        }
        double value = 0;
        if (!ReadDecimal(text, value)) {
            if (!refuseAnswer(answer, GetIntlString(679)))
                return;
            continue;
        }
        // Both limits are allowed values: with MIN 1 and MAX 5, 5 is accepted and 5.5 refused.
        if (value < minimum || value > maximum) {
            if (!refuseAnswer(answer, GetIntlString(680) + wholeNumber(minimum) + GetIntlString(681)
                                          + wholeNumber(maximum)))
                return;
            continue;
        }
        break;
    }
    CurrentReference = reference;
    StoreReferenceText(text);
}

void QuestionCommand()
{
    if (!FindVariableReferenceOrStop(2))
        return;
    const ScriptReference reference = CurrentReference;
    SubstituteInStatement(true);
    ScriptBoxRequest request;
    request.kind = ScriptBoxKind::Choice;
    if (ScriptOptions.size() > 2) {
        bool answers = false;
        // Lines before ANSWERS form the question and those after it the answers, numbered from 1
        // in order; the ANSWERS line itself is dropped. "Pick", "ANSWERS", "Yes", "No" gives one
        // question line and two answers, with "No" as choice 2.
        for (const QString &line : takeBlockLines()) {
            if (line.trimmed().toUpper() == QLatin1String("ANSWERS"))
                answers = true;
            else if (answers)
                request.answers << line.trimmed();
            else
                request.lines << line.trimmed();
        }
    }
    if (ScriptOptions.size() > 1)
        ScriptOptions.last().clear();  // the END line
    request.button = !HasScriptKeyword(QStringLiteral("NOBUTTON"), true);
    request.fontSize = GetScriptIntOption(QStringLiteral("FONTSIZE"), 11, true);
    request.left = GetScriptIntOption(QStringLiteral("LEFT"), -1, true);
    request.top = GetScriptIntOption(QStringLiteral("TOP"), -1, true);
    ScriptDelayLength = GetScriptIntOption(QStringLiteral("DELAY"), -1, true);
    request.buttonDelay = std::max(0, ScriptDelayLength);
    request.color = ReadColorKeyword();
    // The first colour read is for the question, the second for the answers. Only the second is
    // kept in BoxTextColor for later boxes.
    const int answerColor = ReadColorKeyword();
    if (answerColor >= 0)
        BoxTextColor = answerColor;
    request.answerColor = answerColor;
    const bool clear = HasScriptKeyword(QStringLiteral("CLEAR"), true);
    const bool noSkip = HasScriptKeyword(QStringLiteral("NOSKIP"), true);
    request.answerRequired = noSkip;
    if (!clear) {
        const QString current = reference.kind == 1 ? ScriptVarValues.value(reference.index).mid(1)
                                                    : GetReferenceValue(reference.name);
        bool ok = false;
        const int n = current.trimmed().toInt(&ok);
        // The old value is preselected only if it is the number of an existing answer: with three
        // answers, 4 or "abc" selects nothing here.
        if (ok && n >= 1 && n <= request.answers.size())
            request.preselect = n;
    }
    ScriptOptions.clear();
    if (StopRequested)
        return;
    int choice = 0;
    for (;;) {
        const ScriptBoxAnswer answer = InteractionService::instance().scriptBox(request);
        if (answer.stopped) {
            stopByUser();
            return;
        }
        // A number outside the list counts as no choice, 0. That is stored as 0 unless NOSKIP
        // demands an answer.
        choice = answer.choice >= 1 && answer.choice <= request.answers.size() ? answer.choice : 0;
        if (choice > 0 || !noSkip)
            break;
        if (!refuseAnswer(answer, GetIntlString(667)))
            return;
    }
    CurrentReference = reference;
    // Kind 1 is written directly with its type character, so choice 2 becomes "N2"; other kinds go
    // through StoreReferenceText.
    if (reference.kind == 1)
        ScriptVarValues[reference.index] = QStringLiteral("N") + QString::number(choice);
    else
        StoreReferenceText(QString::number(choice));
}

void ScreenCommand()
{
    const int color = ReadColorKeyword();
    const bool hide = HasScriptKeyword(QStringLiteral("HIDE"), true);
    // The hook takes "show", so HIDE is inverted. A colour of -1 means none was given.
    if (ScriptScreenHooks.screen)
        ScriptScreenHooks.screen(!hide, color);
}

namespace {

// Reads the options TITLE and NOTE have in common; they differ in the default size, 36 or 12. The
// text is left for the caller to fill in.
ScriptScreenText readScreenText(int defaultSize)
{
    ScriptScreenText t;
    t.color = ReadColorKeyword();
    t.size = GetScriptIntOption(QStringLiteral("SIZE"), defaultSize, true);
    t.bold = HasScriptKeyword(QStringLiteral("BOLD"), true);
    t.italic = HasScriptKeyword(QStringLiteral("ITALIC"), true);
    t.hide = HasScriptKeyword(QStringLiteral("HIDE"), true);
    t.left = GetScriptIntOption(QStringLiteral("LEFT"), -1, true);
    t.top = GetScriptIntOption(QStringLiteral("TOP"), -1, true);
    return t;
}

} // namespace

void TitleCommand()
{
    ScriptScreenText t = readScreenText(36);
    // The added blank means the hook gets " " and not an empty text when no title is given.
    t.text = TakeFirstArgument() + QLatin1Char(' ');
    if (ScriptRunsWithoutDialog() && ScriptScreenHooks.title)
        ScriptScreenHooks.title(t);
}

void NoteCommand()
{
    QStringList lines;
    // Two entries are already a block, with no lines between them, which gives an empty note. A
    // single entry carries its text as an argument.
    const bool block = ScriptOptions.size() >= 2;
    if (block) {
        lines = takeBlockLines();
        RemoveScriptKeyword(QStringLiteral("ENDNOTE"));
        ScriptOptions.last().clear();
    }
    ScriptScreenText t = readScreenText(12);
    if (!block) {
        const QString text = TakeFirstArgument();
        if (!text.isEmpty())
            lines << text;
    }
    t.text = lines.join(QLatin1Char('\n'));
    if (ScriptRunsWithoutDialog() && ScriptScreenHooks.note)
        ScriptScreenHooks.note(t);
}

void PictureCommand()
{
    // The result is the 1-based place in the list: 1 to 5 for an image, 6 for ALL, 0 for none,
    // which later means image 1.
    const int which = MatchKeywordList(QStringLiteral("NO1,NO2,NO3,NO4,NO5,ALL"), false);
    ScriptScreenPicture p;
    p.hide = HasScriptKeyword(QStringLiteral("HIDE"), false);
    p.show = HasScriptKeyword(QStringLiteral("SHOW"), false);
    p.left = GetScriptIntOption(QStringLiteral("LEFT"), -1, true);
    p.top = GetScriptIntOption(QStringLiteral("TOP"), -1, true);
    p.currentChart = HasScriptKeyword(QStringLiteral("CURRENTCHART"), false);
    QString file = TakeFirstArgument().trimmed();
    if (!ScriptRunsWithoutDialog())
        return;
    // CURRENTCHART takes precedence: a file named beside it is neither checked nor passed on.
    if (p.currentChart) {
        if (TheChartBook().NbGPages() < 1) {
            ScriptError(QStringLiteral("No chart"));
            return;
        }
    } else if (!file.isEmpty()) {
        if (!fileHere(file)) {
            ScriptError(file + GetIntlString(658));
            return;
        }
        QImageReader reader(file);
        if (!reader.canRead()) {
            ScriptError(QStringLiteral("Unable to load picture ") + file);
            return;
        }
        // An absolute path lets the hook find the file whatever the working directory is.
        p.file = QFileInfo(file).absoluteFilePath();
    }
    // ALL: the options go to every image, the file to the first only.
    const int first = which == 0 || which == 6 ? 1 : which;
    // ALL runs from 1 to 5, NO3 from 3 to 3, and no keyword from 1 to 1.
    const int last = which == 6 ? 5 : first;
    for (int image = first; image <= last; ++image) {
        ScriptScreenPicture one = p;
        one.image = image;
        if (image > first) {
            one.file.clear();
            one.currentChart = false;
        }
        if (ScriptScreenHooks.picture) {
            // The first error ends the loop; images handled before it keep their change.
            const QString error = ScriptScreenHooks.picture(one);
            if (!error.isEmpty()) {
                ScriptError(error);
                return;
            }
        }
    }
}

void PlayCommand()
{
    // Done before the file name is read, so that a semicolon does not end up in it.
    DeleteScriptText(QStringLiteral(";"));
    const int left = GetScriptIntOption(QStringLiteral("LEFT"), -1, true);
    const int top = GetScriptIntOption(QStringLiteral("TOP"), -1, true);
    QString file = TakeFirstArgument().trimmed();
    if (!ScriptRunsWithoutDialog())
        return;
    // PLAY without a file stops what is playing.
    if (file.isEmpty()) {
        if (ScriptScreenHooks.stopPlaying)
            ScriptScreenHooks.stopPlaying();
        return;
    }
    // fileHere may replace the name by a full path, so the written one is kept for the messages.
    const QString named = file;
    if (!fileHere(file)) {
        ScriptError(named + GetIntlString(658));
        return;
    }
    const QString upper = named.toUpper();
    const bool video = upper.contains(QLatin1String(".AVI"));
    const bool available = ScriptScreenHooks.mediaAvailable && ScriptScreenHooks.mediaAvailable();
    if (!available || !ScriptScreenHooks.play) {
        // No player: an error box, and the run goes on.
        if (video)
            ShowErrorMessage(GetIntlString(690));
        else if (upper.contains(QLatin1String(".WAV")))
            ShowErrorMessage(GetIntlString(691));
        else if (upper.contains(QLatin1String(".MID")))
            ShowErrorMessage(GetIntlString(692));
        else
            ShowErrorMessage(QStringLiteral("Unable to play ") + named);
        return;
    }
    // A failure while playing shows a message only and does not call ScriptError, unlike a missing
    // file.
    const QString error = ScriptScreenHooks.play(QFileInfo(file).absoluteFilePath(), video, left, top);
    if (!error.isEmpty())
        ShowErrorMessage(QStringLiteral("Unable to play ") + named + QStringLiteral(": ") + error);
}
