/*
 * Holds the table that links command words, analysis codes and script numbers to handlers, title
 * texts and numeric checks. The table is built on the first access: the script commands are
 * listed, their count is checked, they are numbered by place, and a few analyses without a script
 * number are appended. Lookups by word, code or number then walk or index this one vector, and
 * SetCommandHandler changes a handler in it. Since the vector does not grow after it is built,
 * pointers and references to its entries stay valid.
 */
#include "notebook/command_table.h"

#include "notebook/analysis_handlers.h"
#include "notebook/bridge_handlers.h"
#include "notebook/crosstab_handlers.h"
#include "notebook/frequency_handlers.h"
#include "notebook/glm_handlers.h"
#include "notebook/list_cases_handler.h"
#include "notebook/mvsp_handlers.h"
#include "notebook/npar_handlers.h"
#include "notebook/regression_handlers.h"
#include "notebook/resampling_handlers.h"
#include "notebook/series_handlers.h"
#include "analysis/apply_script_options.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

// A command with an analysis code: word and list form come from its kind.
AnalysisCommand typed(int analysisType, void (*handler)() = nullptr, int titleText = 0, bool checkX = false,
                      bool checkY = false)
{
    // Throwing here makes a code without a kind show up when the table is built, not when its
    // command is first used.
    const AnalysisKind *kind = FindAnalysisKind(analysisType);
    if (!kind)
        throw std::logic_error("analysis command without a kind");
    // The last two values, script number -1 and 0 lists, are placeholders that the numbering loop
    // overwrites for script commands.
    return {QLatin1String(kind->word), analysisType, kind->listForm, handler, titleText, checkX, checkY, -1, 0};
}

// For words without an analysis code. The list form has no kind to come from and must be given,
// and FindAnalysisCommandOfType cannot find the entry, so it is reached by word or script number.
AnalysisCommand untyped(const char *word, int listForm, void (*handler)() = nullptr, int titleText = 0,
                        bool checkX = false, bool checkY = false)
{
    return {QLatin1String(word), -1, listForm, handler, titleText, checkX, checkY, -1, 0};
}

// A command of the script language that the interpreter carries out itself
// (no analysis code, no recorded variables); its handler is registered by
// the script language.
AnalysisCommand language(const char *word)
{
    // The null handler stays until SetCommandHandler replaces it.
    return {QLatin1String(word), -1, 0, nullptr, 0, false, false, -1, 0};
}

// The lists the interpreter reads for a script command number.
int scriptListsOf(int number)
{
    // LIST, DESC, FREQUENCY, CORRELATION, RELIABILITY, TIME-SERIES,
    // BINOMIAL, CHISQUARE, RUNS, KS1, FRIEDMAN, NPAR, BOOTSTRAP1, FACTOR,
    // ITEM, VARDEF, VLABELS, CLUSTER, CORANAL, PCO, PCA, DIVERSITY (so that
    // its recorded variables read back), DELETE, RENAME, FORECAST, ACORR,
    // AGGREGATE.
    static const int oneList[] = {1,  2,  3,  10, 13, 15, 17, 18, 19, 24, 29, 30, 31, 71,
                                  72, 74, 75, 80, 81, 82, 83, 84, 87, 88, 98, 99, 101};
    // By their place in the table these are FULL and MRESPONSE; -1 sets them apart from the
    // commands with 0, 1 or 2 lists.
    if (number == 34 || number == 35)
        return -1;
    // Must be tested before the range below, which spans many of these numbers: 10 (CORRELATION)
    // lies between 4 and 33 but reads one list.
    if (std::find(std::begin(oneList), std::end(oneList), number) != std::end(oneList))
        return 1;
    // What is left of the range reads an X and a Y list, for example 7 (T-TEST); 70 and 89 are the
    // logistic regression and the banner tables.
    if ((number >= 4 && number <= 33) || number == 70 || number == 89)
        return 2;
    // The other commands, such as 40 (IF), read no variable list.
    return 0;
}

} // namespace

