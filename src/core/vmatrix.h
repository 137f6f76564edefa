#pragma once
// The program's one matrix type: a growable matrix of doubles addressed by
// 1-based row and column. It holds the case matrix of a running analysis,
// the per-variable summaries, the data of chart pages and the work matrices
// of the regression engines.
//
// Rows are kept in one dense row-major block (adding rows is amortised
// O(1)); rows can be added at the end and columns at the right. Reading a
// cell that does not exist gives 0.0; writing one throws MatrixError, which
// ends the running operation.
//
// Whole-row sorts remember what they sorted (SortedCol, SortAscending,
// SortFirst, SortLast): the same request again does nothing, so repeated
// percentile look-ups do not sort again. Init, Fill, AddRows, AddColumns,
// SwapColumns and SortRowsByFirstTwo clear that mark; SetValue, SetPair and
// SortColumn do not. The sorts are one quicksort whose order of equal keys
// is part of the printed results (ranks, tie orders), so it is not
// std::sort: the pivot is the key of the middle row, equal keys are
// exchanged, and descending is the ascending result reversed.
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

class MatrixError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// The direction of a whole-row sort, a type of its own so that the
// arguments of SortRows cannot be given in another order.
enum class SortDirection { Ascending, Descending };

// An allocator that leaves new doubles unwritten unless a value is given,
// so that a matrix a reader fills anyway is not written twice.
template <class T>
struct UnfilledAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U> &) noexcept
    {
    }
    template <class U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

// Asks for cells whose values the caller writes before anything reads them.
struct UnfilledCells
{
};
inline constexpr UnfilledCells kUnfilled{};

class vmatrix
{
public:
    vmatrix() = default;
    vmatrix(std::int64_t rows, int cols, double value = 0.0);
    // Rows x Cols cells left unwritten: every cell must be written before
    // it is read.
    vmatrix(std::int64_t rows, int cols, UnfilledCells);

    // Rows x Cols cells of 0.0 (negative sizes count as 0); clears the sort mark.
    void Init(std::int64_t rows, int cols);
    // Frees the cells: the matrix is 0 x 0.
    void Done();

    std::int64_t RowCount() const { return m_rows; }
    int Cols() const { return m_cols; }

    double GetValue(std::int64_t row, int col) const;
    void SetValue(std::int64_t row, int col, double value);
    // Columns 1 and 2 of a row.
    void GetPair(std::int64_t row, double &a, double &b) const;
    void SetPair(std::int64_t row, double a, double b);

    void Fill(double value);
    void AddRows(std::int64_t count, double value = 0.0);
    // Rows left unwritten, for a caller that writes them all.
    void AddRows(std::int64_t count, UnfilledCells);
    void AddColumns(int count, double value = 0.0);
    void SwapColumns(int a, int b);

    // Sorts the values of one column within rows first..last, ascending; the
    // other columns stay. Records SortFirst and SortLast.
    void SortColumn(std::int64_t first, std::int64_t last, int col);
    // Sorts whole rows first..last by column col. When the sort mark says
    // this was done already, does nothing. Shows "sorting..." in the run
    // window while ShowSortProgress is on.
    void SortRows(std::int64_t first, std::int64_t last, SortDirection direction, int col);
    // Sorts rows 1..n ascending by column 1, ties by column 2.
    void SortRowsByFirstTwo(std::int64_t n);

    // The sort mark.
    int SortedCol = 0;  // 0: not marked as sorted
    std::int64_t SortFirst = 0;
    std::int64_t SortLast = 0;
    bool SortAscending = true;

    // Cells of a row, for loops that read or fill whole rows (row must
    // exist; the rows that follow it come next in the same block).
    const double *rowData(std::int64_t row) const;
    double *rowData(std::int64_t row);

private:
    std::size_t offset(std::int64_t row, int col) const;
    bool contains(std::int64_t row, int col) const;
    void requireRows(std::int64_t first, std::int64_t last, int col) const;

    using Cells = std::vector<double, UnfilledAllocator<double>>;
    Cells m_cells;
    std::int64_t m_rows = 0;
    int m_cols = 0;
};

using vmatrixptr = std::unique_ptr<vmatrix>;

// A new matrix of rows x cols cells holding value.
void NewMatrix(vmatrixptr &p, std::int64_t rows, int cols, double value = 0.0);
// The same with the cells left unwritten (see the constructor).
void NewMatrix(vmatrixptr &p, std::int64_t rows, int cols, UnfilledCells);
// Copies every cell of source into target, which must be at least as large.
void CopyMatrixValues(const vmatrix &source, vmatrix &target);
// A new matrix of source's shape and cells.
void CloneMatrix(const vmatrix &source, vmatrixptr &target);

// Determinant of the leading n x n block by Gaussian elimination without
// pivoting: 0 as soon as a pivot is exactly 0.
double MatrixDeterminant(const vmatrix &m, int n);
// Sweeps a square matrix on pivot k in place; sweeping twice on the same
// pivot gives the matrix back. A zero pivot is not tested.
void SweepMatrix(vmatrix &m, int k);
// SweepMatrix, then row and column k (except the pivot) negated.
void SweepMatrixNegated(vmatrix &m, int k);
