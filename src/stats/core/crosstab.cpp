/*
 * Counts pairs of values into a two-way table and derives chi-square, rank-order, correlation and
 * agreement figures from it. RunCrosstab is the main path: it builds the table, adds case totals
 * for multiple responses, puts text categories in alphabetical order, sorts for printing, then
 * sorts again by value for the ordinal measures. Cells and totals are held by category position,
 * in order of first appearance; sorting changes just the two order lists. CrosstabStatistics
 * returns a single figure straight from value pairs instead. Some results also go to shared
 * globals, so the order of calls matters.
 */
#include "stats/core/crosstab.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "math/math_library.h"
#include "stats/core/descriptives.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

// The largest number of cells kept as a full array, equal to 2048 x 2048. At 8 bytes a count that
// is 32 MiB; a larger table keeps its non-empty cells in a map.
std::int64_t CrosstabDenseCellLimit = 4194304;
// Slope and intercept of the latest regression asked for through CrosstabStatistics with code 9;
// the other codes leave them alone.
double CrosstabSlope = 0.0;
double CrosstabIntercept = 0.0;

// ---- Category look-up ------------------------------------------------------------------

std::uint64_t CategoryIndex::key(double x)
{
    if (x == 0)
        x = 0.0;  // -0.0 is the category 0
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // splitmix64 finaliser: neighbouring values spread over the slots
    bits ^= bits >> 30;
    // The shifts and odd multipliers can be undone, so two different bit patterns keep different
    // hashes here. Collisions arise when the callers mask the hash down to the slot count.
    bits *= 0xbf58476d1ce4e5b9ULL;
    bits ^= bits >> 27;
    bits *= 0x94d049bb133111ebULL;
    bits ^= bits >> 31;
    return bits;
}

int CategoryIndex::findHashed(double x) const
{
    if (m_slots.empty())
        return -1;
    // The slot count is a power of two, so the mask replaces a division. A slot holds the category
    // position plus one and 0 marks it empty. add keeps at least half of the slots empty, which
    // guarantees that the probe ends.
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t s = key(x) & mask;; s = (s + 1) & mask) {
        const int k = m_slots[s];
        if (k == 0)
            return -1;
        if (m_values[std::size_t(k - 1)] == x)
            return k - 1;
    }
}

void CategoryIndex::grow()
{
    const std::size_t size = std::max<std::size_t>(16, m_slots.size() * 2);
    // The slots are rebuilt from m_values, so the old ones need no copy. add has already appended
    // its new value, which is therefore entered here as well.
    m_slots.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t k = 0; k < m_values.size(); ++k) {
        std::size_t s = key(m_values[k]) & mask;
        while (m_slots[s] != 0)
            s = (s + 1) & mask;
        m_slots[s] = int(k + 1);
    }
}

// Appends a category and returns its position, counted from 0. It does not look for duplicates, so
// the caller must have searched first: a value added twice would get two positions.
int CategoryIndex::add(double x)
{
    m_values.push_back(x == 0 ? 0.0 : x);
    // Small whole numbers also go into a table indexed by the value itself. The range is tested
    // before the conversion to int, which would be undefined for a value that does not fit.
    if (x >= 0 && x < double(kDirectValues) && double(int(x)) == x) {
        if (m_direct.empty())
            m_direct.assign(std::size_t(kDirectValues), 0);
        m_direct[std::size_t(int(x))] = int(m_values.size());
    }
    // The first value makes 16 slots. Seven values still fit, as 8 * 2 is not above 16; the eighth
    // gives 18 and doubles the slots to 32. After grow the value must not be entered again, hence
    // the else.
    if ((m_values.size() + 1) * 2 > m_slots.size()) {
        grow();
    } else {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t s = key(x) & mask;
        while (m_slots[s] != 0)
            s = (s + 1) & mask;
        m_slots[s] = int(m_values.size());
    }
    return int(m_values.size()) - 1;
}

// ---- The table -------------------------------------------------------------------------

std::int64_t ContingencyTable::count(int r, int c) const
{
    if (m_dense)
        return m_cells[std::size_t(r) * std::size_t(TableColCount()) + std::size_t(c)];
    // Row and column here are category positions, not places in the sorted order. They share one
    // 64-bit key, the row in the upper half; a pair that is absent from the map has the count 0.
    const auto it = m_sparse.find((std::uint64_t(std::uint32_t(r)) << 32) | std::uint32_t(c));
    return it == m_sparse.end() ? 0 : it->second;
}

void ContingencyTable::setCells(const std::vector<std::int64_t> &corner,
                                const std::vector<std::pair<std::uint64_t, std::int64_t>> &others)
{
    const std::int64_t R = TableRowCount(), C = TableColCount();
    const int cornerRows = int(std::min<std::int64_t>(R, kCornerSize));
    const int cornerCols = int(std::min<std::int64_t>(C, kCornerSize));
    // Both factors are 64-bit, so the product cannot overflow before it is compared with the
    // limit.
    m_dense = R * C <= CrosstabDenseCellLimit;
    if (m_dense) {
        m_cells.assign(std::size_t(R * C), 0);
        for (int r = 0; r < cornerRows; ++r)
            for (int c = 0; c < cornerCols; ++c)
                m_cells[std::size_t(r) * std::size_t(C) + std::size_t(c)] =
                    corner[std::size_t(r) * kCornerSize + std::size_t(c)];
        // Plain assignment is enough because buildTable sends a pair either to the corner or to
        // the others, so a cell comes from one source and appears there once.
        for (const auto &[k, n] : others)
            m_cells[std::size_t(k >> 32) * std::size_t(C) + std::size_t(k & 0xffffffffu)] = n;
    } else {
        m_sparse.clear();
        m_sparse.reserve(others.size() + std::size_t(cornerRows) * std::size_t(cornerCols));
        for (int r = 0; r < cornerRows; ++r)
            for (int c = 0; c < cornerCols; ++c)
                if (const std::int64_t n = corner[std::size_t(r) * kCornerSize + std::size_t(c)])
                    m_sparse[(std::uint64_t(r) << 32) | std::uint32_t(c)] = n;
        for (const auto &[k, n] : others)
            m_sparse[k] = n;
    }
}

