#include "script/script_interpreter.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/program_lifetime.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "core/shell_services.h"
#include "chartbook/chart_book.h"
#include "analysis/chooser_model.h"
#include "notebook/command_table.h"
#include "analysis/page_buffer.h"
#include "script/script_commands.h"
#include "script/script_readers.h"
#include "script/script_variables.h"
#include "stats/core/resampling_state.h"

#include <QCoreApplication>
#include <QHash>

bool RedispatchStatement = false;
int FullAnalysisIndex = 0;
int MultipleResponseKind = 0;
ScriptRunServices ScriptRunHooks;

namespace {

ScriptRun *g_run = nullptr;

constexpr int kFull = 34;
constexpr int kMultipleResponse = 35;
constexpr int kMaxBlockLines = 32;

} // namespace

const QStringList &ScriptCommandWords()
{
    static const QStringList words = [] {
        QStringList w;
        for (int i = 0; i < kScriptCommandCount; ++i)
            w << ScriptCommandOfNumber(i)->word.toUpper();
        return w;
    }();
    return words;
}

int LookupCommandWord(const QString &word)
{
    // The answer for a word never changes, and a loop names the same few
    // words again and again: each is searched in the table once. The memo
    // is emptied when a script of many distinct words has filled it.
    static QHash<QString, int> found;
    const auto known = found.constFind(word);
    if (known != found.cend())
        return *known;
    const QStringList &words = ScriptCommandWords();
    int number = -1;
    for (int i = 0; i < words.size() && number < 0; ++i) {
        if (word.size() < 4 ? words[i] == word : words[i].contains(word))
            number = i;
    }
    if (found.size() >= 4096)
        found.clear();
    found.insert(word, number);
    return number;
}

const std::vector<FullAnalysisName> &FullAnalysisNames()
{
    // The words a full-analysis statement names, with the command words the
    // recorder writes beside the older spellings, so every recorded command
    // replays.
    static const std::vector<FullAnalysisName> names = {
        {"FREQUENCY", 0, 1},   {"CROSSTAB", 1, 2},   {"ITERRATERS", 2, 2}, {"INTERRATERS", 2, 2},
        {"BREAKDOWN", 3, 2},   {"TTEST", 4, 2},      {"T-TEST", 4, 2},     {"ONEWAY", 5, 2},
        {"GLMANOVA", 6, 2},    {"CORRELATION", 7, 1}, {"REGRESSION", 8, 2}, {"MULTREG", 9, 2},
        {"RELIABILITY", 10, 1}, {"SENSITIVITY", 11, 2}, {"BINOMIAL", 12, 1}, {"CHISQUARE", 13, 1},
        {"RUNS", 14, 1},       {"MCNEMAR", 15, 2},   {"MANN", 16, 2},      {"WILCOXON", 17, 2},
        {"SIGN", 18, 2},       {"KS1", 19, 1},       {"KS2", 20, 2},       {"MEDIAN", 21, 2},
        {"MOSES", 22, 2},      {"KRUSKALL", 23, 2},  {"KRUSKAL", 23, 2},   {"LOGISTIC", 24, 2},
        {"FACTOR", 25, 1},     {"PCA", 26, 1},       {"PCO", 27, 1},       {"CORRES", 28, 1},
        {"CORANAL", 28, 1},    {"CLUSTER", 29, 1},   {"DIVERSITY", 30, 1},
    };
    return names;
}

bool IsSemicolonCommand(int number)
{
    return (number >= 0 && number <= 35) || number == 38 || number == 39 || (number >= 41 && number <= 53)
           || (number >= 56 && number <= 60) || (number >= 64 && number <= 67) || (number >= 69 && number <= 83)
           || number == 89 || number == 94 || number == 101;
}

ScriptRun *CurrentScriptRun()
{
    return g_run;
}

bool ScriptRunActive()
{
    return g_run != nullptr;
}

ScriptRun::ScriptRun(ScriptSource &source, const QString &fileName) : m_source(source), m_fileName(fileName) {}

QString ScriptRun::commandWord() const
{
    return ScriptCommandWords().value(m_command).trimmed();
}

int ScriptRun::statementLine(int index) const
{
    if (m_lineNumbers.empty())
        return m_current;
    if (index < 0)
        index = 0;
    if (index >= int(m_lineNumbers.size()))
        index = int(m_lineNumbers.size()) - 1;
    return m_lineNumbers[std::size_t(index)];
}

