/*
 * Holds the variable dictionary in memory and turns table fields into its types, sizes and new
 * records. InitNewVar has NewVariableInfo build a record, hands it to VarInfoList and points
 * CurVarInfo at it. CurVarInfo is a plain pointer into records the list owns, so removal and
 * clearing reset it to null first.
 */
#include "data/variable_info.h"

#include "platform/xbase/field.h"

#include <algorithm>

VariableInfoList VarInfoList;
VariableInfo *CurVarInfo = nullptr;

TFieldType FieldTypeOf(const xbase::Field &field)
{
    // The engine numbers its kinds like the program's field types.
    return static_cast<TFieldType>(static_cast<int>(field.kind));
}

int FieldSizeOf(const xbase::Field &field)
{
    return field.length;
}

bool IsTextType(TFieldType type)
{
    return type == ftString || type == ftWideString;
}

bool IsStatisticField(const xbase::Field &field)
{
    switch (field.kind) {
    case xbase::FieldKind::Integer:
    case xbase::FieldKind::Float:
    case xbase::FieldKind::Currency:
    case xbase::FieldKind::Date:
    case xbase::FieldKind::DateTime:
        return true;
    default:
        return false;
    }
}

int VariableInfoList::indexOf(const QString &name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Name == name)
            return static_cast<int>(i);
    return -1;
}

VariableInfo *VariableInfoList::find(const QString &name)
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &at(i);
}

VariableInfo &VariableInfoList::append(std::unique_ptr<VariableInfo> info)
{
    m_items.push_back(std::move(info));
    return *m_items.back();
}

VariableInfo &VariableInfoList::insert(int index, std::unique_ptr<VariableInfo> info)
{
    // A negative index inserts at the front, and one past the end appends.
    const auto pos = m_items.begin() + std::clamp<std::ptrdiff_t>(index, 0, count());
    return **m_items.insert(pos, std::move(info));
}

void VariableInfoList::removeAt(int index)
{
    VariableInfo *gone = m_items.at(static_cast<std::size_t>(index)).get();
    // This comparison has to come before the erase, which destroys the record and would leave
    // CurVarInfo dangling.
    if (CurVarInfo == gone)
        CurVarInfo = nullptr;
    m_items.erase(m_items.begin() + index);
}

void VariableInfoList::move(int from, int to)
{
    auto item = std::move(m_items.at(static_cast<std::size_t>(from)));
    m_items.erase(m_items.begin() + from);
    // The target counts positions after the record has been taken out: moving 0 to 2 in A B C D
    // gives B C A D. Only the owning pointer moves, so CurVarInfo stays valid.
    m_items.insert(m_items.begin() + std::clamp(to, 0, count()), std::move(item));
}

void VariableInfoList::clear()
{
    for (const auto &item : m_items)
        if (CurVarInfo == item.get())
            CurVarInfo = nullptr;
    m_items.clear();
}

const QStringList &VariableInfoList::labelsOf(int index) const
{
    const VariableInfo &info = at(index);
    // One link is followed, not a chain: the target's own LinkToVar is not looked at.
    if (info.LinkToVar >= 0 && info.LinkToVar < count())
        return at(info.LinkToVar).ValueLabel;
    return info.ValueLabel;
}

std::unique_ptr<VariableInfo> NewVariableInfo(const QString &name, TFieldType type, int size, int decimals)
{
    auto info = std::make_unique<VariableInfo>();
    info->Name = name;
    info->VarType = type;
    info->Alignment = IsTextType(type) ? 0 : 1;
    // The clamp also keeps the value within the 8-bit field: a text of size 200 gets width 50.
    const int width = (type == ftBlob || type == ftMemo) ? 8 : std::clamp(size, 0, kMaxNewDisplayWidth);
    info->DisplayWidth = static_cast<std::uint8_t>(width);
    info->Decimal = static_cast<std::uint8_t>(std::clamp(decimals, 0, 255));
    return info;
}

VariableInfo &InitNewVar(const QString &NomVar, TFieldType DataType, int Size, int NbDecimal)
{
    VariableInfo &info = VarInfoList.append(NewVariableInfo(NomVar, DataType, Size, NbDecimal));
    CurVarInfo = &info;
    return info;
}
