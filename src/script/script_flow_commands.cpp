/*
 * Carries out the statements that steer a running script. Each command takes its words out of
 * ScriptOptions, the statement ScriptRun::run has just read, and acts on the run returned by
 * CurrentScriptRun. A jump only sets the run's current line, and the loop in ScriptRun::run adds
 * one before it reads again, so targets are stored one line early. IF and MENU instead leave a new
 * statement in ScriptOptions and set RedispatchStatement, which makes the loop execute it without
 * reading further lines. CALL swaps the text of the script source and ReturnFromCall swaps it
 * back, with callStack holding the way home.
 */
#include "script/script_flow_commands.h"

#include "analysis/transformations.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "script/script_expression.h"
#include "script/script_file.h"
#include "script/script_interpreter.h"
#include "script/script_readers.h"
#include "script/script_variables.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cmath>

namespace {

// ScriptRun::lookupCommand takes the command word from ScriptOptions[0], so blank lines in front
// of a statement must go before it is redispatched.
void dropLeadingEmptyLines()
{
    while (!ScriptOptions.isEmpty() && TrimBlanks(ScriptOptions.first()).isEmpty())
        ScriptOptions.removeFirst();
}

// The line index and position of the word ELSE, or -1.
int findElse(qsizetype &pos)
{
    if (!FindScriptKeyword(QStringLiteral("ELSE")))
        return -1;
    // FindScriptKeyword notes the last line holding it; the first one counts.
    for (int i = 0; i < ScriptOptions.size(); ++i) {
        const QString upper = ScriptOptions[i].toUpper();
        qsizetype at = upper.indexOf(QLatin1String("ELSE"));
        while (at >= 0) {
            // Only a whole word counts: ELSE must follow a blank, a "/" or the line start, and no
            // letter or digit may come after it. In "GOTO ELSEWHERE ELSE STOP" the first hit is
            // passed over and the second gives position 15.
            const bool startOk = at == 0 || upper.at(at - 1) == QLatin1Char(' ') || upper.at(at - 1) == QLatin1Char('/');
            const bool endOk = at + 4 >= upper.size() || !upper.at(at + 4).isLetterOrNumber();
            if (startOk && endOk) {
                pos = at;
                return i;
            }
            at = upper.indexOf(QLatin1String("ELSE"), at + 1);
        }
    }
    return -1;
}

// Labels are kept in upper case by findLabel, hence the conversion of the target. When the label
// is unknown the current line is left unchanged, which lets GOSUB undo its push.
bool jumpToLabel(ScriptRun &run)
{
    const QString target = TakeFirstArgument().toUpper().trimmed();
    const int line = run.findLabel(target);
    if (line == 0) {
        ScriptError(GetIntlString(685) + target + GetIntlString(686));
        return false;
    }
    run.setCurrentLine(line - 1);
    ScriptRunsWithoutDialog();
    return true;
}

// The evaluated value of a LET or the operand of an IF.
bool evaluate(const QString &text, double &value)
{
    // The evaluator reports failure through EvalErrorCode, not through its result, so value is
    // meaningful only when this returns true.
    value = EvaluateExpression(text);
    if (EvalErrorCode != 0) {
        ReportEvaluatorError();
        return false;
    }
    return true;
}

} // namespace

// Code 1 is the case that adds the offending word to the message; a code without its own case gets
// the general message 232.
void ReportEvaluatorError()
{
    switch (EvalErrorCode) {
    case 1: ScriptError(GetIntlString(651) + EvalUnknownWord); break;
    case 3: ScriptError(GetIntlString(220)); break;
    case 8: ScriptError(GetIntlString(226)); break;
    case 9: ScriptError(GetIntlString(227)); break;
    case 10: ScriptError(GetIntlString(228)); break;
    case 11: ScriptError(GetIntlString(229)); break;
    case 12: ScriptError(GetIntlString(230)); break;
    case 13: ScriptError(GetIntlString(231)); break;
    default: ScriptError(GetIntlString(232)); break;
    }
}

void GotoCommand()
{
    if (ScriptRun *run = CurrentScriptRun())
        jumpToLabel(*run);
}

void GosubCommand()
{
    ScriptRun *run = CurrentScriptRun();
    if (!run)
        return;
    // Checked before the push, so a script that calls itself without end stops with an error
    // instead of growing the stack.
    if (int(run->gosubStack.size()) >= kMaxGosubDepth) {
        ScriptError(GetIntlString(436));
        return;
    }
    run->gosubStack.push_back(run->currentLine());
    if (!jumpToLabel(*run))
        run->gosubStack.pop_back();
}

