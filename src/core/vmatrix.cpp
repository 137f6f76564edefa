/*
 * Keeps a table of doubles row after row in one block, numbers rows and columns from 1 for
 * callers, and sorts, reshapes and sweeps it. Cell access goes through a bounds test: reading
 * outside gives 0, while writing outside or asking for such a row pointer throws MatrixError.
 * Sorting shares one record, SortedCol with its direction and range, which lets SortRows skip a
 * repeated request; the value 0 means no order is recorded, and operations that move, add or
 * refill cells reset it. The templates at the top do the sorting on plain row pointers, so ranges
 * are checked before they are called. The matrix algebra at the end uses the public cell access.
 */
#include "core/vmatrix.h"

#include "core/shell_services.h"
#include "core/message_table.h"
#include "core/shared_flags.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The quicksort of the value matrix over the positions lo..hi. key(i) gives
// the key at position i, less(x, y) compares keys and exchange(i, j) swaps
// two positions. The pivot key is copied from the middle position; both
// scans stop at keys equal to the pivot, so equal keys are exchanged and
// both indexes move on. Recursing on the smaller side and looping on the
// larger one gives the order of plain recursion with a stack of O(log n).
template <class Key, class Less, class Exchange>
void quickSort(std::int64_t lo, std::int64_t hi, const Key &key, const Less &less, const Exchange &exchange)
{
    while (lo < hi) {
        std::int64_t i = lo;
        std::int64_t j = hi;
        // The pivot is a copy because exchanges may move the middle item during the pass. Keys 3,
        // 1, 2 show one pass: the pivot is 1, i stops at 3, j walks back to 1, they are exchanged
        // to 1, 3, 2, and i = 1, j = 0 end it. The right part 3, 2 is then sorted by the next turn
        // of the outer loop.
        const auto pivot = key(lo + (hi - lo) / 2);
        do {
            // Neither scan needs a bounds test. In the first turn the pivot's own position stops
            // it, and after an exchange the item just placed on the far side does.
            while (less(key(i), pivot))
                ++i;
            while (less(pivot, key(j)))
                --j;
            // The test includes i equal to j, so both indexes still step past a lone middle item
            // and the loop ends.
            if (i <= j) {
                exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j)
                quickSort(lo, j, key, less, exchange);
            lo = i;
        } else {
            if (i < hi)
                quickSort(i, hi, key, less, exchange);
            hi = j;
        }
    }
}

const auto lessValue = [](double a, double b) { return a < b; };
// Orders by the first number and uses the second for ties: (1, 7) comes before (2, 0), and (1, 5)
// before (1, 7).
const auto lessPair = [](const std::pair<double, double> &a, const std::pair<double, double> &b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
};

// Sorts `count` rows of `width` cells starting at `rows` by rowKey(row
// pointer). Narrow rows are exchanged in place; wider ones are sorted as
// (key, position) items, the same sequence of comparisons and exchanges,
// and then moved once. Descending reverses the ascending result.
template <std::size_t W, class RowKey, class Less>
void sortNarrowRows(double *rows, std::int64_t count, const RowKey &rowKey, const Less &less, bool ascending)
{
    const auto exchange = [rows](std::int64_t a, std::int64_t b) {
        double t[W];
        std::memcpy(t, rows + a * W, sizeof t);
        std::memcpy(rows + a * W, rows + b * W, sizeof t);
        std::memcpy(rows + b * W, t, sizeof t);
    };
    // An empty range gives hi = -1, so the sort returns without reading a key.
    quickSort(0, count - 1, [&](std::int64_t r) { return rowKey(rows + r * W); }, less, exchange);
    if (!ascending)
        for (std::int64_t a = 0, b = count - 1; a < b; ++a, --b)
            exchange(a, b);
}