namespace {

// Counts of cells by key (row << 13 | column), open addressing: the cells
// outside the corner of a table are counted as the pairs come, whatever
// the table's final size. A large table's pairs land anywhere in it, so
// the slots are kept small (8 bytes while no count can pass 32 bits) and
// the slot of a key is fetched from memory ahead of its count.
constexpr int kKeyShift = 13;
// Row and column take 13 bits each, 26 in all, so a key stays below 2^26 and cannot equal the
// all-ones value that marks an empty slot.
static_assert(kMaxTableCategories <= (1 << kKeyShift), "a category position must fit in a key");

template <typename Count>
class CellCounts
{
public:
    CellCounts() : m_slots(1024, Slot{kEmpty, 0}) {}
    void prefetch(std::uint32_t key) const { __builtin_prefetch(&m_slots[home(key)], 1); }
    void add(std::uint32_t key)
    {
        std::size_t s = slotOf(key);
        if (m_slots[s].key == kEmpty) {
            // Growth is checked only when a new key comes in: 1024 slots take 512 keys, and the
            // 513th doubles them. Growing moves the cells, so the slot found before is no longer
            // valid and has to be looked up again.
            if ((m_used + 1) * 2 > m_slots.size()) {
                grow();
                s = slotOf(key);
            }
            m_slots[s].key = key;
            ++m_used;
        }
        ++m_slots[s].count;
    }
    // The cells by key row << 32 | column.
    std::vector<std::pair<std::uint64_t, std::int64_t>> cells() const
    {
        // Unpacks the 13-bit halves into the key layout that ContingencyTable uses. The cells come
        // in slot order, which is neither row nor column order.
        std::vector<std::pair<std::uint64_t, std::int64_t>> out;
        out.reserve(m_used);
        for (const Slot &s : m_slots)
            if (s.key != kEmpty)
                out.emplace_back((std::uint64_t(s.key >> kKeyShift) << 32) | (s.key & ((1u << kKeyShift) - 1)),
                                 std::int64_t(s.count));
        return out;
    }

private:
    static constexpr std::uint32_t kEmpty = ~std::uint32_t(0);
    struct Slot
    {
        std::uint32_t key;
        Count count;
    };
    std::size_t home(std::uint32_t key) const
    {
        // the high bits of the product: every bit of row and column counts
        return std::size_t((std::uint64_t(key) * 0x9e3779b97f4a7c15ULL) >> m_shift);
    }
    std::size_t slotOf(std::uint32_t key) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t s = home(key);
        while (m_slots[s].key != kEmpty && m_slots[s].key != key)
            s = (s + 1) & mask;
        return s;
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2, Slot{kEmpty, 0});
        old.swap(m_slots);
        // The shift and the number of slots belong together: 1024 slots use the top 10 bits of the
        // product, 2048 the top 11. It must change before slotOf puts the old cells back, or they
        // would land where later searches do not start.
        --m_shift;
        for (const Slot &o : old)
            if (o.key != kEmpty)
                m_slots[slotOf(o.key)] = o;
    }
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
    int m_shift = 64 - 10;  // 1024 slots
};

} // namespace

namespace {

// Counts columns 1 and 2 of the first count rows. Categories are numbered as they first appear;
// pairs near the origin of the table go to a small fixed array and the rest to the hash of cells.
// Totals are summed from the cells at the end, so pairs left out are in neither the totals nor N.
template <typename Count>
ContingencyTable buildTable(const vmatrix &cases, std::int64_t count, bool agreement)
{
    ContingencyTable t;
    t.agreement = agreement;
    constexpr int corner = ContingencyTable::kCornerSize;
    std::vector<std::int64_t> cornerCells(std::size_t(corner) * corner, 0);
    CellCounts<Count> others;
    // In agreement mode a new category is a new row and a new column.
    const auto category = [&t](CategoryIndex &index, std::vector<std::int64_t> &totals, double v) {
        // Returns -1 once the axis is full and the value is new. Values already known keep being
        // counted after that point.
        int k = index.find(v);
        if (k < 0 && index.size() < kMaxTableCategories) {
            k = index.add(v);
            totals.push_back(0);
            if (t.agreement)
                t.colTotals.push_back(0);
        }
        return k;
    };
    const int width = cases.Cols();
    // The loop walks the matrix by pointer, one width per row. The pointer stays null without
    // cases or without a second column, and then the loop does not run.
    const double *row = count > 0 && width >= 2 ? cases.rowData(1) : nullptr;
    // For agreement both columns of the data share one list of categories, so row k and column k
    // stand for the same value.
    CategoryIndex &columns = agreement ? t.rowIndex : t.colIndex;
    std::vector<std::int64_t> &columnTotals = agreement ? t.rowTotals : t.colTotals;
    // One look-up per value and one count per pair: the totals come from
    // the cells afterwards. Cells outside the corner are counted a chunk
    // behind, their slots fetched meanwhile.
    constexpr std::int64_t kChunk = 64;
    std::uint32_t pending[kChunk];
    for (std::int64_t from = 0; row && from < count; from += kChunk) {
        const std::int64_t to = std::min(count, from + kChunk);
        int waiting = 0;
        for (std::int64_t i = from; i < to; ++i, row += width) {
            const double x = row[0], y = row[1];
            int r = t.rowIndex.find(x);
            int c = columns.find(y);
            // The or of two ints is negative exactly when at least one of them is, so a single
            // test covers both look-ups.
            if ((r | c) < 0) {
                // a new category (or one too many), in the order x, y
                r = category(t.rowIndex, t.rowTotals, x);
                c = category(columns, columnTotals, y);
                if (r < 0 || c < 0) {
                    // RunCrosstab computes no chi-square, ordinal or agreement figures for a table
                    // marked this way.
                    t.pairsLeftOut = true;
                    continue;
                }
            }
            // r | c is never smaller than the larger of the two, so passing this test means that
            // both lie inside the corner.
            if ((r | c) < corner) {
                ++cornerCells[std::size_t(r) * corner + std::size_t(c)];
            } else {
                const std::uint32_t key = (std::uint32_t(r) << kKeyShift) | std::uint32_t(c);
                others.prefetch(key);
                // At most one key is stored per row of the chunk, so the array of 64 cannot
                // overflow. The keys are counted after the chunk, which gives the fetched slots
                // time to arrive.
                pending[waiting++] = key;
            }
        }
        for (int k = 0; k < waiting; ++k)
            others.add(pending[k]);
    }
    const std::vector<std::pair<std::uint64_t, std::int64_t>> outside = others.cells();
    const auto addTotals = [&t](std::size_t r, std::size_t c, std::int64_t n) {
        t.rowTotals[r] += n;
        t.colTotals[c] += n;
        t.N += n;
    };
    const int cornerRows = std::min(t.TableRowCount(), corner), cornerCols = std::min(t.TableColCount(), corner);
    for (int r = 0; r < cornerRows; ++r)
        for (int c = 0; c < cornerCols; ++c)
            addTotals(std::size_t(r), std::size_t(c), cornerCells[std::size_t(r) * corner + std::size_t(c)]);
    for (const auto &[k, n] : outside)
        addTotals(std::size_t(k >> 32), std::size_t(k & 0xffffffffu), n);
    t.setCells(cornerCells, outside);
    // Both orders start as the order of first appearance and hold until SortContingencyTable is
    // called.
    t.rowOrder.resize(std::size_t(t.TableRowCount()));
    std::iota(t.rowOrder.begin(), t.rowOrder.end(), 0);
    t.colOrder.resize(std::size_t(t.TableColCount()));
    std::iota(t.colOrder.begin(), t.colOrder.end(), 0);
    return t;
}

} // namespace

