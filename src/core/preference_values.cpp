/*
 * Keeps the values of the preferences dialog as a list of entries built from one table, and moves
 * them to and from the settings file. The free functions work on a single shared store, which is
 * filled from MainIni on first use and keeps its defaults while there is no MainIni. Changes stay
 * in memory until SavePreferences writes them. A name can mean a control or, for text and
 * setRadio, the key of a radio group, whose value is that of its checked button.
 */
#include "core/preference_values.h"

#include "core/form_settings.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"

#include <climits>
#include <map>

namespace {

const QString kSection = QStringLiteral("PREFERENCES");

using K = ControlKind;

// One row of the table below. Edits leave value at 0, because build() gives them an empty default
// text.
struct PreferenceDef
{
    const char *name;
    ControlKind kind;
    int value;  // check box and radio button: 1 checked; spin edit: the number
    // Without limits in the row the whole int range is allowed, so setValue changes nothing.
    int minimum = INT_MIN;
    int maximum = INT_MAX;
};

// The dialog's controls in creation order, page by page; the order is the
// order of the keys in the settings file.
const PreferenceDef kPreferences[] = {
    // Environment
    {"BeepOnError", K::CheckBox, 1},
    {"ShortMenu", K::CheckBox, 0},
    {"ShowStatusBar", K::CheckBox, 1},
    {"ShowToolbar", K::CheckBox, 1},
    {"ShowHints", K::CheckBox, 1},
    {"PopUpGraph", K::CheckBox, 1},
    {"SaveDesktop", K::CheckBox, 0},
    {"ScrollBars", K::CheckBox, 1},
    {"PopUpStat", K::CheckBox, 1},
    {"AutoRecord", K::CheckBox, 0},
    {"Menu_Full", K::RadioButton, 1},
    {"Menu_Custom", K::RadioButton, 0},
    // Directories/Backup
    {"DataDirectory", K::Edit, 0},
    {"ListingDirectory", K::Edit, 0},
    {"ScriptDirectory", K::Edit, 0},
    {"CompressionFactor", K::SpinEdit, 6, 1, 9},
    // Printing
    {"PMode_text", K::RadioButton, 1},
    {"PMode_Rich", K::RadioButton, 0},
    {"HeaderLeft", K::Edit, 0},
    {"HeaderCenter", K::Edit, 0},
    {"HeaderRight", K::Edit, 0},
    {"PrintMode_Page", K::RadioButton, 0},
    {"PrintMode_Smart", K::RadioButton, 0},
    {"PrintMode_Economy", K::RadioButton, 1},
    {"LeftMargin", K::SpinEdit, 0},
    {"Largeur", K::SpinEdit, 90, 80, 2000},
    {"NotebookFontSize", K::SpinEdit, 9, 4, 20},
    {"ChartsPerPage_1", K::RadioButton, 0},
    {"ChartsPerPage_2", K::RadioButton, 1},
    {"ChartsPerPage_4", K::RadioButton, 0},
    {"ChartsPerPage_8", K::RadioButton, 0},
    // Data
    {"ConfirmDelCase", K::CheckBox, 1},
    {"ConfirmDelVar", K::CheckBox, 1},
    {"ConfirmTransformation", K::CheckBox, 1},
    {"ConfirmNewVar", K::CheckBox, 1},
    {"MinCellWidth", K::SpinEdit, 1, 1, 255},
    {"FileAccess_Exclusive", K::RadioButton, 1},
    {"FileAccess_Shared", K::RadioButton, 0},
    {"ScrollBar_3states", K::RadioButton, 1},
    {"ScrollBar_Proportional", K::RadioButton, 0},
    {"DefaultWidthx", K::SpinEdit, 12, 2, 19},
    {"DefaultDecimal", K::SpinEdit, 6, 0, 16},
    {"MakeBackup", K::CheckBox, 0},
    {"SetReadOnly", K::CheckBox, 0},
};

// The one instance, created on the first call. Reloading fills the same object, so references to
// it stay valid.
PreferenceStore &store()
{
    static PreferenceStore preferences;
    return preferences;
}

// While true, ensureLoaded does nothing; ForgetPreferences clears it.
bool g_loaded = false;

void ensureLoaded()
{
    // Without MainIni the flag stays false, so a later call tries again once the file is there.
    if (g_loaded || !MainIni)
        return;
    g_loaded = true;
    store().load(*MainIni);
}

} // namespace

