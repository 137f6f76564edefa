// The contingency table and its statistics: the counts against plain
// O(N^2) loops, the measures against R, the agreement measures by hand.
#include "stats/core/crosstab.h"

#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/shared_state.h"
#include "math/math_library.h"
#include "case_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr double kSys = SystemMissingValue;

using Pair = std::pair<double, double>;  // X, Y

// Cells given as {x, y, count}.
std::vector<Pair> expand(const std::vector<std::vector<double>> &cells)
{
    std::vector<Pair> pairs;
    for (const auto &c : cells)
        for (int k = 0; k < int(c[2]); ++k)
            pairs.push_back({c[0], c[1]});
    return pairs;
}

// The pair loop written plainly: every pair a < b once.
struct Plain
{
    std::int64_t P = 0, Q = 0, pairsX = 0, pairsY = 0;
    long double triplesX = 0, triplesY = 0;
};
Plain plainPairLoop(const std::vector<Pair> &v)
{
    Plain p;
    for (std::size_t a = 0; a < v.size(); ++a) {
        std::int64_t t = 0, u = 0;
        for (std::size_t b = a + 1; b < v.size(); ++b) {
            const auto [xa, ya] = v[a];
            const auto [xb, yb] = v[b];
            if (xa == xb) {
                ++p.pairsX;
                ++t;
            }
            if (ya == yb) {
                ++p.pairsY;
                ++u;
            } else if (ya < yb) {
                p.P += xa < xb;
                p.Q += xa > xb;
            } else {
                p.P += xa > xb;
                p.Q += xa < xb;
            }
        }
        p.triplesX += t * (t - 1);
        p.triplesY += u * (u - 1);
    }
    return p;
}

// P and Q of the table in its current order, over every two cells.
std::pair<std::int64_t, std::int64_t> plainTableSums(const ContingencyTable &t)
{
    std::int64_t P = 0, Q = 0;
    const int R = t.TableRowCount(), C = t.TableColCount();
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j)
            for (int k = 0; k < R; ++k)
                for (int l = 0; l < C; ++l) {
                    if (i < k && j < l)
                        P += t.at(i, j) * t.at(k, l);
                    if (i > k && j < l)
                        Q += t.at(i, j) * t.at(k, l);
                }
    return {P, Q};
}

class CrosstabTest : public ::testing::Test
{
protected:
    void TearDown() override { CrosstabDenseCellLimit = 4194304; }
};

