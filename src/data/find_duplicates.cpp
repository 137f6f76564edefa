#include "data/find_duplicates.h"

#include "core/interaction.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "data/data_set.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_impl.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include <sys/mman.h>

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

using xbase::detail::Column;
using xbase::detail::TableImpl;

// A key part as the pass reads it from the record bytes.
struct KeyPart
{
    const Column *column;
    int field;
    xbase::FieldKind kind;
};

// A number as Table::getNumber reads it from the current record, here from
// any record of the file: the pass reads the mapped records in place
// instead of moving the table from record to record.
[[gnu::always_inline]] inline bool readNumber(const TableImpl &t, const Column &c, const std::uint8_t *rec, double &x)
{
#if defined(__SSE2__)
    if ((c.info.type == 'N' || c.info.type == 'F') && c.size <= 16 && !t.nullBit(c, rec)) {
        const auto *end = reinterpret_cast<const char *>(rec + c.offset + c.size);
        if (xbase::detail::parseWindow(end - c.size, end, x))
            return true;
    }
#endif
    return t.numberInto(c, rec, x);
}

// The part's word (the same values as appendPart gives); `value` and
// `present` receive what the field gives as an order key: its number, day
// number or 1/0, and whether it is not NULL.
[[gnu::always_inline]] inline std::uint64_t readPart(const TableImpl &t, const KeyPart &p, const std::uint8_t *rec,
                                                     double &value, bool &present)
{
    switch (p.kind) {
    case xbase::FieldKind::Integer:
    case xbase::FieldKind::Float:
    case xbase::FieldKind::Currency: {
        present = readNumber(t, *p.column, rec, value);
        if (!present || value <= SystemMissingValue || value == IntegerMissingValue)
            return kMissingWord;
        return wordOf(value == 0 ? 0.0 : value); // -0 and 0 are one value
    }
    case xbase::FieldKind::Date:
    case xbase::FieldKind::DateTime: {
        const auto d = t.date(p.field, rec);
        present = d.has_value();
        value = present ? *d : 0;
        if (!present)
            return kMissingWord;
        return wordOf(p.kind == xbase::FieldKind::Date ? std::floor(*d) : *d);
    }
    default: {
        const auto b = t.logical(p.field, rec);
        present = b.has_value();
        value = present && *b ? 1 : 0;
        return present ? wordOf(*b ? 1.0 : 0.0) : kMissingWord;
    }
    }
}