ContingencyTable BuildContingencyTable(const vmatrix &cases, std::int64_t count, bool agreement)
{
    // buildTable reads the rows by pointer without a bounds check, so the count must not exceed
    // the rows of the matrix.
    count = std::max<std::int64_t>(0, std::min(count, cases.RowCount()));
    // no cell can count more pairs than there are
    if (count <= std::int64_t(UINT32_MAX))
        return buildTable<std::uint32_t>(cases, count, agreement);
    return buildTable<std::uint64_t>(cases, count, agreement);
}

// Text values are stored as indexes into texts. This renumbers them so that sorting by number is
// sorting by text, and puts texts in the same new order. Counts and totals stay valid because a
// category keeps its position and only its value changes.
void SortTextCategories(ContingencyTable &table, QStringList &texts, bool xIsText, bool yIsText)
{
    if ((!xIsText && !yIsText) || texts.isEmpty())
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<int> byText(std::size_t(texts.size()));
    std::iota(byText.begin(), byText.end(), 0);
    std::stable_sort(byText.begin(), byText.end(),
                     [&](int a, int b) { return collator.compare(texts.at(a), texts.at(b)) < 0; });
    std::vector<double> newPosition(byText.size());
    QStringList sorted;
    for (std::size_t p = 0; p < byText.size(); ++p) {
        // For the texts pear, Apple, fig byText is 1, 2, 0. Code 0 (pear) becomes 2, code 1
        // (Apple) becomes 0 and code 2 (fig) becomes 1.
        newPosition[std::size_t(byText[p])] = double(p);
        sorted << texts.at(byText[p]);
    }
    // Recoded values go into a new index, keeping each category's position.
    const auto recodeAll = [&](CategoryIndex &index) {
        CategoryIndex copy;
        for (int k = 0; k < index.size(); ++k) {
            const double v = index.value(k);
            // A value that is not a whole number within the list is no index into texts and is
            // carried over as it stands.
            copy.add(v >= 0 && v < double(newPosition.size()) && v == std::floor(v) ? newPosition[std::size_t(v)] : v);
        }
        index = copy;
    };
    // In agreement mode both axes use rowIndex, so it is recoded once, whichever of the two
    // variables is text.
    if (table.agreement || xIsText)
        recodeAll(table.rowIndex);
    if (!table.agreement && yIsText)
        recodeAll(table.colIndex);
    texts = sorted;
}

namespace {

// The order a selection sort leaves: position p takes the first smallest
// key of positions p..n-1 (a later candidate wins only when strictly
// smaller) by an exchange. A tree of the minima over the positions finds
// each one in O(log n): 5000 categories cost no 12.5 million comparisons,
// and ties land where the exchanges put them.
template <typename Key>
void selectionSort(std::vector<int> &order, const Key &key)
{
    const std::size_t n = order.size();
    if (n < 2)
        return;
    using K = decltype(key(order[0]));
    // The keys are read once and then exchanged together with the order, so key is not called
    // again during the sort.
    std::vector<K> keys(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = key(order[i]);
    constexpr std::uint32_t none = ~std::uint32_t(0);
    std::size_t leaves = 1;
    while (leaves < n)
        leaves *= 2;
    // The tree is stored by index: the root is node 1, the children of k are 2k and 2k + 1, and
    // position i sits at leaves + i. Five positions get 8 leaves, the spare ones holding none.
    std::vector<std::uint32_t> tree(2 * leaves, none);
    // of two positions, the left one unless the right one is strictly smaller
    const auto winner = [&](std::uint32_t left, std::uint32_t right) {
        if (left == none)
            return right;
        if (right == none)
            return left;
        return keys[right] < keys[left] ? right : left;
    };
    const auto update = [&](std::size_t position, std::uint32_t value) {
        std::size_t k = leaves + position;
        tree[k] = value;
        for (k /= 2; k >= 1; k /= 2)
            tree[k] = winner(tree[2 * k], tree[2 * k + 1]);
    };
    for (std::size_t i = 0; i < n; ++i)
        tree[leaves + i] = std::uint32_t(i);
    for (std::size_t k = leaves - 1; k >= 1; --k)
        tree[k] = winner(tree[2 * k], tree[2 * k + 1]);
    for (std::size_t p = 0; p + 1 < n; ++p) {
        const std::size_t best = tree[1];
        // The keys 2, 2, 1 of categories a, b, c show why a stable sort is no substitute: c
        // changes places with a, which leaves c, b, a, with b ahead of a although their keys are
        // equal.
        std::swap(order[p], order[best]);
        std::swap(keys[p], keys[best]);
        // Position p is settled and leaves the contest. The place best now holds the key that
        // stood at p, so the nodes above it have to be worked out anew.
        update(p, none);
        if (best != p)
            update(best, std::uint32_t(best));
    }
}

} // namespace

// Changes rowOrder and colOrder only. The starting order decides how ties fall, so sorting an
// already sorted table by frequency may place equal totals differently from sorting a fresh one.
void SortContingencyTable(ContingencyTable &table, bool byFrequency, bool descending)
{
    if (byFrequency) {
        selectionSort(table.colOrder, [&](int c) { return table.colTotals[std::size_t(c)]; });
        selectionSort(table.rowOrder, [&](int r) { return table.rowTotals[std::size_t(r)]; });
    } else {
        selectionSort(table.colOrder, [&](int c) { return table.TableColValue(c); });
        selectionSort(table.rowOrder, [&](int r) { return table.TableRowValue(r); });
    }
    // Descending is the ascending result reversed, which turns the order of ties round as well.
    if (descending) {
        std::reverse(table.rowOrder.begin(), table.rowOrder.end());
        std::reverse(table.colOrder.begin(), table.colOrder.end());
    }
}

// ---- Statistics of a table ---------------------------------------------------------------

namespace {

bool isMissing(double x)
{
    return x == SystemMissingValue;
}

double ratio(long double num, long double den)
{
    // Written as a negation so that a NaN denominator is caught together with zero and negative
    // ones. A quotient that does not fit a double is also returned as the missing value.
    if (!(den > 0))
        return SystemMissingValue;
    const long double r = num / den;
    return std::isfinite(double(r)) ? double(r) : SystemMissingValue;
}

long double tieTripleSum(std::int64_t t)
{
    // The product of three factors passes the 64-bit integer range from about two million ties, so
    // it is formed in long double. Three ties give 3 * 2 * 1 / 3 = 2.
    const long double n = static_cast<long double>(t);
    return n * (n - 1) * (n - 2) / 3;
}

// Inverse of an order: category -> position.
std::vector<int> positionsOf(const std::vector<int> &order)
{
    std::vector<int> pos(order.size());
    for (std::size_t p = 0; p < order.size(); ++p)
        pos[std::size_t(order[p])] = int(p);
    return pos;
}

// Fenwick tree of counts over positions 0..n-1.
class Fenwick
{
public:
    explicit Fenwick(int n) : m_tree(std::size_t(n) + 1, 0) {}
    void add(int i, std::int64_t v)
    {
        // Nodes count from 1, and k & (~k + 1) is the lowest set bit of k. Adding at position 4
        // touches nodes 5, 6, 8 and so on; prefix strips the same bit to walk back down to 0.
        for (std::size_t k = std::size_t(i) + 1; k < m_tree.size(); k += k & (~k + 1))
            m_tree[k] += v;
    }
    // Sum of positions 0..i-1.
    std::int64_t prefix(int i) const
    {
        std::int64_t s = 0;
        for (std::size_t k = std::size_t(i); k > 0; k -= k & (~k + 1))
            s += m_tree[k];
        return s;
    }

private:
    std::vector<std::int64_t> m_tree;
};

} // namespace

// Counts concordant pairs in P and discordant ones in Q, along the current row and column order.
// The table must therefore be sorted by value for the counts to have an ordinal meaning; reversing
// both axes together does not change them.
ConcordanceCounts TableConcordance(const ContingencyTable &table)
{
    ConcordanceCounts c;
    const int R = table.TableRowCount(), C = table.TableColCount();
    c.N = table.N;
    c.m = std::min(R, C);
    if (table.dense()) {
        // Cells of the rows above, by column; each row reads their prefix sums.
        std::vector<std::int64_t> above(std::size_t(C), 0);
        std::int64_t aboveTotal = 0;
        std::vector<std::int64_t> row(static_cast<std::size_t>(C));
        for (int p = 0; p < R; ++p) {
            std::int64_t before = 0;
            for (int q = 0; q < C; ++q) {
                const std::int64_t n = table.at(p, q);
                row[std::size_t(q)] = n;
                // Take the rows 3, 1 and 2, 4. In the second row the cell 2 has nothing to its
                // upper left and 1 to its upper right, so Q grows by 2. The cell 4 has 3 to its
                // upper left, so P grows by 12.
                if (n) {
                    c.P += n * before;
                    c.Q += n * (aboveTotal - before - above[std::size_t(q)]);
                }
                before += above[std::size_t(q)];
            }
            for (int q = 0; q < C; ++q)
                above[std::size_t(q)] += row[std::size_t(q)];
            // At this point before has run through the whole row and equals the former total of
            // the rows above.
            aboveTotal = before + std::accumulate(row.begin(), row.end(), std::int64_t(0));
        }
    } else {
        struct Cell
        {
            int p, q;
            std::int64_t n;
        };
        const std::vector<int> rowPos = positionsOf(table.rowOrder), colPos = positionsOf(table.colOrder);
        std::vector<Cell> cells;
        table.forEachCell([&](int r, int col, std::int64_t n) {
            cells.push_back({rowPos[std::size_t(r)], colPos[std::size_t(col)], n});
        });
        std::sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.p < b.p; });
        Fenwick above(C);
        std::int64_t aboveTotal = 0;
        for (std::size_t k = 0; k < cells.size();) {
            std::size_t end = k;
            while (end < cells.size() && cells[end].p == cells[k].p)
                ++end;
            // The cells of one row are all read before they are added to the tree: pairs within a
            // row are tied on X and count in neither P nor Q.
            for (std::size_t i = k; i < end; ++i) {
                const std::int64_t before = above.prefix(cells[i].q);
                const std::int64_t upTo = above.prefix(cells[i].q + 1);
                c.P += cells[i].n * before;
                c.Q += cells[i].n * (aboveTotal - upTo);
            }
            for (std::size_t i = k; i < end; ++i) {
                above.add(cells[i].q, cells[i].n);
                aboveTotal += cells[i].n;
            }
            k = end;
        }
    }
    std::int64_t sumR2 = 0, sumC2 = 0;
    for (std::int64_t r : table.rowTotals) {
        sumR2 += r * r;
        c.triplesX += tieTripleSum(r);
    }
    for (int q = 0; q < C; ++q) {
        const std::int64_t t = table.colTotals[std::size_t(q)];
        sumC2 += t * t;
        c.triplesY += tieTripleSum(t);
    }
    const std::int64_t N = table.N;
    // Twice the number of pairs that differ on X. Row totals 4 and 6 give 100 - 52 = 48, and
    // pairsX then is (90 - 48) / 2 = 21, which is the 6 + 15 pairs within the rows.
    c.untiedX2 = N * N - sumR2;
    c.untiedY2 = N * N - sumC2;
    c.pairsX = (N * (N - 1) - c.untiedX2) / 2;
    c.pairsY = (N * (N - 1) - c.untiedY2) / 2;
    return c;
}

