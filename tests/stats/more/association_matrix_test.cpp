// The association matrix on fixture M: the printed page, the nine
// measures, pairwise and listwise cases, blocks, stars and the cells that
// cannot be computed.
#include "stats/more/association_matrix.h"

#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "matrix_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kBlank11(11, u' ');
const QString kLead(10, u' ');

class NparMatrixTest : public ::testing::Test
{
protected:
    OptionSet opt{*FindDialogTable(QStringLiteral("opNpar"))};
    std::unique_ptr<TestDataTable> data = fixtureM();

    void SetUp() override
    {
        opt.setItem("TypeNpar", 1);
        opt.setChecked("Test_TwoTail", true);
        opt.setChecked("Prob_Pvalue", true);
    }

    // X vs Y, or square when cols is empty; listwise tests over all names.
    NparMatrixResult run(const QStringList &rows, const QStringList &cols, int width = 90)
    {
        NparMatrixInput in;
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
        in.lineWidth = width;
        return RunNparMatrix(in);
    }
    static QStringList printed(const NparMatrixResult &r)
    {
        QStringList lines;
        PrintNparMatrix(r, lines);
        return lines;
    }
};

// Kendall's tau-b of V1 with V2, V3, V4 and the two-tailed p:
// R cor.test(V1, Vk, method = "kendall", exact = FALSE, continuity = FALSE):
// .5654 .030 (n 11), -.2818 .228, -.2057 .447.
TEST_F(NparMatrixTest, TauBPageWithCountsAndProbabilities)
{
    const NparMatrixResult r = run({"V1"}, {"V2", "V3", "V4"});
    EXPECT_EQ(printed(r), QStringList({
                              "\r\n" + kLead + "         V2         V3         V4",
                              "",
                              "V1              .5654     -.2818     -.2057   ",
                              "              (   11)    (   12)    (   12)",
                              "              P= .030    P= .228    P= .447",
                              "",
                              "(Coefficient / (no. cases) / 2-tails probability)",
                          }));
}

// Every measure of V1 (X) by V2 (Y), n 11. PSPP CROSSTABS /TABLES=V1 BY V2
// /STATISTICS=BTAU CTAU GAMMA D: tau-b .5654, tau-c .5372, gamma .6500,
// d symmetric .5652, V1 dependent .5532, V2 dependent .5778; tau-a 2S/(n(n-1))
// from R's counts of P and Q: .4727. R cor(method = "spearman") .6844,
// cor() .6778.
TEST_F(NparMatrixTest, NineMeasuresOfOnePair)
{
    const double expected[] = {.4727, .5654, .5372, .5652, .5532, .5778, .6500, .6844, .6778};
    for (int item = 0; item < 9; ++item) {
        opt.setItem("TypeNpar", item);
        const NparMatrixResult r = run({"V1"}, {"V2"});
        EXPECT_NEAR(r.cell(0, 0).c, expected[item], 5e-5) << "item " << item;
        EXPECT_EQ(r.cell(0, 0).n, 11);
    }
}

// The mirror cell reuses the pair: Somers' d of V2 (row) with V1 is the d
// with V2 dependent (.5778 above), and of V1 with V2 the d with V1
// dependent (.5532).
TEST_F(NparMatrixTest, MirrorCellOfAsymmetricSomers)
{
    opt.setItem("TypeNpar", 4);
    opt.setChecked("TypeOfMatrix_Square", true);
    const NparMatrixResult r = run({"V1", "V2"}, {});
    EXPECT_NEAR(r.cell(0, 1).c, .5532, 5e-5);
    EXPECT_NEAR(r.cell(1, 0).c, .5778, 5e-5);
    opt.setItem("TypeNpar", 5);
    const NparMatrixResult d = run({"V1", "V2"}, {});
    EXPECT_NEAR(d.cell(0, 1).c, .5778, 5e-5);
    EXPECT_NEAR(d.cell(1, 0).c, .5532, 5e-5);
}