template <class RowKey, class Less>
void sortRows(double *rows, std::int64_t count, std::size_t width, const RowKey &rowKey, const Less &less,
              bool ascending)
{
    // The width becomes a template argument here, which gives the row exchange a buffer and copy
    // size fixed at compile time.
    switch (width) {
    case 1: return sortNarrowRows<1>(rows, count, rowKey, less, ascending);
    case 2: return sortNarrowRows<2>(rows, count, rowKey, less, ascending);
    case 3: return sortNarrowRows<3>(rows, count, rowKey, less, ascending);
    case 4: return sortNarrowRows<4>(rows, count, rowKey, less, ascending);
    default: break;
    }
    using KeyType = decltype(rowKey(rows));
    // The key travels with its row number, so comparing and exchanging never touch the wide rows
    // themselves.
    struct Item
    {
        KeyType key;
        std::int64_t position;
    };
    std::vector<Item> items(static_cast<std::size_t>(count));
    for (std::int64_t r = 0; r < count; ++r)
        items[static_cast<std::size_t>(r)] = {rowKey(rows + static_cast<std::size_t>(r) * width), r};
    Item *a = items.data();
    quickSort(0, count - 1, [a](std::int64_t i) { return a[i].key; }, less,
              [a](std::int64_t i, std::int64_t j) { std::swap(a[i], a[j]); });
    if (!ascending)
        std::reverse(items.begin(), items.end());
    // The rows are gathered in a second block as large as the sorted range, because writing them
    // straight back would overwrite rows still waiting to be moved. If items[0].position is 2, the
    // third row of the range lands first.
    std::vector<double> moved(items.size() * width);
    for (std::size_t k = 0; k < items.size(); ++k)
        std::copy_n(rows + static_cast<std::size_t>(items[k].position) * width, width,
                    moved.begin() + static_cast<std::ptrdiff_t>(k * width));
    std::copy(moved.begin(), moved.end(), rows);
}

void showSorting()
{
    SetProgressTask(GetIntlString(959) + QStringLiteral("..."));
}

// Asks for large pages for a block of many megabytes before it is first
// written: a case matrix of a million rows then costs a few dozen page
// faults instead of thousands. Only advice; nothing changes if refused.
void adviseLargePages(void *data, std::size_t bytes)
{
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    if (bytes < 4 * kLargePage)
        return;
    // The start is rounded up and the end down, so the advice covers whole large pages inside the
    // block and no neighbouring memory. A block of 10 MB starting at 3 MB is advised from 4 MB to
    // 12 MB.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// Does not return, so callers can go on to index the cells right after their test. The text reads
// like "SetValue: cell [5, 2] is outside the 4 x 3 matrix".
[[noreturn]] void outside(const char *what, std::int64_t row, int col, std::int64_t rows, int cols)
{
    throw MatrixError(std::string(what) + ": cell [" + std::to_string(row) + ", " + std::to_string(col)
                      + "] is outside the " + std::to_string(rows) + " x " + std::to_string(cols) + " matrix");
}

} // namespace

vmatrix::vmatrix(std::int64_t rows, int cols, double value)
    : m_rows(std::max<std::int64_t>(rows, 0)), m_cols(std::max(cols, 0))
{
    // filled once: a case matrix of millions of rows is not written twice
    const std::size_t cells = static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_cols);
    // The order matters: reserve obtains the block without writing cells, the advice must precede
    // the first write, and assign then fits the reserved capacity, so the advised block is the one
    // used.
    m_cells.reserve(cells);
    adviseLargePages(m_cells.data(), cells * sizeof(double));
    m_cells.assign(cells, value);
}

// Follows the same reserve, advise, size order as the filling constructor but passes no value for
// the cells. Callers should write a cell before relying on its content.
vmatrix::vmatrix(std::int64_t rows, int cols, UnfilledCells)
    : m_rows(std::max<std::int64_t>(rows, 0)), m_cols(std::max(cols, 0))
{
    const std::size_t cells = static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_cols);
    m_cells.reserve(cells);
    adviseLargePages(m_cells.data(), cells * sizeof(double));
    m_cells.resize(cells);
}

// Discards the old contents and leaves every cell 0, even when the size stays the same. Negative
// sizes count as 0.
void vmatrix::Init(std::int64_t rows, int cols)
{
    m_rows = std::max<std::int64_t>(rows, 0);
    m_cols = std::max(cols, 0);
    m_cells.assign(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_cols), 0.0);
    SortedCol = 0;
}

void vmatrix::Done()
{
    // Swapping with an empty temporary hands the storage over to be released at once; clearing
    // would keep the capacity.
    Cells().swap(m_cells);
    m_rows = 0;
    m_cols = 0;
    SortedCol = 0;
}

// Turns a position counted from 1 into an index from 0. With 3 columns, row 2, column 3 gives 1 *
// 3 + 2 = 5. Nothing is checked here, so callers test with contains first.
std::size_t vmatrix::offset(std::int64_t row, int col) const
{
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(m_cols) + static_cast<std::size_t>(col - 1);
}

bool vmatrix::contains(std::int64_t row, int col) const
{
    return row >= 1 && row <= m_rows && col >= 1 && col <= m_cols;
}

double vmatrix::GetValue(std::int64_t row, int col) const
{
    return contains(row, col) ? m_cells[offset(row, col)] : 0.0;
}

void vmatrix::SetValue(std::int64_t row, int col, double value)
{
    if (!contains(row, col))
        outside("SetValue", row, col, m_rows, m_cols);
    m_cells[offset(row, col)] = value;
}

