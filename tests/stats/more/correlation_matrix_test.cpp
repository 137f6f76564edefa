// The correlation matrix on fixture M: the page with cross-products,
// probabilities and intervals, listwise deletion, stars, blocks of 40,
// cells without a correlation, weights and replications.
#include "stats/more/correlation_matrix.h"

#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "stats/core/resampling_state.h"
#include "matrix_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const QString kLead(10, u' ');
const QString kBlank11(11, u' ');

class CorrelationTest : public ::testing::Test
{
protected:
    OptionSet opt{*FindDialogTable(QStringLiteral("opCorrel"))};
    std::unique_ptr<TestDataTable> data = fixtureM();

    void TearDown() override
    {
        FullResamplingActive = false;
        ClearCaseReplicationCounts();
    }

    // X vs Y, or square when cols is empty (then the option is set too).
    CorrelationResult run(const QStringList &rows, const QStringList &cols = {}, bool resampling = false)
    {
        CorrelationInput in;
        in.options = &opt;
        const QStringList c = cols.isEmpty() ? rows : cols;
        in.rowNames = rows;
        in.colNames = c;
        for (const QString &n : rows)
            in.rowFields.push_back(data->field(n.toLatin1().constData()));
        for (const QString &n : c)
            in.colFields.push_back(data->field(n.toLatin1().constData()));
        in.chosenFields = in.rowFields;
        for (int f : in.colFields)
            if (std::find(in.chosenFields.begin(), in.chosenFields.end(), f) == in.chosenFields.end())
                in.chosenFields.push_back(f);
        in.resampling = resampling;
        return RunCorrelation(in);
    }
    static QStringList printed(const CorrelationResult &r)
    {
        QStringList lines;
        PrintCorrelation(r, lines);
        return lines;
    }
    static double r(const CorrelationResult &res, int i, int j)
    {
        const CorrelationCell &c = res.cell(i, j);
        return c.scp / std::sqrt(c.ssx * c.ssy);
    }
};

// PSPP CORRELATIONS /VARIABLES=V1 V2 V3 /PRINT=TWOTAIL /STATISTICS=XPROD
// /MISSING=PAIRWISE: r .6778 (11) sig .022, -.4748 (12) .119, -.4341 (11)
// .182; cross-products 16.9091, -12.6667, -12.1455 and covariances 1.6909,
// -1.1515, -1.2145. The 95 % bounds: Fisher's z with the expansion in
// nu = n - 1 and the normal quantile, coded in R: [.1212, .8957],
// [-.8069, .1325], [-.8006, .2151] (printed in a column of 6).
TEST_F(CorrelationTest, SquarePageWithCrossProductsAndIntervals)
{
    opt.setChecked("TypeOfMatrix_Square", true);
    opt.setChecked("Test_TwoTails", true);
    opt.setChecked("PValue_Pvalue", true);
    opt.setChecked("Confidence", true);
    opt.setChecked("CrossProduct", true);
    const QStringList lines = printed(run({"V1", "V2", "V3"}));
    EXPECT_EQ(lines, QStringList({
                         "\r\nVariables             Cases   Cross-Prod Dev   Variance-Covar\r\n",
                         "V1       V2              11          16.9091           1.6909",
                         "V1       V3              12         -12.6667          -1.1515",
                         "V2       V3              11         -12.1455          -1.2145",
                         "",
                         kLead + "         V1         V2         V3",
                         "",
                         "  V1           1.0000      .6778     -.4748   ",
                         kLead + "    (   12)    (   11)    (   12)",
                         kLead + kBlank11 + "    P= .022    P= .119",
                         kLead + kBlank11 + "    [ .1212    [ -.807",
                         " " + kLead + kBlank11 + "     .8957]     .1325]",
                         "",
                         "  V2            .6778     1.0000     -.4341   ",
                         kLead + "    (   11)    (   11)    (   11)",
                         kLead + "    P= .022" + kBlank11 + "    P= .182",
                         kLead + "    [ .1212" + kBlank11 + "    [ -.801",
                         " " + kLead + "     .8957]" + kBlank11 + "     .2151]",
                         "",
                         "  V3           -.4748     -.4341     1.0000   ",
                         kLead + "    (   12)    (   11)    (   12)",
                         kLead + "    P= .119    P= .182" + kBlank11,
                         kLead + "    [ -.807    [ -.801" + kBlank11,
                         " " + kLead + "     .1325]     .2151]" + kBlank11,
                         "",
                         "(Coefficient / (Case) / Probability 2-tails)",
                         "[ 95% confidence interval ]",
                     }));
}

// Listwise: the 11 cases with V2 present. PSPP /MISSING=LISTWISE: V1 V3
// -.4029 sig .219 (two-tailed).
TEST_F(CorrelationTest, ListwiseSharesTheCases)
{
    opt.setChecked("TypeOfMatrix_Square", true);
    opt.setChecked("Test_TwoTails", true);
    opt.setChecked("Exclude_ListWise", true);
    opt.setChecked("PValue_Pvalue", true);
    const CorrelationResult res = run({"V1", "V2", "V3"});
    for (const CorrelationCell &c : res.cells)
        EXPECT_EQ(c.n, 11);
    const QStringList lines = printed(res);
    EXPECT_EQ(lines.value(2), "  V1           1.0000      .6778     -.4029   ");
    EXPECT_EQ(lines.value(4), kLead + kBlank11 + "    P= .022    P= .219");
}