TEST_F(CrosstabTest, ConcordanceCountsEqualThePlainLoops)
{
    std::mt19937 rng(20261217);
    for (int round = 0; round < 60; ++round) {
        std::uniform_int_distribution<int> size(2, 70), xs(0, 1 + round % 6), ys(0, 1 + round % 5);
        std::vector<Pair> v;
        const int n = size(rng);
        for (int i = 0; i < n; ++i) {
            // -0.0 and 0.0 are one value
            const double x = xs(rng) == 0 && i % 2 ? -0.0 : double(xs(rng));
            v.push_back({x, double(ys(rng)) * 1.5});
        }
        const Plain plain = plainPairLoop(v);
        vmatrix m = pairMatrix(v);

        const ConcordanceCounts pc = PairConcordance(m, n);
        EXPECT_EQ(pc.P, plain.P) << round;
        EXPECT_EQ(pc.Q, plain.Q) << round;
        EXPECT_EQ(pc.pairsX, plain.pairsX);
        EXPECT_EQ(pc.pairsY, plain.pairsY);
        EXPECT_EQ(pc.triplesX, plain.triplesX);
        EXPECT_EQ(pc.triplesY, plain.triplesY);

        // Selectors 1 to 7 leave the counts of the loop and its values.
        const std::int64_t N = n, S = plain.P - plain.Q;
        const double ux = double(N * (N - 1) - 2 * plain.pairsX), uy = double(N * (N - 1) - 2 * plain.pairsY);
        for (int code = 1; code <= 7; ++code) {
            vmatrix copy = pairMatrix(v);
            const double value = CrosstabStatistics(copy, n, code);
            EXPECT_EQ(AssocConcordant, plain.P);
            EXPECT_EQ(AssocDiscordant, plain.Q);
            EXPECT_EQ(AssocPairsX, plain.pairsX);
            EXPECT_EQ(AssocPairsY, plain.pairsY);
            EXPECT_EQ(AssocTriplesX, plain.triplesX);
            EXPECT_EQ(AssocTriplesY, plain.triplesY);
            if (S == 0) {
                EXPECT_EQ(value, plain.P + plain.Q == 0 ? kSys : 0.0) << code;
                continue;
            }
            const double expected[] = {2.0 * S / (N * (N - 1.0)),
                                       2.0 * S / (std::sqrt(ux) * std::sqrt(uy)),
                                       2.0 * pc.m * S / (double(N) * N * (pc.m - 1.0)),
                                       S / ((ux + uy) / 4),
                                       S / (uy / 2),
                                       S / (ux / 2),
                                       double(S) / double(plain.P + plain.Q)};
            EXPECT_NEAR(value, expected[code - 1], 1e-12) << "code " << code << " round " << round;
        }

        // The table's counts, in both orders and both cell stores.
        for (const bool sparse : {false, true}) {
            CrosstabDenseCellLimit = sparse ? 0 : 4194304;
            ContingencyTable t = BuildContingencyTable(m, n, false);
            EXPECT_EQ(t.dense(), !sparse);
            for (const bool descending : {false, true}) {
                SortContingencyTable(t, false, descending);
                const ConcordanceCounts tc = TableConcordance(t);
                const auto [P, Q] = plainTableSums(t);
                EXPECT_EQ(tc.P, P);
                EXPECT_EQ(tc.Q, Q);
                EXPECT_EQ(tc.S(), plain.P - plain.Q);
                EXPECT_EQ(tc.pairsX, plain.pairsX);
                EXPECT_EQ(tc.pairsY, plain.pairsY);
                EXPECT_EQ(tc.triplesX, plain.triplesX);
                EXPECT_EQ(tc.triplesY, plain.triplesY);
            }
            // by frequency the sums follow the printed order
            SortContingencyTable(t, true, true);
            const auto [P, Q] = plainTableSums(t);
            EXPECT_EQ(TableConcordance(t).P, P);
            EXPECT_EQ(TableConcordance(t).Q, Q);
        }
    }
}

// Fixture A: counts by Y (rows) and X (columns), N = 56.
std::vector<Pair> fixtureA()
{
    const int counts[3][4] = {{8, 5, 3, 1}, {4, 7, 6, 3}, {1, 3, 6, 9}};
    std::vector<std::vector<double>> cells;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            cells.push_back({double(x + 1), double(y + 1), double(counts[y][x])});
    return expand(cells);
}

