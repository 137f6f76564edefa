#include "platform/xbase/order.h"

#include "platform/xbase/expr_node.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/text_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/mman.h>

namespace xbase::detail {

Order::Order(TableImpl &table, Expression key, std::optional<Expression> condition, bool descending)
    : m_table(table), m_key(std::move(key)), m_condition(std::move(condition)), m_descending(descending)
{
    const std::string text = upperAscii(trimBlanks(m_key.text()));
    if (text == "RECNO()")
        m_kind = KeyKind::Recno;
    else
        m_kind = m_key.type() == ExprType::String ? KeyKind::Text : KeyKind::Number;
}

Order::Order(TableImpl &table, Expression key, std::vector<uint32_t> records)
    : Order(table, std::move(key), std::nullopt, false)
{
    m_explicit = true;
    uint32_t last = 0;
    bool ascending = true;
    for (uint32_t r : records) {
        ascending = ascending && r > last;
        last = std::max(last, r);
    }
    m_members.assign(last, 0);
    for (uint32_t r : records)
        if (r != 0)
            m_members[r - 1] = 1;
    if (ascending) {
        m_list = std::move(records);
        return;
    }
    for (uint32_t r = 1; r <= m_members.size(); ++r)
        if (m_members[r - 1])
            m_list.push_back(r);
}

Order::Order(TableImpl &table, Expression key, std::vector<uint32_t> records, std::vector<double> keys,
             std::vector<uint8_t> nulls)
    : Order(table, std::move(key), std::move(records))
{
    // Keys that cannot stand for what the build would read (a key that is
    // no plain numeric, date or logical field, arrays too short for the
    // list) are not used: the build then reads the records as usual.
    if (m_kind != KeyKind::Number || m_key.root().field < 0 || keys.size() != nulls.size()
        || keys.size() < m_members.size())
        return;
    m_numbers = std::move(keys);
    m_null = std::move(nulls);
    m_given = true;
}

void Order::grow(uint32_t r)
{
    if (m_in.size() >= r)
        return;
    m_in.resize(r, 0);
    m_null.resize(r, 1);
    if (m_kind == KeyKind::Number)
        m_numbers.resize(r, 0);
    else if (m_kind == KeyKind::Text)
        m_texts.resize(r);
}

void Order::evaluate(uint32_t r, const uint8_t *rec)
{
    const EvalContext c{m_table, rec, r};
    bool in = true;
    if (m_explicit) {
        in = r <= m_members.size() && m_members[r - 1];
    } else if (m_condition) {
        try {
            in = m_condition->root().log(c) == Tri::True;
        } catch (const Error &) {
            in = false; // a record the condition cannot judge is left out
        }
    }
    m_in[r - 1] = in;
    if (m_explicit && !in) {
        // Only the listed records are ever compared: an edit of another
        // record evaluates it afresh.
        m_null[r - 1] = 1;
        return;
    }
    if (m_kind == KeyKind::Recno) {
        m_null[r - 1] = 0;
        return;
    }
    const Node &key = m_key.root();
    bool ok = false;
    try {
        if (m_kind == KeyKind::Text) {
            std::string s;
            ok = key.str(c, s);
            const std::size_t kept = trimRight(s).size();
            s.resize(kept);
            m_texts[r - 1] = std::move(s);
        } else {
            double v = 0;
            switch (key.type) {
            case ExprType::Numeric:
                ok = key.num(c, v);
                break;
            case ExprType::Date:
                ok = key.date(c, v);
                break;
            default: {
                const Tri t = key.log(c);
                ok = t != Tri::Null;
                v = t == Tri::True ? 1 : 0;
                break;
            }
            }
            m_numbers[r - 1] = v;
        }
    } catch (const Error &) {
        ok = false;
    }
    m_null[r - 1] = ok ? 0 : 1;
}

bool Order::less(uint32_t a, uint32_t b) const
{
    if (m_kind == KeyKind::Recno)
        return m_descending ? a > b : a < b;
    const bool na = m_null[a - 1], nb = m_null[b - 1];
    if (na != nb)
        return m_descending ? nb : na; // NULL keys sort lowest
    if (!na) {
        int cmp;
        if (m_kind == KeyKind::Number) {
            const double x = m_numbers[a - 1], y = m_numbers[b - 1];
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            cmp = m_texts[a - 1].compare(m_texts[b - 1]);
        }
        if (cmp != 0)
            return m_descending ? cmp > 0 : cmp < 0;
    }
    return a < b; // equal keys keep record order in both directions
}

namespace {

// Reserves room for n values, asking for large pages before the first
// write: the pages of a million keys cost more to fault in one by one than
// to sort. Only advice; nothing changes if refused.
template <class T>
void reserveLarge(std::vector<T> &v, std::size_t n)
{
    v.reserve(n);
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    const std::size_t bytes = n * sizeof(T);
    if (bytes < 2 * kLargePage)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(v.data());
    const auto begin = (at + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (at + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// The bits of a key as an unsigned number of the same order: -0 is 0,
// negative numbers have every bit turned, positive ones the sign bit.
uint64_t orderedBits(double key)
{
    if (key == 0)
        key = 0;
    uint64_t b;
    std::memcpy(&b, &key, sizeof b);
    return (b >> 63) ? ~b : (b | (uint64_t(1) << 63));
}

} // namespace

bool Order::sortByRadix(std::vector<Pair> &pairs, bool descending)
{
    // Below this many pairs, or with a NaN among the keys (which orders
    // nothing), the comparison sort does it.
    constexpr std::size_t kLeast = 4096;
    const std::size_t n = pairs.size();
    if (n < kLeast)
        return false;
    for (const Pair &p : pairs)
        if (std::isnan(p.key))
            return false;
    // The keys are not read again, only the records' order matters: each
    // key's place holds its ordered bits from here on, and the pairs are
    // sorted where they are with one more array (the memory of a million
    // pairs costs more to fault in than to sort).
    const auto bitsOf = [](const Pair &p) {
        uint64_t b;
        std::memcpy(&b, &p.key, sizeof b);
        return b;
    };
    // Counts of each 11-bit digit of the six (few enough buckets for the
    // scatter to stay in the cache); a digit all keys share needs no pass.
    constexpr int kDigits = 6, kBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    std::vector<uint32_t> counts(kDigits * kBuckets, 0);
    for (Pair &p : pairs) {
        uint64_t bits = orderedBits(p.key);
        if (descending)
            bits = ~bits;
        std::memcpy(&p.key, &bits, sizeof bits);
        for (int d = 0; d < kDigits; ++d)
            ++counts[static_cast<std::size_t>(d) * kBuckets + ((bits >> (kBits * d)) & (kBuckets - 1))];
    }
    // A stable pass per digit, lowest first: pairs come in record order,
    // so equal keys stay in record order.
    std::vector<Pair> other;
    for (int d = 0; d < kDigits; ++d) {
        uint32_t *count = counts.data() + static_cast<std::size_t>(d) * kBuckets;
        const int shift = kBits * d;
        if (count[(bitsOf(pairs[0]) >> shift) & (kBuckets - 1)] == n)
            continue;
        uint32_t start = 0;
        for (std::size_t v = 0; v < kBuckets; ++v) {
            const uint32_t c = count[v];
            count[v] = start;
            start += c;
        }
        if (other.empty()) {
            reserveLarge(other, n);
            other.resize(n);
        }
        for (const Pair &p : pairs)
            other[count[(bitsOf(p) >> shift) & (kBuckets - 1)]++] = p;
        pairs.swap(other);
    }
    return true;
}

bool Order::build()
{
    const uint32_t n = m_table.count();
    m_in.assign(n, 0);
    int lastPercent = -1;
    if (m_given) {
        // The keys are in place: only the list's records are marked, the
        // others count as NULL as an evaluation leaves them.
        m_numbers.resize(n, 0);
        m_null.resize(n, 1);
        for (uint32_t r : m_list) {
            if (r > n)
                break;
            m_in[r - 1] = 1;
        }
        for (uint32_t r = 1; r <= n; ++r)
            m_null[r - 1] = m_in[r - 1] ? (m_null[r - 1] ? 1 : 0) : 1;
    } else {
        m_null.assign(n, 1);
        if (m_kind == KeyKind::Number)
            m_numbers.assign(n, 0);
        else if (m_kind == KeyKind::Text)
            m_texts.assign(n, std::string());
    }
    if (m_explicit && !m_given) {
        // Only the listed records are read.
        const std::size_t listed = m_list.size();
        const std::size_t step = std::max<std::size_t>(1, listed / 100);
        for (std::size_t i = 0; i < listed; ++i) {
            const uint32_t r = m_list[i];
            if (r > n)
                break;
            if (i % step == 0 && !m_table.reportProgress(i, listed, lastPercent))
                return false;
            const uint8_t *rec = m_table.recordAt(r);
            if (rec[0] != '*')
                evaluate(r, rec);
        }
    }
    const uint32_t step = std::max<uint32_t>(1, n / 100);
    for (uint32_t r = 1; r <= n && !m_explicit; ++r) {
        if (r % step == 0 && !m_table.reportProgress(r, n, lastPercent))
            return false;
        const uint8_t *rec = m_table.recordAt(r);
        if (rec[0] == '*')
            continue;
        evaluate(r, rec);
    }
    m_entries.clear();
    if (m_kind == KeyKind::Recno) {
        for (uint32_t r = 1; r <= n; ++r)
            if (m_in[r - 1])
                m_entries.push_back(r);
        if (m_descending)
            std::reverse(m_entries.begin(), m_entries.end());
    } else if (m_kind == KeyKind::Number) {
        // Sorting (key, record) pairs directly is much faster than sorting
        // record numbers through the key array.
        // An explicit list holds every record the order can take, in
        // ascending order: only its records need a look.
        const auto forEachCandidate = [&](auto &&f) {
            if (m_explicit) {
                for (uint32_t r : m_list) {
                    if (r > n)
                        break;
                    f(r);
                }
            } else {
                for (uint32_t r = 1; r <= n; ++r)
                    f(r);
            }
        };
        std::size_t in = 0, nullKeys = 0;
        forEachCandidate([&](uint32_t r) {
            in += m_in[r - 1];
            nullKeys += m_in[r - 1] && m_null[r - 1];
        });
        std::vector<Pair> pairs;
        std::vector<uint32_t> nulls;
        reserveLarge(pairs, in - nullKeys);
        nulls.reserve(nullKeys);
        forEachCandidate([&](uint32_t r) {
            if (!m_in[r - 1])
                return;
            if (m_null[r - 1])
                nulls.push_back(r);
            else
                pairs.push_back({m_numbers[r - 1], r});
        });
        if (!sortByRadix(pairs, m_descending)) {
            if (m_descending)
                std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
                    return a.key > b.key || (a.key == b.key && a.rec < b.rec);
                });
            else
                std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
                    return a.key < b.key || (a.key == b.key && a.rec < b.rec);
                });
        }
        reserveLarge(m_entries, in);
        if (!m_descending)
            m_entries.insert(m_entries.end(), nulls.begin(), nulls.end());
        for (const Pair &p : pairs)
            m_entries.push_back(p.rec);
        if (m_descending)
            m_entries.insert(m_entries.end(), nulls.begin(), nulls.end());
    } else {
        for (uint32_t r = 1; r <= n; ++r)
            if (m_in[r - 1])
                m_entries.push_back(r);
        std::sort(m_entries.begin(), m_entries.end(), [this](uint32_t a, uint32_t b) { return less(a, b); });
    }
    if (m_table.progress)
        m_table.progress(100);
    return true;
}