// Spearman: R cor.test(..., method = "spearman", exact = FALSE)
// .6844 .020, -.4048 .192, -.2291 .474. Pearson: R cor.test
// .6778 .022, -.4748 .119, -.1901 .554, with the 80 % interval
// tanh(atanh(r) + c(-1, 1) * qt(.9, 50000) / sqrt(n - 3)):
// [.3557, .8560], [-.7368, -.0888], [-.5509, .2305].
TEST_F(NparMatrixTest, RhoAndPearsonWithFisherInterval)
{
    opt.setItem("TypeNpar", 7);
    const QStringList rho = printed(run({"V1"}, {"V2", "V3", "V4"}));
    EXPECT_EQ(rho.value(2), "V1              .6844     -.4048     -.2291   ");
    EXPECT_EQ(rho.value(4), "              P= .020    P= .192    P= .474");
    opt.setItem("TypeNpar", 8);
    const QStringList r = printed(run({"V1"}, {"V2", "V3", "V4"}));
    EXPECT_EQ(r.value(2), "V1              .6778     -.4748     -.1901   ");
    EXPECT_EQ(r.value(4), "              P= .022    P= .119    P= .554");
    // (a negative bound fills its column of 6 with 3 decimals)
    EXPECT_EQ(r.value(5), "              [ .3557    [ -.737    [ -.551");
    EXPECT_EQ(r.value(6), "               .8560]     -.089]     .2305]");
    EXPECT_EQ(r.value(7), "");
}

// Listwise every cell has the 11 cases with V2 present: R cor.test on
// those, method = "kendall", exact = FALSE, continuity = FALSE:
// V1 x V3 -.2029 p .416, V1 x V4 -.3347 p .245.
TEST_F(NparMatrixTest, ListwiseUsesCasesValidOnEveryChosenVariable)
{
    opt.setChecked("Exclude_ListWise", true);
    const NparMatrixResult r = run({"V1"}, {"V2", "V3", "V4"});
    EXPECT_EQ(r.cell(0, 1).n, 11);
    EXPECT_NEAR(r.cell(0, 1).c, -.2029, 5e-5);
    EXPECT_NEAR(r.cell(0, 1).p, .416, 5e-4);
    EXPECT_NEAR(r.cell(0, 2).c, -.3347, 5e-5);
    EXPECT_NEAR(r.cell(0, 2).p, .245, 5e-4);
}

TEST_F(NparMatrixTest, SquareDiagonalShowsDots)
{
    opt.setChecked("TypeOfMatrix_Square", true);
    const QStringList lines = printed(run({"V1", "V2"}, {}));
    EXPECT_EQ(lines.value(2), "V1              .          .5654   ");
    EXPECT_EQ(lines.value(3), "              (   12)    (   11)");
    EXPECT_EQ(lines.value(4), "              P= .       P= .030");
    EXPECT_EQ(lines.value(7), "              (   11)    (   11)");
    EXPECT_EQ(lines.value(8), "              P= .030    P= .   ");
}

// Somers' d and gamma: the counts are written, no probability line and no
// legend; with LEVEL their stars are still given.
TEST_F(NparMatrixTest, SomersAndGammaWithoutProbabilityLines)
{
    for (int item : {3, 4, 5, 6}) {
        opt.setItem("TypeNpar", item);
        const QStringList lines = printed(run({"V1"}, {"V2", "V3"}));
        ASSERT_EQ(lines.size(), 5) << item;
        EXPECT_EQ(lines.value(3), "              (   11)    (   12)");
        EXPECT_EQ(lines.value(4), "");
    }
    opt.setItem("TypeNpar", 6);
    opt.setChecked("Prob_Level", true);
    const QStringList level = printed(run({"V1"}, {"V2"}));
    EXPECT_EQ(level, QStringList({"\r\n" + kLead + "         V2", "", "V1              .6500*  "}));
}

// tau-b p of V1 x V2 is .030 (one star), of V1 x V3 .228 (none).
TEST_F(NparMatrixTest, StarsAndLegendWithLevel)
{
    opt.setChecked("Prob_Level", true);
    const QStringList lines = printed(run({"V1"}, {"V2", "V3"}));
    EXPECT_EQ(lines.value(2), "V1              .5654*    -.2818   ");
    EXPECT_EQ(lines.last(), "\r\n2-tails probability :   * - .05   ** - .01   ***. - .001");
}