// One tail halves the two-tailed p: of V1 V2 .011 (one star), V1 V3 .060
// and V2 V3 .091 (none). The diagonal gets none.
TEST_F(CorrelationTest, StarsWithLevel)
{
    opt.setChecked("TypeOfMatrix_Square", true);
    opt.setChecked("PValue_Level", true);
    const QStringList lines = printed(run({"V1", "V2", "V3"}));
    EXPECT_EQ(lines.value(2), "  V1           1.0000      .6778*    -.4748   ");
    EXPECT_EQ(lines.value(3), "  V2            .6778*    1.0000     -.4341   ");
    EXPECT_EQ(lines.value(4), "  V3           -.4748     -.4341     1.0000   ");
    EXPECT_EQ(lines.value(5), "");
    EXPECT_EQ(lines.value(6), "Probability 1-tail :   * - .05   ** - .01   ***. -.001");
}

// 41 X variables against one Y: a block of 40 rows, then a block of 1,
// each with its header.
TEST_F(CorrelationTest, FortyOneRowsMakeTwoBlocks)
{
    QStringList rows;
    for (int i = 0; i < 41; ++i)
        rows << QStringLiteral("V%1").arg(i % 3 + 1);
    const QStringList lines = printed(run(rows, {"V4"}));
    const QString header = kLead + "         V4";
    ASSERT_EQ(lines.count(header), 2);
    const qsizetype second = lines.lastIndexOf(header);
    EXPECT_EQ(second, 2 + 40 + 1);  // header, empty line, 40 rows, empty line
    EXPECT_EQ(lines.size(), second + 4);
}

// A constant column (four values of .1, whose running mean must stay .1
// exactly), a column constant only on the cases it shares with another
// and a cell of two cases (r = 1 without a probability) show "." or a
// blank with their own case count, and the columns after them stay in
// place.
TEST_F(CorrelationTest, CellsWithoutACorrelation)
{
    data.reset();
    data = makeColumns({"X", "K", "P", "Q", "Y", "R"}, {{1, 2, 3, 4},
                                                         {.1, .1, .1, .1},
                                                         {5, 5, NAN, 7},
                                                         {1, 2, 3, NAN},
                                                         {2, 1, 4, 3},
                                                         {1, 3, NAN, NAN}});
    opt.setChecked("Test_TwoTails", true);
    opt.setChecked("PValue_Pvalue", true);
    opt.setChecked("Confidence", true);
    const CorrelationResult res = run({"X", "P"}, {"K", "Q", "Y", "R"});
    EXPECT_EQ(res.cell(0, 0).ssy, 0.0);  // the constant column, exactly
    const QStringList lines = printed(res);
    const QString dot = "     .     ";
    // X: K ".", Q r = 1 of 3 cases, Y: R cor.test(1:4, c(2,1,4,3)) r .6,
    // p .400; R: two cases, r = 1 and no p
    EXPECT_EQ(lines.value(2), "  X          " + dot + "  1.0000   " + "   .6000   " + "  1.0000   ");
    EXPECT_EQ(lines.value(3), kLead + "    (    4)    (    3)    (    4)    (    2)");
    EXPECT_EQ(lines.value(4), kLead + "   P= .        P= .000    P= .400    P=     ");
    // P is 5 on both cases it shares with Q; with Y: R cor.test(c(5,5,7),
    // c(2,1,3)) r .8660, p .333
    EXPECT_EQ(lines.value(8), "  P          " + dot + dot + "   .8660   " + dot);
    EXPECT_EQ(lines.value(9), kLead + "    (    3)    (    2)    (    3)    (    2)");
    EXPECT_EQ(lines.value(10), kLead + "   P= .       P= .        P= .333   P= .    ");
    EXPECT_TRUE(lines.value(11).startsWith(kLead + kBlank11 + kBlank11 + "    [")) << qPrintable(lines.value(11));
    EXPECT_EQ(lines.value(11).size(), 10 + 4 * 11);
    EXPECT_EQ(lines.value(12).size(), 11 + 4 * 11);
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains("nan", Qt::CaseInsensitive)) << qPrintable(line);
        EXPECT_FALSE(line.contains("inf", Qt::CaseInsensitive)) << qPrintable(line);
    }
}

