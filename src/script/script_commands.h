#pragma once
// The commands of the script language that the interpreter carries out
// itself (OPEN, SAVE, QUIT, STOP, BEEP, PAUSE ...), and the dispatch of a
// statement to its command.
#include <QString>

class ScriptRun;

// Carries out the statement in ScriptOptions as the run's command number
// says. A command that this version cannot carry out stops the run with a
// message naming it.
void RunScriptCommand(ScriptRun &run);

// The message of a command this version cannot carry out.
QString CommandNotAvailableText(const QString &word);
