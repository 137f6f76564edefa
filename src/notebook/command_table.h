#pragma once
// The command table: one row per command of the Statistics menu and of the
// script language. The menu item and the script statement reach the same
// handler through it; the recorder writes the same word and list form back.
//
// The script language's commands come first, in the order of its command
// list: a statement's command number is its row's scriptNumber (0 to 101).
// Rows of analyses recorded under other words follow (the multiple-response
// analyses, partial correlation), without a script number.
//
// Commands with an analysis code (AnalysisType) take their word and list
// form from the code's kind (analysis/apply_script_options.h), so each is
// declared once. A command without a handler is not built yet: its menu
// item stays disabled and its statement stops a script with a message.
// The analyses' handlers are in the table; the commands the interpreter
// carries out itself get theirs when the script language registers them.
#include <QString>

#include <vector>

struct AnalysisCommand
{
    QString word;          // "T-TEST": what scripts write and recordings hold
    int analysisType;      // the AnalysisType; -1 for commands without one
    int listForm;          // recorded lists: 0 none, 1 one list, 2 Y list "by" X list
    void (*handler)();     // the handler run by the menu item and the script
    int titleText;         // message-table text of the page title (0 none)
    bool checkX;           // the lists RemoveNonNumericChoices checks
    bool checkY;
    int scriptNumber = -1;  // position in the script's command list; -1 none
    // The variable lists a script statement of the command holds: 0 none
    // (or read by the command itself), 1 one list, 2 Y list then BY or
    // WITH and X list, -1 the command's own rules (FULL, MRESPONSE).
    int scriptLists = 0;
};

// Every command, in the order declared.
const std::vector<AnalysisCommand> &AnalysisCommands();
// Gives the command of a word (spelled as in the table) its handler; the
// script language registers the commands it carries out itself this way
// (script/script_commands.h). False when no command has the word.
bool SetCommandHandler(const QString &word, void (*handler)());
// The command of a word (compared without case) or of a code; null when
// there is none.
const AnalysisCommand *FindAnalysisCommand(const QString &word);
const AnalysisCommand *FindAnalysisCommandOfType(int analysisType);

// The number of script commands, and the command of a script number (null
// outside 0 to kScriptCommandCount - 1).
inline constexpr int kScriptCommandCount = 102;
const AnalysisCommand *ScriptCommandOfNumber(int number);
