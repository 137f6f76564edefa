#include "stats/core/partial_correlation.h"

#include "analysis/analysis_data.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Data and R values (N = 12):
//   r0 <- cor(cbind(A,B,C), D): .9787713 .9810674 .96785
//   p1 <- function(x, y, z) cor(resid(lm(x ~ z)), resid(lm(y ~ z)))
//   p1(A, D, C) .9504076, p1(B, D, C) .8479083; controlling for C and B:
//   cor(resid(lm(A ~ C + B)), resid(lm(D ~ C + B))) .954903
//   one-tailed p = pt(-abs(t), N - k - 2): A 1.638367e-08 (k 0),
//   3.669644e-06 (k 1), B 4.880917e-04 (k 1), A 8.567205e-06 (k 2)
//   95% bounds tanh(atanh(r) -+ qt(.975, 50000) / sqrt(N - k - 3)):
//   k 0: A .9237638 .9942082; B .9318043 .9948389; C .8861713 .9911931
//   k 1: A .8154251 .9873625; B .5047759 .9596632 (to 3 decimals the same
//   with q moved by .0001)
const double kA[] = {4.1, 5.2, 6.3, 5.9, 7.4, 8.1, 6.6, 9.0, 7.7, 8.8, 10.2, 9.5};
const double kB[] = {2.0, 2.9, 3.1, 3.8, 3.5, 4.6, 4.0, 5.2, 4.4, 5.9, 6.1, 5.5};
const double kC[] = {10, 12, 11, 14, 13, 16, 15, 17, 18, 17, 20, 19};
const double kD[] = {20.1, 23.4, 24.0, 25.9, 27.2, 30.5, 27.7, 33.0, 31.2, 33.8, 37.5, 35.1};

class PartialCorrelationTest : public ::testing::Test
{
protected:
    TestDataTable data{"A,DOUBLE,8,2,NULL;B,DOUBLE,8,2,NULL;C,DOUBLE,8,2,NULL;D,DOUBLE,8,2,NULL;W,DOUBLE,8,0,NULL"};

    void fill()
    {
        for (int i = 0; i < 12; ++i)
            data.append({{"A", N(kA[i])}, {"B", N(kB[i])}, {"C", N(kC[i])}, {"D", N(kD[i])}, {"W", N(1)}});
    }
    PartialCorrelationModel read(const QString &weight = {})
    {
        PartialCorrelationModel m({"A", "B", "C"}, {"D"});
        const std::vector<int> fields = {data.field("A"), data.field("B"), data.field("C"), data.field("D")};
        EXPECT_TRUE(m.readTable(fields, weight.isEmpty() ? -1 : data.field("W"), weight));
        return m;
    }
};

TEST_F(PartialCorrelationTest, PartialsOfEachOrderAgainstR)
{
    fill();
    PartialCorrelationModel m = read();
    EXPECT_EQ(m.caseCount(), 12);
    EXPECT_NEAR(m.partial("A", "D"), 0.9787713, 1e-7);
    EXPECT_NEAR(m.partial("B", "D"), 0.9810674, 1e-7);
    EXPECT_NEAR(m.partial("C", "D"), 0.96785, 1e-6);
    EXPECT_DOUBLE_EQ(m.partial("D", "D"), 1.0);
    ASSERT_TRUE(m.controlFor("C"));
    EXPECT_NEAR(m.partial("A", "D"), 0.9504076, 1e-7);
    EXPECT_NEAR(m.partial("B", "D"), 0.8479083, 1e-7);
    ASSERT_TRUE(m.controlFor("B"));
    EXPECT_NEAR(m.partial("A", "D"), 0.954903, 1e-6);
    // The zero-order matrix stays; restoring recomputes from it.
    ASSERT_TRUE(m.restore("C"));
    EXPECT_EQ(m.rowVars(), QStringList({"A", "C"}));
    EXPECT_EQ(m.controls(), QStringList({"B"}));
    EXPECT_NEAR(m.zeroOrder("A", "D"), 0.9787713, 1e-7);
    EXPECT_FALSE(m.restore("C"));
    EXPECT_FALSE(m.controlFor("D"));
}

