#pragma once
// Recording: a dialog's controls turned back into the options of the script
// command that repeats the run. GUI-free: it walks the dialog's entries
// (core/settings_entry.h), so an option set without widgets records the same
// as a dialog on screen.
//
// The options of the command being recorded are a list of items, appended
// in the order below; the recorder joins them into the command. An item
// beginning with "&" is a marker ("&CROSSTAB") that conditions other
// controls and is never written into the command.
//
// The hint of a control is its keyword (grammar in core/script_options.h);
// a hint "@SUB,REST" counts only when SUB is already an item (for
// "@(,REST": when the last item opened a list with "(" and did not close
// it). "@NUL,..." never records. Numbers are written with "." whatever the
// locale, so every recorded command reads back the same everywhere.
#include "core/settings_entry.h"

#include <QString>
#include <QStringList>

// Appends keyword when flag is set and keyword is not empty.
void AddBoolean(QStringList &recorded, bool flag, const QString &keyword);
// Appends keyword1 when flag is set, else keyword2.
void AddBetween(QStringList &recorded, bool flag, const QString &keyword1, const QString &keyword2);
// keyword=value; with the keyword "=" the last item gets "=value" instead.
void AddInteger(QStringList &recorded, const QString &keyword, int value);
// The same with a real number in its shortest form ("0.05", "1e-08").
void AddReal(QStringList &recorded, const QString &keyword, double value);
// A text value, by the form of the keyword:
//   "="        the last item gets "=value" (nothing for an empty value)
//   KEY="      KEY="value"
//   "()"       closes the open list of the last item: value + ")"
//   ")"        closes the pair of the last item: "," + value + ")"; an
//              item left as "K(,)" is removed
//   KEY(       KEY(value (opens a list); a keyword holding "()" closes it
//   KEY        KEY=value
void AddString(QStringList &recorded, const QString &keyword, const QString &value);
// The element at position of a comma-separated keyword list; an empty
// element, or a position outside the list, appends nothing.
void AddList(QStringList &recorded, const QString &keywordList, int position);
// keyword when both flags are set, keyword=T for the table alone,
// keyword=G for the graphics alone, nothing for neither.
void AddGraphics(QStringList &recorded, bool table, bool graphics, const QString &keyword);
// In every item, the first occurrence of oldText becomes newText.
void ReplaceOption(QStringList &recorded, const QString &oldText, const QString &newText);

// Appends the options of every entry, in list order, whose hint names an
// option and whose own visible and enabled flags are set (whether a window
// shows it plays no part):
//   check box, radio button     the keyword when checked
//   radio group, drop-down list the list element of the selected item
//   edit, numeric edit          keyword and text when the trimmed text is not
//                               empty (a numeric edit with "." for ",")
//   spin edit                   keyword=value
//   editable combo              keyword and text, ")" after a "KEY(" keyword
//   "@SUB,=" edit or spin edit  "=value" appended to the item SUB; an empty
//                               edit leaves SUB without a value
// A pair of edits "KEY(" and ")" records KEY(a,b), KEY(a,) or KEY(,b), and
// nothing when both are empty; an "@(,()" edit closes the list opened just
// before it, also with an empty text ("MAVG()").
// participants, when given, receives the names of the entries that took
// part: those that counted, less edits that recorded nothing.
void ExtractOptions(const SettingsEntryList &form, QStringList &recorded, QStringList *participants = nullptr);
