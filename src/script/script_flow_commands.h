#pragma once
// The script language's control flow, variables and run settings: GOTO,
// GOSUB, RETURN, IF, CALL, STOP, MENU, DEFINE and DIM, LET, SET, DELAY and
// TIMER. They work on the statement in ScriptOptions and the run in
// progress.
#include <QString>

void GotoCommand();
void GosubCommand();
void ReturnCommand();
void IfCommand();
void CallCommand();
void StopCommand();
void MenuCommand();
void DefineCommand();
void LetCommand();
void SetCommand();
void DelayCommand();
void TimerCommand();

// The stopping error of the evaluator's last error code.
void ReportEvaluatorError();
// Where CALL finds a relative name: the running script's folder, the
// script folder, then the current folder. Empty when none holds it.
QString ResolveCalledScript(const QString &name, const QString &runningScript);