// With no GOSUB pending the statement has no effect on the current line, and the run simply goes
// on below it.
void ReturnCommand()
{
    ScriptRun *run = CurrentScriptRun();
    if (!run || !ScriptRunsWithoutDialog() || run->gosubStack.empty())
        return;
    run->setCurrentLine(run->gosubStack.back());
    run->gosubStack.pop_back();
    run->source().setCaret(run->currentLine(), 1);
}

// Works from left to right: variable, operator, right operand, THEN, and finally the branch. Each
// part is cut off the statement as it is read, until only the statement to execute is left. An
// early return leaves RedispatchStatement false, as the run loop set it, so neither branch runs.
void IfCommand()
{
    const int found = FindVariableReference(2);
    if (found == -2) {
        ScriptError(GetIntlString(683));
        return;
    }
    if (found == -1) {
        ScriptError(GetIntlString(684) + CurrentReference.name);
        return;
    }
    // A copy, so that the reads and substitutions below cannot change which variable is on the
    // left.
    const ScriptReference reference = CurrentReference;
    // The operator: the first run of "<", "=" and ">" of the first line.
    QString &line = ScriptOptions[0];
    qsizetype start = 0;
    while (start < line.size() && !QStringLiteral("<=>").contains(line.at(start)))
        ++start;
    qsizetype end = start;
    while (end < line.size() && QStringLiteral("<=>").contains(line.at(end)))
        ++end;
    const QString op = line.mid(start, end - start);
    // Everything up to the operator's end is dropped. "X >= 5 THEN STOP" gives the operator ">="
    // and leaves "5 THEN STOP".
    line = line.mid(end).trimmed();

    // The right operand, taken out of the line with its quotes, so that
    // the THEN statement is left as written.
    QString operand;
    if (!line.isEmpty() && (line.at(0) == QLatin1Char('"') || line.at(0) == QLatin1Char('\''))) {
        // For "YES" THEN STOP, with the quotes, close is 4: the operand is YES and five characters
        // are removed. Without a closing quote the rest of the line is the operand.
        const qsizetype close = line.indexOf(line.at(0), 1);
        operand = close < 0 ? line.mid(1) : line.mid(1, close - 1);
        line.remove(0, close < 0 ? line.size() : close + 1);
    } else if (line.contains(QLatin1Char(' '))) {
        // Cutting at " THEN" lets an expression hold blanks: "A + 1 THEN STOP" yields "A + 1". If
        // THEN is not on this line, the operand ends at the first blank.
        const qsizetype then = line.toUpper().indexOf(QLatin1String(" THEN"));
        operand = then >= 0 ? line.left(then) : line.left(line.indexOf(QLatin1Char(' ')));
        line.remove(0, operand.size());
        // A numeric operand is evaluated here and turned back into text, because the comparison
        // below parses both sides from text. The substitution works on a copy, since operand's
        // length has already been used to cut the line.
        if (reference.valueType == 1) {
            QString text = operand;
            SubstituteSystemVariables(text);
            double value = 0;
            if (!evaluate(text, value))
                return;
            operand = FormatScriptNumber(value);
        }
    } else {
        operand = line;
        line.clear();
    }
    SubstituteSystemVariables(operand);
    // Takes THEN out so that the branch begins with its own command word. The result is not
    // checked, so a statement without THEN is accepted.
    HasScriptKeyword(QStringLiteral("THEN"), false);

    bool holds = false;
    const QString left = GetReferenceValue(reference.name);
    if (StopRequested)
        return;
    if (reference.valueType == 1) {
        const double a = ParseScriptNumber(left);
        if (NumberParseStatus == 2)
            return;
        const double b = ParseScriptNumber(operand);
        if (NumberParseStatus == 2)
            return;
        // Each character of the operator is tried separately and one success is enough. With 3 and
        // 5, "<=" fails on "=" but holds on "<"; "<>" holds when either side is larger.
        holds = (op.contains(QLatin1Char('=')) && a == b) || (op.contains(QLatin1Char('>')) && a > b)
                || (op.contains(QLatin1Char('<')) && a < b);
    } else if (op == QLatin1String("=")) {
        // Text is compared exactly, letter case included, and knows only "=" and "<>". With any
        // other operator the condition does not hold.
        holds = left == operand;
    } else if (op == QLatin1String("<>")) {
        holds = left != operand;
    }

    dropLeadingEmptyLines();
    qsizetype elsePos = 0;
    // The first ELSE belongs to this IF, even when the THEN part is itself an IF; a nested IF
    // therefore never sees that ELSE.
    const int elseLine = findElse(elsePos);
    if (holds) {
        if (elseLine >= 0) {
            // Later lines go first, then the tail of the ELSE line, so elseLine stays a valid
            // index. "GOTO A ELSE GOTO B" has elsePos 7 and keeps "GOTO A ".
            while (ScriptOptions.size() > elseLine + 1)
                ScriptOptions.removeLast();
            ScriptOptions[elseLine].truncate(elsePos);
            if (TrimBlanks(ScriptOptions[elseLine]).isEmpty() && elseLine > 0)
                ScriptOptions.removeAt(elseLine);
        }
        dropLeadingEmptyLines();
    } else if (elseLine >= 0) {
        // After this the ELSE line is the first one, and the 4 added below skips the word itself:
        // "GOTO A ELSE GOTO B" becomes "GOTO B".
        for (int i = 0; i < elseLine; ++i)
            ScriptOptions.removeFirst();
        ScriptOptions[0] = ScriptOptions[0].mid(elsePos + 4).trimmed();
        dropLeadingEmptyLines();
    } else {
        ScriptOptions.clear();
    }
    // The statement left runs as written, from its command word on.
    if (!ScriptOptions.isEmpty())
        ScriptOptions[0] = TrimBlanks(ScriptOptions[0]);
    // The run loop looks up and prepares what is left as a statement of its own; the branch not
    // chosen is never looked up.
    RedispatchStatement = !ScriptOptions.isEmpty() && !ScriptOptions.first().isEmpty();
}