// RankAssocZProb takes no arguments, so RunCrosstab calls this, and sets CaseCount, before asking
// for that probability.
void SetConcordanceGlobals(const ConcordanceCounts &c)
{
    AssocConcordant = c.P;
    AssocDiscordant = c.Q;
    AssocPairsX = c.pairsX;
    AssocPairsY = c.pairsY;
    AssocTriplesX = c.triplesX;
    AssocTriplesY = c.triplesY;
}

ChiSquareFigures ComputeChiSquare(const ContingencyTable &table)
{
    ChiSquareFigures f;
    const int R = table.TableRowCount(), C = table.TableColCount();
    const double N = double(table.N);
    f.df = (R - 1) * (C - 1);
    f.cells = R * C;
    // Leaves before the division by N; the degrees of freedom and the number of cells are already
    // filled in.
    if (table.N <= 0)
        return f;
    const auto expected = [&](int r, int c) {
        return double(table.colTotals[std::size_t(c)]) / N * double(table.rowTotals[std::size_t(r)]);
    };
    if (table.dense()) {
        long double chi = 0, g = 0;
        bool first = true;
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                const double e = expected(r, c);
                const double n = double(table.count(r, c));
                // A category whose total is zero has the expected count 0 and must not be divided
                // by. An empty cell adds nothing to the likelihood ratio, where its logarithm
                // would not be finite.
                if (e > 0)
                    chi += (n - e) * (n - e) / e;
                if (n > 0 && e > 0)
                    g += n * std::log(n / e);
                if (first || e < f.minExpected)
                    f.minExpected = e;
                first = false;
                if (e < 5)
                    ++f.smallCells;
            }
        f.chiSquare = double(chi);
        f.likelihoodRatio = double(2 * g);
    } else {
        // Only the non-empty cells are kept: chi-square = sum n^2/E - N.
        long double s = 0, g = 0;
        table.forEachCell([&](int r, int c, std::int64_t count) {
            const double e = expected(r, c);
            const double n = double(count);
            // The expected counts add up to N, so the sum of (n - E)^2 / E equals the sum of n^2 /
            // E less N. Empty cells drop out of that form, which is why visiting the stored cells
            // is enough.
            s += n * n / e;
            g += n * std::log(n / e);
        });
        f.chiSquare = double(s - N);
        f.likelihoodRatio = double(2 * g);
        const std::int64_t minR = *std::min_element(table.rowTotals.begin(), table.rowTotals.end());
        const std::int64_t minC = *std::min_element(table.colTotals.begin(), table.colTotals.end());
        // The smallest expected count belongs to the smallest row total and the smallest column
        // total, whether or not that cell holds any pairs.
        f.minExpected = double(minC) / N * double(minR);
        std::vector<std::int64_t> cols(table.colTotals.begin(), table.colTotals.begin() + C);
        // A copy is sorted, because colTotals must stay in category order. The expected count
        // rises with the column total, so a binary search per row replaces a visit to its cells:
        // with N = 100 and a row of 20 it finds the columns below 25.
        std::sort(cols.begin(), cols.end());
        for (std::int64_t r : table.rowTotals) {
            // columns whose expected value with this row is below 5
            const auto it = std::partition_point(cols.begin(), cols.end(), [&](std::int64_t c) {
                return double(c) / N * double(r) < 5;
            });
            f.smallCells += int(it - cols.begin());
        }
    }
    return f;
}

