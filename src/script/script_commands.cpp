/*
 * Connects script command words with the functions that run them, and holds the handlers for
 * opening, saving, printing and ending. RunScriptCommand is the way in: it makes sure the handlers
 * are registered in the command table, finds the entry by the run's command number and calls it.
 * Handlers take their arguments from the shared statement in ScriptOptions. Work that belongs to a
 * window goes through ScriptRunHooks; where a hook is not set, notebooks are read and written
 * directly, while charts and printing report that the command is not available.
 */
#include "script/script_commands.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/shell_services.h"
#include "data/data_set.h"
#include "notebook/command_table.h"
#include "notebook/notebook_file.h"
#include "notebook/run_protocol.h"
#include "script/script_box_commands.h"
#include "script/script_data_commands.h"
#include "script/script_flow_commands.h"
#include "script/script_interpreter.h"
#include "script/script_readers.h"
#include "script/script_recode_commands.h"
#include "script/script_table_commands.h"
#include "script/script_window_commands.h"
#include "script/script_variable_commands.h"

#include <QFileInfo>

#include <stdexcept>
#include <string>

QString CommandNotAvailableText(const QString &word)
{
    return QStringLiteral("This version cannot run the command ") + word;
}

void OpenCommand()
{
    const ScriptRun *run = CurrentScriptRun();
    const QString name = TakeFirstArgument();
    // The running script's file name is passed along for resolving the name; with no current run
    // it is empty.
    const QString file = ResolveScriptFile(name, run ? run->fileName() : QString());
    if (!QFileInfo(file).isFile()) {
        ScriptError(GetIntlString(674) + name);
        return;
    }
    // Only the part after the last dot decides, in capitals: "sales.old.dbf" counts as DBF.
    const QString extension = QFileInfo(file).suffix().toUpper();
    if (extension == QLatin1String("DB") || extension == QLatin1String("DBF") || extension == QLatin1String("KPRJ")
        || extension == QLatin1String("KPJ")) {
        // A file that did not open has said why; the script stops there
        // rather than failing later with "No open file".
        if (!TheDataSet().OpenDataFile(file)) {
            StopRequested = true;
            HideScriptBackground();
        }
    } else if (extension == QLatin1String("QNB")) {
        // With the hook set, loading is left to it. Otherwise the file is read into the shared
        // notebook, and a failure is shown as a message without calling ScriptError.
        if (ScriptRunHooks.openNotebook) {
            ScriptRunHooks.openNotebook(file);
        } else {
            QString error;
            if (!ReadNotebookFile(file, TheNotebook(), &error))
                ShowErrorMessage(error);
        }
    } else if (extension == QLatin1String("CHX")) {
        // A chart has no direct way to load as a notebook has, so without the hook this is a
        // script error naming the file.
        if (ScriptRunHooks.openChart)
            ScriptRunHooks.openChart(file);
        else
            ScriptError(CommandNotAvailableText(QStringLiteral("OPEN ") + QFileInfo(file).fileName()));
    } else {
        ScriptError(GetIntlString(673) + file);
    }
}