TEST_F(PartialCorrelationTest, GridCellsAgainstR)
{
    fill();
    PartialCorrelationModel m = read();
    PartialDisplay d;
    d.probability = true;
    d.confidence = true;
    d.emptyLine = true;
    d.precision = 3;
    EXPECT_EQ(PartialCorrelationModel::blockRows(d), 5);
    std::vector<QStringList> g = m.grid(d);
    ASSERT_EQ(g.size(), 16u);
    EXPECT_EQ(g[0], QStringList({"", " D"}));
    EXPECT_EQ(g[1][0], " A");
    EXPECT_EQ(g[1][1], FormatNumberColumn(11, 3, 0.9787713));
    EXPECT_EQ(g[2][1], " P=" + FormatNumberColumn(6, 3, 1.638367e-08));
    EXPECT_EQ(g[3][1], "    [" + FormatNumberColumn(6, 3, 0.9237638));
    EXPECT_EQ(g[4][1], "     " + FormatNumberColumn(6, 3, 0.9942082) + "]");
    EXPECT_EQ(g[5][1], "");
    EXPECT_EQ(g[13][1], "    [" + FormatNumberColumn(6, 3, 0.8861713));
    m.controlFor("C");
    d.twoTails = true;
    g = m.grid(d);
    ASSERT_EQ(g.size(), 11u);
    EXPECT_EQ(g[6][0], " B");
    EXPECT_EQ(g[6][1], FormatNumberColumn(11, 3, 0.8479083));
    EXPECT_EQ(g[7][1], " P=" + FormatNumberColumn(6, 3, 2 * 4.880917e-04));
    EXPECT_EQ(g[8][1], "    [" + FormatNumberColumn(6, 3, 0.5047759));
    EXPECT_EQ(g[9][1], "     " + FormatNumberColumn(6, 3, 0.9596632) + "]");
    EXPECT_EQ(g[3][1], "    [" + FormatNumberColumn(6, 3, 0.8154251));
    // Precision and width only redraw.
    d = PartialDisplay();
    d.precision = 2;
    EXPECT_EQ(m.grid(d)[1][1], FormatNumberColumn(11, 2, 0.9504076));
}

// A record of weight 3 is three cases; weight 0 none (R on the rows
// repeated: rep(1:12, c(3, rep(1, 11))) gives cor(A, D) .9853940312 on 14 cases).
TEST_F(PartialCorrelationTest, WeightsReplayRecords)
{
    fill();
    data.table.goToRecno(1);
    data.table.edit();
    data.table.setNumber(data.field("W"), 3);
    data.table.post();
    data.append({{"A", N(100)}, {"B", N(0)}, {"C", N(0)}, {"D", N(-50)}, {"W", N(0)}});
    PartialCorrelationModel m = read(QStringLiteral("W"));
    EXPECT_EQ(m.caseCount(), 14);
    EXPECT_NEAR(m.partial("A", "D"), 0.9853940312, 1e-9);
}

TEST_F(PartialCorrelationTest, UndefinedValuesPrintBlank)
{
    // B has no variance; C equals A, so a control on C leaves A nothing.
    const double rows[5][4] = {{1, 5, 1, 2}, {2, 5, 2, 1}, {3, 5, 3, 5}, {4, 5, 4, 3}, {5, 5, 5, 6}};
    for (const auto &r : rows)
        data.append({{"A", N(r[0])}, {"B", N(r[1])}, {"C", N(r[2])}, {"D", N(r[3])}});
    PartialCorrelationModel m = read();
    PartialDisplay d;
    d.probability = true;
    d.confidence = true;
    std::vector<QStringList> g = m.grid(d);
    EXPECT_EQ(g[5 + 1][1].trimmed(), "");               // B with D
    EXPECT_EQ(g[5 + 2][1], " P=" + QString(6, u' '));
    // A with C correlates 1: both bounds are 1 (C as a row against itself
    // is no case here, so look at the zero-order value).
    EXPECT_DOUBLE_EQ(m.zeroOrder("A", "C"), 1.0);
    m.controlFor("C");
    g = m.grid(d);
    EXPECT_EQ(g[1][1].trimmed(), "");
    // N - k - 3 = 1 leaves an interval; with two controls none is left.
    m.controlFor("B");
    EXPECT_EQ(m.rowVars(), QStringList({"A"}));
}