// Asks for large pages for an array of many megabytes before it is first
// written: a million cases then cost a few dozen page faults instead of
// thousands, each of which costs more than the pass's own work on its page.
// Only advice; nothing changes if refused.
void adviseLargePages(const void *data, std::size_t bytes)
{
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    if (bytes < 2 * kLargePage)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// An array of n values left unset, for the large arrays of one pass.
template <class T>
std::unique_ptr<T[]> scratch(std::size_t n)
{
    auto a = std::make_unique_for_overwrite<T[]>(n);
    adviseLargePages(a.get(), n * sizeof(T));
    return a;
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

// The duplicate cases in record order, with what the first key field gives
// as an order key for every record (keys[r - 1], nulls[r - 1]), so that the
// order over them reads no record again.
struct Found
{
    std::vector<std::uint32_t> records;
    std::vector<double> keys;
    std::vector<std::uint8_t> nulls;
};

// Every case's key as words, read in one pass over the record bytes with
// its hash and record number; the cases are then put in place into groups
// by the hash's top bits, small enough that each group's open-addressing
// table and keys stay in the cache. No allocation per record and no second
// copy of the keys: in this pass fresh memory costs more than the work.
Found fixedWidthDuplicates(xbase::Table &table, const std::vector<int> &keyFields)
{
    const TableImpl &t = table.impl();
    t.requireOpen();
    table.post();
    const std::size_t k = keyFields.size();
    std::vector<KeyPart> parts;
    for (int f : keyFields)
        parts.push_back({&t.column(f), f, table.field(f).kind});
    // Without an order the cases are the records not deleted; under one,
    // the records of its positions.
    const bool natural = table.orderName().empty();
    const std::uint32_t count = t.count();
    const std::size_t most = natural ? count : table.recordCount();

    // About a thousand cases a group.
    int bits = 0;
    while (bits < 12 && (most >> bits) > 1024)
        ++bits;
    const std::size_t groups = std::size_t(1) << bits;
    // The upper half of the hash: its top bits choose the group, the rest
    // the bucket, and the whole half screens the comparisons.
    const auto groupOf = [bits](std::uint32_t h) { return bits == 0 ? std::size_t(0) : std::size_t(h >> (32 - bits)); };

    // A case: its hash's upper half and its record number in one word, then
    // its key words, so that moving or comparing a case touches one place.
    const std::size_t stride = k + 1;
    const auto cases = scratch<std::uint64_t>(most * stride);
    const auto hashOf = [](std::uint64_t head) { return static_cast<std::uint32_t>(head >> 32); };
    const auto recordOf = [](std::uint64_t head) { return static_cast<std::uint32_t>(head); };
    Found found;
    // They become the order's own: advised before their first write.
    found.keys.reserve(count);
    adviseLargePages(found.keys.data(), count * sizeof(double));
    found.keys.resize(count);
    found.nulls.resize(count);
    std::vector<std::uint32_t> start(groups + 1, 0);
    std::size_t n = 0;
    const auto read = [&](std::uint32_t r, const std::uint8_t *rec) {
        std::uint64_t *c = cases.get() + n * stride;
        std::uint64_t *w = c + 1;
        bool has = false;
        w[0] = readPart(t, parts[0], rec, found.keys[r - 1], has);
        found.nulls[r - 1] = has ? 0 : 1;
        for (std::size_t i = 1; i < k; ++i) {
            double unused;
            w[i] = readPart(t, parts[i], rec, unused, has);
        }
        const auto h = static_cast<std::uint32_t>(mixWords(w, k) >> 32);
        c[0] = (std::uint64_t(h) << 32) | r;
        ++start[groupOf(h) + 1];
        ++n;
    };
    if (natural) {
        for (std::uint32_t r = 1; r <= count; ++r) {
            const std::uint8_t *rec = t.recordAt(r);
            if (rec[0] != '*')
                read(r, rec);
        }
    } else {
        for (std::uint32_t p = 1; p <= most; ++p) {
            const std::uint32_t r = table.recnoAtPosition(p);
            read(r, t.recordAt(r));
        }
    }
    for (std::size_t g = 0; g < groups; ++g)
        start[g + 1] += start[g];

    // Into groups in place: each case is moved once, straight to the next
    // free place of its group, and the case it displaces goes on in turn.
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        std::vector<std::uint64_t> carried(stride);
        for (std::size_t g = 0; g < groups; ++g) {
            while (next[g] < start[g + 1]) {
                std::uint64_t *at = cases.get() + std::size_t(next[g]) * stride;
                std::size_t to = groupOf(hashOf(at[0]));
                if (to != g) {
                    std::copy_n(at, stride, carried.data());
                    do {
                        std::uint64_t *other = cases.get() + std::size_t(next[to]++) * stride;
                        std::swap_ranges(carried.begin(), carried.end(), other);
                        to = groupOf(hashOf(carried[0]));
                    } while (to != g);
                    std::copy_n(carried.data(), stride, at);
                }
                ++next[g];
            }
        }
    }

    std::vector<std::uint8_t> repeated(count, 0); // by record
    std::vector<std::uint64_t> buckets;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, 2 * (start[g + 1] - start[g])));
        const std::uint64_t mask = size - 1;
        buckets.assign(size, 0);
        // A bucket: the hash's upper half, then the case's place + 1.
        for (std::size_t e = start[g]; e < start[g + 1]; ++e) {
            const std::uint64_t *c = cases.get() + e * stride;
            const std::uint64_t hash = hashOf(c[0]);
            for (std::uint64_t b = hash & mask;; b = (b + 1) & mask) {
                const std::uint64_t held = buckets[b];
                if (held == 0) {
                    buckets[b] = (hash << 32) | (e + 1);
                    break;
                }
                const std::uint64_t *d = cases.get() + ((held & 0xFFFFFFFFu) - 1) * stride;
                if ((held >> 32) == hash && std::equal(c + 1, c + stride, d + 1)) {
                    repeated[recordOf(c[0]) - 1] = 1;
                    repeated[recordOf(d[0]) - 1] = 1;
                    break;
                }
            }
        }
    }
    found.records.reserve(static_cast<std::size_t>(std::count(repeated.begin(), repeated.end(), 1)));
    for (std::uint32_t r = 1; r <= count; ++r)
        if (repeated[r - 1])
            found.records.push_back(r);
    return found;
}

bool allFixedWidth(const xbase::Table &table, const std::vector<int> &keyFields)
{
    bool fixedWidth = !keyFields.empty();
    for (int f : keyFields)
        fixedWidth = fixedWidth && isFixedWidth(table.field(f));
    return fixedWidth;
}

} // namespace

std::vector<std::uint32_t> DuplicateRecords(xbase::Table &table, const std::vector<int> &keyFields)
{
    if (allFixedWidth(table, keyFields))
        return fixedWidthDuplicates(table, keyFields).records;
    return DuplicateRecordsByText(table, keyFields);
}

std::vector<std::uint32_t> DuplicateRecordsByText(xbase::Table &table, const std::vector<int> &keyFields)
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
    Found found;
    try {
        t.post();
        if (allFixedWidth(t, fields))
            found = fixedWidthDuplicates(t, fields);
        else
            found.records = DuplicateRecordsByText(t, fields);
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    const std::vector<std::uint32_t> &records = found.records;
    data.SetGaugeHook();
    // With the first key's values read above, the order reads no record.
    const std::string reason =
        xbase::detail::setOrderOfRecords(t, t.field(fields.front()).name, records, std::move(found.keys),
                                         std::move(found.nulls));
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
