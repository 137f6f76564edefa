#pragma once
// The program's general preferences: the values behind the controls of the
// preferences dialog, which every part of the program reads. They are one
// table of entries (the dialog's controls by name, kind, default and range),
// kept in memory for the whole run and saved in section "PREFERENCES" of the
// settings file in the dialog-settings forms (core/form_settings.h):
//
//   check box   "1" / "0"           BeepOnError, ShortMenu, ConfirmDelCase ...
//   spin edit   the number          Largeur, MinCellWidth, CompressionFactor ...
//   edit        the text            DataDirectory, HeaderLeft ...
//   radio group key=checked value   Menu=Full, PMode=text, ChartsPerPage=2 ...
//
// The store is read from the settings file once (ReadPreferences, or on
// first use after the start-up state was set up) and again only when asked;
// it is written only by SavePreferences. So a change made for the run (the
// script command SET, an edit in the dialog before OK) stays out of the file.
//
// A stored value that is no number leaves a number's default; a number
// outside a spin edit's range is clamped into it; a radio group whose stored
// value names none of its buttons keeps its default button.
#include "core/settings_entry.h"

#include <QString>

class IniFile;

// One preference: a model entry that knows its default and range.
class PreferenceEntry : public ModelEntry
{
public:
    PreferenceEntry(const QString &name, ControlKind kind, int defaultValue, const QString &defaultText, int minimum,
                    int maximum);

    void setValue(int value) override;
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    // Back to the default.
    void reset();

private:
    int m_default;
    QString m_defaultText;
    int m_min, m_max;
};

class PreferenceStore
{
public:
    // Every preference at its default.
    PreferenceStore();
    PreferenceStore(const PreferenceStore &other);
    PreferenceStore &operator=(const PreferenceStore &other);

    const SettingsEntryList &entries() const { return m_entries; }
    // The entry of a control name (without case); null when none.
    PreferenceEntry *entry(const QString &name) const;

    void resetToDefaults();
    // Restores every entry from the section; see the rules above.
    void load(const IniFile &ini);
    // Writes every entry (one write of the file); throws IniError.
    void save(IniFile &ini) const;

    // A check box or radio button ("ScrollBar_Proportional") is checked.
    bool checked(const QString &name) const;
    // A spin edit's value, a check box as 1 or 0; 0 for an unknown name.
    int number(const QString &name) const;
    // An edit's text, or the checked button's value of a radio group key
    // ("ChartsPerPage" gives "4"); empty for an unknown name.
    QString text(const QString &name) const;
    bool has(const QString &name) const;

    void setChecked(const QString &name, bool checked);
    // Checks the button of a radio group whose value is `value`; false when
    // the group has no such button.
    bool setRadio(const QString &key, const QString &value);
    void setNumber(const QString &name, int value);
    void setText(const QString &name, const QString &text);

private:
    void build();
    void fixRadioGroups();

    SettingsEntryList m_entries;
};

// The store the program reads. Read from MainIni on first use.
PreferenceStore &ThePreferences();
// Reads every preference again from section "PREFERENCES" of MainIni (the
// values without a key stay as they are).
void ReadPreferences();
// Writes every preference into "PREFERENCES" of MainIni; throws IniError
// when the file cannot be written.
void SavePreferences();
// Every preference back to its default, read again from the settings file
// at the next use (a new settings file was opened).
void ForgetPreferences();

bool PreferenceChecked(const QString &name);
int PreferenceNumber(const QString &name);
// An edit's text or a radio group's value; for a name that is no
// preference of the dialog, the text stored under that key of "PREFERENCES".
QString PreferenceText(const QString &name);
// The custom menu of "MENU.DEF" is chosen (Menu = "Custom").
bool MenuCustomChecked();
// Changes a check box's state for the run (the settings file is unchanged).
void SetPreferenceChecked(const QString &name, bool checked);
