#include "data/find_duplicates.h"

#include "core/interaction.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "data/data_set.h"
#include "platform/xbase/table.h"

#include <algorithm>
#include <bit>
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

// Keys of numbers, dates and logical values: each part one word, the bits
// of its double, so that equal words are equal values. A missing value of
// any kind is one pattern no value read from a field has (a NaN).
constexpr std::uint64_t kMissingWord = 0x7FF8'4D49'5353'494EULL;

bool isFixedWidth(const xbase::Field &f)
{
    switch (f.kind) {
    case xbase::FieldKind::Integer:
    case xbase::FieldKind::Float:
    case xbase::FieldKind::Currency:
    case xbase::FieldKind::Date:
    case xbase::FieldKind::DateTime:
    case xbase::FieldKind::Logical:
        return true;
    default:
        return false;
    }
}

std::uint64_t wordOf(double x)
{
    std::uint64_t w;
    std::memcpy(&w, &x, sizeof w);
    return w;
}

// The same values as appendPart gives, as one word.
std::uint64_t keyWord(const xbase::Table &t, int f, xbase::FieldKind kind)
{
    switch (kind) {
    case xbase::FieldKind::Integer:
    case xbase::FieldKind::Float:
    case xbase::FieldKind::Currency: {
        // getNumber is false exactly where the field is NULL.
        double x = 0;
        if (!t.getNumber(f, x) || x <= SystemMissingValue || x == IntegerMissingValue)
            return kMissingWord;
        return wordOf(x == 0 ? 0.0 : x); // -0 and 0 are one value
    }
    case xbase::FieldKind::Date:
    case xbase::FieldKind::DateTime: {
        if (t.isNull(f))
            return kMissingWord;
        const auto d = t.getDate(f);
        if (!d)
            return kMissingWord;
        return wordOf(kind == xbase::FieldKind::Date ? std::floor(*d) : *d);
    }
    default: {
        if (t.isNull(f))
            return kMissingWord;
        const auto b = t.getLogical(f);
        return b ? wordOf(*b ? 1.0 : 0.0) : kMissingWord;
    }
    }
}

std::uint64_t mixWords(const std::uint64_t *w, std::size_t k)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < k; ++i) {
        h ^= w[i] + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    }
    return h;
}

// Every record's key as words in one array with its hash; the records are
// then spread by the hash's top bits into groups small enough that each
// group's open-addressing table stays in the cache. No allocation per
// record, no random access into a large table.
std::vector<std::uint32_t> fixedWidthDuplicates(xbase::Table &table, const std::vector<int> &keyFields)
{
    const std::size_t k = keyFields.size();
    std::vector<xbase::FieldKind> kinds;
    for (int f : keyFields)
        kinds.push_back(table.field(f).kind);
    std::vector<std::uint64_t> words, hashes;
    std::vector<std::uint32_t> records;
    records.reserve(table.physicalCount());
    hashes.reserve(table.physicalCount());
    words.resize(k);
    words.reserve(table.physicalCount() * k);
    for (table.first(); !table.eof(); table.next()) {
        const std::size_t at = words.size() - k;
        for (std::size_t i = 0; i < k; ++i)
            words[at + i] = keyWord(table, keyFields[i], kinds[i]);
        hashes.push_back(mixWords(words.data() + at, k));
        records.push_back(table.recno());
        words.resize(words.size() + k);
    }
    const std::size_t n = records.size();

    // About a thousand records a group.
    int bits = 0;
    while (bits < 12 && (n >> bits) > 1024)
        ++bits;
    const std::size_t groups = std::size_t(1) << bits;
    const auto groupOf = [bits](std::uint64_t h) { return bits == 0 ? std::size_t(0) : std::size_t(h >> (64 - bits)); };
    std::vector<std::uint32_t> start(groups + 1, 0);
    for (std::uint64_t h : hashes)
        ++start[groupOf(h) + 1];
    for (std::size_t g = 0; g < groups; ++g)
        start[g + 1] += start[g];
    // An entry: the hash's lower half, then the record's index + 1 (so
    // that 0 is an empty bucket).
    std::vector<std::uint64_t> entries(n);
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            entries[next[groupOf(hashes[i])]++] = (hashes[i] << 32) | (i + 1);
    }
    std::vector<std::uint8_t> repeated(n, 0);
    std::vector<std::uint64_t> buckets;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, 2 * (start[g + 1] - start[g])));
        const std::uint64_t mask = size - 1;
        buckets.assign(size, 0);
        for (std::size_t e = start[g]; e < start[g + 1]; ++e) {
            const std::uint64_t entry = entries[e];
            const std::size_t i = static_cast<std::size_t>(entry & 0xFFFFFFFFu) - 1;
            const std::uint64_t *key = words.data() + i * k;
            for (std::uint64_t b = (entry >> 32) & mask;; b = (b + 1) & mask) {
                const std::uint64_t held = buckets[b];
                if (held == 0) {
                    buckets[b] = entry;
                    break;
                }
                const std::size_t j = static_cast<std::size_t>(held & 0xFFFFFFFFu) - 1;
                if ((held >> 32) == (entry >> 32) && std::equal(key, key + k, words.data() + j * k)) {
                    repeated[i] = repeated[j] = 1;
                    break;
                }
            }
        }
    }
    std::vector<std::uint32_t> duplicates;
    for (std::size_t i = 0; i < n; ++i)
        if (repeated[i])
            duplicates.push_back(records[i]);
    if (!std::is_sorted(duplicates.begin(), duplicates.end()))
        std::sort(duplicates.begin(), duplicates.end());
    return duplicates;
}

} // namespace

std::vector<std::uint32_t> DuplicateRecords(xbase::Table &table, const std::vector<int> &keyFields)
{
    bool fixedWidth = !keyFields.empty();
    for (int f : keyFields)
        fixedWidth = fixedWidth && isFixedWidth(table.field(f));
    if (fixedWidth)
        return fixedWidthDuplicates(table, keyFields);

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
