#pragma once
// Dialog settings: every control of a dialog is restored from, and saved to,
// a section of the settings file named after the dialog's command
// ("REGRESSION", "T-TEST", "PREFERENCES" ...). The controls are the entries
// of an ordered list (core/settings_entry.h), walked in list order.
//
// Keys, under the control's name:
//   check box          "1" / "0"
//   radio group        the item index
//   edits              the text (UTF-8; see IniWriteText)
//   spin edit          the value
//   shape              Name.Brush and Name.Pen: colour texts
//   editable combo     Name0, Name1, ...: the items, newest first
//   drop-down list     the selected item's text
//   radio button       only the checked button of a group writes:
//                      key = name before the first "_", value = the rest
// Other kinds store nothing.
#include "core/settings_entry.h"

#include <QString>
#include <QStringList>

class IniFile;

// Restores every entry; a value that cannot be used (a radio group or spin
// edit value that is no number, a colour that names none) leaves that entry
// as it is, and the next one is done. Where the section holds no key for an
// entry, the entry keeps its current state: a radio button group keeps its
// checked button, an editable combo its items. An editable combo ends with
// its first (newest) item as its text. A drop-down list whose stored text is
// no longer an item selects its first item. Reads MainIni unless a file is
// given.
void LoadFormSettings(const SettingsEntryList &entries, const QString &section, const IniFile *ini = nullptr);

// Writes every entry, with one write of the file. A failure throws (IniError
// when the file cannot be written) and ends the save.
void SaveFormSettings(const SettingsEntryList &entries, const QString &section, IniFile *ini = nullptr);

// How many history items an editable combo restores at most.
inline constexpr int kMaxComboHistory = 10;

// Colour texts: the names clBlack, clMaroon, clGreen, clOlive, clNavy,
// clPurple, clTeal, clGray, clSilver, clRed, clLime, clYellow, clBlue,
// clFuchsia, clAqua, clWhite, clMoneyGreen, clSkyBlue, clCream, clMedGray
// for their colours, "$00BBGGRR" for any other. Reading takes the names in
// any case and numbers written "$hex", "0xhex" or in decimal.
QString ColorToString(ColorValue color);
bool StringToColor(const QString &text, ColorValue *color);

// A combo history: a non-empty text moves to (or is inserted at) the top,
// and the oldest items go until at most max remain.
void AddToHistory(QStringList &items, const QString &text, int max);
// The same on an editable combo entry, whose text then becomes text (also
// when it is empty).
void AddToComboHistory(SettingsEntry &combo, const QString &text, int max);

// Enables or disables an entry (the look follows from the enabled state).
void SetControlEnabled(SettingsEntry &entry, bool enabled);