void ScriptRun::placeCaretOnStatementLine(int index)
{
    m_source.setCaret(statementLine(index), 1);
}

bool ScriptRun::readStatement()
{
    ScriptOptions.clear();
    m_lineNumbers.clear();
    const int count = m_source.lineCount();
    for (;;) {
        const QString text = m_source.line(m_current);
        const bool blank = text.trimmed().isEmpty();
        if (!blank && text.at(0) != QLatin1Char('*') && text.at(0) != QLatin1Char(':')) {
            ScriptOptions << text;
            m_lineNumbers.push_back(m_current);
        }
        if (m_current >= count || blank || text.contains(QLatin1Char(';')))
            break;
        ++m_current;
    }
    return !ScriptOptions.isEmpty();
}

bool ScriptRun::lookupCommand()
{
    m_source.setCaret(statementLine(0), 1);
    QString word = ScriptOptions.value(0).toUpper();
    const qsizetype blank = word.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        word.truncate(blank);
    const qsizetype semicolon = word.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        word.truncate(semicolon);
    // DELAY(500) and DELAY=500: no command word holds "(" or "=".
    for (const QChar stop : {QLatin1Char('('), QLatin1Char('=')}) {
        const qsizetype at = word.indexOf(stop);
        if (at > 0)
            word.truncate(at);
    }
    m_command = LookupCommandWord(word);
    if (m_command < 0) {
        ScriptError(GetIntlString(652) + word);
        return false;
    }
    HasScriptKeyword(word, false);
    return true;
}

namespace {

// Consumes the words of a list line in order, as HasScriptKeyword would
// one at a time, in one pass: while every word stands at the front of what
// is left of the line (no earlier line holds text, the line no quotes),
// the line is cut once at the end. Word by word rescanning made a list of
// n names take n times the statement's length. Any word not at the front
// hands over to HasScriptKeyword for the rest.
class ListLineConsumer
{
public:
    explicit ListLineConsumer(int index) : m_index(index)
    {
        const QString &line = ScriptOptions[index];
        m_fast = !line.contains(QLatin1Char('"')) && !line.contains(QLatin1Char('\''));
        for (int i = 0; i < index && m_fast; ++i)
            m_fast = TrimBlanks(ScriptOptions[i]).isEmpty();
    }
    ~ListLineConsumer() { finish(); }
    ListLineConsumer(const ListLineConsumer &) = delete;
    ListLineConsumer &operator=(const ListLineConsumer &) = delete;

    void consume(const QString &word)
    {
        if (m_fast && atFront(word))
            return;
        finish();
        HasScriptKeyword(word, false);
    }

