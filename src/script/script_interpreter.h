#pragma once
// The script interpreter: runs a script statement by statement.
//
// A statement is read from the current line on: lines whose trimmed text is
// not empty and whose first column is neither "*" (comment) nor ":" (label)
// are kept, as they stand, in ScriptOptions; the statement ends at the
// script's last line, at a line holding ";" anywhere (comment and label
// lines too) or at a blank line. The command word is the first kept line
// upper-cased and cut at its first blank and first ";"; it names the first
// of the command words that contains it (a word under 4 characters must
// equal it). Then the variable lists go into the variable chooser, blocks
// are read, and the command runs: an analysis through the handler the menu
// item calls, the script language's own commands here. A stopping error
// shows its text, puts the caret on the offending line and ends the run
// after the statement; the end of a run always clears ScriptRunning and
// StopRequested.
//
// The script is read through a ScriptSource, so it runs the same from the
// script window and from a text in memory.
#include "script/script_source.h"
#include "script/script_window_commands.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Run modes: the whole script, the selection (or the caret line), from the
// caret line to the end, and the whole script at start-up.
inline constexpr int kRunAll = 0;
inline constexpr int kRunSelection = 1;
inline constexpr int kRunFromCaret = 2;
inline constexpr int kRunAtStart = 4;

// Set by a command that leaves a statement of its own to run in the same
// step (IF, a MENU choice).
extern bool RedispatchStatement;
// The analysis code chosen by FULL, read by the full-analysis handler.
extern int FullAnalysisIndex;
// The analysis word of MRESPONSE: 1 FREQUENCY, 2 CROSSTAB, 3 INTERRATERS.
extern int MultipleResponseKind;

// The command words as statements name them (the command table's script
// words upper-cased): the position is the command number.
const QStringList &ScriptCommandWords();
// The command number of a statement's command word, -1 when unknown.
int LookupCommandWord(const QString &word);

// The words after FULL and the analysis code each selects, with the number
// of variable lists its statement holds.
struct FullAnalysisName
{
    const char *word;
    int code;
    int lists;
};
const std::vector<FullAnalysisName> &FullAnalysisNames();

// The commands whose lines lose their first ";" before they run.
bool IsSemicolonCommand(int number);

class ScriptRun
{
public:
    ScriptRun(ScriptSource &source, const QString &fileName);

    // Runs in one of the modes above.
    void run(int mode);

    ScriptSource &source() { return m_source; }
    // The file of the script being run (empty for an untitled one).
    const QString &fileName() const { return m_fileName; }
    // The command number of the statement being run.
    int commandNumber() const { return m_command; }
    // The command word as the table holds it.
    QString commandWord() const;
    // The editor line of statement line index (from 0), as it was read.
    int statementLine(int index) const;
    // Puts the caret on statement line index (a stop leaves it there).
    void placeCaretOnStatementLine(int index);
    // QUIT was run: the program ends after the run.
    bool quitRequested() const { return m_quit; }
    void requestQuit() { m_quit = true; }
    // Variable lists were read during the run.
    bool variablesChosen() const { return m_variablesChosen; }
    // Events are processed between statements (SET ESCAPE).
    bool escapeEnabled = true;