void ComputeTableStatistics(const ChiSquareFigures &chi, const ConcordanceCounts &c, CrosstabResults &out)
{
    const long double N = static_cast<long double>(c.N);
    out.ChiSquare = chi.chiSquare;
    const double phi2 = ratio(chi.chiSquare, N);
    out.Phi = isMissing(phi2) ? phi2 : std::sqrt(std::max(0.0, phi2));
    // With a single row or column c.m - 1 is 0, and ratio returns the missing value.
    const double v2 = ratio(chi.chiSquare, N * (c.m - 1));
    out.CramerV = isMissing(v2) ? v2 : std::sqrt(std::max(0.0, v2));
    const double c2 = ratio(chi.chiSquare, N + chi.chiSquare);
    out.ContingencyCoef = isMissing(c2) ? c2 : std::sqrt(std::max(0.0, c2));
    const long double S = static_cast<long double>(c.S());
    if (c.P + c.Q == 0) {
        out.TauA = out.TauB = out.TauC = out.Gamma = SystemMissingValue;
        out.SomersSymmetric = out.SomersXDependent = out.SomersYDependent = SystemMissingValue;
        return;
    }
    const long double ux = static_cast<long double>(c.untiedX2), uy = static_cast<long double>(c.untiedY2);
    // With N = 10, S = 10, P + Q = 14, untiedX2 = 48, untiedY2 = 50 and m = 2, TauA is 20 / 90 =
    // 0.222, TauB 20 / 48.99 = 0.408, TauC 40 / 100 = 0.4 and Gamma 10 / 14 = 0.714.
    out.TauA = ratio(2 * S, N * N - N);
    out.TauB = ratio(2 * S, std::sqrt(ux) * std::sqrt(uy));
    out.TauC = ratio(2 * c.m * S, N * N * (c.m - 1));
    out.Gamma = ratio(S, static_cast<long double>(c.P + c.Q));
    out.SomersSymmetric = ratio(S, (ux + uy) / 4);
    out.SomersXDependent = ratio(S, uy / 2);
    out.SomersYDependent = ratio(S, ux / 2);
}

// Expects a table built in agreement mode, where rows and columns list the same categories, with
// both axes sorted by value. Sorted by frequency, the two axes could order the categories
// differently, and equal positions would no longer mean equal answers.
AgreementMeasures ComputeAgreement(const ContingencyTable &table)
{
    AgreementMeasures a;
    const int K = table.TableRowCount();
    const std::int64_t N = table.N;
    if (N <= 0 || K == 0) {
        a.percent = a.kappa = a.scottPi = a.nominalFree = SystemMissingValue;
        a.krippendorffRBar = a.krippendorffR = a.ordinalFree = SystemMissingValue;
        return a;
    }
    const std::vector<int> rowPos = positionsOf(table.rowOrder), colPos = positionsOf(table.colOrder);
    long double D = 0;
    table.forEachCell([&](int r, int c, std::int64_t n) {
        // The distance is counted in positions, not in values: with the categories 1, 2 and 10,
        // answers of 2 and 10 are one step apart.
        const long double d = rowPos[std::size_t(r)] - colPos[std::size_t(c)];
        if (d == 0)
            a.diagonal += n;
        else
            D += d * d * n;
    });
    const long double Nl = static_cast<long double>(N);
    const long double Po = static_cast<long double>(a.diagonal) / Nl;
    a.percent = double(100 * Po);
    // Sums by position i = 1..K: r_i, c_i the two raters' totals.
    long double sumRC = 0, piE = 0, S2 = 0, Sr = 0, Sc = 0, F1 = 0, F2 = 0;
    for (int p = 0; p < K; ++p) {
        const long double r = static_cast<long double>(table.rowTotals[std::size_t(table.rowOrder[std::size_t(p)])]);
        const long double c = static_cast<long double>(table.colTotals[std::size_t(table.colOrder[std::size_t(p)])]);
        const long double i = p + 1;
        sumRC += r * c;
        piE += ((r + c) / (2 * Nl)) * ((r + c) / (2 * Nl));
        S2 += (i - 1) * (i - 1) * (r + c);
        Sr += (i - 1) * r;
        Sc += (i - 1) * c;
        F1 += Nl / K * i;
        F2 += Nl / K * i * i;
    }
    // Integer totals: pe is exactly 1 only when sum r_i c_i = N^2.
    std::int64_t sumRCExact = 0;
    for (int p = 0; p < K; ++p)
        sumRCExact += table.rowTotals[std::size_t(table.rowOrder[std::size_t(p)])]
                      * table.colTotals[std::size_t(table.colOrder[std::size_t(p)])];
    // Both raters then put every pair in one and the same category, and kappa would be 0 / 0. The
    // integer sum decides this exactly, where a rounded pe could leave a tiny denominator and a
    // meaningless quotient.
    if (sumRCExact == N * N) {
        a.kappa = a.scottPi = a.nominalFree = SystemMissingValue;
    } else {
        const long double pe = sumRC / (Nl * Nl);
        a.kappa = ratio(Po - pe, 1 - pe);
        a.scottPi = ratio(Po - piE, 1 - piE);
        a.nominalFree = ratio(Po - 1.0L / K, 1 - 1.0L / K);
    }
    if (D > 2 && S2 > 2) {
        // The missing value passes through unchanged; subtracting it from 1 would turn it into an
        // ordinary-looking number.
        const auto oneMinus = [](double r) { return isMissing(r) ? r : 1 - r; };
        a.krippendorffRBar = oneMinus(ratio(D, S2 - 2 * Sr * Sc / Nl));
        a.krippendorffR = oneMinus(ratio(D, S2 - (Sr + Sc) * (Sr + Sc) / (2 * Nl)));
        a.ordinalFree = oneMinus(ratio(D / 2, F2 - F1 * F1 / Nl));
    } else {
        a.krippendorffRBar = a.krippendorffR = a.ordinalFree = SystemMissingValue;
    }
    return a;
}

// ---- Statistics of value pairs ---------------------------------------------------------