void SaveCommand()
{
    // The result is the 1-based place in the list, 0 when no word matches: 1 NOTEBOOK, 2 CHART, 3
    // SCRIPT. The branches below depend on this order.
    const int target = MatchKeywordList(QStringLiteral("NOTEBOOK,CHART,SCRIPT"), false);
    const QString file = TakeQuotedOption(QStringLiteral("FILE"), QString());
    // Runs after FILE has been copied out, so an equals sign or semicolon within the file name is
    // not touched.
    for (QString &line : ScriptOptions) {
        line.remove(QLatin1Char('='));
        line.remove(QLatin1Char(';'));
    }
    if (!ScriptRunsWithoutDialog() || target == 0)
        return;
    if (target == 1) {
        // An empty name stays empty and does not become a bare extension; the hook receives it
        // that way. The direct save below needs a name and is skipped without one.
        const QString notebookFile = file.isEmpty() ? file : ReplaceExtension(file, QStringLiteral(".QNB"));
        if (ScriptRunHooks.saveNotebook) {
            ScriptRunHooks.saveNotebook(notebookFile);
        } else if (!file.isEmpty()) {
            QString error;
            SaveNotebookFile(TheNotebook(), notebookFile, &error);
            if (!error.isEmpty())
                ShowErrorMessage(error);
        }
    } else if (target == 2) {
        if (ScriptRunHooks.saveChart)
            ScriptRunHooks.saveChart(file.isEmpty() ? file : ReplaceExtension(file, QStringLiteral(".CHX")));
        else
            ScriptError(CommandNotAvailableText(QStringLiteral("SAVE CHART")));
    } else if (ScriptRunHooks.saveScript) {
        ScriptRunHooks.saveScript(file.isEmpty() ? file : ReplaceExtension(file, QStringLiteral(".SCR")));
    }
}

void PrintCommand()
{
    const int target = MatchKeywordList(QStringLiteral("NOTEBOOK,DATA,CHART,SCRIPT"), false);
    // The page range is shared state, so it is reset first; otherwise the range of an earlier
    // PRINT would apply to this one. -1 stands for a limit not given.
    PrintFromPage = -1;
    PrintToPage = -1;
    // FROM and TO are read only for the notebook and the chart, and before the test below, so the
    // statement is processed even when nothing is printed.
    if (target == 1 || target == 3) {
        PrintFromPage = GetScriptIntOption(QStringLiteral("FROM"), -1, false);
        PrintToPage = GetScriptIntOption(QStringLiteral("TO"), -1, false);
    }
    if (!ScriptRunsWithoutDialog())
        return;
    // The case numbers follow the keyword list above: 1 NOTEBOOK, 2 DATA, 3 CHART, 4 SCRIPT.
    // Reordering that list means renumbering the cases.
    switch (target) {
    case 2:
        break;  // PRINT DATA does nothing
    case 3:
        if (ScriptRunHooks.printChart)
            ScriptRunHooks.printChart();
        else
            ScriptError(CommandNotAvailableText(QStringLiteral("PRINT CHART")));
        break;
    case 1:
        if (ScriptRunHooks.printNotebook)
            ScriptRunHooks.printNotebook();
        else
            ScriptError(CommandNotAvailableText(QStringLiteral("PRINT NOTEBOOK")));
        break;
    case 4:
        ScriptError(CommandNotAvailableText(QStringLiteral("PRINT SCRIPT")));
        break;
    default:
        break;
    }
}

void QuitCommand()
{
    if (!ScriptRunsWithoutDialog())
        return;
    // The quit request is recorded on the run itself, while StopRequested is set even when there
    // is no current run.
    if (ScriptRun *run = CurrentScriptRun())
        run->requestQuit();
    StopRequested = true;
}

void BeepCommand()
{
    if (ScriptRunsWithoutDialog())
        InteractionService::instance().sound();
}

// Gives a word a handler that does nothing. Without one, RunScriptCommand would report the word as
// a command that is not available.
void NoActionCommand() {}

void MultipleResponseCommand()
{
    static const char *const words[] = {"MRESPONSE FREQUENCY", "MRESPONSE CROSSTAB", "MRESPONSE INTERRATERS"};
    // Keeps the index into words within 0 to 2; any other kind ends the command without a message.
    if (MultipleResponseKind < 1 || MultipleResponseKind > 3)
        return;
    // The three kinds map to command types 45 to 47. Kind 2 looks up type 46 and, if that has no
    // handler, reports "MRESPONSE CROSSTAB".
    const AnalysisCommand *command = FindAnalysisCommandOfType(44 + MultipleResponseKind);
    if (command && command->handler)
        command->handler();
    else
        ScriptError(CommandNotAvailableText(QLatin1String(words[MultipleResponseKind - 1])));
}