namespace {

std::vector<AnalysisCommand> &commandTable()
{
    // The lambda runs once, on the first call. If it throws, the static stays unbuilt and the next
    // call tries again.
    static std::vector<AnalysisCommand> commands = [] {
        // The place of an entry is its script number, counted from 0, so OPEN is 0 and DESC is 2.
        // An entry put in the middle shifts the later numbers, and the number lists in
        // scriptListsOf must then be changed with them. The order is not that of the analysis
        // codes: code 21 stands after 22 and 23.
        std::vector<AnalysisCommand> c = {
            language("OPEN"),
            untyped("LIST", 1, List2Click, 129),
            untyped("DESC", 1, Descriptives2Click, 49, true, true),
            typed(0, Frequency1click, 962),
            typed(1, Contigency1Click, 29),
            typed(2, Interraters1Click, 544),
            typed(3, Breakdown2Click, 40, true, true),
            // 511 independent, 512 paired samples
            typed(4, Ttest1Click, 511, true, true),
            typed(5, Oneway1Click, 41, true, true),
            // only the dependent variable must be numeric
            typed(6, GLMAnova1Click, 418, false, true),
            typed(7, Correlation1Click, 360, true, true),
            typed(8, Regression1Click, 30, true, true),
            typed(9, Multipleregression1Click, 406, true, true),
            typed(10, Reliability1Click, 414, true, true),
            typed(11, Sensitivity1Click, 415, true, true),
            untyped("TIME-SERIES", 1, Timeseries1Click, 407, true, true),
            // only the outcome must be numeric
            untyped("SCED", 2, Singlecasedesign1Click, 416, false, true),
            typed(12, Binomial1Click, 408, true, true),
            typed(13, Chisquare1Click, 409, true, true),
            typed(14, Runstest1Click, 410, true, true),
            typed(15, McNemar1Click, 411, true, true),
            typed(16, MannWhithney1Click, 31, true, true),
            typed(17, Wilcoxon1Click, 32, true, true),
            typed(18, Signtest1Click, 33, true, true),
            typed(19, KS1Click, 132, true, true),
            typed(20, KS2Click, 34, true, true),
            typed(22, Mosestest1Click, 35, true, true),
            typed(23, KruskallWallis1Click, 36, true, true),
            typed(21, Mediantest1Click, 37, true, true),
            untyped("FRIEDMAN", 2, Friedman1Click, 260, true, true),
            untyped("NPAR", 2, Nparmatrix1Click, 355, true, true),
            untyped("BOOTSTRAP1", 1, Bootstrap1Click, 413, true, true),
            untyped("BOOTSTRAP2", 2, [] { Bootstrap2Click(true); }, 38, true, true),
            untyped("RANDOM", 2, [] { Bootstrap2Click(false); }, 39, true, true),
            // the analysis comes from the word after FULL
            {QStringLiteral("FULL"), -1, 0, Fullanalysis1Click, 412, false, false, -1, 0},
            language("MRESPONSE"),
            language("BOX"),
            language("QBOX"),
            language("FILTER"),
            language("MENU"),
            language("IF"),
            language("GOTO"),
            language("GOSUB"),
            language("QUIT"),
            language("STOP"),
            language("WINDOW"),
            language("BEEP"),
            language("SORT"),
            language("PAUSE"),
            language("DELAY"),
            language("RETURN"),
            language("INPUT"),
            language("GETNUM"),
            language("DEFINE"),
            language("LET"),
            language("QUESTION"),
            language("SCREEN"),
            language("PICTURE"),
            language("PLAY"),
            language("TITLE"),
            language("GRAPH"),
            language("NOTE"),
            language("RECORD"),
            language("CHART"),
            language("RECODE"),
            language("COMPUTE"),
            language("RANK"),
            language("SET"),
            language("DATA"),
            language("RUN"),
            typed(24, Logistic1Click, 547, true, true),
            typed(25, EFA1Click, 0, true, true),
            typed(48, Item1Click),
            language("DIM"),
            language("VARDEF"),
            language("VLABELS"),
            language("PRINT"),
            language("SAVE"),
            language("IMPORT"),
            language("APPENDFROM"),
            typed(29, Cluster1Click, 539, true, true),
            typed(28, Corresp1Click, 541, true, true),
            typed(27, PCO1Click, 564, true, true),
            typed(26, PCA1Click, 563, true, true),
            typed(30, Diversity1Click, 542, true, true),
            language("CALL"),
            language("TIMER"),
            language("DELETE"),
            language("RENAME"),
            typed(49, Banner1Click, 1021),
            typed(50, Extract1Click, 1011),
            language("NUMRECODE"),
            language("DUMMY"),
            // The blank keeps MAT from finding MATCH (words under four
            // letters must equal their command).
            language("MATCH "),
            language("XCOMPUTE"),
            language("EXPORT"),
            language("NEW"),
            language("IFCOMPUTE"),
            language("FORECAST"),
            language("ACORR"),
            language("WEIGHT"),
            language("AGGREGATE"),
        };
        // Checked before the numbering, which indexes the vector up to kScriptCommandCount - 1.
        // Only the count is compared; keeping the order is up to whoever edits the list.
        if (c.size() != std::size_t(kScriptCommandCount))
            throw std::logic_error("the script command list must hold every command once");
        // Numbers only the entries present so far. Those appended below keep script number -1 and
        // 0 lists, and are found by word or analysis code.
        for (int i = 0; i < kScriptCommandCount; ++i) {
            c[std::size_t(i)].scriptNumber = i;
            c[std::size_t(i)].scriptLists = scriptListsOf(i);
        }
        // Analyses recorded under words no statement starts with.
        c.push_back(typed(45, MultFreq1Click, 548));
        c.push_back(typed(46, MultContingency1Click, 549));
        c.push_back(typed(47, MultInterRaters1Click, 550));
        c.push_back(typed(55, RoveRozoelation, 0, true, true));
        return c;
    }();
    return commands;
}

} // namespace

const std::vector<AnalysisCommand> &AnalysisCommands()
{
    return commandTable();
}

// The word must match exactly, case and blanks included, so the entry for MATCH is found only with
// its trailing blank. Gives false, with nothing changed, when no entry has the word.
bool SetCommandHandler(const QString &word, void (*handler)())
{
    for (AnalysisCommand &command : commandTable())
        if (command.word == word) {
            command.handler = handler;
            return true;
        }
    return false;
}

// Relies on the script commands standing first in the table in number order, so the number is the
// index. The appended analyses lie past the limit and give null.
const AnalysisCommand *ScriptCommandOfNumber(int number)
{
    if (number < 0 || number >= kScriptCommandCount)
        return nullptr;
    return &AnalysisCommands()[std::size_t(number)];
}

// Compares whole words without regard to case: "desc" finds DESC, "des" gives null. The first
// match wins.
const AnalysisCommand *FindAnalysisCommand(const QString &word)
{
    for (const AnalysisCommand &command : AnalysisCommands())
        if (command.word.compare(word, Qt::CaseInsensitive) == 0)
            return &command;
    return nullptr;
}

const AnalysisCommand *FindAnalysisCommandOfType(int analysisType)
{
    // Commands without an analysis code hold -1, so without this test a search for -1 would give
    // OPEN, the first entry.
    if (analysisType < 0)
        return nullptr;
    for (const AnalysisCommand &command : AnalysisCommands())
        if (command.analysisType == analysisType)
            return &command;
    return nullptr;
}