// Width 80 holds 6 columns (80 div 11 - 1): seven columns make two
// blocks, each with its header.
TEST_F(NparMatrixTest, BlocksFollowTheLineWidth)
{
    opt.setChecked("Prob_None", true);
    const QStringList lines = printed(run({"V1"}, {"V2", "V3", "V4", "V2", "V3", "V4", "V1"}, 80));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.value(0), "\r\n" + kLead + "         V2         V3         V4         V2         V3         V4");
    EXPECT_EQ(lines.value(3), "\r\n" + kLead + "         V1");
    EXPECT_EQ(lines.value(5), "V1" + QString(11, u' ') + "   .       ");
}

// Cells that cannot be computed keep every later column in place.
TEST_F(NparMatrixTest, CellsWithoutAValueKeepTheColumns)
{
    // A: two cases only; B: a copy of C (r = 1); C; K: constant; E: no case.
    data.reset();
    data = makeColumns({"A", "B", "C", "K", "E"}, {{1, 2, NAN, NAN, NAN},
                                                   {1, 3, 2, 5, 4},
                                                   {1, 3, 2, 5, 4},
                                                   {7, 7, 7, 7, 7},
                                                   {NAN, NAN, NAN, NAN, NAN}});
    opt.setItem("TypeNpar", 8);
    const QStringList lines = printed(run({"C"}, {"A", "B", "K", "E", "C"}));
    // A: r = 1 of two cases, no p (n < 3), no interval; B: r = 1, p 0, no
    // interval; K and E: "."; C itself: "."
    const QString one = "  1.0000   ", dot = "   .       ";
    EXPECT_EQ(lines.value(2), "C" + QString(12, u' ') + one + one + dot + dot + dot);
    EXPECT_EQ(lines.value(3), kLead + "    (    2)    (    5)    (    5)    (    0)    (    5)");
    EXPECT_EQ(lines.value(4), kLead + "    P=         P= .000    P= .       P= .       P= .   ");
    EXPECT_EQ(lines.value(5), kLead + kBlank11 + kBlank11 + kBlank11 + kBlank11 + kBlank11);
    EXPECT_EQ(lines.value(6), lines.value(5));

    // Three cases: a p but no Fisher interval (sqrt(n - 3) = 0).
    data.reset();
    data = makeColumns({"X", "Y"}, {{1, 2, 3}, {1, 3, 2}});
    const QStringList three = printed(run({"X"}, {"Y"}));
    EXPECT_EQ(three.value(2), "X" + QString(12, u' ') + "   .5000   ");
    EXPECT_EQ(three.value(5), kLead + kBlank11);
}

// The cases of a pair enter as often as their weight: the doubled case in
// R gives the same coefficient as a weight of 2.
TEST_F(NparMatrixTest, WeightsRepeatCases)
{
    data.reset();
    data = makeColumns({"X", "Y", "W"}, {{1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}, {1, 1, 2, 1, 1}});
    TestDataTable::choose({}, {}, "W");
    // R: x <- c(1,2,3,3,4,5); y <- c(2,1,4,4,3,5); cor(x, y, method = "kendall")
    const NparMatrixResult r = run({"X"}, {"Y"});
    EXPECT_EQ(r.cell(0, 0).n, 6);
    EXPECT_NEAR(r.cell(0, 0).c, 0.5714286, 1e-7);
}

} // namespace

namespace {

// A stop leaves the row it was building unwritten; an empty line and the
// interruption take the legend's place.
TEST(NparMatrixPrint, StopDropsTheRowBeingBuilt)
{
    NparMatrixResult r;
    r.item = 1;
    r.display = 0;
    r.rowNames = {"A", "B"};
    r.colNames = {"C"};
    r.cells.resize(2);
    r.cells[0].computed = true;
    r.cells[0].c = .5;
    r.cells[0].p = .25;
    r.cells[0].n = 10;
    r.stopped = true;
    QStringList lines;
    PrintNparMatrix(r, lines);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.value(2), "A" + QString(12, u' ') + "   .5000   ");
    EXPECT_EQ(lines.value(5), "");
    EXPECT_EQ(lines.value(6), "");
    EXPECT_EQ(lines.value(7), "\r\n*** User interrupted ***");
}

} // namespace
