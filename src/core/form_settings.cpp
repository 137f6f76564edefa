/*
 * Moves control states between a dialog's entries and one section of a settings file. Loading and
 * saving both walk the entry list and switch on the control kind, so a kind's two branches must
 * agree on key names and text format. Loading treats stored text as unreliable and keeps the
 * entry's state when a value does not parse. Colours travel as text through ColorToString and
 * StringToColor, which share one name table. The history helpers at the end maintain the
 * newest-first order that editable combos store.
 */
#include "core/form_settings.h"

#include "core/settings_text.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"

#include <array>
#include <optional>
#include <stdexcept>

namespace {

struct NamedColor
{
    const char *name;
    ColorValue value;
};

// Red sits in the low byte and blue in the high one: clRed is 0x0000FF, clBlue 0xFF0000.
// ColorToString searches this table by value and StringToColor by name, so both must stay unique.
const std::array<NamedColor, 20> kNamedColors = {{
    {"clBlack", 0x000000},     {"clMaroon", 0x000080}, {"clGreen", 0x008000},    {"clOlive", 0x008080},
    {"clNavy", 0x800000},      {"clPurple", 0x800080}, {"clTeal", 0x808000},     {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},    {"clRed", 0x0000FF},    {"clLime", 0x00FF00},     {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

// Turns a missing settings file into an exception, so the callers can work with a plain reference.
IniFile &mainIni()
{
    if (!MainIni)
        throw std::logic_error("the settings file is not open");
    return *MainIni;
}

// Gives nothing both for an absent key and for text that is not a whole number, so callers can
// tell either case from a stored 0.
std::optional<int> storedInteger(const IniFile &ini, const QString &section, const QString &key)
{
    if (!ini.valueExists(section, key))
        return std::nullopt;
    bool ok = false;
    const int v = QString::fromLatin1(ini.readBytes(section, key)).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

void restoreShape(SettingsEntry &e, const IniFile &ini, const QString &section)
{
    const QString name = e.name();
    ColorValue brush = e.brushColor(), pen = e.penColor();
    // The current colours serve as defaults, so a missing key parses back to the colour already
    // set. Both texts must parse before either colour is applied; one bad text leaves brush and
    // pen unchanged.
    const bool ok =
        StringToColor(IniReadText(ini, section, name + QLatin1String(".Brush"), ColorToString(brush)), &brush)
        && StringToColor(IniReadText(ini, section, name + QLatin1String(".Pen"), ColorToString(pen)), &pen);
    if (!ok)
        return;
    e.setBrushColor(brush);
    e.setPenColor(pen);
}

void restoreEditableCombo(SettingsEntry &e, const IniFile &ini, const QString &section)
{
    QStringList items;
    bool anyKey = false;
    // Empty and missing slots are skipped without ending the scan: keys 0 and 2 filled and 1 empty
    // give a list of two items.
    for (int k = 0; k < kMaxComboHistory; ++k) {
        const QString key = e.name() + QString::number(k);
        anyKey = anyKey || ini.valueExists(section, key);
        const QString item = IniReadText(ini, section, key);
        if (!item.isEmpty())
            items.push_back(item);
    }
    // Keys that exist but are all empty do clear the combo; only a section without a single key
    // leaves its items alone.
    if (!anyKey)
        return;
    e.setItems(items);
    e.setText(items.value(0));
}

void restoreDropDownList(SettingsEntry &e, const IniFile &ini, const QString &section)
{
    const QString stored = IniReadText(ini, section, e.name(), e.text());
    const auto index = e.items().indexOf(stored);
    // With no stored key the lookup uses the current text, which normally finds the same item
    // again. An empty list gets -1, since index 0 would name an item that is not there.
    e.setItemIndex(index >= 0 ? int(index) : (e.items().isEmpty() ? -1 : 0));
}

void restoreRadioButton(SettingsEntry &e, const IniFile &ini, const QString &section)
{
    const QString key = e.radioKey();
    if (key.isEmpty() || !ini.valueExists(section, key))
        return;
    // The buttons of a group share one key, so each compares its own value with it: one match is
    // checked and the others are unchecked.
    e.setChecked(IniReadText(ini, section, key) == e.radioValue());
}

void restoreEntry(SettingsEntry &e, const IniFile &ini, const QString &section)
{
    const QString name = e.name();
    switch (e.kind()) {
    case ControlKind::CheckBox:
        e.setChecked(ini.readBool(section, name, e.checked()));
        break;
    case ControlKind::RadioGroup:
        if (const auto v = storedInteger(ini, section, name))
            e.setItemIndex(*v);
        break;
    case ControlKind::Edit:
    case ControlKind::NumericEdit:
    case ControlKind::MaskEdit:
        e.setText(IniReadText(ini, section, name, e.text()));
        break;
    case ControlKind::SpinEdit:
        if (const auto v = storedInteger(ini, section, name))
            e.setValue(*v);
        break;
    case ControlKind::Shape:
        restoreShape(e, ini, section);
        break;
    case ControlKind::EditableCombo:
        restoreEditableCombo(e, ini, section);
        break;
    case ControlKind::DropDownList:
        restoreDropDownList(e, ini, section);
        break;
    case ControlKind::RadioButton:
        restoreRadioButton(e, ini, section);
        break;
    case ControlKind::Group:
    case ControlKind::Grid:
    case ControlKind::Other:
        break;
    }
}

void saveEntry(const SettingsEntry &e, IniFile &ini, const QString &section)
{
    const QString name = e.name();
    switch (e.kind()) {
    case ControlKind::CheckBox:
        ini.writeBool(section, name, e.checked());
        break;
    case ControlKind::RadioGroup:
        ini.writeInteger(section, name, e.itemIndex());
        break;
    case ControlKind::Edit:
    case ControlKind::NumericEdit:
    case ControlKind::MaskEdit:
    case ControlKind::DropDownList:
        IniWriteText(ini, section, name, e.text());
        break;
    case ControlKind::SpinEdit:
        ini.writeInteger(section, name, e.value());
        break;
    case ControlKind::Shape:
        ini.writeBytes(section, name + QLatin1String(".Brush"), ColorToString(e.brushColor()).toLatin1());
        ini.writeBytes(section, name + QLatin1String(".Pen"), ColorToString(e.penColor()).toLatin1());
        break;
    case ControlKind::EditableCombo: {
        const QStringList items = e.items();
        // The number appended to the name is the position in the list, which is how restoring
        // recovers the order.
        for (int k = 0; k < items.size(); ++k)
            IniWriteText(ini, section, name + QString::number(k), items[k]);
        break;
    }
    case ControlKind::RadioButton:
        // An unchecked button must stay silent, because writing here would overwrite the shared
        // key that the checked one fills.
        if (e.checked() && !e.radioKey().isEmpty())
            IniWriteText(ini, section, e.radioKey(), e.radioValue());
        break;
    case ControlKind::Group:
    case ControlKind::Grid:
    case ControlKind::Other:
        break;
    }
}

} // namespace

void LoadFormSettings(const SettingsEntryList &entries, const QString &section, const IniFile *ini)
{
    // The file is chosen outside the try block, so a missing settings file reaches the caller,
    // unlike the failure of a single control.
    const IniFile &file = ini ? *ini : mainIni();
    for (SettingsEntry &e : entries) {
        try {
            restoreEntry(e, file, section);
        } catch (const std::exception &) {
            // One control that cannot be restored does not stop the others.
        }
    }
}

void SaveFormSettings(const SettingsEntryList &entries, const QString &section, IniFile *ini)
{
    IniFile &file = ini ? *ini : mainIni();
    IniFile::Batch batch(file);
    for (const SettingsEntry &e : entries)
        saveEntry(e, file, section);
    // Reached only when each entry was written without an exception; a throw in the loop leaves
    // the function before the commit.
    batch.commit();
}

QString ColorToString(ColorValue color)
{
    for (const NamedColor &c : kNamedColors)
        if (c.value == color)
            return QLatin1String(c.name);
    // Pads to eight hex digits, so 0x123456 becomes "$00123456", a form StringToColor reads back.
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString &text, ColorValue *color)
{
    const QString t = text.trimmed();
    for (const NamedColor &c : kNamedColors) {
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            *color = c.value;
            return true;
        }
    }
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = qlonglong(t.mid(1).toUInt(&ok, 16));
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = qlonglong(t.mid(2).toUInt(&ok, 16));
    else
        v = t.toLongLong(&ok, 10);
    // The range covers signed and unsigned 32-bit notations: "-1" and "4294967295" both end as the
    // bits 0xFFFFFFFF. On failure the caller's colour is untouched, which lets restoreShape pass
    // in its current values.
    if (!ok || v < INT32_MIN || v > UINT32_MAX)
        return false;
    *color = ColorValue(std::uint32_t(v));
    return true;
}

void AddToHistory(QStringList &items, const QString &text, int max)
{
    if (text.isEmpty())
        return;
    // Comparison is case-sensitive. With items A, B, C, text C and max 2, C is taken out, put in
    // front to give C, A, B, and then B is dropped.
    const auto at = items.indexOf(text);
    if (at >= 0)
        items.removeAt(at);
    items.insert(0, text);
    // A negative max counts as 0, which empties the list; without that clamp the loop would go on
    // removing from an empty list.
    while (items.size() > std::max(max, 0))
        items.removeLast();
}

void AddToComboHistory(SettingsEntry &combo, const QString &text, int max)
{
    QStringList items = combo.items();
    AddToHistory(items, text, max);
    combo.setItems(items);
    combo.setText(text);
}

void SetControlEnabled(SettingsEntry &entry, bool enabled)
{
    entry.setEnabled(enabled);
}