// ---- Entries ---------------------------------------------------------------------------------

PreferenceEntry::PreferenceEntry(const QString &name, ControlKind kind, int defaultValue, const QString &defaultText,
                                 int minimum, int maximum)
    : ModelEntry(name, kind), m_default(defaultValue), m_defaultText(defaultText), m_min(minimum), m_max(maximum)
{
    // Goes through setValue, which needs m_min and m_max to be set already.
    reset();
}

void PreferenceEntry::setValue(int value)
{
    // Out-of-range numbers are pulled to the nearest limit, not refused: 12 for CompressionFactor
    // (1 to 9) becomes 9.
    ModelEntry::setValue(qBound(m_min, value, m_max));
}

void PreferenceEntry::reset()
{
    // One default feeds both fields, so a spin edit with default 6 is also marked checked;
    // number() picks the field by kind and is not misled.
    setChecked(m_default != 0);
    setValue(m_default);
    setText(m_defaultText);
}

// ---- Store -----------------------------------------------------------------------------------

PreferenceStore::PreferenceStore()
{
    build();
}

PreferenceStore::PreferenceStore(const PreferenceStore &other)
{
    // The assignment fills existing entries and adds none, so the list must be built first.
    build();
    *this = other;
}

PreferenceStore &PreferenceStore::operator=(const PreferenceStore &other)
{
    if (this == &other)
        return *this;
    // Pairs entries by position, which works because both lists come from the same table.
    for (std::size_t i = 0; i < m_entries.size() && i < other.m_entries.size(); ++i) {
        SettingsEntry &to = m_entries[i];
        const SettingsEntry &from = other.m_entries[i];
        to.setChecked(from.checked());
        to.setValue(from.value());
        to.setText(from.text());
    }
    return *this;
}

void PreferenceStore::build()
{
    for (const PreferenceDef &d : kPreferences)
        m_entries.emplace<PreferenceEntry>(QLatin1String(d.name), d.kind, d.value, QString(), d.minimum, d.maximum);
}

PreferenceEntry *PreferenceStore::entry(const QString &name) const
{
    // The cast holds because build() puts nothing but PreferenceEntry objects in the list. The
    // result is null for an unknown name, a radio group's key included.
    return static_cast<PreferenceEntry *>(m_entries.find(name));
}

void PreferenceStore::resetToDefaults()
{
    for (SettingsEntry &e : m_entries)
        static_cast<PreferenceEntry &>(e).reset();
}

void PreferenceStore::load(const IniFile &ini)
{
    // A group whose stored value names no button keeps the button it had.
    std::map<QString, QString> before;
    // Remembers the checked button of each group. The key is lower-cased because group keys are
    // compared without regard to case.
    for (const SettingsEntry &e : m_entries)
        if (e.kind() == K::RadioButton && e.checked())
            before[e.radioKey().toLower()] = e.name();
    LoadFormSettings(m_entries, kSection, &ini);
    // A group left with no checked button gets its former one back, so loading cannot leave a
    // group that had a choice without one.
    for (const auto &[key, name] : before) {
        bool any = false;
        for (const SettingsEntry &e : m_entries)
            any = any || (e.radioKey().toLower() == key && e.checked());
        if (!any)
            entry(name)->setChecked(true);
    }
}

void PreferenceStore::save(IniFile &ini) const
{
    SaveFormSettings(m_entries, kSection, &ini);
}