TEST_F(CrosstabTest, TableStatisticsOfFixtureA)
{
    const std::vector<Pair> v = fixtureA();
    vmatrix m = pairMatrix(v);
    ContingencyTable t = BuildContingencyTable(m, std::int64_t(v.size()), false);
    SortContingencyTable(t, false, false);
    const ChiSquareFigures chi = ComputeChiSquare(t);
    // R: chisq.test(tab, correct = FALSE): 16.62174, p .01077872; min(expected) 3.946429, 8 below 5;
    // G2 = 2*sum(tab*log(tab/e)) 16.95762
    EXPECT_NEAR(chi.chiSquare, 16.62174, 1e-5);
    EXPECT_NEAR(chi.likelihoodRatio, 16.95762, 1e-5);
    EXPECT_EQ(chi.df, 6);
    EXPECT_NEAR(chi.minExpected, 3.946429, 1e-6);
    EXPECT_EQ(chi.smallCells, 8);
    const ConcordanceCounts c = TableConcordance(t);
    // by hand in R over the 3 x 4 table: P 659, Q 158
    EXPECT_EQ(c.P, 659);
    EXPECT_EQ(c.Q, 158);
    CrosstabResults s;
    ComputeTableStatistics(chi, c, s);
    // R: V sqrt(X2/(N*2)) .385238, C .4784151, cor(x, y, method = "kendall") .4527532,
    // tau-a .3253247, tau-c .479273, gamma .6132191, Somers' d sym .4519621,
    // X dependent .4803452, Y dependent .4267462
    EXPECT_NEAR(s.CramerV, .385238, 1e-6);
    EXPECT_NEAR(s.ContingencyCoef, .4784151, 1e-7);
    EXPECT_NEAR(s.TauB, .4527532, 1e-7);
    EXPECT_NEAR(s.TauA, .3253247, 1e-7);
    EXPECT_NEAR(s.TauC, .479273, 1e-6);
    EXPECT_NEAR(s.Gamma, .6132191, 1e-7);
    EXPECT_NEAR(s.SomersSymmetric, .4519621, 1e-7);
    EXPECT_NEAR(s.SomersXDependent, .4803452, 1e-7);
    EXPECT_NEAR(s.SomersYDependent, .4267462, 1e-7);

    // Selectors 8 and 9 on the pairs. R: cor(x, y) .5133908,
    // cor.test(x, y, method = "spearman", exact = FALSE) .5137668
    vmatrix pairs = pairMatrix(v);
    EXPECT_NEAR(CrosstabStatistics(pairs, std::int64_t(v.size()), 9), .5133908, 1e-7);
    EXPECT_NEAR(CrosstabStatistics(pairs, std::int64_t(v.size()), 8), .5137668, 1e-7);
}

TEST_F(CrosstabTest, TauProbabilityWithTieGroupsOfThreeAndMore)
{
    // Tie groups of 3, 4, 10 and 5 on both variables. R:
    //   cor(x, y, method = "kendall") .7125748503
    //   cor.test(x, y, method = "kendall", exact = FALSE, continuity = FALSE)$p.value 0.000138692992
    const double x[] = {1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4};
    const double y[] = {1, 2, 1, 2, 1, 3, 2, 3, 3, 2, 3, 3, 4, 3, 3, 3, 4, 4, 3, 4, 3, 4};
    std::vector<Pair> v;
    for (std::size_t i = 0; i < std::size(x); ++i)
        v.push_back({x[i], y[i]});
    vmatrix m = pairMatrix(v);
    CaseCount = std::int64_t(v.size());
    EXPECT_NEAR(CrosstabStatistics(m, CaseCount, 2), .7125748503, 1e-9);
    EXPECT_NEAR(2 * RankAssocZProb(), 0.000138692992, 1e-9);
    // the table gives the same counts
    ContingencyTable t = BuildContingencyTable(m, CaseCount, false);
    SortContingencyTable(t, false, false);
    SetConcordanceGlobals(TableConcordance(t));
    EXPECT_NEAR(2 * RankAssocZProb(), 0.000138692992, 1e-9);
    CaseCount = 0;
}

TEST_F(CrosstabTest, CountsOfALargeTableNeedSixtyFourBits)
{
    // (100,000, 50,000) and (50,000, 100,000): P = 10^10, Q = 2.5 10^9.
    // By hand: tau-b = 2S / (N^2 - 2 150000^2) = 1/3, gamma = 7.5e9 / 1.25e10 = .6
    const std::vector<Pair> v = expand({{1, 1, 100000}, {1, 2, 50000}, {2, 1, 50000}, {2, 2, 100000}});
    vmatrix m = pairMatrix(v);
    ContingencyTable t = BuildContingencyTable(m, std::int64_t(v.size()), false);
    SortContingencyTable(t, false, false);
    const ConcordanceCounts c = TableConcordance(t);
    EXPECT_EQ(c.P, 10000000000);
    EXPECT_EQ(c.S(), 7500000000);
    CrosstabResults s;
    ComputeTableStatistics(ComputeChiSquare(t), c, s);
    EXPECT_NEAR(s.TauB, 1.0 / 3, 1e-12);
    EXPECT_NEAR(s.Gamma, .6, 1e-12);
    vmatrix pairs = pairMatrix(v);
    EXPECT_NEAR(CrosstabStatistics(pairs, std::int64_t(v.size()), 7), .6, 1e-12);
}