namespace {

// Counts the pairs a < b with v[a] > v[b] while sorting v (merge sort).
std::int64_t countInversions(std::vector<double> &v, std::vector<double> &buffer, std::size_t lo, std::size_t hi)
{
    if (hi - lo < 2)
        return 0;
    const std::size_t mid = lo + (hi - lo) / 2;
    std::int64_t inversions = countInversions(v, buffer, lo, mid) + countInversions(v, buffer, mid, hi);
    std::size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) {
        // Strictly smaller, so that equal values are no inversion. What is left of the left half,
        // from i on, is greater than v[j]: merging 2, 5 with 3 adds 1 when 3 is taken ahead of 5.
        if (v[j] < v[i]) {
            inversions += std::int64_t(mid - i);
            buffer[k++] = v[j++];
        } else {
            buffer[k++] = v[i++];
        }
    }
    while (i < mid)
        buffer[k++] = v[i++];
    while (j < hi)
        buffer[k++] = v[j++];
    std::copy(buffer.begin() + std::ptrdiff_t(lo), buffer.begin() + std::ptrdiff_t(hi), v.begin() + std::ptrdiff_t(lo));
    return inversions;
}

// Pairs tied within runs of equal values of a sorted sequence; the sum of
// t(t-1)(t-2)/3 over the runs; the number of runs.
template <typename Equal>
void tieRuns(std::size_t n, const Equal &equal, std::int64_t &pairs, long double &triples, int &groups)
{
    // Equal items must be neighbours, so the sequence has to be sorted before the call. An empty
    // one gives 0 for the three results.
    pairs = 0;
    triples = 0;
    groups = 0;
    for (std::size_t k = 0; k < n;) {
        std::size_t end = k + 1;
        while (end < n && equal(k, end))
            ++end;
        const std::int64_t t = std::int64_t(end - k);
        pairs += t * (t - 1) / 2;
        triples += tieTripleSum(t);
        ++groups;
        k = end;
    }
}

} // namespace

// Gives the counts of TableConcordance directly from the value pairs, without a table and so
// without a limit on the number of categories. Sorting and a merge sort keep the time near N log N
// instead of comparing each pair of cases.
ConcordanceCounts PairConcordance(const vmatrix &cases, std::int64_t count)
{
    ConcordanceCounts c;
    const std::size_t n = std::size_t(std::max<std::int64_t>(count, 0));
    c.N = std::int64_t(n);
    std::vector<std::pair<double, double>> pairs(n);
    for (std::size_t i = 0; i < n; ++i)
        cases.GetPair(std::int64_t(i) + 1, pairs[i].first, pairs[i].second);
    std::sort(pairs.begin(), pairs.end());
    int groupsX = 0, groupsY = 0, groupsXY = 0;
    std::int64_t pairsXY = 0;
    long double unused = 0;
    tieRuns(n, [&](std::size_t a, std::size_t b) { return pairs[a].first == pairs[b].first; }, c.pairsX, c.triplesX,
            groupsX);
    tieRuns(n, [&](std::size_t a, std::size_t b) { return pairs[a] == pairs[b]; }, pairsXY, unused, groupsXY);
    std::vector<double> ys(n);
    for (std::size_t i = 0; i < n; ++i)
        ys[i] = pairs[i].second;
    std::vector<double> buffer(n);
    // Within a run of equal x the y values are ascending: every inversion
    // is a pair with a smaller x and a greater y.
    c.Q = countInversions(ys, buffer, 0, n);
    // Relies on countInversions having left ys sorted, so it has to follow that call.
    tieRuns(n, [&](std::size_t a, std::size_t b) { return ys[a] == ys[b]; }, c.pairsY, c.triplesY, groupsY);
    const std::int64_t N = c.N;
    // Concordant pairs are what remains of all pairs. Pairs tied on both variables were taken off
    // twice, so pairsXY is added back. The cases (1,1), (1,2), (2,1) make 3 pairs: 3 - 1 - 1 + 0 -
    // 1 = 0.
    c.P = N * (N - 1) / 2 - c.pairsX - c.pairsY + pairsXY - c.Q;
    c.untiedX2 = N * (N - 1) - 2 * c.pairsX;
    c.untiedY2 = N * (N - 1) - 2 * c.pairsY;
    c.m = std::min(groupsX, groupsY);
    return c;
}

// Returns one figure for the pairs in columns 1 and 2. Codes 1 to 7 are the rank-order measures, 8
// the correlation of ranks, 9 that of the values, 10 to 16 the agreement measures; another code
// gives the missing value. Codes 1 to 7 also overwrite the shared concordance globals.
double CrosstabStatistics(vmatrix &cases, std::int64_t count, int code)
{
    if (code >= 1 && code <= 7) {
        const ConcordanceCounts c = PairConcordance(cases, count);
        SetConcordanceGlobals(c);
        const std::int64_t S = c.S();
        // Zero has two meanings here: without a pair that differs on both variables the measure
        // does not exist, whereas equal numbers of concordant and discordant pairs are a true 0.
        if (S == 0)
            return c.P + c.Q == 0 ? SystemMissingValue : 0.0;
        const long double N = static_cast<long double>(c.N), s = static_cast<long double>(S);
        const long double ux = static_cast<long double>(c.untiedX2), uy = static_cast<long double>(c.untiedY2);
        switch (code) {
        case 1:
            return ratio(2 * s, N * (N - 1));
        case 2:
            return ratio(2 * s, std::sqrt(ux) * std::sqrt(uy));
        case 3:
            return ratio(2 * c.m * s, N * N * (c.m - 1));
        case 4:
            return ratio(s, (ux + uy) / 4);
        case 5:
            return ratio(s, uy / 2);
        case 6:
            return ratio(s, ux / 2);
        default:
            return ratio(s, static_cast<long double>(c.P + c.Q));
        }
    }
    if (code == 8 || code == 9) {
        if (code == 8) {
            // The correlation below reads the same matrix, so both columns must be ranked before
            // it.
            RankColumn(cases, count, 1);
            RankColumn(cases, count, 2);
        }
        const PairCorrelation pc = ComputePairCorrelation(cases, count);
        if (code == 9) {
            CrosstabSlope = pc.slope;
            CrosstabIntercept = pc.intercept;
            ResultValues[0] = pc.slope;
            Intercept = pc.intercept;
        }
        return pc.r;
    }
    if (code >= 10 && code <= 16) {
        ContingencyTable table = BuildContingencyTable(cases, count, true);
        if (table.N == 0)
            return SystemMissingValue;
        // ComputeAgreement works with positions, so the categories have to be in value order and
        // not in order of appearance.
        SortContingencyTable(table, false, false);
        const AgreementMeasures a = ComputeAgreement(table);
        switch (code) {
        case 10:
            return a.percent;
        case 11:
            return a.kappa;
        case 12:
            return a.scottPi;
        case 13:
            return a.nominalFree;
        case 14:
            return a.krippendorffR;
        case 15:
            return a.krippendorffRBar;
        default:
            return a.ordinalFree;
        }
    }
    return SystemMissingValue;
}

