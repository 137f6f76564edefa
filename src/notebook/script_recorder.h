#pragma once
// The script recorder: while recording is on, each analysis run from a
// dialog or the chooser is written into the script editor as the command
// that repeats it.
//
//   T-TEST SCORE by GROUP
//     /GROUP(1,2) 2TAIL CI=95 ...;
//
// The first line holds the command word and the variables (list form 1:
// AnalysisVarNames, X then Y; 2: the Y list, "by", the X list; 0: none).
// The options follow on a line starting with "  /" (after " /" on the
// command line for list form 0), the last line ends with ";". A line is
// continued on a new one (starting with two blanks) before a word would
// take it past 79 characters.
//
// Nothing is written while a script runs, when recording is off, or when
// the dialog did not end with OK.
#include <QString>
#include <QStringList>

class OptionSet;

// The option items of the command being recorded, in order. Items
// starting with "&" are markers for the recorder and are never written.
// Cleared by StartAnalysis and after each written command.
extern QStringList RecordedOptions;

// Whether a command would be written now: recording is on, no script runs,
// and the form (null: the chooser) ended with OK.
bool RecordingApplies(const OptionSet *form);

// Writes one command: the form's options (none for the chooser) after
// RecordedOptions, the word and the variables by list form.
void WriteRecordedCommand(const OptionSet *form, const QString &word, int listForm);

// The end of every handler whose dialog comes from the analysis code:
// writes its command when recording applies, then frees its option set.
void RecordScriptCommand(int analysisType);