    // Cuts what was consumed from the line, as the word-by-word path leaves it.
    void finish()
    {
        if (!m_fast)
            return;
        m_fast = false;
        if (m_consumed == 0)
            return;
        QString &line = ScriptOptions[m_index];
        line = line.mid(m_pos);
        TrimBlanksInPlace(line);
        LastScriptKeyword = m_last;
        FoundOptionItem = m_index;
        FoundOptionPos = 1;
    }

private:
    bool atFront(const QString &word)
    {
        const QString &line = ScriptOptions[m_index];
        qsizetype pos = m_pos;
        while (pos < line.size() && line[pos] == QLatin1Char(' '))
            ++pos;
        if (word.isEmpty() || line.size() - pos < word.size()
            || QStringView(line).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = pos + word.size();
        static const QLatin1String wordEnd(" =(),/;\"'");
        if (word.back().isLetterOrNumber() && end < line.size() && !wordEnd.contains(line[end]))
            return false;
        m_last = line.mid(pos, word.size());
        m_pos = end;
        ++m_consumed;
        return true;
    }

    int m_index;
    bool m_fast = false;
    qsizetype m_pos = 0;
    qsizetype m_consumed = 0;
    QString m_last;
};

} // namespace

// One line of a variable list; false when a "/" ended the lists.
bool ScriptRun::parseListLine(int index, bool &inX)
{
    QString text = TrimBlanks(ScriptOptions[index]);
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        text.remove(semicolon, 1);
    text.replace(QLatin1String("/"), QLatin1String(" /"));
    const QStringList words = text.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList variables = VariableListNames(0, false);
    // The first variable of each name (compared without case), looked up
    // once per word rather than searched.
    QHash<QString, int> positions;
    positions.reserve(variables.size());
    for (int i = int(variables.size()) - 1; i >= 0; --i)
        positions[variables[i].toUpper()] = i;
    const auto position = [&positions](const QString &name) { return positions.value(name.toUpper(), -1); };
    ChooserModel &chooser = TheChooser();
    bool added = false;
    const auto add = [&](int at) {
        QStringList &list = inX ? chooser.IndepList : chooser.DepList;
        list << variables[at];
        added = true;
    };
    // The counts shown follow the lists once the line is read.
    struct CountsUpdate
    {
        const bool &added;
        ~CountsUpdate()
        {
            if (added)
                UpdateSelectionCounts();
        }
    } countsUpdate{added};
    ListLineConsumer consumer(index);
    const auto unknown = [&](const QString &text) {
        consumer.finish();
        ScriptError(text);
        placeCaretOnStatementLine(index);
    };
    int lastAdded = -1;
    for (int w = 0; w < words.size() && !StopRequested; ++w) {
        // SIGTERM is honoured between variables, not only between statements.
        if (TerminationSignalPending()) {
            StopRequested = true;
            break;
        }
        const QString &word = words[w];
        if (word.contains(QLatin1Char('/')))
            return false;
        if (word == QLatin1String("BY") || word == QLatin1String("WITH")) {
            inX = true;
            consumer.consume(word);
        } else if (word == QLatin1String("ALL")) {
            for (int i = 0; i < variables.size(); ++i)
                add(i);
            lastAdded = int(variables.size()) - 1;
            consumer.consume(word);
        } else if (word.contains(QLatin1String(".."))) {
            const qsizetype dots = word.indexOf(QLatin1String(".."));
            const QString first = word.left(dots);
            const QString last = word.mid(dots + 2);
            const int a = position(first);
            const int b = position(last);
            if (a < 0) {
                unknown(GetIntlString(657) + first + GetIntlString(658));
                break;
            }
            if (b < 0) {
                unknown(GetIntlString(662) + last + GetIntlString(658));
                break;
            }
            for (int i = std::min(a, b); i <= std::max(a, b); ++i)
                add(i);
            lastAdded = std::max(a, b);
            consumer.consume(word);
        } else if (word == QLatin1String("TO")) {
            const QString last = words.value(w + 1);
            const int b = position(last);
            if (b < 0 || lastAdded < 0) {
                unknown(GetIntlString(660) + last);
                break;
            }
            if (b < lastAdded) {
                unknown(GetIntlString(661) + variables[lastAdded] + QStringLiteral(" TO ") + last);
                break;
            }
            for (int i = lastAdded + 1; i <= b; ++i)
                add(i);
            lastAdded = b;
            consumer.consume(word);
            if (!last.isEmpty())
                consumer.consume(last);
            ++w;
        } else {
            const int at = position(word);
            if (at < 0) {
                unknown(GetIntlString(662) + word + GetIntlString(658));
                break;
            }
            add(at);
            lastAdded = at;
            consumer.consume(word);
        }
    }
    return true;
}

void ScriptRun::readVariableLists(int kind)
{
    if (DataFileName.isEmpty()) {
        ScriptError(GetIntlString(663));
        return;
    }
    m_variablesChosen = true;
    ChooserModel &chooser = TheChooser();
    chooser.ClearVariablesClick();
    bool inX = false;
    for (int i = 0; i < ScriptOptions.size() && !StopRequested; ++i)
        if (!parseListLine(i, inX))
            break;
    chooser.RefreshChooserVarList();
    UpdateSelectionCounts();
    if (StopRequested)
        return;
    const bool enough = kind == 1 ? NbVarX() + NbVarY() > 0 : NbVarY() > 0 && NbVarX() > 0;
    if (!enough) {
        ScriptError(GetIntlString(664));
        placeCaretOnStatementLine(int(ScriptOptions.size()) - 1);
    }
}

void ScriptRun::readFullAnalysisLists()
{
    const std::vector<FullAnalysisName> &names = FullAnalysisNames();
    const FullAnalysisName *chosen = nullptr;
    // The word right after FULL first, then any analysis word of the line,
    // each only as a whole word (a variable such as SIGNAL is no SIGN).
    const QString first = TrimBlanks(ScriptOptions.value(0)).section(QLatin1Char(' '), 0, 0).toUpper();
    for (const FullAnalysisName &name : names) {
        if (first == QLatin1String(name.word) || first == QLatin1String(name.word) + QLatin1Char(';')) {
            if (HasScriptKeyword(QLatin1String(name.word), true))
                chosen = &name;
            break;
        }
    }
    if (!chosen) {
        QStringList words;
        for (const FullAnalysisName &name : names)
            words << QLatin1String(name.word);
        const int found = MatchKeywordList(words.join(QLatin1Char(',')), true);
        if (found > 0)
            chosen = &names[std::size_t(found - 1)];
    }
    if (!chosen) {
        ScriptError(GetIntlString(672));
        return;
    }
    FullAnalysisIndex = chosen->code;
    FullAnalysisType = chosen->code;
    readVariableLists(chosen->lists);
}

void ScriptRun::readMultipleResponseLists()
{
    const int found = MatchKeywordList(QStringLiteral("FREQUENCY,CROSSTAB,INTERRATERS"), true);
    MultipleResponseKind = found;
    if (found == 0) {
        ScriptError(GetIntlString(677));
        return;
    }
    readVariableLists(found == 1 ? 1 : 2);
}

void ScriptRun::readListsFor(int number)
{
    const AnalysisCommand *command = ScriptCommandOfNumber(number);
    const int lists = command ? command->scriptLists : 0;
    if (number == kFull)
        readFullAnalysisLists();
    else if (number == kMultipleResponse)
        readMultipleResponseLists();
    else if (lists > 0)
        readVariableLists(lists);
}

void ScriptRun::readBlockUntil(const QString &endWord)
{
    const int count = m_source.lineCount();
    bool first = true;
    bool added = false;
    while (!ScriptOptions.isEmpty() && !ScriptOptions.last().toUpper().contains(endWord)
           && m_current <= count && ScriptOptions.size() < kMaxBlockLines) {
        if (first && ScriptOptions.last().contains(QLatin1Char(';'))) {
            // The command line ends with ";": the block starts below it.
            ++m_current;
        } else {
            ScriptOptions << m_source.line(m_current);
            m_lineNumbers.push_back(m_current);
            ++m_current;
            added = true;
        }
        first = false;
    }
    // The run goes on after the last line read (the end word's line).
    if (added)
        --m_current;
}

bool ScriptRun::prepareStatement()
{
    if (!lookupCommand())
        return false;
    const int number = m_command;
    // Variables, lists, blocks, separators and brace comments, in this
    // order. IF, RETURN, INPUT, GETNUM, DEFINE, LET, QUESTION, DATA and
    // AGGREGATE substitute where they need it; MENU its first line only.
    if (number == 39)
        SubstituteInStatement(false);
    else if (number != 40 && !(number >= 50 && number <= 55) && number != 68 && number != 101)
        SubstituteInStatement(true);
    readListsFor(number);
    if (StopRequested)
        return false;
    if (number == 61 && !ScriptOptions.value(0).contains(QLatin1Char(';')))
        readBlockUntil(QStringLiteral("ENDNOTE"));
    else if (number == 68)
        readBlockUntil(QStringLiteral("ENDDATA"));
    else if (number == 55)
        readBlockUntil(QStringLiteral("END"));
    else if (number == 36)
        readBlockUntil(QStringLiteral("ENDBOX"));
    else if (number == 39)
        readBlockUntil(QStringLiteral("ENDMENU"));
    if (IsSemicolonCommand(number))
        DeleteScriptText(QStringLiteral(";"));
    // BOX's text lines are read now.
    if (number == 36)
        SubstituteInStatement(true);
    for (QString &line : ScriptOptions)
        line = StripBraceComments(line);
    return !StopRequested;
}

void ScriptRun::finishStatement()
{
    // A stop leaves the caret where the error put it (the statement's first
    // line unless the error named another).
    if (UnknownOptionIndex >= 0)
        m_source.setCaret(statementLine(UnknownOptionIndex), 1);
    else if (!StopRequested && m_current < m_source.lineCount())
        m_source.setCaret(m_current + 1, 1);
    // Waiting events (Esc, Stop, a repaint) are taken at most every few
    // milliseconds: asking the event loop costs a system call, more than a
    // short statement itself. A statement that ran longer than that, and
    // the run's first one, are always followed by a look.
    if (escapeEnabled && (!m_sincePoll.isValid() || m_sincePoll.hasExpired(kPollMilliseconds))) {
        QCoreApplication::processEvents();
        m_sincePoll.start();
    }
}

void ScriptRun::run(int mode)
{
    g_run = this;
    ScriptRunning = true;
    StopRequested = false;
    escapeEnabled = true;
    m_variablesChosen = false;
    m_quit = false;
    m_last = 2000000000;
    m_current = 1;
    if (mode == kRunSelection) {
        if (m_source.hasSelection()) {
            const ScriptSelection s = m_source.selection();
            m_current = s.firstLine;
            m_last = s.lastLine;
            if (s.lastColumn < 2 && s.lastLine > s.firstLine)
                m_last = s.lastLine - 1;
        } else {
            m_current = m_last = m_source.caretLine();
        }
    } else if (mode == kRunFromCaret) {
        m_current = m_source.caretLine();
    }
    m_current = std::max(m_current, 1);
    ResetScriptVariables();
    gosubStack.clear();
    callStack.clear();
    m_labelsBuilt = false;
    m_sincePoll.invalidate();
    DemoDelay = 0;

    try {
        while (m_current <= m_source.lineCount() && m_current <= m_last && !StopRequested) {
            UnknownOptionIndex = -1;
            if (readStatement()) {
                for (;;) {
                    RedispatchStatement = false;
                    if (prepareStatement())
                        RunScriptCommand(*this);
                    finishStatement();
                    if (!RedispatchStatement || StopRequested)
                        break;
                }
            }
            ++m_current;
            // The end of a called script goes back to its caller, which
            // goes on after its CALL statement.
            while ((m_current > m_source.lineCount() || m_current > m_last) && !StopRequested
                   && !callStack.empty()) {
                ReturnFromCall();
                ++m_current;
            }
        }
    } catch (...) {
        endRun();
        throw;
    }
    endRun();
}

int ScriptRun::findLabel(const QString &target)
{
    if (!m_labelsBuilt) {
        m_labels.clear();
        const int count = m_source.lineCount();
        for (int n = 1; n <= count; ++n) {
            const QString line = m_source.line(n);
            if (!line.startsWith(QLatin1Char(':')))
                continue;
            qsizetype end = 1;
            while (end < line.size() && line.at(end) != QLatin1Char(' ') && line.at(end) != QLatin1Char(';'))
                ++end;
            const QString name = line.mid(1, end - 1).toUpper();
            if (!m_labels.contains(name))
                m_labels.insert(name, n);
        }
        m_labelsBuilt = true;
    }
    if (!target.contains(QLatin1Char(' ')) && !target.contains(QLatin1Char(';')))
        return m_labels.value(target, 0);
    // A target holding a blank: the label line must begin with it.
    const QString head = QLatin1Char(':') + target;
    const int count = m_source.lineCount();
    for (int n = 1; n <= count; ++n) {
        const QString line = m_source.line(n).toUpper();
        if (line.startsWith(head)
            && (line.size() == head.size() || line.at(head.size()) == QLatin1Char(' ')
                || line.at(head.size()) == QLatin1Char(';')))
            return n;
    }
    return 0;
}

void ScriptRun::endRun()
{
    HideScriptBackground();
    if (!StopRequested && m_variablesChosen) {
        if (ScriptRunHooks.showWindows)
            ScriptRunHooks.showWindows();
        if (PopUpStatChecked())
            ShowAnalysisWindow();
        if (TheChartBook().NbGPages() != GPagesAtStart && PopUpGraphChecked())
            ShowGraphWindow();
    }
    StopRequested = false;
    ScriptRunning = false;
    g_run = nullptr;
    UpdateMainMenus();
}

ScriptRunResult RunScriptSource(ScriptSource &source, int mode, const QString &fileName)
{
    ScriptRunResult result;
    if (g_run)
        return result;
    ScriptRun run(source, fileName);
    result.started = true;
    try {
        run.run(mode);
    } catch (const std::exception &e) {
        // An error escaping a command ends the run like a stopping error.
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    result.quit = run.quitRequested();
    return result;
}
