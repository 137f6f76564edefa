#pragma once
// Reading the options of a script command.
//
// Before a command runs, its statement lines are in ScriptOptions (one item
// per line). The readers below test keywords, read the values written after
// them and set the controls of an option dialog from the keywords in the
// controls' hints; whatever they recognise they delete from its line, so
// that at the start of the run ScriptRunsWithoutDialog can report exactly
// the options nobody understood.
//
// Keyword matching: without regard to case; an occurrence counts where it
// starts its line or follows one of the reader's boundary characters, and -
// for a keyword ending in a letter or digit - where the next character ends
// the word (end of line, blank, "=", "(", ")", ",", "/", ";" or a quote), so
// OUT does not match OUTLIERS and CI does not match CIBAR. An occurrence
// that fails these tests does not hide a later one in the same line. Lines
// have no length limit.
//
// Hint language of option controls (the entry's hint):
//   KEY             check box, radio button: checked when KEY is present
//   A,B,C           radio group, drop-down list: the index of the first word present
//                   (an empty first word stands for "none")
//   @GROUP,...      a control of the keyword GROUP; the prefix up to the first comma
//                   is skipped; for edits "=" means the value after GROUP=
//   KEY( and ")"    an edit pair: KEY(first, second)
//   KEY(            editable combo: the text in the parentheses after KEY
//
// Numbers are read with "." or "," as decimal point, whatever the locale.
#include "core/settings_entry.h"

#include <QChar>
#include <QString>
#include <cstdint>

// ScriptOptions itself is part of the start-up state (core/startup_state.h).
extern int FoundOptionItem;         // line of the last keyword found or removed
extern int FoundOptionPos;          // its position in that line, from 1
extern QString LastScriptKeyword;   // the last keyword removed
extern QString PendingListRest;     // the second value of the last KEY(a, b) read for an edit
extern int UnknownOptionIndex;      // line of the first option left over, -1 for none
extern bool ScriptShowPanel;        // the command holds PANEL: its dialog is shown
extern std::uint8_t NumberParseStatus;  // ParseScriptNumber: 0 ok, 1 empty, 2 invalid

// ---- Keyword tests ----------------------------------------------------------

// Consumes the first acceptable occurrence of keyword (left boundary: start,
// blank, ",", "/", "="). An occurrence inside the line's quoted span does not
// count. With firstLineOnly only the first line is searched.
bool HasScriptKeyword(const QString &keyword, bool firstLineOnly);
// Removes the first occurrence at a boundary (blank, ",", "/") from every
// line; returns the number of lines changed. No quote test.
int RemoveScriptKeyword(const QString &keyword);
// Whether keyword occurs (boundary: start, blank, "/"); records the position
// of the last line holding it. Removes nothing.
bool FindScriptKeyword(const QString &keyword);
// Removes the first occurrence of text from every line, anywhere.
void DeleteScriptText(const QString &text);
void AddScriptOption(const QString &text);
// Only while a script runs: consumes a and b; neither or only a present
// adds a line a, only b adds b, both stop the script as conflicting.
void ChooseExclusiveOption(const QString &a, const QString &b);

// The value text of a keyword: from the keyword to the next blank (to the
// next double quote for a keyword holding one), its leading letters and
// digits upper-cased ("ci=95" gives "CI=95"). Empty when absent. Records the
// position; removes nothing.
QString FindKeywordValue(const QString &keyword);
// The same on the first line only, without the left boundary test.
QString FindKeywordValueFirstItem(const QString &keyword);

// ---- Values -----------------------------------------------------------------

// KEY=5, KEY 5, KEY = 5 and KEY(5) all give 5 and leave nothing behind.
// A value that is no integer shows "Invalid integer" and gives def.
int GetScriptIntOption(const QString &hint, int def, bool firstLineOnly);
// The same for a real number ("Invalid number").
double GetScriptRealOption(const QString &hint, bool firstLineOnly, double def);
// KEY ON, KEY=ON, KEY = ON (or OFF); def when the keyword is absent or a
// stop was requested. Any other word stops the script ("Invalid switch").
bool GetScriptSwitch(const QString &keyword, bool def);
// KEY(low, high) or KEY low high; each number that reads is stored, one
// that does not stops the script ("Invalid numeric value: ").
void GetScriptRange(const QString &keyword, double &low, double &high);
// The text in the parentheses after the keyword, or def. A missing ")"
// stops the script. With putBack the keyword stays in its line.
QString GetScriptParenText(const QString &keyword, const QString &def, bool putBack);
// Takes the statement text after keyword1 up to the separator before
// keyword2 (or to the end of the statement when keyword2 is empty), lines
// joined by a blank; the keywords stay. Empty when a keyword is missing.
QString TakeScriptTextBetween(const QString &keyword1, const QString &keyword2);
// The blank-delimited word after the last keyword found, consumed; empty at
// the end of its line.
QString TakeNextScriptWord();
// A number; empty text gives status 1 and SystemMissingValue, text that is
// no number status 2, SystemMissingValue and a stop ("Illegal value: ").
double ParseScriptNumber(const QString &text);

// ---- Dialogs and the run start -------------------------------------------

// The index of the first word of a list hint that is present (consumed), or current.
int GetScriptListIndex(const QString &hint, int current);
// An edit's text from the options, or current.
QString GetScriptEditText(const QString &hint, const QString &current);
// Sets one control from the options by its kind and hint:
//   check box, radio button  checked exactly when its keyword is given; only
//                            the bare word is consumed, so "K(...)" stays for
//                            a later control. "K=..." counts as given only
//                            when the dialog reads a value after K ("@K,="),
//                            which then consumes it; otherwise it belongs to
//                            the control reading a value under K (MEAN=50 is
//                            no RemoveMean). Without a keyword: unchecked.
//   radio group, list        the first list word given, with the same rule
//                            for "K=..."; without a keyword the first item
//   spin edit, edits, combo  the value after the keyword; kept when absent.
//                            A ")" edit takes the second value of its "K("
//                            partner only when the partner's keyword was given.
void SetControlFromScriptOptions(SettingsEntry &entry);
// Sets every control of a dialog in list order; a radio group none of
// whose buttons with a keyword was given checks its one button without a
// keyword. Then ScriptShowPanel (PANEL is consumed).
void SetFormFromScriptOptions(const SettingsEntryList &form);
// Called by every analysis handler at the start of its run: true when a
// script runs, PANEL was not given and no option is left over. Left-over
// options show "Invalid option(s): " with the first such line and stop the
// script. False at once after a stop.
bool ScriptRunsWithoutDialog();

// ---- Checks of typed values ------------------------------------------------

// The rules of a recode: after ELSE, SYSMIS and MISSING are taken out, only
// blanks, digits and , - . = E e ( ) with parentheses at most one deep.
bool CheckRecodeSyntax(const QString &rules);
// 1 to 10 characters beginning with a capital A to Z.
bool CheckVariableName(const QString &name);
// Key filters of integer and variable-name edits: the key to insert, or a
// null QChar when it is dropped. Backspace is QChar(8).
QChar FilterIntegerKey(QChar key, const QString &text);
QChar FilterVarNameKey(QChar key, const QString &text, bool allowDigits);