void vmatrix::GetPair(std::int64_t row, double &a, double &b) const
{
    a = GetValue(row, 1);
    b = GetValue(row, 2);
}

void vmatrix::SetPair(std::int64_t row, double a, double b)
{
    // Testing column 2 is enough, since a row that has it also has column 1.
    if (!contains(row, 2))
        outside("SetPair", row, 2, m_rows, m_cols);
    m_cells[offset(row, 1)] = a;
    m_cells[offset(row, 2)] = b;
}

const double *vmatrix::rowData(std::int64_t row) const
{
    if (!contains(row, 1))
        outside("rowData", row, 1, m_rows, m_cols);
    return m_cells.data() + offset(row, 1);
}

// The caller may write through this pointer, so the recorded sort order is dropped in advance.
// Element 0 is column 1. Adding rows or columns can move the storage, after which the pointer must
// be fetched again.
double *vmatrix::rowData(std::int64_t row)
{
    if (!contains(row, 1))
        outside("rowData", row, 1, m_rows, m_cols);
    SortedCol = 0;
    return m_cells.data() + offset(row, 1);
}

void vmatrix::Fill(double value)
{
    std::fill(m_cells.begin(), m_cells.end(), value);
    SortedCol = 0;
}

void vmatrix::AddRows(std::int64_t count, double value)
{
    SortedCol = 0;
    if (count <= 0)
        return;
    // Rows lie one after another, so new ones go at the end and existing cells keep their index.
    m_cells.resize(m_cells.size() + static_cast<std::size_t>(count) * static_cast<std::size_t>(m_cols), value);
    m_rows += count;
}

void vmatrix::AddRows(std::int64_t count, UnfilledCells)
{
    SortedCol = 0;
    if (count <= 0)
        return;
    m_cells.resize(m_cells.size() + static_cast<std::size_t>(count) * static_cast<std::size_t>(m_cols));
    m_rows += count;
}

void vmatrix::AddColumns(int count, double value)
{
    SortedCol = 0;
    if (count <= 0)
        return;
    const int newCols = m_cols + count;
    // A wider row shifts the start of each later row, so the cells are copied into a new block:
    // adding one column to a 2 x 2 matrix moves row 2 from index 2 to 3. Filling the block
    // beforehand gives the added columns their value.
    Cells cells(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(newCols), value);
    for (std::int64_t r = 0; r < m_rows; ++r)
        std::copy_n(m_cells.begin() + static_cast<std::ptrdiff_t>(r * m_cols), m_cols,
                    cells.begin() + static_cast<std::ptrdiff_t>(r * newCols));
    m_cells.swap(cells);
    m_cols = newCols;
}

void vmatrix::SwapColumns(int a, int b)
{
    SortedCol = 0;
    if (!contains(1, a) || !contains(1, b)) {
        // With no rows, cell (1, a) cannot exist whatever the column, so an empty matrix is left
        // alone instead of raising an error.
        if (m_rows == 0)
            return;
        outside("SwapColumns", 1, contains(1, a) ? b : a, m_rows, m_cols);
    }
    for (std::int64_t r = 1; r <= m_rows; ++r)
        std::swap(m_cells[offset(r, a)], m_cells[offset(r, b)]);
}

// Checking both ends covers the rows between them, provided first is not above last.
void vmatrix::requireRows(std::int64_t first, std::int64_t last, int col) const
{
    if (!contains(first, col))
        outside("sort", first, col, m_rows, m_cols);
    if (!contains(last, col))
        outside("sort", last, col, m_rows, m_cols);
}

// Sorts the values of one column ascending and leaves the other columns where they are, so cells
// that shared a row no longer belong together. SortRows is the one that keeps rows whole.
void vmatrix::SortColumn(std::int64_t first, std::int64_t last, int col)
{
    SortFirst = first;
    SortLast = last;
    if (first >= last)
        return;
    requireRows(first, last, col);
    std::vector<double> values(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t r = first; r <= last; ++r)
        values[static_cast<std::size_t>(r - first)] = m_cells[offset(r, col)];
    sortRows(values.data(), static_cast<std::int64_t>(values.size()), 1, [](const double *v) { return *v; },
             lessValue, true);
    for (std::int64_t r = first; r <= last; ++r)
        m_cells[offset(r, col)] = values[static_cast<std::size_t>(r - first)];
}