double CrosstabStatistics(int code)
{
    if (!CaseData)
        return SystemMissingValue;
    return CrosstabStatistics(*CaseData, std::min(CaseCount, CaseData->RowCount()), code);
}

// ---- The second pass of multiple responses -----------------------------------------------

void AddResponseCaseTotals(ContingencyTable &table, const std::vector<int> &xMembers, const std::vector<int> &yMembers)
{
    // Both lists are sized and zeroed before the early return, so that code reading them when
    // hasCaseTotals is set finds an entry for each category.
    table.rowCaseTotals.assign(std::size_t(table.TableRowCount()), 0);
    table.colCaseTotals.assign(std::size_t(table.TableColCount()), 0);
    table.hasCaseTotals = true;
    if (xMembers.empty() && yMembers.empty())
        return;
    // The pass resets the counters of the page; its own counts are not the page's.
    const std::int64_t keepCount = CaseCount, keepMissing = MissingCaseCount, keepResponding = RespondingCaseCount;
    const std::int64_t keepSys = SysMisCount, keep1 = Missing1Count, keep2 = Missing2Count, keep3 = Missing3Count;
    RunGuardedPass([&] {
        std::vector<PassVariable> xs, ys;
        for (int f : xMembers)
            xs.push_back(PreparePassVariable(f, false));
        for (int f : yMembers)
            ys.push_back(PreparePassVariable(f, false));
        const PassWeight weight;
        xbase::Table &data = RequireAnalysisTable();
        StartDataPass();
        DataPassProgress progress(839);
        std::int64_t records = 0;
        CategoryIndex &cols = table.agreement ? table.rowIndex : table.colIndex;
        for (; !data.eof() && !StopRequested; data.next()) {
            ++records;
            const int w = weight.read(data);
            if (w > 0 && HasValidXAndY()) {
                for (const PassVariable &v : xs) {
                    // The value is looked up in the index as it was built, so this has to run
                    // before SortTextCategories renumbers text values. A value that is no category
                    // of the table is not counted.
                    const int k = table.rowIndex.find(ReadPassValue(data, v));
                    if (k >= 0)
                        table.rowCaseTotals[std::size_t(k)] += w;
                }
                for (const PassVariable &v : ys) {
                    const int k = cols.find(ReadPassValue(data, v));
                    if (k >= 0)
                        table.colCaseTotals[std::size_t(k)] += w;
                }
            }
            progress.tick(records);
        }
        progress.finish(records);
    });
    CaseCount = keepCount;
    MissingCaseCount = keepMissing;
    RespondingCaseCount = keepResponding;
    SysMisCount = keepSys;
    Missing1Count = keep1;
    Missing2Count = keep2;
    Missing3Count = keep3;
}

// ---- The page ----------------------------------------------------------------------------

namespace {

// Pearson's r of the table's values (or of their mid-ranks): the same as
// over the value pairs, in a pass over the cells.
double tableCorrelation(const ContingencyTable &t, const std::vector<double> &xs, const std::vector<double> &ys)
{
    // xs and ys are indexed by category position, like the totals, not by sorted place. N must be
    // above 0; RunCrosstab returns earlier for an empty table.
    const long double N = static_cast<long double>(t.N);
    long double mx = 0, my = 0;
    for (std::size_t r = 0; r < xs.size(); ++r)
        mx += xs[r] * static_cast<long double>(t.rowTotals[r]);
    for (std::size_t c = 0; c < ys.size(); ++c)
        my += ys[c] * static_cast<long double>(t.colTotals[c]);
    mx /= N;
    my /= N;
    long double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t r = 0; r < xs.size(); ++r)
        sxx += (xs[r] - mx) * (xs[r] - mx) * static_cast<long double>(t.rowTotals[r]);
    for (std::size_t c = 0; c < ys.size(); ++c)
        syy += (ys[c] - my) * (ys[c] - my) * static_cast<long double>(t.colTotals[c]);
    t.forEachCell([&](int r, int c, std::int64_t n) {
        sxy += (xs[std::size_t(r)] - mx) * (ys[std::size_t(c)] - my) * static_cast<long double>(n);
    });
    // A variable without spread has no correlation. Rounding can carry the quotient slightly past
    // 1, so it is held within -1 and 1.
    if (!(sxx > 0) || !(syy > 0))
        return SystemMissingValue;
    const double r = double(sxy / std::sqrt(sxx * syy));
    return std::max(-1.0, std::min(1.0, r));
}

// Mid-ranks of the categories of an axis (in ascending value order).
std::vector<double> midRanks(const std::vector<int> &ascending, const std::vector<std::int64_t> &totals)
{
    std::vector<double> ranks(ascending.size());
    long double before = 0;
    for (int k : ascending) {
        const long double t = static_cast<long double>(totals[std::size_t(k)]);
        // The mean of the ranks the category covers. Totals of 3 and 2 cover the ranks 1 to 3 and
        // 4 to 5, giving 2 and 3 + 3 / 2 = 4.5.
        ranks[std::size_t(k)] = double(before + (t + 1) / 2);
        before += t;
    }
    return ranks;
}

double twoTailed(double p)
{
    return isMissing(p) ? p : 2 * p;
}

QString categoryLabel(int field, bool isText, const QStringList *texts, double value)
{
    if (isText && texts) {
        // Text values are indexes into the list, so anything but a whole number within it gets an
        // empty label. For other variables a negative field means that there is no field to ask
        // for labels.
        if (value >= 0 && value < double(texts->size()) && value == std::floor(value))
            return texts->at(qsizetype(value));
        return {};
    }
    return field >= 0 ? GetValueLabel(field, value) : QString();
}

GraphPage barChart(const CrosstabResult &r, const CrosstabInput &in)
{
    const ContingencyTable &t = r.table;
    const OptionSet &opt = *in.options;
    const int R = t.TableRowCount(), C = t.TableColCount();
    GraphPage g;
    g.GraphType = 7;
    g.GType = 2;
    g.GNbX = R;
    g.GnbY = C;
    g.DataNbX = C;
    g.DataNbY = R;
    g.StatNbX = g.StatNbY = 0;
    NewMatrix(g.Gdata, R, C, 0.0);
    std::int64_t largest = 0;
    for (int p = 0; p < R; ++p)
        for (int q = 0; q < C; ++q) {
            const std::int64_t n = t.at(p, q);
            g.Gdata->SetValue(p + 1, q + 1, double(n));
            largest = std::max(largest, n);
        }
    g.GYmin = 0;
    // Leaves a tenth of headroom above the tallest bar before the axis is rounded.
    g.GYmax = double(largest) * 1.1;
    NiceAxisRange(g.GYmin, g.GYmax, 10);
    const int kind = std::max(0, opt.item(QStringLiteral("GraphType")));
    // Kind 3 has a fixed gap of 10. Otherwise the gap is a whole number of at least 1: an axis up
    // to 45 gives 5.
    g.GYgap = kind == 3 ? 10 : std::floor(g.GYmax / 10) + 1;
    g.Option1 = std::uint8_t(kind);
    const bool threeD = opt.item(QStringLiteral("Perspective")) == 1;
    g.Option2 = threeD && kind != 1 ? 1 : 0;
    g.setOptionBit(1, true);
    if (threeD)
        g.setOptionBit(2, true);
    g.LegendTopPos = 10;
    const auto label = [&](int field, bool isText, double value) {
        const QString l = categoryLabel(field, isText, in.textCategories, value);
        return l.isEmpty() && field >= 0 && !isText ? FormatValueOrLabel(field, value) : l;
    };
    // The order of the labels is fixed: four headings, then one per column, then one per row,
    // following the table's current order just as the data matrix does.
    g.GLabels << GetIntlString(147) << QString()
              << GetIntlString(766) + in.yName + GetIntlString(783) + in.xName
              << (in.yCaption.isEmpty() ? in.yName : in.yCaption);
    for (int q = 0; q < C; ++q)
        g.GLabels << label(in.yField, in.yIsText, t.TableColValue(t.colOrder[std::size_t(q)]));
    for (int p = 0; p < R; ++p)
        g.GLabels << label(in.xField, in.xIsText, t.TableRowValue(t.rowOrder[std::size_t(p)]));
    return g;
}

} // namespace

