#pragma once
// The variables of a script run and the statement readers built on them.
//
// A script variable is a "$" name, kept in upper case in ScriptVarNames,
// its value at the same index of ScriptVarValues as one text: the type
// letter "N" (numeric) or "S" (string) and the value ("N" alone is an empty
// numeric value). The type is fixed when the variable is created. Every run
// starts with "$ITEM" = "N0"; called scripts share the run's variables.
//
// A data-field reference is "DB." and a variable of the open data file: it
// reads and writes that field of the current case.
#include <QDateTime>
#include <QString>
#include <QStringList>

extern QStringList ScriptVarNames;
extern QStringList ScriptVarValues;

// The reference a statement named last (FindVariableReference).
struct ScriptReference
{
    QString name;       // "$NAME", or "DB.NAME" for a field
    int kind = 0;       // 1 script variable, 2 data field
    int valueType = 0;  // 1 numeric, 2 string
    int index = -1;     // in ScriptVarNames, or the field's index
};
extern ScriptReference CurrentReference;

// Set when the program starts and by TIMER.
extern QTime TimerStart;
// The last DELAY value, read by the message box.
extern int ScriptDelayLength;
// Message boxes are shown for this many milliseconds without waiting when
// above 0 (SET DEMO); 0 at the start of every run.
extern int DemoDelay;
// The text colour of message boxes (0x00BBGGRR), blue at start, kept from
// box to box and run to run.
extern int BoxTextColor;

// A run starts with "$ITEM" = "N0" only.
void ResetScriptVariables();

// Finds the reference of the statement's first line and removes it.
// newType 0 creates nothing; 1 creates a missing "$" name as a string, 2 as
// a number. The index of the variable or field, -1 when unknown, -2 when
// the first line names none.
int FindVariableReference(int newType);
// The type a statement declares for a new variable ("NUMERIC" 2, "STRING"
// 1, none 0), its words and an "AS" removed.
int ReadDeclaredVariableType();
// FindVariableReference that stops the script with texts 665 (no name) or
// 666 (unknown name); false when it stopped.
bool FindVariableReferenceOrStop(int newType);
// The value text of a reference name: system variables compare as their
// value; a field gives its text in the current case; a script variable its
// value without the type letter. An unknown name stops the script
// ("Variable " + name + " not found") and gives "".
QString GetReferenceValue(const QString &name);
// Stores a text into the current reference: a script variable keeps its
// type letter; a field is written in the current case and posted (the
// file's rights allowing). False when an error stopped the script.
bool StoreReferenceText(const QString &text);

// Replaces the system variables, the script variables and the "DB." fields
// in text. A variable name that begins a longer one is replaced inside it
// too, so the order of creation matters.
void SubstituteSystemVariables(QString &text);
// The same on every statement line, or on the first only.
void SubstituteInStatement(bool allLines);

// The colour names of statements with their values (0x00BBGGRR), in the
// order they are matched.
struct ScriptColorName
{
    const char *name;
    int value;
};
const ScriptColorName *ScriptColorNames(int *count);
// The colour named in the first line (removed), or -1.
int ReadColorKeyword();
// The blank-delimited word after key (blanks and "=" skipped), in upper
// case, removed with the key; def when key is absent.
QString TakeWordOption(const QString &key, const QString &def);
// key ON gives 1, key OFF 2 (removed); another word stops the script
// (key + " : Invalid switch") and gives 0; 0 when key is absent.
int TakeSwitchOption(const QString &key);
// Every number the commands read or write uses "." and accepts ",".
QString FormatScriptNumber(double value);