void RegisterScriptCommands()
{
    // Initialising a static local runs the table once, even with several threads. If it throws,
    // the static stays uninitialised and the next call tries again.
    static const bool registered = [] {
        // Words are passed on exactly as spelled here, including the blank at the end of "MATCH ".
        // Two words may share a handler; MessageBoxCommand then tells its forms apart by the
        // command number.
        const struct
        {
            const char *word;
            void (*handler)();
        } rows[] = {
            {"OPEN", OpenCommand},
            {"MRESPONSE", MultipleResponseCommand},
            {"QUIT", QuitCommand},
            {"STOP", StopCommand},
            {"BEEP", BeepCommand},
            {"PAUSE", NoActionCommand},
            {"GRAPH", NoActionCommand},
            {"SAVE", SaveCommand},
            {"PRINT", PrintCommand},
            {"IFCOMPUTE", NoActionCommand},
            {"FILTER", FilterCommand},
            {"SORT", SortCommand},
            {"COMPUTE", ComputeCommand},
            {"XCOMPUTE", XComputeCommand},
            {"RECODE", RecodeCommand},
            {"NUMRECODE", NumRecodeCommand},
            {"DUMMY", DummyCommand},
            {"RANK", RankCommand},
            {"AGGREGATE", AggregateCommand},
            {"GOTO", GotoCommand},
            {"GOSUB", GosubCommand},
            {"RETURN", ReturnCommand},
            {"IF", IfCommand},
            {"CALL", CallCommand},
            {"MENU", MenuCommand},
            {"DEFINE", DefineCommand},
            {"DIM", DefineCommand},
            {"LET", LetCommand},
            {"SET", SetCommand},
            {"DELAY", DelayCommand},
            {"TIMER", TimerCommand},
            {"BOX", MessageBoxCommand},
            {"QBOX", MessageBoxCommand},
            {"INPUT", ValuePromptCommand},
            {"GETNUM", ValuePromptCommand},
            {"QUESTION", QuestionCommand},
            {"SCREEN", ScreenCommand},
            {"TITLE", TitleCommand},
            {"NOTE", NoteCommand},
            {"PICTURE", PictureCommand},
            {"PLAY", PlayCommand},
            {"WINDOW", WindowCommand},
            {"CHART", ChartCommand},
            {"NEW", NewCommand},
            {"RUN", RunCommand},
            {"RECORD", RecordCommand},
            {"WEIGHT", WeightCommand},
            {"IMPORT", ImportCommand},
            {"APPENDFROM", AppendFromCommand},
            {"EXPORT", ExportCommand},
            {"MATCH ", MatchCommand},
            {"DATA", DataCommand},
            {"VARDEF", VardefCommand},
            {"VLABELS", VlabelsCommand},
            {"DELETE", DeleteCommand},
            {"RENAME", RenameCommand},
            // FORECAST and ACORR read their variable list and do nothing more.
            {"FORECAST", NoActionCommand},
            {"ACORR", NoActionCommand},
        };
        // A word that SetCommandHandler refuses is a programming error, so it throws at the first
        // registration and does not wait until a script uses that word.
        for (const auto &row : rows)
            if (!SetCommandHandler(QLatin1String(row.word), row.handler))
                throw std::logic_error("no script command " + std::string(row.word));
        return true;
    }();
    (void)registered;
}

void RunScriptCommand(ScriptRun &run)
{
    // Must come before the lookup, because the handler is read from the table that registration
    // fills. Later calls cost almost nothing.
    RegisterScriptCommands();
    const AnalysisCommand *command = ScriptCommandOfNumber(run.commandNumber());
    // A number without an entry and an entry without a handler end the same way, with a script
    // error naming the word.
    if (command && command->handler)
        command->handler();
    else
        ScriptError(CommandNotAvailableText(run.commandWord()));
}