// Accepts a control's name or a radio group's key. PreferenceNumber and PreferenceText use it to
// decide between the store and the settings file.
bool PreferenceStore::has(const QString &name) const
{
    if (entry(name))
        return true;
    for (const SettingsEntry &e : m_entries)
        if (e.radioKey().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool PreferenceStore::checked(const QString &name) const
{
    const PreferenceEntry *e = entry(name);
    return e && e->checked();
}

int PreferenceStore::number(const QString &name) const
{
    const PreferenceEntry *e = entry(name);
    // A radio group's key ends here as well and gives 0; its value is read with text().
    if (!e)
        return 0;
    if (e->kind() == K::CheckBox || e->kind() == K::RadioButton)
        return e->checked() ? 1 : 0;
    if (e->kind() == K::SpinEdit)
        return e->value();
    // A text that is not a whole number gives 0.
    return e->text().trimmed().toInt();
}

QString PreferenceStore::text(const QString &name) const
{
    if (const PreferenceEntry *e = entry(name)) {
        if (e->kind() == K::SpinEdit)
            return QString::number(e->value());
        if (e->kind() == K::CheckBox)
            return e->checked() ? QStringLiteral("1") : QStringLiteral("0");
        return e->text();
    }
    // The name is no control, so it is tried as a group key, and the checked button supplies the
    // value.
    for (const SettingsEntry &e : m_entries)
        if (e.checked() && e.radioKey().compare(name, Qt::CaseInsensitive) == 0)
            return e.radioValue();
    return {};
}

void PreferenceStore::setChecked(const QString &name, bool checked)
{
    PreferenceEntry *e = entry(name);
    if (!e)
        return;
    if (e->kind() == K::RadioButton) {
        // One button of a group is checked at a time: a button is unchecked
        // only by checking another.
        if (!checked)
            return;
        // Clears the whole group, this button included; the line after the block then checks it.
        for (SettingsEntry &other : m_entries) {
            if (other.radioKey().compare(e->radioKey(), Qt::CaseInsensitive) == 0)
                other.setChecked(false);
        }
    }
    e->setChecked(checked);
}

bool PreferenceStore::setRadio(const QString &key, const QString &value)
{
    // The key ignores case, the value must match exactly. A value that no button has leaves the
    // group as it was.
    for (const SettingsEntry &e : m_entries)
        if (e.radioKey().compare(key, Qt::CaseInsensitive) == 0 && e.radioValue() == value) {
            // Through setChecked, not the entry itself, so that the other buttons of the group are
            // cleared.
            setChecked(e.name(), true);
            return true;
        }
    return false;
}

void PreferenceStore::setNumber(const QString &name, int value)
{
    // Limited to the entry's range by its setValue. This does not tick a check box, since number()
    // reads the checked state for those.
    if (PreferenceEntry *e = entry(name))
        e->setValue(value);
}

void PreferenceStore::setText(const QString &name, const QString &text)
{
    if (PreferenceEntry *e = entry(name))
        e->setText(text);
}

// ---- The program's store ---------------------------------------------------------------------------

PreferenceStore &ThePreferences()
{
    ensureLoaded();
    return store();
}

void ReadPreferences()
{
    // Set even without MainIni: the current values then stand, and no later call loads by itself
    // until ForgetPreferences.
    g_loaded = true;
    if (MainIni)
        store().load(*MainIni);
}

void SavePreferences()
{
    if (!MainIni)
        return;
    // Without this, a save before the first read would write the defaults over the stored values.
    ensureLoaded();
    store().save(*MainIni);
}

void ForgetPreferences()
{
    // Resetting matters because load() builds on what the store holds: a radio group with no
    // usable stored value keeps its present button.
    store().resetToDefaults();
    g_loaded = false;
}

bool PreferenceChecked(const QString &name)
{
    return ThePreferences().checked(name);
}

int PreferenceNumber(const QString &name)
{
    const PreferenceStore &p = ThePreferences();
    if (p.has(name))
        return p.number(name);
    // Names the dialog does not have are read straight from the file at each call, with 0 when
    // there is no file.
    return MainIni ? MainIni->readInteger(kSection, name, 0) : 0;
}

QString PreferenceText(const QString &name)
{
    const PreferenceStore &p = ThePreferences();
    if (p.has(name))
        return p.text(name);
    return MainIni ? IniReadText(*MainIni, kSection, name) : QString();
}

bool MenuCustomChecked()
{
    return PreferenceChecked(QStringLiteral("Menu_Custom"));
}

void SetPreferenceChecked(const QString &name, bool checked)
{
    // Checking a radio button here also clears its group, and unchecking one has no effect.
    ThePreferences().setChecked(name, checked);
}