// A variable chosen as X and as Y correlates 1 with itself; its interval
// is the point 1.
TEST_F(PartialCorrelationTest, VariableWithItself)
{
    fill();
    PartialCorrelationModel m({"A", "B"}, {"A"});
    ASSERT_TRUE(m.readTable({data.field("A"), data.field("B"), data.field("A")}, -1, {}));
    PartialDisplay d;
    d.confidence = true;
    const std::vector<QStringList> g = m.grid(d);
    EXPECT_EQ(g[1][1], FormatNumberColumn(11, 4, 1.0));
    EXPECT_EQ(g[2][1], "    [" + FormatNumberColumn(6, 4, 1.0));
    EXPECT_EQ(g[3][1], "     " + FormatNumberColumn(6, 4, 1.0) + "]");
}

TEST_F(PartialCorrelationTest, NoValidCaseLeavesEveryCellBlank)
{
    data.append({{"A", N(1)}, {"D", N(2)}});
    PartialCorrelationModel m = read();
    EXPECT_EQ(m.caseCount(), 0);
    const std::vector<QStringList> g = m.grid(PartialDisplay());
    EXPECT_EQ(g[1][1].trimmed(), "");
    EXPECT_TRUE(m.pageLines(PartialDisplay()).last().contains("(valid cases: 0)"));
}

TEST_F(PartialCorrelationTest, StoppedPassKeepsNothing)
{
    fill();
    StopRequested = true;
    PartialCorrelationModel m({"A"}, {"D"});
    EXPECT_FALSE(m.readTable({data.field("A"), data.field("D")}, -1, {}));
    StopRequested = false;
}

TEST_F(PartialCorrelationTest, PopupItems)
{
    PartialCorrelationModel m({"A", "B C", "X:Y"}, {"D"});
    const auto captions = [&m] {
        QStringList c;
        for (const PartialMenuItem &i : m.menuItems())
            c << i.caption + "|" + i.name;
        return c;
    };
    EXPECT_EQ(captions(), QStringList({"Control for A|A", "Control for B C|B C", "Control for X:Y|X:Y"}));
    m.controlFor("B C");
    m.controlFor("X:Y");
    EXPECT_EQ(captions(), QStringList({"Restore B C|B C", "Restore X:Y|X:Y"}));
    EXPECT_EQ(m.controlText(), " B C + X:Y");
    m.restore("B C");
    EXPECT_EQ(captions(), QStringList({"Control for A|A", "Control for B C|B C", "-|", "Restore X:Y|X:Y"}));
    EXPECT_EQ(m.rowVars(), QStringList({"A", "B C"}));
}

// The page with every option, controlling for C (values from R above).
TEST_F(PartialCorrelationTest, GoldenPage)
{
    fill();
    PartialCorrelationModel m = read();
    m.controlFor("C");
    PartialDisplay d;
    d.probability = true;
    d.twoTails = true;
    d.confidence = true;
    d.precision = 3;
    const auto cells = [](const QStringList &c) {
        QString line;
        for (const QString &s : c)
            line += PadRightJustify(s, 12);
        return line.contains(u']') ? u' ' + line : line;
    };
    QStringList expected = {"\r\n Controling for  C\r\n", cells({"", " D"}), ""};
    const double r[2] = {0.9504076, 0.8479083}, p[2] = {3.669644e-06, 4.880917e-04};
    const double lo[2] = {0.8154251, 0.5047759}, hi[2] = {0.9873625, 0.9596632};
    for (int i = 0; i < 2; ++i) {
        expected << cells({i == 0 ? " A" : " B", FormatNumberColumn(11, 3, r[i])});
        expected << cells({"", " P=" + FormatNumberColumn(6, 3, 2 * p[i])});
        expected << cells({"", "    [" + FormatNumberColumn(6, 3, lo[i])});
        expected << cells({"", "     " + FormatNumberColumn(6, 3, hi[i]) + "]"});
        expected << cells({"", ""});
    }
    expected << "\r\n(valid cases: 12 / 2-tail prob. / 95% Confidence interval)";
    EXPECT_EQ(m.pageLines(d), expected);
    EXPECT_EQ(m.controlOption(), "\"C\"");
    // Without controls: an empty line in place of the control line; only
    // the options shown are named.
    m.restore("C");
    const QStringList plain = m.pageLines(PartialDisplay());
    EXPECT_EQ(plain.first(), "");
    EXPECT_EQ(plain.last(), "\r\n(valid cases: 12)");
}

} // namespace