CrosstabResult RunCrosstab(const CrosstabInput &in)
{
    if (!in.options || !in.cases)
        throw std::logic_error("RunCrosstab without options or cases");
    const OptionSet &opt = *in.options;
    CrosstabResult r;
    r.options = in.options;
    r.agreement = in.agreement;
    r.multipleResponse = in.multipleResponse;
    // The base of the percentages is offered (and recorded) only where the
    // dialog shows it; elsewhere the percentages are of the responses.
    r.onCases = in.multipleResponse && opt.isVisible(QStringLiteral("MultipleResponse_Cases"))
                && opt.checked(QStringLiteral("MultipleResponse_Cases"));
    r.xName = in.xName;
    r.yName = in.yName;
    r.xField = in.xField;
    r.yField = in.yField;
    r.xDecimals = in.xDecimals;
    r.yDecimals = in.yDecimals;
    r.respondingCases = in.respondingCases;
    r.lineWidth = in.lineWidth;
    r.printTable = opt.checked(QStringLiteral("PrintTable"));
    r.stopped = in.stopped;

    ContingencyTable &t = r.table;
    t = BuildContingencyTable(*in.cases, std::min(in.caseCount, in.cases->RowCount()), in.agreement);
    if (r.onCases && t.N > 0)
        AddResponseCaseTotals(t, in.xMembers, in.yMembers);
    if (in.textCategories)
        SortTextCategories(t, *in.textCategories, in.xIsText, in.yIsText);
    // An empty table returns with its settings filled in but without labels, charts or figures,
    // and computed keeps its initial value.
    if (t.N == 0)
        return r;

    const bool descending = opt.item(QStringLiteral("TypeOfSort")) == 1;
    SortContingencyTable(t, opt.item(QStringLiteral("SortBy")) == 1, descending);
    // Saved now because the table is sorted again by value further down. Code that prints has to
    // use these copies, not the orders left in the table.
    r.printedRowOrder = t.rowOrder;
    r.printedColOrder = t.colOrder;
    const int R = t.TableRowCount(), C = t.TableColCount();

    // The measures need two categories on both axes and the complete set of pairs. Agreement
    // tables take their own route at the end.
    if (!in.agreement && R > 1 && C > 1 && !t.pairsLeftOut) {
        r.computed = true;
        r.chi = ComputeChiSquare(t);
        if (R == 2 && C == 2) {
            const double one = FisherExactOneTailed(t.at(0, 0), t.at(0, 1), t.at(1, 0), t.at(1, 1));
            const double two = FisherExactTwoTailed(t.at(0, 0), t.at(0, 1), t.at(1, 0), t.at(1, 1));
            // The two probabilities are stored together or not at all.
            if (!isMissing(one) && !isMissing(two) && std::isfinite(one) && std::isfinite(two)) {
                r.fisherOne = one;
                r.fisherTwo = two;
            }
        }
        // The ordinal measures read the table in value order.
        SortContingencyTable(t, false, descending);
        const ConcordanceCounts c = TableConcordance(t);
        ComputeTableStatistics(r.chi, c, r.stats);
        SetConcordanceGlobals(c);
        // Set to the number of pairs counted for RankAssocZProb, and left at that value when the
        // function returns.
        CaseCount = t.N;
        r.stats.tauP = twoTailed(RankAssocZProb());

        std::vector<double> xs(static_cast<std::size_t>(R)), ys(static_cast<std::size_t>(C));
        for (int k = 0; k < R; ++k)
            xs[std::size_t(k)] = t.TableRowValue(k);
        for (int k = 0; k < C; ++k)
            ys[std::size_t(k)] = t.TableColValue(k);
        // midRanks needs ascending values, so a descending order is turned back in copies, leaving
        // the table as sorted.
        std::vector<int> rowsAscending = t.rowOrder, colsAscending = t.colOrder;
        if (descending) {
            std::reverse(rowsAscending.begin(), rowsAscending.end());
            std::reverse(colsAscending.begin(), colsAscending.end());
        }
        const auto probability = [&](double value) {
            // no probability on fewer than one degree of freedom
            if (isMissing(value) || t.N - 2 < 1)
                return SystemMissingValue;
            return twoTailed(CorrelationProb(t.N, value));
        };
        if (opt.checked(QStringLiteral("Pearson"))) {
            r.stats.PearsonR = tableCorrelation(t, xs, ys);
            r.stats.pearsonP = probability(r.stats.PearsonR);
        }
        if (opt.checked(QStringLiteral("Rho"))) {
            r.stats.Rho = tableCorrelation(t, midRanks(rowsAscending, t.rowTotals), midRanks(colsAscending, t.colTotals));
            r.stats.rhoP = probability(r.stats.Rho);
        }
    }
    // Labels are stored by category position and not by printed place, so the sorting below does
    // not disturb them.
    r.rowLabels.reserve(std::size_t(R));
    for (int k = 0; k < R; ++k)
        r.rowLabels.push_back(categoryLabel(in.xField, in.xIsText, in.textCategories, t.TableRowValue(k)));
    r.colLabels.reserve(std::size_t(C));
    for (int k = 0; k < C; ++k)
        r.colLabels.push_back(categoryLabel(in.yField, in.yIsText, in.textCategories, t.TableColValue(k)));
    // Drawn in the order the table has at this point: by value when the measures were computed,
    // otherwise the printed order.
    if (opt.checked(QStringLiteral("BarChart")))
        r.charts.push_back(barChart(r, in));
    if (in.agreement) {
        // The printed order may be by frequency, so both axes return to ascending value order
        // before the agreement figures are computed.
        SortContingencyTable(t, false, false);
        if (!t.pairsLeftOut)
            r.agreementMeasures = ComputeAgreement(t);
    }
    return r;
}
