#pragma once
// Small readers of a script statement that several commands share. They
// work on ScriptOptions (the lines of the statement being run) and remove
// what they consume, so that ScriptRunsWithoutDialog can report what is
// left over.
#include <QString>

// The 1-based position, in the comma-separated list, of the first word
// found at a word start (HasScriptKeyword; the word is removed); 0 when
// none is there. firstLineOnly limits the search to the statement's first
// line.
int MatchKeywordList(const QString &keywords, bool firstLineOnly);

// The statement's first argument: in its first line, the text between the
// first double quote and the next one (to the end of the line without a
// second one), else the same with single quotes, else the whole line less a
// final ";", trimmed. What was taken leaves the statement, quotes included.
QString TakeFirstArgument();

// The quoted text after key (blanks and "=" skipped), or def when key is
// absent. Key, quotes and text leave the statement. A missing closing
// quote ("Closing " + quote + " character expected") or a missing quote
// (key + " string not found") stops the script and gives def.
QString TakeQuotedOption(const QString &key, const QString &def);

// A line less the span from its first "{" to the first "}" after it;
// unchanged when it has no "{" or no "}" after it.
QString StripBraceComments(const QString &line);

// A file named in a script: the name itself when it exists, else the name
// in the data folder, in the script folder, or beside the running script
// (scriptFile), the first that exists; as a full path. Unchanged when none
// exists.
QString ResolveScriptFile(const QString &name, const QString &scriptFile);

// The next word of the statement (TakeNextScriptWord) in upper case, as a
// variable of the open file: its index; a name that is no variable yet is
// created first (numeric: a double "B" with 2 decimals and width 8; text:
// a text field of StringVarLength characters) and the file opened again.
// A name that cannot become a variable, or a failed creation, stops the
// script and gives -1.
int TakeOrCreateVariable(bool numeric);

// Whether a data file is open; when none is, the script stops with the
// "no open file" error.
bool RequireOpenDataFile();

// The next word of the statement in upper case, as a variable of the open
// file: its index; an unknown name stops the script ("Invalid variable
// name: " + name) and gives -1.
int TakeExistingVariable();

// The next word in upper case as the name of a new variable: a name the
// open file has already stops the script ("Variable already exist") and
// gives ""; otherwise leading characters other than A-Z and trailing ones
// other than A-Z and 0-9 are cut off.
QString TakeNewVariableName();
