#include "data/find_duplicates.h"

#include "core/interaction.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "data/data_set.h"
#include "platform/xbase/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// One key part: a class mark, then the value's bytes (texts with their
// length, so that no value can run into the next).
void appendPart(std::string &key, const xbase::Table &t, int f)
{
    const xbase::Field &field = t.field(f);
    const auto missing = [&key] { key += 'M'; };
    if (t.isNull(f))
        return missing();
    switch (field.kind) {
    case xbase::FieldKind::Integer:
    case xbase::FieldKind::Float:
    case xbase::FieldKind::Currency: {
        double x = 0;
        if (!t.getNumber(f, x) || x <= SystemMissingValue || x == IntegerMissingValue)
            return missing();
        if (x == 0)
            x = 0; // -0 and 0 are one value
        key += 'N';
        key.append(reinterpret_cast<const char *>(&x), sizeof x);
        return;
    }
    case xbase::FieldKind::Date:
    case xbase::FieldKind::DateTime: {
        const auto d = t.getDate(f);
        if (!d)
            return missing();
        const double day = field.kind == xbase::FieldKind::Date ? std::floor(*d) : *d;
        key += 'D';
        key.append(reinterpret_cast<const char *>(&day), sizeof day);
        return;
    }
    case xbase::FieldKind::Logical: {
        const auto b = t.getLogical(f);
        if (!b)
            return missing();
        key += *b ? 'T' : 'F';
        return;
    }
    default: {
        const std::string s = field.kind == xbase::FieldKind::Blob ? t.getBytes(f) : t.getText(f);
        if (s.empty())
            return missing();
        const auto n = static_cast<std::uint32_t>(s.size());
        key += 'S';
        key.append(reinterpret_cast<const char *>(&n), sizeof n);
        key += s;
        return;
    }
    }
}

} // namespace

std::vector<std::uint32_t> DuplicateRecords(xbase::Table &table, const std::vector<int> &keyFields)
{
    // Per key: the first record holding it, and whether another followed.
    struct Seen
    {
        std::uint32_t first;
        bool repeated;
    };
    std::unordered_map<std::string, Seen> seen;
    std::vector<std::uint32_t> records;
    std::vector<const Seen *> groups; // nodes of the map stay where they are
    std::string key;
    for (table.first(); !table.eof(); table.next()) {
        key.clear();
        for (int f : keyFields)
            appendPart(key, table, f);
        const auto [it, inserted] = seen.try_emplace(key, Seen{table.recno(), false});
        if (!inserted)
            it->second.repeated = true;
        records.push_back(table.recno());
        groups.push_back(&it->second);
    }
    std::vector<std::uint32_t> duplicates;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (groups[i]->repeated)
            duplicates.push_back(records[i]);
    std::sort(duplicates.begin(), duplicates.end());
    return duplicates;
}

FindDuplicatesResult FindDuplicates(const QStringList &keys)
{
    FindDuplicatesResult result;
    DataSet &data = TheDataSet();
    if (!data.isOpen()) {
        result.error = GetIntlString(26);
        return result;
    }
    xbase::Table &t = data.Table1;
    std::vector<int> fields;
    for (const QString &name : keys) {
        const int f = t.fieldIndex(name.toStdString());
        if (f < 0) {
            result.error = GetIntlString(659) + name;
            return result;
        }
        fields.push_back(f);
    }
    if (fields.empty())
        return result;
    ScopedBusyIndicator busy;
    std::vector<std::uint32_t> records;
    try {
        t.post();
        records = DuplicateRecords(t, fields);
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    data.SetGaugeHook();
    const std::string reason = t.setOrderOfRecords(t.field(fields.front()).name, records);
    data.ClearGaugeHook();
    if (!reason.empty()) {
        result.error = QString::fromStdString(reason);
        return result;
    }
    result.count = records.size();
    if (data.hooks.orderChanged)
        data.hooks.orderChanged();
    if (data.hooks.showCase)
        data.hooks.showCase(records.empty() ? 0 : t.recno(), -1);
    return result;
}

QString DuplicatesSummaryText(std::size_t count)
{
    return count == 0 ? QStringLiteral("No duplicate cases") : QStringLiteral("Duplicate cases: ") + QString::number(count);
}