std::size_t Order::lowerBound(uint32_t r) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), r,
                                     [this](uint32_t a, uint32_t b) { return less(a, b); });
    return static_cast<std::size_t>(it - m_entries.begin());
}

std::size_t Order::positionOf(uint32_t r) const
{
    if (!contains(r))
        return npos;
    const std::size_t i = lowerBound(r);
    return i < m_entries.size() && m_entries[i] == r ? i : npos;
}

void Order::update(uint32_t r)
{
    grow(r);
    const std::size_t oldPos = positionOf(r);
    const bool wasIn = oldPos != npos;
    const bool oldNull = m_null[r - 1];
    const double oldNumber = m_kind == KeyKind::Number ? m_numbers[r - 1] : 0;
    std::string oldText = m_kind == KeyKind::Text ? m_texts[r - 1] : std::string();
    evaluate(r, m_table.recordAt(r));
    const bool sameKey = oldNull == static_cast<bool>(m_null[r - 1])
                         && (m_kind != KeyKind::Number || oldNumber == m_numbers[r - 1])
                         && (m_kind != KeyKind::Text || oldText == m_texts[r - 1]);
    if (wasIn && m_in[r - 1] && sameKey)
        return;
    if (wasIn)
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(oldPos));
    if (m_in[r - 1])
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(lowerBound(r)), r);
}

void Order::remove(uint32_t r)
{
    const std::size_t pos = positionOf(r);
    if (pos != npos)
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
    if (r >= 1 && r <= m_in.size())
        m_in[r - 1] = 0;
}

} // namespace xbase::detail