void vmatrix::SortRows(std::int64_t first, std::int64_t last, SortDirection direction, int col)
{
    const bool ascending = direction == SortDirection::Ascending;
    if (SortedCol == col && SortAscending == ascending && SortFirst == first && SortLast == last)
        return;
    if (ShowSortProgress)
        showSorting();
    // This check comes before the record is changed, so a bad range throws with the earlier record
    // intact.
    if (first < last)
        requireRows(first, last, col);
    SortedCol = col;
    SortAscending = ascending;
    SortFirst = first;
    SortLast = last;
    if (first >= last)
        return;
    const std::size_t c = static_cast<std::size_t>(col - 1);
    sortRows(m_cells.data() + offset(first, 1), last - first + 1, static_cast<std::size_t>(m_cols),
             [c](const double *row) { return row[c]; }, lessValue, ascending);
}

// Needs at least two columns once n exceeds 1. Rows after n stay in place.
void vmatrix::SortRowsByFirstTwo(std::int64_t n)
{
    SortedCol = 0;
    showSorting();
    if (n <= 1)
        return;
    requireRows(1, n, 2);
    sortRows(m_cells.data(), n, static_cast<std::size_t>(m_cols),
             [](const double *row) { return std::pair<double, double>(row[0], row[1]); }, lessPair, true);
}

void NewMatrix(vmatrixptr &p, std::int64_t rows, int cols, double value)
{
    // The new matrix is built before p lets go of its old one, so both exist for a moment, and p
    // is unchanged if the construction throws.
    p = std::make_unique<vmatrix>(rows, cols, value);
}

void NewMatrix(vmatrixptr &p, std::int64_t rows, int cols, UnfilledCells)
{
    p = std::make_unique<vmatrix>(rows, cols, kUnfilled);
}

// The target may be larger; its surplus cells keep their values. The size test comes first, so a
// failing call has copied nothing.
void CopyMatrixValues(const vmatrix &source, vmatrix &target)
{
    if (target.RowCount() < source.RowCount() || target.Cols() < source.Cols())
        throw MatrixError("CopyMatrixValues: the target matrix is smaller than the source");
    for (std::int64_t r = 1; r <= source.RowCount(); ++r)
        for (int c = 1; c <= source.Cols(); ++c)
            target.SetValue(r, c, source.GetValue(r, c));
}

void CloneMatrix(const vmatrix &source, vmatrixptr &target)
{
    target = std::make_unique<vmatrix>(source);
}

// Works on the leading n x n block by elimination on a copy, then multiplies the diagonal. For
// rows (2, 1) and (4, 5) the factor is 2, the last cell becomes 5 - 1 * 2 = 3, and the result is 2
// * 3 = 6.
double MatrixDeterminant(const vmatrix &m, int n)
{
    vmatrix copy(m);
    for (int i = 1; i < n; ++i) {
        for (int c = i + 1; c <= n; ++c) {
            const double d = copy.GetValue(i, i);
            if (d == 0.0)
                return 0.0;
            const double factor = copy.GetValue(c, i) / d;
            // Starts right of the pivot column, because the cells below the pivot are not read
            // again and need not be set to 0.
            for (int f = i + 1; f <= n; ++f)
                copy.SetValue(c, f, copy.GetValue(c, f) - copy.GetValue(i, f) * factor);
        }
    }
    double det = 1.0;
    for (int i = 1; i <= n; ++i)
        det *= copy.GetValue(i, i);
    return det;
}

// Sweeps a square matrix on cell (k, k), which must not be 0 because the results are divided by
// it. Rows (4, 2) and (2, 3) with k = 1 become (0.25, 0.5) and (-0.5, 2). Sweeping once on each k
// gives the inverse, and sweeping twice on the same k restores the matrix, apart from rounding.
void SweepMatrix(vmatrix &m, int k)
{
    // The formulas need the old row k and column k throughout, so they read this copy while m is
    // overwritten.
    const vmatrix r(m);
    const int n = m.Cols();
    const double a = r.GetValue(k, k);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            double v;
            if (i == k && j == k)
                v = 1.0 / a;
            else if (j == k)
                v = -r.GetValue(i, k) / a;
            else if (i == k)
                v = r.GetValue(k, j) / a;
            else
                v = r.GetValue(i, j) - r.GetValue(i, k) * r.GetValue(k, j) / a;
            m.SetValue(i, j, v);
        }
    }
}

// Sweeps, then flips the signs in row k and column k, leaving the pivot cell as it is. The example
// of SweepMatrix ends as (0.25, -0.5) and (0.5, 2).
void SweepMatrixNegated(vmatrix &m, int k)
{
    SweepMatrix(m, k);
    for (int i = 1; i <= m.Cols(); ++i) {
        if (i == k)
            continue;
        m.SetValue(i, k, -m.GetValue(i, k));
        m.SetValue(k, i, -m.GetValue(k, i));
    }
}
