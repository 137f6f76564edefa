/*
 * Checks the numeric matrix type with its sorting, growth, copying and elimination functions. Rows
 * and columns are counted from 1, and small helpers turn literal rows into a matrix and columns
 * back into vectors for comparison. Several tests pin down behaviour that callers could come to
 * rely on, such as the order of equal keys and the mark that lets a repeated sort be skipped. That
 * mark, SortedCol, is trusted without looking at the data, so it matters which operations clear
 * it.
 */
#include "core/shell_services.h"
#include "core/shared_flags.h"
#include "core/vmatrix.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// A matrix from rows written out.
vmatrix matrixOf(const std::vector<std::vector<double>> &rows)
{
    // The width comes from the first row. A longer row further down would throw in SetValue, and
    // no rows at all give a matrix of 0 by 0.
    vmatrix m(static_cast<std::int64_t>(rows.size()), static_cast<int>(rows.empty() ? 0 : rows[0].size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            m.SetValue(static_cast<std::int64_t>(r + 1), static_cast<int>(c + 1), rows[r][c]);
    return m;
}

std::vector<double> column(const vmatrix &m, int c)
{
    std::vector<double> v;
    for (std::int64_t r = 1; r <= m.RowCount(); ++r)
        v.push_back(m.GetValue(r, c));
    return v;
}

// Rows (key, tag) with the tags 'a'..'e' as numbers 1..5, and the tag order after a sort.
std::string tagOrder(const vmatrix &m)
{
    std::string s;
    for (std::int64_t r = 1; r <= m.RowCount(); ++r)
        s += static_cast<char>('a' + static_cast<int>(m.GetValue(r, 2)) - 1);
    return s;
}

TEST(VMatrix, ReadsOutsideGiveZeroWritesOutsideThrow)
{
    vmatrix m(3, 2, 5.0);
    EXPECT_EQ(m.GetValue(1, 1), 5.0);
    // Counting starts at 1, so index 0 is outside just as row 4 of 3 is.
    EXPECT_EQ(m.GetValue(0, 1), 0.0);
    EXPECT_EQ(m.GetValue(4, 1), 0.0);
    EXPECT_EQ(m.GetValue(1, 0), 0.0);
    EXPECT_EQ(m.GetValue(1, 3), 0.0);
    EXPECT_THROW(m.SetValue(4, 1, 1.0), MatrixError);
    EXPECT_THROW(m.SetValue(0, 1, 1.0), MatrixError);
    EXPECT_THROW(m.SetValue(1, 3, 1.0), MatrixError);
    EXPECT_THROW(m.SetPair(4, 1, 2), MatrixError);
    double a = 0, b = 0;
    // SetPair and GetPair work on columns 1 and 2 of the given row.
    m.SetPair(2, 7, 8);
    m.GetPair(2, a, b);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
}

TEST(VMatrix, GrowsByRowsAndColumns)
{
    vmatrix m = matrixOf({{1, 2}, {3, 4}, {5, 6}});
    // Wider rows move every cell after the first row in storage, so the loop checks that row r
    // still holds 2r - 1 and 2r in front of the new columns.
    m.AddColumns(2, 7.0);
    ASSERT_EQ(m.Cols(), 4);
    ASSERT_EQ(m.RowCount(), 3);
    for (std::int64_t r = 1; r <= 3; ++r) {
        EXPECT_EQ(m.GetValue(r, 1), 2 * r - 1);
        EXPECT_EQ(m.GetValue(r, 2), 2 * r);
        EXPECT_EQ(m.GetValue(r, 3), 7.0);
        EXPECT_EQ(m.GetValue(r, 4), 7.0);
    }
    m.AddRows(2, -1.0);
    EXPECT_EQ(m.RowCount(), 5);
    EXPECT_EQ(m.GetValue(5, 4), -1.0);
    EXPECT_EQ(m.GetValue(3, 2), 6.0);
    m.SwapColumns(1, 2);
    // The old second column, including the -1 of the two added rows.
    EXPECT_EQ(column(m, 1), std::vector<double>({2, 4, 6, -1, -1}));
    m.Done();
    EXPECT_EQ(m.RowCount(), 0);
    EXPECT_EQ(m.GetValue(1, 1), 0.0);
}

// Unfilled cells: the shape is right and rows written before a growth
// survive the move to the larger block.
TEST(VMatrix, UnfilledRowsKeepWhatWasWritten)
{
    vmatrixptr m;
    NewMatrix(m, 3, 2, kUnfilled);
    ASSERT_EQ(m->RowCount(), 3);
    ASSERT_EQ(m->Cols(), 2);
    for (std::int64_t r = 1; r <= 3; ++r)
        m->SetPair(r, double(r), -double(r));
    // Set by hand to see that AddRows clears it: rows added at the end need not fit the order.
    m->SortedCol = 1;
    m->AddRows(1000, kUnfilled);  // past the first block's capacity
    EXPECT_EQ(m->SortedCol, 0);
    ASSERT_EQ(m->RowCount(), 1003);
    m->SetPair(1003, 9, 10);
    EXPECT_EQ(column(*m, 2).front(), -1.0);
    EXPECT_EQ(m->GetValue(3, 1), 3.0);
    EXPECT_EQ(m->GetValue(1003, 2), 10.0);
    m->AddRows(1, 5.0);  // a value given still fills
    EXPECT_EQ(m->GetValue(1004, 1), 5.0);
}

TEST(VMatrix, TieOrderOfTheQuicksort)
{
    // Worked by hand through the quicksort (pivot from the middle row, scans
    // stopping at equal keys, exchange and move on): ascending ends d b e a c,
    // descending is that reversed. A stable sort would give b d a c e.
    vmatrix m = matrixOf({{2, 1}, {1, 2}, {2, 3}, {1, 4}, {2, 5}});
    // Keys a2 b1 c2 d1 e2, pivot 2 from row 3: a and e change places, then c and d, giving e b d |
    // c a. On the left, pivot 1 exchanges e and d, giving d b e; on the right, c and a change
    // places. Together that is d b e a c.
    m.SortRows(1, 5, SortDirection::Ascending, 1);
    EXPECT_EQ(tagOrder(m), "dbeac");
    vmatrix d = matrixOf({{2, 1}, {1, 2}, {2, 3}, {1, 4}, {2, 5}});
    d.SortRows(1, 5, SortDirection::Descending, 1);
    EXPECT_EQ(tagOrder(d), "caebd");

    // Wide rows take another path through the sort; the order is the same.
    for (auto [direction, expected] : {std::pair(SortDirection::Ascending, "dbeac"),
                                       std::pair(SortDirection::Descending, "caebd")}) {
        vmatrix w = matrixOf({{2, 1, 0, 0, 0, 0, 1}, {1, 2, 0, 0, 0, 0, 2}, {2, 3, 0, 0, 0, 0, 3},
                              {1, 4, 0, 0, 0, 0, 4}, {2, 5, 0, 0, 0, 0, 5}});
        w.SortRows(1, 5, direction, 1);
        EXPECT_EQ(tagOrder(w), expected);
        // Column 7 repeats the tag, so it shows whether the far end of a wide row moved with its
        // key.
        EXPECT_EQ(column(w, 7), column(w, 2));
    }
}

TEST(VMatrix, SortsAPartOfTheRowsDescending)
{
    vmatrix m(12, 2);
    const double keys[] = {9, 8, 3, 7, 1, 4, 6, 2, 5, 0, 11, 10};
    for (int r = 1; r <= 12; ++r)
        m.SetPair(r, keys[r - 1], r);
    // Rows 3 to 10 hold the keys 0 to 7. The rows around them keep their places, and 11, 10 at the
    // end would change if the range were exceeded.
    m.SortRows(3, 10, SortDirection::Descending, 1);
    EXPECT_EQ(column(m, 1), std::vector<double>({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 10}));
    // Whole rows move together.
    for (int r = 1; r <= 12; ++r)
        EXPECT_EQ(keys[static_cast<int>(m.GetValue(r, 2)) - 1], m.GetValue(r, 1));
}

TEST(VMatrix, TheSortMarkSkipsARepeatedSort)
{
    int shown = 0;
    // The hook is called once for each sort that is really carried out, so the counter tells a
    // skipped sort from a real one.
    ShellHooks.setProgressTask = [&](const QString &text) {
        EXPECT_EQ(text, "sorting...");
        ++shown;
    };
    ShowSortProgress = true;
    vmatrix m = matrixOf({{3}, {1}, {2}});
    m.SortRows(1, 3, SortDirection::Ascending, 1);
    EXPECT_EQ(shown, 1);
    m.SetValue(1, 1, 9);  // does not clear the mark
    m.SortRows(1, 3, SortDirection::Ascending, 1);
    EXPECT_EQ(shown, 1);
    // The 9 stays on top because the second sort was skipped. Code that changes keys with SetValue
    // cannot count on sorting the same column again.
    EXPECT_EQ(column(m, 1), std::vector<double>({9, 2, 3}));

    // Fill clears the mark, so the next sort runs and moves the 9 to the end.
    m.Fill(0);
    m.SetValue(1, 1, 9);
    m.SortRows(1, 3, SortDirection::Ascending, 1);
    EXPECT_EQ(column(m, 1), std::vector<double>({0, 0, 9}));
    m.SetValue(1, 1, 5);
    // AddRows clears the mark as well. The sort then covers rows 1 to 3 only, so the new 1 remains
    // last.
    m.AddRows(1, 1);
    m.SortRows(1, 3, SortDirection::Ascending, 1);
    EXPECT_EQ(column(m, 1), std::vector<double>({0, 5, 9, 1}));
    EXPECT_EQ(shown, 3);
    ShowSortProgress = false;
    ShellHooks = {};
}

TEST(VMatrix, SortColumnAndSortByFirstTwo)
{
    vmatrix m = matrixOf({{3, 1}, {1, 2}, {2, 3}, {1, 1}});
    m.SortColumn(1, 4, 1);
    EXPECT_EQ(column(m, 1), std::vector<double>({1, 1, 2, 3}));
    // SortColumn moves the values of one column alone, so rows are torn apart: key 3 now stands
    // beside the 1 of the former last row.
    EXPECT_EQ(column(m, 2), std::vector<double>({1, 2, 3, 1}));  // other columns stay

    // Narrow and wide rows are sorted along different paths, and both must give the same order.
    for (int width : {2, 6}) {
        vmatrix p = matrixOf({{2, 5}, {1, 9}, {2, 1}, {1, 3}, {0, 0}});
        p.AddColumns(width - 2, 0);
        // Orders by column 1 and, within equal values, by column 2. Only the first four rows take
        // part, so the row of zeros stays last.
        p.SortRowsByFirstTwo(4);
        EXPECT_EQ(column(p, 1), std::vector<double>({1, 1, 2, 2, 0}));
        EXPECT_EQ(column(p, 2), std::vector<double>({3, 9, 1, 5, 0}));
    }
}

TEST(VMatrix, NanKeysSortWithoutTrouble)
{
    // Every ordering comparison with NaN is false, which can send a sort's scans past their range.
    // No order is asked for here, only that the sort ends and keeps all four NaN values.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vmatrix m = matrixOf({{nan}, {3}, {nan}, {1}, {nan}, {2}, {nan}});
    m.SortRows(1, 7, SortDirection::Ascending, 1);
    int nans = 0;
    for (double v : column(m, 1))
        nans += std::isnan(v);
    EXPECT_EQ(nans, 4);
    vmatrix all = matrixOf({{nan}, {nan}, {nan}});
    // No result is compared; the point is that sorting nothing but NaN returns.
    all.SortRows(1, 3, SortDirection::Descending, 1);
    all.SortColumn(1, 3, 1);
}

TEST(VMatrix, SortRangeOutsideTheMatrixThrows)
{
    vmatrix m(3, 1);
    EXPECT_THROW(m.SortRows(1, 4, SortDirection::Ascending, 1), MatrixError);
    EXPECT_THROW(m.SortRows(1, 3, SortDirection::Ascending, 2), MatrixError);
    // A range of a single row returns quietly even when that row lies outside the matrix.
    EXPECT_NO_THROW(m.SortRows(5, 5, SortDirection::Ascending, 1));  // nothing to sort
}

TEST(VMatrix, DeterminantWithoutPivoting)
{
    // The true determinant is -1. The elimination does not exchange rows, so a zero pivot yields
    // 0, and a result of 0 does not prove that the matrix is singular.
    EXPECT_EQ(MatrixDeterminant(matrixOf({{0, 1}, {1, 0}}), 2), 0.0);  // a zero pivot, no exchange
    EXPECT_DOUBLE_EQ(MatrixDeterminant(matrixOf({{2, 1}, {1, 3}}), 2), 5.0);
    // By hand: 2(3*4 - 1*1) - 1(1*4 - 1*0) + 0 = 18.
    EXPECT_DOUBLE_EQ(MatrixDeterminant(matrixOf({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}), 3), 18.0);
    // The second argument limits the work to the upper left block: 2 * 3 - 1 * 1 = 5.
    EXPECT_DOUBLE_EQ(MatrixDeterminant(matrixOf({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}), 2), 5.0);
}

TEST(VMatrix, SweepIsItsOwnInverse)
{
    vmatrix m = matrixOf({{4, 2}, {2, 3}});
    // With pivot 4: the pivot becomes 1/4, its row is divided by 4, its column is divided by -4,
    // and the remaining cell becomes 3 - 2 * 2 / 4 = 2.
    SweepMatrix(m, 1);
    EXPECT_DOUBLE_EQ(m.GetValue(1, 1), 0.25);
    EXPECT_DOUBLE_EQ(m.GetValue(1, 2), 0.5);
    EXPECT_DOUBLE_EQ(m.GetValue(2, 1), -0.5);
    EXPECT_DOUBLE_EQ(m.GetValue(2, 2), 2.0);
    // The same step with pivot 0.25 leads back: 0.5 / 0.25 = 2 in the row, and 2 + 0.5 * 0.5 /
    // 0.25 = 3 in the last cell.
    SweepMatrix(m, 1);
    EXPECT_DOUBLE_EQ(m.GetValue(1, 1), 4);
    EXPECT_DOUBLE_EQ(m.GetValue(1, 2), 2);
    EXPECT_DOUBLE_EQ(m.GetValue(2, 1), 2);
    EXPECT_DOUBLE_EQ(m.GetValue(2, 2), 3);

    vmatrix n = matrixOf({{4, 2}, {2, 3}});
    // Differs from SweepMatrix only in the signs: the pivot row becomes negative and the pivot
    // column positive.
    SweepMatrixNegated(n, 1);
    EXPECT_DOUBLE_EQ(n.GetValue(1, 1), 0.25);
    EXPECT_DOUBLE_EQ(n.GetValue(1, 2), -0.5);
    EXPECT_DOUBLE_EQ(n.GetValue(2, 1), 0.5);
    EXPECT_DOUBLE_EQ(n.GetValue(2, 2), 2.0);
}

TEST(VMatrix, CopyAndClone)
{
    vmatrixptr p;
    NewMatrix(p, 2, 2, 1.5);
    vmatrixptr q;
    CloneMatrix(*p, q);
    // The write must not reach p, as a clone has cells of its own.
    q->SetValue(1, 1, 9);
    EXPECT_EQ(p->GetValue(1, 1), 1.5);
    EXPECT_EQ(q->GetValue(2, 2), 1.5);
    vmatrix big(3, 3);
    // A larger target keeps its size and the cells beyond the source; a target with too few rows
    // throws instead of taking a part.
    CopyMatrixValues(*q, big);
    EXPECT_EQ(big.GetValue(1, 1), 9);
    EXPECT_EQ(big.GetValue(3, 3), 0);
    vmatrix small(1, 2);
    EXPECT_THROW(CopyMatrixValues(*q, small), MatrixError);
}

} // namespace
