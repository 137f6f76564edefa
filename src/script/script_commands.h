#pragma once
// The commands of the script language that the interpreter carries out
// itself, as the command table's handlers (notebook/command_table.h), and
// the dispatch of a statement to its command. The handlers work on the
// statement in ScriptOptions and on the run in progress.
#include <QString>

class ScriptRun;

// Carries out the statement in ScriptOptions through the command table's
// handler of the run's command number. A command without a handler stops
// the run with a message naming it.
void RunScriptCommand(ScriptRun &run);

// Gives the command table the handlers of the commands below (done once;
// later calls do nothing). The main block calls it at start-up and every
// script run makes sure of it.
void RegisterScriptCommands();

// The message of a command this version cannot carry out.
QString CommandNotAvailableText(const QString &word);

// OPEN: a data table (.DB, .DBF), a notebook (.QNB) or a chart book
// (.CHX), by extension.
void OpenCommand();
// SAVE NOTEBOOK, SAVE CHART, SAVE SCRIPT, with FILE="name".
void SaveCommand();
// PRINT NOTEBOOK and PRINT CHART [FROM=n] [TO=n] (PrintFromPage,
// PrintToPage); PRINT DATA does nothing.
void PrintCommand();
// QUIT: the run ends and the program with it.
void QuitCommand();
// BEEP: the system beep (with a screen).
void BeepCommand();
// PAUSE, GRAPH, IFCOMPUTE, FORECAST and ACORR do nothing beyond reading
// their statement.
void NoActionCommand();
// MRESPONSE: the multiple-response analysis its FREQUENCY, CROSSTAB or
// INTERRATERS names.
void MultipleResponseCommand();