QString ResolveCalledScript(const QString &name, const QString &runningScript)
{
    if (name.isEmpty())
        return {};
    // An absolute name is not searched for: it must be an existing file and is returned as given.
    if (!QFileInfo(name).isRelative())
        return QFileInfo(name).isFile() ? name : QString();
    QStringList folders;
    if (!runningScript.isEmpty())
        folders << QFileInfo(runningScript).absolutePath();
    const QString scriptFolder = PreferenceText(QStringLiteral("ScriptDirectory"));
    if (!scriptFolder.isEmpty())
        folders << scriptFolder;
    folders << QDir::currentPath();
    for (const QString &folder : folders) {
        const QString candidate = QDir(folder).filePath(name);
        // The first folder holding the file wins. isFile is false for a directory, so a folder of
        // that name does not end the search.
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

// The caller is saved, then the new text loaded, and only then is the stack entry pushed, so a
// CALL that fails in between leaves no entry to return to.
void CallCommand()
{
    ScriptRun *run = CurrentScriptRun();
    if (!run)
        return;
    const QString name = TakeFirstArgument().trimmed();
    const QString file = ResolveCalledScript(name, run->fileName());
    if (file.isEmpty()) {
        ScriptError(GetIntlString(668) + name);
        return;
    }
    if (StopRequested)
        return;
    ScriptSource &source = run->source();
    // The caller is read again from its file when the called script ends.
    QString caller = run->fileName();
    // ReturnFromCall reads the caller from disk, so its file must match the text in the source. An
    // unnamed script is written to TEMP.SCR in the work folder, a modified one over its own file.
    if (caller.isEmpty() || source.isModified()) {
        if (caller.isEmpty())
            caller = QDir(UserWorkFolder).filePath(QStringLiteral("TEMP.SCR"));
        QStringList lines;
        for (int n = 1; n <= source.lineCount(); ++n)
            lines << source.line(n);
        QString error;
        if (!WriteScriptFile(caller, lines, &error)) {
            ScriptError(error);
            return;
        }
        source.savedAs(caller);
    }
    QString error;
    if (!source.loadScriptFile(file, &error)) {
        ScriptError(error.isEmpty() ? GetIntlString(668) + name : error);
        return;
    }
    run->callStack.push_back({caller, run->currentLine()});
    run->setFileName(file);
    run->scriptTextReplaced();
    run->setCurrentLine(0);
    source.setCaret(1, 1);
}

// True means that a call was pending, even if its caller could not be read again and an error was
// reported. False tells STOP that it is in the outermost script.
bool ReturnFromCall()
{
    ScriptRun *run = CurrentScriptRun();
    if (!run || run->callStack.empty())
        return false;
    const ScriptRun::CallEntry entry = run->callStack.back();
    // Removed before the file is checked, so a failed return is not tried a second time.
    run->callStack.pop_back();
    if (!QFileInfo(entry.file).isFile()) {
        ScriptError(GetIntlString(669) + entry.file + GetIntlString(658));
        return true;
    }
    QString error;
    if (!run->source().loadScriptFile(entry.file, &error)) {
        ScriptError(error);
        return true;
    }
    run->setFileName(entry.file);
    run->scriptTextReplaced();
    run->setCurrentLine(entry.line);
    run->source().setCaret(std::min(entry.line + 1, std::max(1, run->source().lineCount())), 1);
    return true;
}

void StopCommand()
{
    // In a called script STOP goes back to the caller, as its end does.
    if (ReturnFromCall())
        return;
    // StopRequested ends the loop in ScriptRun::run and also keeps endRun from opening the result
    // windows.
    ScriptRunning = false;
    StopRequested = true;
}

void MenuCommand()
{
    // The block: MENU, the item lines, ENDMENU.
    QStringList statements;
    ScriptBoxRequest request;
    request.kind = ScriptBoxKind::PopupMenu;
    // The first and last lines are not items, so five lines give three items. With fewer than
    // three lines the loop does not run and the command returns without showing a box.
    const int items = std::min<int>(30, int(ScriptOptions.size()) - 2);
    for (int n = 1; n <= items; ++n) {
        QString &line = ScriptOptions[n];
        // Only the first comma divides caption from statement, so the statement may hold commas
        // itself. A line without one gives an item that only reports its number.
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            request.captions << line.left(comma).trimmed();
            statements << line.mid(comma + 1).trimmed();
        } else {
            request.captions << line.trimmed();
            statements << QString();
        }
        // Item lines are emptied so that the LEFT and TOP options below are looked for in the MENU
        // line alone.
        line.clear();
    }
    if (ScriptOptions.size() >= 2)
        ScriptOptions.last().clear();
    request.left = GetScriptIntOption(QStringLiteral("LEFT"), -1, true);
    request.top = GetScriptIntOption(QStringLiteral("TOP"), -1, true);
    if (request.captions.isEmpty())
        return;
    const ScriptBoxAnswer answer = InteractionService::instance().scriptBox(request);
    ScriptOptions.clear();
    if (answer.stopped) {
        ScriptRunning = false;
        StopRequested = true;
        return;
    }
    if (answer.choice < 1 || answer.choice > statements.size())
        return;
    // The choice goes to the first script variable, with the "N" tag that LetCommand also uses for
    // numbers; choosing the second item stores "N2".
    ScriptVarValues[0] = QStringLiteral("N") + QString::number(answer.choice);
    const QString statement = statements[answer.choice - 1].trimmed();
    if (!statement.isEmpty()) {
        // The list was cleared above, so the chosen statement stands alone and the run loop
        // executes it as if it had been read from the script.
        ScriptOptions << statement;
        RedispatchStatement = true;
    }
}

void DefineCommand()
{
    RemoveScriptKeyword(QStringLiteral("AS"));
    // The result is the word's place in the list counted from 1: STRING gives 1, NUMERIC 2, and
    // neither gives 0.
    const int type = MatchKeywordList(QStringLiteral("STRING,NUMERIC"), false);
    if (type == 0) {
        ScriptError(GetIntlString(689));
        return;
    }
    for (;;) {
        const QString before = ScriptOptions.value(0);
        // Each pass should take one name out of the line. The comparison with the earlier text
        // ends the loop when nothing was taken, which would otherwise repeat forever.
        if (FindVariableReference(type) == -2 || ScriptOptions.value(0) == before)
            break;
    }
    // The names may be separated by commas.
    for (QString &line : ScriptOptions)
        line.remove(QLatin1Char(','));
    ScriptRunsWithoutDialog();
}

void LetCommand()
{
    // The target is read before SubstituteInStatement runs, while the statement still holds the
    // variable's name and not its value.
    const int found = FindVariableReference(ReadDeclaredVariableType());
    if (found < 0) {
        ScriptError(GetIntlString(684) + CurrentReference.name);
        return;
    }
    SubstituteInStatement(true);
    DeleteScriptText(QStringLiteral("="));
    const QString text = TakeFirstArgument();
    if (CurrentReference.kind == 1) {
        QString &value = ScriptVarValues[CurrentReference.index];
        // The tag already stored decides the type: a string variable takes the text without
        // evaluating it, and a numeric one given blank text becomes a bare "N".
        if (value.startsWith(QLatin1Char('S'))) {
            value = QStringLiteral("S") + text;
        } else if (text.trimmed().isEmpty()) {
            value = QStringLiteral("N");
        } else {
            // Rounding goes through whole ten-thousandths: 2/3 times 10000 rounds to 6667 and
            // becomes 0.6667.
            double x = 0;
            if (!evaluate(text, x))
                return;
            // Four decimals below 100000, the system-missing value as it is.
            if (x != 0 && x < 100000 && x != SystemMissingValue)
                x = std::nearbyint(x * 10000) * 0.0001;
            value = QStringLiteral("N") + FormatScriptNumber(x);
        }
    } else {
        // Other targets get the evaluated number without that rounding, and a system-missing
        // result is stored as empty text.
        QString stored = text;
        if (CurrentReference.valueType == 1 && !text.trimmed().isEmpty()) {
            double x = 0;
            if (!evaluate(text, x))
                return;
            stored = x == SystemMissingValue ? QString() : FormatScriptNumber(x);
        }
        if (!StoreReferenceText(stored))
            return;
    }
    ScriptRunsWithoutDialog();
}

void SetCommand()
{
    ScriptRun *run = CurrentScriptRun();
    PreferenceStore &preferences = ThePreferences();
    // A SET without DEMO puts the delay back to 0, unlike the options below, which default to
    // their present value.
    DemoDelay = std::max(0, GetScriptIntOption(QStringLiteral("DEMO"), 0, true));
    static const char *const switches[] = {"ShowToolbar", "ShowStatusBar", "ShowHints", "BeepOnError"};
    static const char *const keys[] = {"TOOLBAR", "STATUSBAR", "HINTS", "BEEP"};
    // The two arrays run in parallel, so a new switch needs an entry at the same place in both and
    // a higher loop limit.
    for (int i = 0; i < 4 && !StopRequested; ++i) {
        const QString name = QLatin1String(switches[i]);
        const bool current = preferences.checked(name);
        const bool value = GetScriptSwitch(QLatin1String(keys[i]), current);
        if (value != current)
            preferences.setChecked(name, value);
    }
    if (StopRequested)
        return;
    preferences.setNumber(QStringLiteral("DefaultDecimal"),
                          GetScriptIntOption(QStringLiteral("DECIMAL"),
                                             preferences.number(QStringLiteral("DefaultDecimal")), true));
    StringVarLength = GetScriptIntOption(QStringLiteral("SLENGTH"), StringVarLength, true);
    if (run)
        run->escapeEnabled = GetScriptSwitch(QStringLiteral("ESCAPE"), run->escapeEnabled);
    QString header = TakeQuotedOption(QStringLiteral("HEADER"), QString());
    if (StopRequested)
        return;
    if (!header.isEmpty()) {
        QString left, right;
        // "A<B>C" is split into left "A", centre "B" and right "C". A header without brackets goes
        // to the centre, and the other two parts are emptied.
        const qsizetype lt = header.indexOf(QLatin1Char('<'));
        if (lt >= 0) {
            left = header.left(lt);
            header.remove(0, lt + 1);
        }
        const qsizetype gt = header.indexOf(QLatin1Char('>'));
        if (gt >= 0) {
            right = header.mid(gt + 1);
            header.truncate(gt);
        }
        preferences.setText(QStringLiteral("HeaderLeft"), left);
        preferences.setText(QStringLiteral("HeaderCenter"), header);
        preferences.setText(QStringLiteral("HeaderRight"), right);
    }
    TakeWordOption(QStringLiteral("LANGUAGE"), QString());
    for (QString &line : ScriptOptions)
        line.remove(QLatin1Char('='));
    // The preference store has already been changed at this point; the hook, when one is set, is
    // called only for an accepted statement.
    if (ScriptRunsWithoutDialog()) {
        if (ScriptRunHooks.applyPreferences)
            ScriptRunHooks.applyPreferences();
    } else {
        // A refused statement changes nothing.
        ReadPreferences();
    }
}

void DelayCommand()
{
    // DELAY(500), DELAY=500 and DELAY 500 all come down to "500". The whole remaining line must be
    // a number, so an empty or negative one is an error.
    DeleteScriptText(QStringLiteral("("));
    DeleteScriptText(QStringLiteral("="));
    DeleteScriptText(QStringLiteral(")"));
    const QString line = ScriptOptions.value(0).trimmed();
    bool ok = false;
    const int n = line.toInt(&ok);
    if (!ok || n < 0) {
        ScriptError(GetIntlString(688) + line);
        return;
    }
    ScriptDelayLength = n;
    if (!ScriptOptions.isEmpty())
        ScriptOptions[0].clear();
    // Sleeps for n milliseconds on the calling thread, so Esc and Stop are not noticed until
    // finishStatement looks at the waiting events afterwards.
    QThread::msleep(static_cast<unsigned long>(n));
}

void TimerCommand()
{
    // This is a time of day without a date, and each TIMER statement replaces the earlier start.
    TimerStart = QTime::currentTime();
}