// Many blocks of cases, seven variables with gaps in different places:
// every pair's n, sums of squares and cross-products against a direct
// two-pass computation in long double over that pair's cases, and the
// missing pairs counted once each. K is constant (3) wherever Z has a
// value, so the pair K, Z has exactly no variance while K varies elsewhere.
TEST_F(CorrelationTest, ManyCasesWithGapsMatchATwoPassComputation)
{
    const std::vector<const char *> names = {"A", "B", "C", "D", "E", "K", "Z"};
    const int cases = 1100, count = int(names.size());
    std::vector<std::vector<double>> columns(names.size());
    for (int i = 0; i < cases; ++i) {
        const bool zMissing = i % 5 == 0;
        columns[0].push_back(i % 7 == 3 ? NAN : (i * 37 % 101) / 4.0);
        columns[1].push_back(i % 11 == 0 ? NAN : (i * 53 % 97) / 8.0 - 3);
        columns[2].push_back((i * i % 89) * 0.25);
        columns[3].push_back(i % 13 < 2 ? NAN : 1000 + (i * 29 % 61) / 2.0);
        columns[4].push_back(i % 3 == 1 && i % 7 == 3 ? NAN : (i * 17 % 43) - 20.5);
        columns[5].push_back(zMissing ? double(i % 9) : 3.0);
        columns[6].push_back(zMissing ? NAN : (i * 7 % 31) / 2.0);
    }
    data.reset();
    data = makeColumns(names, columns);
    QStringList list;
    for (const char *n : names)
        list << n;
    const CorrelationResult res = run(list);
    std::int64_t missingPairs = 0;
    for (int i = 0; i < cases; ++i)
        for (int a = 0; a < count; ++a)
            for (int b = a; b < count; ++b)
                missingPairs += std::isnan(columns[a][i]) || std::isnan(columns[b][i]);
    EXPECT_EQ(MissingCaseCount, missingPairs);
    for (int a = 0; a < count; ++a)
        for (int b = 0; b < count; ++b) {
            long double n = 0, ma = 0, mb = 0;
            for (int i = 0; i < cases; ++i)
                if (!std::isnan(columns[a][i]) && !std::isnan(columns[b][i])) {
                    n += 1;
                    ma += columns[a][i];
                    mb += columns[b][i];
                }
            ma /= n;
            mb /= n;
            long double ssa = 0, ssb = 0, sab = 0;
            for (int i = 0; i < cases; ++i)
                if (!std::isnan(columns[a][i]) && !std::isnan(columns[b][i])) {
                    const long double da = columns[a][i] - ma, db = columns[b][i] - mb;
                    ssa += da * da;
                    ssb += db * db;
                    sab += da * db;
                }
            const CorrelationCell &cell = res.cell(a, b);
            const std::string at = std::string(names[a]) + " " + names[b];
            EXPECT_EQ(cell.n, double(n)) << at;
            EXPECT_NEAR(cell.ssx, double(ssa), 1e-10 * double(ssa) + 1e-12) << at;
            EXPECT_NEAR(cell.ssy, double(ssb), 1e-10 * double(ssb) + 1e-12) << at;
            EXPECT_NEAR(cell.scp, double(sab), 1e-10 * std::sqrt(double(ssa * ssb)) + 1e-12) << at;
        }
    EXPECT_EQ(res.cell(5, 6).ssx, 0.0);  // K where Z has a value, exactly
    EXPECT_GT(res.cell(5, 5).ssx, 0.0);
}

// A weight of 2 counts the case twice, as does a replication count of 2
// times a weight of 1 and a count of 3 on an unweighted case: each run
// against the table with the case written out again.
TEST_F(CorrelationTest, WeightsAndReplicationsRepeatCases)
{
    const auto figures = [](const CorrelationResult &r) {
        const CorrelationCell &c = r.cell(0, 0);
        return std::vector<double>{c.n, c.ssx, c.ssy, c.scp};
    };
    data.reset();
    data = makeColumns({"X", "Y", "W"}, {{1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}, {1, 2, 1, 1, 1}});
    TestDataTable::choose({}, {}, "W");
    const std::vector<double> weighted = figures(run({"X"}, {"Y"}));
    TestDataTable::choose({}, {}, {});
    data.reset();
    data = makeColumns({"X", "Y"}, {{1, 2, 2, 3, 4, 5}, {2, 1, 1, 4, 3, 5}});
    const std::vector<double> doubled = figures(run({"X"}, {"Y"}));
    ASSERT_EQ(weighted.size(), doubled.size());
    for (std::size_t i = 0; i < doubled.size(); ++i)
        EXPECT_NEAR(weighted[i], doubled[i], 1e-12) << i;
    // R: cor(c(1,2,2,3,4,5), c(2,1,1,4,3,5)) = .8043153
    EXPECT_NEAR(doubled[3] / std::sqrt(doubled[1] * doubled[2]), 0.8043153, 1e-7);

    data.reset();
    data = makeColumns({"X", "Y"}, {{1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}});
    FullResamplingActive = true;
    for (int unit = 1; unit <= 5; ++unit)
        SetCaseReplicationCount(unit, unit == 2 ? 3 : 1);
    const std::vector<double> replicated = figures(run({"X"}, {"Y"}, true));
    data.reset();
    data = makeColumns({"X", "Y"}, {{1, 2, 2, 2, 3, 4, 5}, {2, 1, 1, 1, 4, 3, 5}});
    const std::vector<double> tripled = figures(run({"X"}, {"Y"}));
    for (std::size_t i = 0; i < tripled.size(); ++i)
        EXPECT_NEAR(replicated[i], tripled[i], 1e-12) << i;
}

} // namespace