    // The parts of a run, public for tests.
    // Reads the statement at the current line into ScriptOptions; false
    // when it holds no line to run (comments, labels, blank lines).
    bool readStatement();
    // Finds the command word; false (and a stop) when it is unknown.
    bool lookupCommand();
    // The command word found, the variable lists, blocks, separators and
    // brace comments read: the statement as its command gets it. False
    // when an error stopped the run.
    bool prepareStatement();
    // Reads one (kind 1) or two (kind 2) variable lists into the chooser.
    void readVariableLists(int kind);
    // Adds the lines up to and including the one holding endWord.
    void readBlockUntil(const QString &endWord);
    int currentLine() const { return m_current; }
    void setCurrentLine(int line) { m_current = line; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // The line of the label ":target" (upper case), 0 when none: the first
    // line whose text in upper case is ":" + target, alone or followed by a
    // blank or ";". Looked up in a table built once per script text.
    int findLabel(const QString &target);
    // The script text was replaced (CALL and its return).
    void scriptTextReplaced() { m_labelsBuilt = false; }

    // GOSUB's return lines, at most kMaxGosubDepth.
    std::vector<int> gosubStack;
    // One entry per active CALL: the calling script and the CALL's line.
    struct CallEntry
    {
        QString file;
        int line = 0;
    };
    std::vector<CallEntry> callStack;

private:
    void readListsFor(int number);
    void readFullAnalysisLists();
    void readMultipleResponseLists();
    bool parseListLine(int index, bool &inX);
    void finishStatement();
    void endRun();

    ScriptSource &m_source;
    QString m_fileName;
    int m_current = 1;
    int m_last = 2000000000;
    int m_command = -1;
    std::vector<int> m_lineNumbers;
    QHash<QString, int> m_labels;
    bool m_labelsBuilt = false;
    // Since events were last processed between statements.
    QElapsedTimer m_sincePoll;
    bool m_variablesChosen = false;
    bool m_quit = false;
};

inline constexpr int kMaxGosubDepth = 100;
// Events are processed between statements at most this often.
inline constexpr qint64 kPollMilliseconds = 5;

// At the end of a called script, and for STOP: the calling script is loaded
// again and goes on after its CALL. False when there is no caller.
bool ReturnFromCall();

// The run in progress, or null.
ScriptRun *CurrentScriptRun();
// A run is in progress.
bool ScriptRunActive();

// What a finished run reports.
struct ScriptRunResult
{
    bool started = false;  // false: another run was active
    bool quit = false;     // QUIT was run
};

// Runs the source in a mode. Refused (nothing happens) while a run is
// active: one run at a time.
ScriptRunResult RunScriptSource(ScriptSource &source, int mode, const QString &fileName);

// Where a run reaches the windows; the main block fills them, and every
// member may stay unset.
struct ScriptRunServices
{
    // The end of a run that chose variables shows the notebook, chart and
    // script windows.
    std::function<void()> showWindows;
    // OPEN of a notebook: the notebook window asks to save the one it
    // shows, then reads the file and shows it. Unset: the file is read
    // into the notebook.
    std::function<void(const QString &file)> openNotebook;
    // SAVE NOTEBOOK [FILE=]: the notebook window saves under `file` (empty:
    // its own name). Unset: saved when a file is named.
    std::function<void(const QString &file)> saveNotebook;
    // PRINT NOTEBOOK: the notebook window prints the items PrintFromPage to
    // PrintToPage without a dialog. Unset: the command cannot run.
    std::function<void()> printNotebook;
    // SAVE SCRIPT [FILE=]: the script window saves under `file` (empty:
    // its own name). Unset: nothing is saved.
    std::function<void(const QString &file)> saveScript;
    // OPEN of a chart book: the chart window asks to save the book it
    // holds, then appends the file's pages. SAVE CHART [FILE=]: it saves
    // under `file` (empty: its own name). PRINT CHART: it prints the pages
    // PrintFromPage..PrintToPage. Unset: these commands cannot run.
    std::function<void(const QString &file)> openChart;
    std::function<void(const QString &file)> saveChart;
    std::function<void()> printChart;
    // SET: the preferences of the run are shown by the windows (toolbar,
    // status bar, hints). Unset: nothing to show.
    std::function<void()> applyPreferences;
    // WINDOW: the screen's size in pixels (unset: 1024 x 768); puts window
    // 1 notebook, 2 data, 3 chart, 4 script where the placement says (-1
    // values stay), shows it (and the main window) unless silent, then
    // state 1 minimises, 2 restores, 3 maximises it. CASCADE (false) and
    // TILE (true) arrange the children. Unset: WINDOW does nothing.
    std::function<QSize()> screenSize;
    std::function<void(int window, const ScriptWindowPlacement &placement, int state, bool silent)> placeWindow;
    std::function<void(bool tile)> arrangeWindows;
    // NEW NOTEBOOK and NEW CHART through the windows, which ask to save
    // first. Unset: the notebook or chart book is emptied.
    std::function<void()> newNotebook;
    std::function<void()> newChartBook;
};
extern ScriptRunServices ScriptRunHooks;
