#pragma once
// The analysis commands: one row per command of the Statistics menu and of
// the script language that runs an analysis. The menu item and the script
// command reach the same handler through this table; the recorder writes
// the same word and list form back.
//
// Commands with an analysis code (AnalysisType) take their word and list
// form from the code's kind (notebook/apply_script_options.h), so each is
// declared once. Each engine adds its row here.
#include <QString>

#include <vector>

struct AnalysisCommand
{
    QString word;          // "T-TEST": what scripts write and recordings hold
    int analysisType;      // the AnalysisType; -1 for commands without one
    int listForm;          // 0 no variables, 1 one list, 2 Y list "by" X list
    void (*handler)();     // the handler run by the menu item and the script
    int titleText;         // message-table text of the page title (0 none)
    bool checkX;           // the lists RemoveNonNumericChoices checks
    bool checkY;
};

// Every command, in the order declared.
const std::vector<AnalysisCommand> &AnalysisCommands();
// The command of a word (compared without case) or of a code; null when
// there is none.
const AnalysisCommand *FindAnalysisCommand(const QString &word);
const AnalysisCommand *FindAnalysisCommandOfType(int analysisType);
