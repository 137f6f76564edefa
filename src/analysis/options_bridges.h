#pragma once
// The option dialogs of the analyses that outside programs carry out:
// factor analysis (TOpEfa), logistic regression (TOpLogistic) and item
// analysis (TOpQuorix), and how their programs are found.
#include <QString>

class OptionSet;

// The program a dialog runs: programName in the program folder (matched
// without case), else the absolute path kept under key "ExternalProgram" of
// the dialog's settings section, else (with locate) the locate dialog,
// whose pick is kept under that key; dialogPath (the dialog's hidden
// program edit) is tried after the key. Only an absolute path to an executable
// file counts: a bare or relative name is never looked up in the current
// folder. Empty when none.
QString FindBridgeProgram(const QString &section, const QString &programName, bool locate,
                          const QString &dialogPath = {});

// The factor dialog's enabling rules (RefreshButton): the communality
// estimate, Heywood and the iterations for Principal Axis only; the
// Q-type's automatic assignment and loading only with Q-type; descriptives
// and correlations only without it; the rotated solution only with
// Varimax; the membership only with the automatic assignment checked and
// enabled; the number of factors when neither radio button is checked.
void RefreshEfaControls(OptionSet &set);

// The item analysis's answer-key check: empty when every chosen variable
// has an answer key, else "Missing key values: " and the names without one.
QString MissingAnswerKeys();

// The three lines TModuleInfo shows under its description.
QString ModuleInfoText();
