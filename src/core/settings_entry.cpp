/*
 * Splits radio button names into group and value, keeps a model's selection within its items, and
 * stores and looks up a dialog's entries. A drop-down's text is derived from its index, so items
 * must be filled before selecting by index or text.
 */
#include "core/settings_entry.h"

SettingsEntry::~SettingsEntry() = default;

QString SettingsEntry::radioKey() const
{
    if (kind() != ControlKind::RadioButton)
        return {};
    const QString n = name();
    const auto underscore = n.indexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : n.left(underscore);
}

QString SettingsEntry::radioValue() const
{
    if (kind() != ControlKind::RadioButton)
        return {};
    const QString n = name();
    const auto underscore = n.indexOf(QLatin1Char('_'));
    // Only the first "_" splits: "A_B_C" gives key "A" and value "B_C".
    return underscore < 0 ? QString() : n.mid(underscore + 1);
}

ModelEntry::ModelEntry(const QString &name, ControlKind kind, const QString &hint)
    : m_name(name), m_kind(kind), m_hint(hint)
{
}

void ModelEntry::setItemIndex(int index)
{
    // An index outside the items is no state a list can be in.
    if (index >= -1 && index < m_items.size())
        m_itemIndex = index;
}

void ModelEntry::setItems(const QStringList &items)
{
    m_items = items;
    // The selection survives by position, not text: index 2 stays with three new items but becomes
    // -1 with two.
    if (m_itemIndex >= m_items.size())
        m_itemIndex = -1;
}

QString ModelEntry::text() const
{
    if (m_kind == ControlKind::DropDownList)
        return m_items.value(m_itemIndex);
    return m_text;
}

void ModelEntry::setText(const QString &text)
{
    if (m_kind == ControlKind::DropDownList)
        m_itemIndex = int(m_items.indexOf(text));
    else
        m_text = text;
}

SettingsEntry &SettingsEntryList::add(std::unique_ptr<SettingsEntry> entry)
{
    m_entries.push_back(std::move(entry));
    // The reference outlives later additions, since vector growth moves only the pointers.
    return *m_entries.back();
}

SettingsEntry *SettingsEntryList::find(const QString &name) const
{
    for (const auto &entry : m_entries)
        if (entry->name().compare(name, Qt::CaseInsensitive) == 0)
            return entry.get();
    return nullptr;
}
