// The statement reader, the command lookup, the variable lists, blocks and
// the run's start and end.
#include "script_test_support.h"

#include "notebook/command_table.h"
#include "script/script_commands.h"
#include "script/script_readers.h"
#include "script/script_variables.h"

#include <QTimer>

namespace {

using Lines = QStringList;

TEST_F(ScriptTest, StatementsAreReadUpToASemicolonABlankLineOrTheEnd)
{
    struct Case
    {
        Lines script;
        Lines statement;
        int lastLine;
    } cases[] = {
        // "*" after blanks is no comment
        {{"FREQ A", "  * B;"}, {"FREQ A", "  * B;"}, 2},
        // a comment holding ";" ends the statement; comments are not kept
        {{"FREQ A", "* note;", "B;"}, {"FREQ A"}, 2},
        {{"FREQ A", "*note", "B;"}, {"FREQ A", "B;"}, 3},
        // a blank line ends a statement without ";"
        {{"FREQ A", "   ", "B;"}, {"FREQ A"}, 2},
        // labels are never kept
        {{":LOOP", "FREQ A;"}, {"FREQ A;"}, 2},
        // the last line ends it
        {{"FREQ A", "  B"}, {"FREQ A", "  B"}, 2},
        // only comments: nothing to run
        {{"* one", "* two;"}, {}, 2},
    };
    for (const Case &c : cases) {
        ScriptText source(c.script);
        ScriptRun run(source, QString());
        EXPECT_EQ(run.readStatement(), !c.statement.isEmpty()) << qPrintable(c.script.join('|'));
        EXPECT_EQ(ScriptOptions, c.statement) << qPrintable(c.script.join('|'));
        EXPECT_EQ(run.currentLine(), c.lastLine) << qPrintable(c.script.join('|'));
    }
}

TEST_F(ScriptTest, CommandWordsAreFoundInsideTheWordsOfTheTable)
{
    const std::pair<const char *, int> cases[] = {
        {"FREQ", 3},   {"QUENCY", 3},    {"FREQUENCY", 3}, {"TEST", 7},  {"T-TEST", 7}, {"IF", 40},
        {"RUN", 69},   {"RUNS", 19},     {"MCNEMAR", 20},  {"MATCH", 93}, {"QUIT", 43}, {"DIVERSITY", 84},
        {"AGGREGATE", 101}, {"FRE", -1}, {"", -1},         {"FOO", -1},
    };
    for (const auto &[word, number] : cases)
        EXPECT_EQ(LookupCommandWord(word), number) << word;
    // the whole list, in the order that gives each command its number
    const QStringList words = {
        "OPEN",       "LIST",      "DESC",      "FREQUENCY", "CROSSTAB",   "INTERRATERS", "BREAKDOWN", "T-TEST",
        "ONEWAY",     "GLMANOVA",  "CORRELATION", "REGRESSION", "MULTREG", "RELIABILITY", "SENSITIVITY",
        "TIME-SERIES", "SCED",     "BINOMIAL",  "CHISQUARE", "RUNS",       "MCNEMAR",     "MANN",      "WILCOXON",
        "SIGN",       "KS1",       "KS2",       "MOSES",     "KRUSKAL",    "MEDIAN",      "FRIEDMAN",  "NPAR",
        "BOOTSTRAP1", "BOOTSTRAP2", "RANDOM",   "FULL",      "MRESPONSE",  "BOX",         "QBOX",      "FILTER",
        "MENU",       "IF",        "GOTO",      "GOSUB",     "QUIT",       "STOP",        "WINDOW",    "BEEP",
        "SORT",       "PAUSE",     "DELAY",     "RETURN",    "INPUT",      "GETNUM",      "DEFINE",    "LET",
        "QUESTION",   "SCREEN",    "PICTURE",   "PLAY",      "TITLE",      "GRAPH",       "NOTE",      "RECORD",
        "CHART",      "RECODE",    "COMPUTE",   "RANK",      "SET",        "DATA",        "RUN",       "LOGISTIC",
        "FACTOR",     "ITEM",      "DIM",       "VARDEF",    "VLABELS",    "PRINT",       "SAVE",      "IMPORT",
        "APPENDFROM", "CLUSTER",   "CORANAL",   "PCO",       "PCA",        "DIVERSITY",   "CALL",      "TIMER",
        "DELETE",     "RENAME",    "BANNER",    "EXTRACT",   "NUMRECODE",  "DUMMY",       "MATCH ",    "XCOMPUTE",
        "EXPORT",     "NEW",       "IFCOMPUTE", "FORECAST",  "ACORR",      "WEIGHT",      "AGGREGATE",
    };
    EXPECT_EQ(ScriptCommandWords(), words);
}

TEST_F(ScriptTest, StoppingErrorsShowTheirTextOnceAndPutTheCaretOnTheLine)
{
    struct Case
    {
        Lines script;
        QString error;
        int caretLine;
    } cases[] = {
        {{"FOO Y;"}, "Unknown command: FOO", 1},
        {{"PAUSE;", " FREQ A;"}, "Unknown command: ", 2},
        {{"FRE A;"}, "Unknown command: FRE", 1},
        {{"CROSSTAB A BY ZZZ;"}, "VARIABLE ZZZ not found", 1},
        {{"FORECAST A", "  ZZ..B;"}, "Variable ZZ not found", 2},
        {{"FORECAST A..ZZ;"}, "VARIABLE ZZ not found", 1},
        {{"FORECAST A TO ZZ;"}, "Invalid variable range: TO ZZ", 1},
        {{"FORECAST TO B;"}, "Invalid variable range: TO B", 1},
        {{"FORECAST C TO A;"}, "Invalid variable range: C TO A", 1},
        {{"CROSSTAB A", "  B;"}, "Variable(s) definition missing", 2},
        {{"CROSSTAB BY A;"}, "Variable(s) definition missing", 1},
        {{"FULL A BY B;"}, "Command name expected", 1},
        {{"FULL SIGNAL BY G;"}, "Command name expected", 1},
        {{"MRESPONSE A B;"}, "Multiple response analysis type expected", 1},
        {{"PAUSE;", "FACTOR A;"}, CommandNotAvailableText("FACTOR"), 2},
    };
    // a command without a handler: the factor analysis's taken away here
    void (*const factor)() = FindAnalysisCommand("FACTOR")->handler;
    SetCommandHandler("FACTOR", nullptr);
    for (const Case &c : cases) {
        const QStringList shown = run(c.script);
        EXPECT_EQ(shown, QStringList{c.error}) << qPrintable(c.script.join('|'));
        EXPECT_EQ(text.caretLine(), c.caretLine) << qPrintable(c.script.join('|'));
        EXPECT_FALSE(ScriptRunning);
        EXPECT_FALSE(StopRequested);
    }
    SetCommandHandler("FACTOR", factor);

    DataFileName.clear();
    EXPECT_EQ(run({"FORECAST A;"}), QStringList{"No open file"});
}

TEST_F(ScriptTest, AStopReachesATightLoop)
{
    // Stop is pressed while a loop of short statements runs: the run ends
    // long before the loop would. Events are looked at between statements,
    // not necessarily after each one.
    QTimer::singleShot(30, [] { StopRequested = true; });
    EXPECT_TRUE(run({"LET NUMERIC $I = 0;", ":LOOP", "LET $I = $I + 1;", "IF $I < 2000000 THEN GOTO LOOP;",
                     "LET NUMERIC $DONE = 1;"})
                    .isEmpty());
    const qsizetype i = ScriptVarNames.indexOf("$I");
    ASSERT_GE(i, 0);
    EXPECT_LT(ScriptVarValues[i].mid(1).toDouble(), 2000000);
    EXPECT_EQ(ScriptVarNames.indexOf("$DONE"), -1);
    EXPECT_FALSE(ScriptRunning);
    EXPECT_FALSE(StopRequested);
    // with a stop pending before the run, the first statement is followed
    // by a look at the events, as it always was
    QTimer::singleShot(0, [] { StopRequested = true; });
    EXPECT_TRUE(run({"LET NUMERIC $A = 1;", "LET NUMERIC $B = 2;"}).isEmpty());
    EXPECT_NE(ScriptVarNames.indexOf("$A"), -1);
    EXPECT_EQ(ScriptVarNames.indexOf("$B"), -1);
}

TEST_F(ScriptTest, AStopRunsNothingMore)
{
    // the unknown command stops the run: the QUIT after it never runs
    EXPECT_EQ(run({"FOO;", "QUIT;"}).size(), 1);
    EXPECT_FALSE(result.quit);
    // STOP ends the run without a message
    EXPECT_TRUE(run({"PAUSE;", "STOP;", "FOO;"}).isEmpty());
    EXPECT_FALSE(ScriptRunning);
    EXPECT_FALSE(StopRequested);
    // QUIT ends the run and asks for the program's end
    EXPECT_TRUE(run({"QUIT;", "FOO;"}).isEmpty());
    EXPECT_TRUE(result.quit);
    // QUIT with an option it does not know is an error, not an exit
    EXPECT_EQ(run({"QUIT NOW;"}), QStringList{"Invalid option(s): NOW"});
    EXPECT_FALSE(result.quit);
}

TEST_F(ScriptTest, RunModesTakeTheSelectionOrStartAtTheCaret)
{
    const Lines script = {"PAUSE;", "FOO;", "BEEP;", "GRAPH;"};
    text = ScriptText(script);
    // a selection ending at column 1 of its last line leaves that line out
    text.select({1, 3, 2, 1});
    RunScriptSource(text, kRunSelection, QString());
    EXPECT_TRUE(errors().isEmpty());
    text.select({1, 1, 2, 2});
    RunScriptSource(text, kRunSelection, QString());
    EXPECT_EQ(errors(), QStringList{"Unknown command: FOO"});
    // no selection: the caret line only
    InteractionService::instance().clearShownBoxes();
    text.setCaret(3, 1);
    RunScriptSource(text, kRunSelection, QString());
    EXPECT_TRUE(errors().isEmpty());
    text.setCaret(2, 1);
    RunScriptSource(text, kRunSelection, QString());
    EXPECT_EQ(errors().size(), 1);
    // from the caret to the end
    InteractionService::instance().clearShownBoxes();
    text.setCaret(3, 1);
    RunScriptSource(text, kRunFromCaret, QString());
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(text.caretLine(), 4);
}

TEST_F(ScriptTest, VariableListsFillTheChooser)
{
    struct Case
    {
        QString statement;
        int kind;
        Lines y, x;
        QString left;
    } cases[] = {
        {"A B BY G / OPT;", 2, {"A", "B"}, {"G"}, "/ OPT;"},
        {"a with g;", 2, {"A"}, {"G"}, ";"},
        {"ALL;", 1, {"A", "B", "C", "D", "G", "SIGNAL"}, {}, ";"},
        {"B..D;", 1, {"B", "C", "D"}, {}, ";"},
        {"D..B;", 1, {"B", "C", "D"}, {}, ";"},
        {"A TO C BY G/X;", 2, {"A", "B", "C"}, {"G"}, "/X;"},
    };
    for (const Case &c : cases) {
        ScriptText source({c.statement});
        ScriptRun run(source, QString());
        ASSERT_TRUE(run.readStatement());
        run.readVariableLists(c.kind);
        EXPECT_EQ(TheChooser().DepList, c.y) << qPrintable(c.statement);
        EXPECT_EQ(TheChooser().IndepList, c.x) << qPrintable(c.statement);
        EXPECT_EQ(ScriptOptions.value(0), c.left) << qPrintable(c.statement);
        EXPECT_FALSE(TheChooser().VarList.contains(c.y.value(0))) << qPrintable(c.statement);
        EXPECT_EQ(NbVarY(), c.y.size());
    }
    EXPECT_TRUE(errors().isEmpty());
}

// A list of 100,000 names (in mixed case, over two lines) reads the same as
// a short one: every name in order, the options after "/" left.
TEST_F(ScriptTest, LongVariableListsReadEveryNameInOrder)
{
    QString first, second;
    Lines expected;
    for (int i = 0; i < 20000; ++i) {
        first += "a B c ";
        second += "D a ";
        expected << "A" << "B" << "C";
    }
    for (int i = 0; i < 20000; ++i)
        expected << "D" << "A";
    ScriptText source({first, second + "BY g / OPT;"});
    ScriptRun run(source, QString());
    ASSERT_TRUE(run.readStatement());
    run.readVariableLists(2);
    EXPECT_EQ(TheChooser().DepList, expected);
    EXPECT_EQ(TheChooser().IndepList, Lines({"G"}));
    EXPECT_EQ(ScriptOptions.join('|').trimmed(), "|/ OPT;");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ScriptTest, FullAnalysisTakesTheRecordedWordsAndWholeWordsOnly)
{
    struct Case
    {
        QString statement;
        int code;
        Lines y, x;
    } cases[] = {
        {"FULL KRUSKALL A BY G;", 23, {"A"}, {"G"}},
        {"FULL KRUSKAL A BY G;", 23, {"A"}, {"G"}},
        {"FULL T-TEST A B BY G;", 4, {"A", "B"}, {"G"}},
        {"FULL TTEST A BY G;", 4, {"A"}, {"G"}},
        {"FULL INTERRATERS A BY G;", 2, {"A"}, {"G"}},
        {"FULL CORANAL A B;", 28, {"A", "B"}, {}},
        {"FULL CLUSTER A B;", 29, {"A", "B"}, {}},
        // a variable whose name starts like an analysis word
        {"FULL SIGN SIGNAL BY G;", 18, {"SIGNAL"}, {"G"}},
        // the search of the first line when the word comes later
        {"FULL A BY G MANN;", 16, {"A"}, {"G"}},
    };
    for (const Case &c : cases) {
        FullAnalysisIndex = -1;
        const QStringList shown = run({c.statement});
        EXPECT_EQ(FullAnalysisIndex, c.code) << qPrintable(c.statement);
        EXPECT_EQ(TheChooser().DepList, c.y) << qPrintable(c.statement);
        EXPECT_EQ(TheChooser().IndepList, c.x) << qPrintable(c.statement);
        // the lists read, then the full-analysis handler runs; the analyses
        // without an engine here stop it at once
        EXPECT_FALSE(shown.contains(CommandNotAvailableText("FULL"))) << qPrintable(c.statement);
        // the MVSP analyses (26 to 30) are built
        EXPECT_FALSE(shown.contains("This version cannot run the command FULL " + c.statement.section(' ', 1, 1)))
            << qPrintable(shown.join('|'));
    }
}

TEST_F(ScriptTest, OneListCommandsReadTheirRecordedVariables)
{
    // DIVERSITY and FORECAST read one list: what the recorder writes reads back
    run({"DIVERSITY A B C;"});
    EXPECT_EQ(TheChooser().DepList, QStringList({"A", "B", "C"}));
    EXPECT_EQ(errors(), QStringList{"MVSP program not found"});  // not installed here
    EXPECT_TRUE(run({"FORECAST A B;", "ACORR C", "  D;", "IFCOMPUTE;", "PAUSE;"}).isEmpty());
    EXPECT_EQ(TheChooser().DepList, QStringList({"C", "D"}));
    // MRESPONSE: FREQUENCY reads one list, the others two
    run({"MRESPONSE FREQUENCY A B C;"});
    EXPECT_EQ(MultipleResponseKind, 1);
    EXPECT_EQ(TheChooser().DepList, QStringList({"A", "B", "C"}));
    run({"MRESPONSE CROSSTAB A B BY G;"});
    EXPECT_EQ(MultipleResponseKind, 2);
    EXPECT_EQ(TheChooser().IndepList, QStringList({"G"}));
    EXPECT_EQ(run({"MRESPONSE INTERRATERS A B;"}), QStringList{"Variable(s) definition missing"});
}

TEST_F(ScriptTest, BlocksEndAtTheirEndWordAndTheRunGoesOnAfterIt)
{
    ScriptText source({"BOX;", "Hello", "Weekend", "ENDBOX", "PAUSE;"});
    ScriptRun run(source, QString());
    ASSERT_TRUE(run.readStatement());
    ASSERT_TRUE(run.lookupCommand());
    run.readBlockUntil("ENDBOX");
    EXPECT_EQ(ScriptOptions, QStringList({";", "Hello", "Weekend", "ENDBOX"}));
    // the next statement read is the one after ENDBOX
    EXPECT_EQ(run.currentLine(), 4);

    // a QUESTION block ends at the first line holding END, even inside a word
    ScriptText question({"QUESTION Which day;", "Monday", "Weekend", "Later", "END"});
    ScriptRun q(question, QString());
    ASSERT_TRUE(q.readStatement());
    q.readBlockUntil("END");
    EXPECT_EQ(ScriptOptions, QStringList({"QUESTION Which day;", "Monday", "Weekend"}));
    EXPECT_EQ(q.currentLine(), 3);

    // at most 32 lines: the command line and 31 block lines
    Lines longBox{"BOX;"};
    for (int i = 1; i <= 40; ++i)
        longBox << QString("line %1").arg(i);
    longBox << "ENDBOX";
    ScriptText big(longBox);
    ScriptRun b(big, QString());
    ASSERT_TRUE(b.readStatement());
    b.readBlockUntil("ENDBOX");
    EXPECT_EQ(ScriptOptions.size(), 32);
    EXPECT_EQ(ScriptOptions.last(), "line 31");
    // a block that reaches the end of the script stops there
    ScriptText open({"BOX;", "one", "two"});
    ScriptRun o(open, QString());
    ASSERT_TRUE(o.readStatement());
    o.readBlockUntil("ENDBOX");
    EXPECT_EQ(ScriptOptions, QStringList({"BOX;", "one", "two"}));
}

TEST_F(ScriptTest, BraceCommentsLoseOnlyTheirFirstSpan)
{
    const std::pair<const char *, const char *> cases[] = {
        {"A {note} B {more} C", "A  B {more} C"},
        {"A } B { C", "A } B { C"},
        {"A } B {x} C", "A } B  C"},
        {"A {open", "A {open"},
        {"no braces", "no braces"},
    };
    for (const auto &[line, stripped] : cases)
        EXPECT_EQ(StripBraceComments(line), QString(stripped)) << line;
    // options inside braces never reach the command
    EXPECT_TRUE(run({"QUIT {NOW};"}).isEmpty());
    EXPECT_TRUE(result.quit);
}

TEST_F(ScriptTest, OneRunAtATime)
{
    ScriptRunResult second;
    ScriptText other({"FOO;"});
    QTimer::singleShot(0, [&] { second = RunScriptSource(other, kRunAll, QString()); });
    run({"PAUSE;", "PAUSE;"});
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(second.started);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_FALSE(ScriptRunActive());
}

TEST_F(ScriptTest, OpenNamesItsFileAndItsKind)
{
    EXPECT_EQ(run({"OPEN \"nowhere.dbf\";"}), QStringList{"Unable to locate file nowhere.dbf"});
    const QString other = home.root() + "notes.txt";
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(run({"OPEN '" + other + "';"}), QStringList{"Unknown file type: " + other});
    // SAVE without a target does nothing
    EXPECT_TRUE(run({"SAVE FILE=\"x\";"}).isEmpty());
    EXPECT_EQ(run({"SAVE NOTEBOOK FILE=\"x;"}), QStringList{"Closing \" character expected"});
}

} // namespace