TEST_F(CrosstabTest, AgreementMeasures)
{
    // Fixture C, rater X rows, rater Y columns: (10, 4, 1), (1, 8, 2), (0, 3, 6). By hand
    // (R arithmetic): pct 2400/35 (68.57143), kappa .527027, pi .5223325, nominal free .5285714,
    // Krippendorff's R .6750663, r bar .676781, ordinal free .7
    std::vector<std::vector<double>> cells;
    const int n[3][3] = {{10, 4, 1}, {1, 8, 2}, {0, 3, 6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cells.push_back({double(3 - i) * 10, double(3 - j) * 10, double(n[2 - i][2 - j])});
    const std::vector<Pair> v = expand(cells);
    const double expected[] = {2400.0 / 35, .527027, .5223325, .5285714, .6750663, .676781, .7};
    for (int code = 10; code <= 16; ++code) {
        vmatrix m = pairMatrix(v);
        EXPECT_NEAR(CrosstabStatistics(m, std::int64_t(v.size()), code), expected[code - 10], 1e-6) << code;
    }

    struct Case
    {
        const char *what;
        std::vector<std::vector<double>> cells;
        bool nominalBlank, ordinalBlank;
        double percent;
    };
    const Case cases[] = {
        // both raters used one category: pe = 1
        {"pe = 1", {{4, 4, 5}}, true, true, 100},
        // one disagreement between neighbours: D = 1
        {"D = 1", {{1, 1, 3}, {2, 2, 3}, {1, 2, 1}}, false, true, 600.0 / 7},
        // a category used by one rater only sits on both axes
        {"one-sided", {{1, 1, 3}, {2, 2, 3}, {1, 3, 2}, {2, 1, 1}}, false, false, 600.0 / 9},
    };
    for (const Case &c : cases) {
        const std::vector<Pair> pairs = expand(c.cells);
        vmatrix m = pairMatrix(pairs);
        ContingencyTable t = BuildContingencyTable(m, std::int64_t(pairs.size()), true);
        EXPECT_EQ(t.TableRowCount(), t.TableColCount()) << c.what;
        SortContingencyTable(t, false, false);
        const AgreementMeasures a = ComputeAgreement(t);
        EXPECT_NEAR(a.percent, c.percent, 1e-9) << c.what;
        EXPECT_EQ(a.kappa == kSys, c.nominalBlank) << c.what;
        EXPECT_EQ(a.scottPi == kSys, c.nominalBlank) << c.what;
        EXPECT_EQ(a.nominalFree == kSys, c.nominalBlank) << c.what;
        EXPECT_EQ(a.krippendorffR == kSys, c.ordinalBlank) << c.what;
        EXPECT_EQ(a.krippendorffRBar == kSys, c.ordinalBlank) << c.what;
        EXPECT_EQ(a.ordinalFree == kSys, c.ordinalBlank) << c.what;
    }
}

TEST_F(CrosstabTest, CategoryLimitAndSorts)
{
    // 5001 X values: the last pair is left out of the table and of N.
    std::vector<Pair> v;
    for (int i = 0; i < 5001; ++i)
        v.push_back({double(i), double(i % 2)});
    vmatrix m = pairMatrix(v);
    ContingencyTable t = BuildContingencyTable(m, 5001, false);
    EXPECT_EQ(t.TableRowCount(), 5000);
    EXPECT_EQ(t.N, 5000);
    EXPECT_TRUE(t.pairsLeftOut);

    // Totals 3, 1, 3, 2 for values 4, 3, 2, 1 in order of appearance. By
    // hand, the selection sort with exchanges: 3 and 4 exchanged, then 4
    // and 1, then the tie 2, 4 kept: 3, 1, 2, 4; descending sorts that
    // order again (unchanged) and reverses it.
    const std::vector<Pair> w = expand({{4, 1, 3}, {3, 1, 1}, {2, 1, 3}, {1, 1, 2}});
    vmatrix wm = pairMatrix(w);
    ContingencyTable u = BuildContingencyTable(wm, std::int64_t(w.size()), false);
    const auto values = [&u] {
        std::vector<double> out;
        for (int k : u.rowOrder)
            out.push_back(u.TableRowValue(k));
        return out;
    };
    SortContingencyTable(u, true, false);
    EXPECT_EQ(values(), (std::vector<double>{3, 1, 2, 4}));
    SortContingencyTable(u, true, true);
    EXPECT_EQ(values(), (std::vector<double>{4, 2, 1, 3}));
    SortContingencyTable(u, false, false);
    EXPECT_EQ(values(), (std::vector<double>{1, 2, 3, 4}));
}

// Larger tables than the ones above: codes of every kind (whole values
// found without hashing, large and fractional ones, -0.0), more than 64
// categories an axis, totals with many ties. Each cell must hold the count
// of its pairs, written plainly here, and the sort by totals must leave the
// order of a selection sort written plainly here.
TEST_F(CrosstabTest, CellsAndSortsOfWideTablesEqualThePlainOnes)
{
    std::mt19937 rng(1812);
    const auto selectionOrder = [](std::vector<int> order, const std::vector<std::int64_t> &totals) {
        for (std::size_t p = 0; p + 1 < order.size(); ++p) {
            std::size_t best = p;
            for (std::size_t q = p + 1; q < order.size(); ++q)
                if (totals[std::size_t(order[q])] < totals[std::size_t(order[best])])
                    best = q;
            std::swap(order[p], order[best]);
        }
        return order;
    };
    for (int round = 0; round < 12; ++round) {
        const int categories = 3 + round * 15;
        std::uniform_int_distribution<int> pick(0, categories - 1);
        const auto code = [&](int k) {
            switch (k % 4) {
            case 0: return double(k);                  // a small whole code
            case 1: return k == 1 ? -0.0 : k + 0.25;  // -0.0 is the code 0
            case 2: return 5000.0 + k;                // beyond the small codes
            default: return -double(k);
            }
        };
        std::vector<Pair> v;
        for (int i = 0; i < 40 * categories; ++i)
            v.push_back({code(pick(rng)), code(pick(rng) / 2)});
        vmatrix m = pairMatrix(v);
        for (const bool sparse : {false, true}) {
            CrosstabDenseCellLimit = sparse ? 0 : 4194304;
            ContingencyTable t = BuildContingencyTable(m, std::int64_t(v.size()), false);
            ASSERT_EQ(t.dense(), !sparse);
            EXPECT_EQ(t.N, std::int64_t(v.size()));
            for (int r = 0; r < t.TableRowCount(); ++r)
                for (int c = 0; c < t.TableColCount(); ++c) {
                    std::int64_t plain = 0;
                    for (const auto &[x, y] : v)
                        plain += x == t.TableRowValue(r) && y == t.TableColValue(c);
                    ASSERT_EQ(t.count(r, c), plain) << round << " " << r << " " << c;
                }
            // the margins, counted plainly
            for (int r = 0; r < t.TableRowCount(); ++r)
                ASSERT_EQ(t.rowTotals[std::size_t(r)],
                          std::count_if(v.begin(), v.end(), [&](const Pair &p) { return p.first == t.TableRowValue(r); }))
                    << round << " row " << r;
            for (int c = 0; c < t.TableColCount(); ++c)
                ASSERT_EQ(t.colTotals[std::size_t(c)],
                          std::count_if(v.begin(), v.end(), [&](const Pair &p) { return p.second == t.TableColValue(c); }))
                    << round << " column " << c;
            // two raters: one list of categories, the x then the y of each pair
            // entering it, margins by rater
            const ContingencyTable a = BuildContingencyTable(m, std::int64_t(v.size()), true);
            ASSERT_EQ(a.TableRowCount(), a.TableColCount());
            std::vector<double> seen;
            for (const auto &[x, y] : v)
                for (const double value : {x, y})
                    if (std::find(seen.begin(), seen.end(), value) == seen.end())
                        seen.push_back(value);
            ASSERT_EQ(std::size_t(a.TableRowCount()), seen.size());
            for (int k = 0; k < a.TableRowCount(); ++k) {
                ASSERT_EQ(a.TableRowValue(k), seen[std::size_t(k)]);
                EXPECT_EQ(a.rowTotals[std::size_t(k)],
                          std::count_if(v.begin(), v.end(), [&](const Pair &p) { return p.first == seen[std::size_t(k)]; }));
                EXPECT_EQ(a.colTotals[std::size_t(k)],
                          std::count_if(v.begin(), v.end(), [&](const Pair &p) { return p.second == seen[std::size_t(k)]; }));
                EXPECT_EQ(a.count(k, k), std::count_if(v.begin(), v.end(), [&](const Pair &p) {
                              return p.first == seen[std::size_t(k)] && p.second == seen[std::size_t(k)];
                          }));
            }
            EXPECT_EQ(a.N, std::int64_t(v.size()));
            std::vector<int> first(std::size_t(t.TableRowCount())), firstCols(std::size_t(t.TableColCount()));
            std::iota(first.begin(), first.end(), 0);
            std::iota(firstCols.begin(), firstCols.end(), 0);
            SortContingencyTable(t, true, false);
            EXPECT_EQ(t.rowOrder, selectionOrder(first, t.rowTotals)) << round;
            EXPECT_EQ(t.colOrder, selectionOrder(firstCols, t.colTotals)) << round;
            // sorted again from there, as the page does
            const std::vector<int> rows = t.rowOrder;
            SortContingencyTable(t, true, true);
            std::vector<int> again = selectionOrder(rows, t.rowTotals);
            std::reverse(again.begin(), again.end());
            EXPECT_EQ(t.rowOrder, again) << round;
        }
    }
}

TEST_F(CrosstabTest, PairsBeyondTheCategoryLimitStopTheStatistics)
{
    std::vector<Pair> v;
    for (int i = 0; i < 5001; ++i)
        v.push_back({double(i), double(i % 3)});
    vmatrix m = pairMatrix(v);
    OptionSet opt{*FindDialogTable(QStringLiteral("opCrosstab"))};
    opt.setChecked("PrintTable", false);
    opt.setChecked("ChiSquare", true);
    opt.setChecked("Taub", true);
    CrosstabInput in;
    in.options = &opt;
    in.xName = "X";
    in.yName = "Y";
    in.cases = &m;
    in.caseCount = 5001;
    const CrosstabResult r = RunCrosstab(in);
    EXPECT_FALSE(r.computed);
    QStringList lines;
    PrintCrosstab(r, 0, lines);
    const QString page = lines.join("\r\n");
    EXPECT_TRUE(page.contains("cannot calculate this statistic")) << qPrintable(page);
    EXPECT_TRUE(page.contains("too many values in one variable")) << qPrintable(page);
    EXPECT_FALSE(page.contains("Chi-Square"));
    EXPECT_FALSE(page.contains("Tau-b"));
    EXPECT_TRUE(page.contains("VALID CASES: 5000"));
}

} // namespace
