#include "stats/core/scatterplot.h"

#include "core/message_table.h"
#include "core/shared_state.h"
#include "case_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(AxisHelpersTest, MagnitudeDecimalsAndStep)
{
    // By hand from the definitions.
    const std::pair<double, int> magnitudes[] = {{0, 1}, {5, 1}, {10, 1}, {11, 2}, {0.5, -1}, {0.05, -2}, {1, 0}};
    for (const auto &[x, k] : magnitudes)
        EXPECT_EQ(DecimalMagnitude(x), k) << x;
    EXPECT_EQ(AxisDecimals(10, 2.5), 1);
    EXPECT_EQ(AxisDecimals(0, 0.001), 3);
    EXPECT_EQ(AxisDecimals(0, 0.0001), 4);  // 6 decimals before the trailing zeros go
    EXPECT_EQ(AxisDecimals(0, 5), 0);
    EXPECT_EQ(AxisDecimals(1e8, 1e7), 0);

    // raw 4.85, m = 2; units 50, 20, 10 rejected; 5 gives 0..100.
    double axisMin = SystemMissingValue;
    EXPECT_DOUBLE_EQ(NiceAxisStep(20, axisMin, 0, 97), 5);
    EXPECT_DOUBLE_EQ(axisMin, 0);
    // An empty range is widened by 1 on each side (no zero step).
    axisMin = SystemMissingValue;
    const double step = NiceAxisStep(20, axisMin, 3, 3);
    EXPECT_GT(step, 0);
    EXPECT_LE(axisMin, 2);
    EXPECT_GE(axisMin + 20 * step, 4);
    // A given start stays.
    axisMin = -10;
    const double given = NiceAxisStep(20, axisMin, -3, 37);
    EXPECT_DOUBLE_EQ(axisMin, -10);
    EXPECT_GE(-10 + 20 * given, 37);
}

TEST(TextScatterplotTest, PictureCountsAndCurve)
{
    // 45 cases at (0, 0), 3500 at (97, 97), one at (50, 60): a line y = x.
    std::vector<std::pair<double, double>> rows(45, {0, 0});
    rows.insert(rows.end(), 3500, {97, 97});
    rows.push_back({50, 60});
    const vmatrix m = pairMatrix(rows);
    ScatterFit fit;
    fit.intercept = 0;
    fit.coefficients[0] = 1;
    fit.termCount = 1;
    const QStringList lines = TextScatterplotLines(m, std::int64_t(rows.size()), QStringLiteral("YVAR"),
                                                   QStringLiteral("XVAR"), fit, false);
    ASSERT_EQ(lines.size(), 1 + 23 + 1);
    // Every picture row holds 63 characters after its 14 of title and label.
    for (int row = 1; row <= 23; ++row)
        EXPECT_EQ(lines[row].size(), 14 + 63) << row;
    const QString bottom = lines[22].mid(14);  // picture row 22: o = 0
    EXPECT_EQ(bottom.at(1), u'D');
    // Axes 0..100 in steps of 5 (x: three columns a step): 97 falls in
    // column round(58.2) = 58 of row o = round(19.4) = 19.
    EXPECT_EQ(lines[3].mid(14).at(59), u'O');
    // The line passes empty cells only: the single case keeps its digit.
    int bullets = 0;
    for (int row = 2; row <= 22; ++row)
        bullets += lines[row].mid(14).count(QChar(u'\u2022'));
    EXPECT_GT(bullets, 50);
    EXPECT_EQ(lines[2].mid(14).at(0), u'+');
    EXPECT_EQ(lines[3].mid(14).at(0), u'|');
    // Tick labels: 100 on the top tick row, 0 at the bottom, 0 and 100 below.
    EXPECT_TRUE(lines[2].mid(2, 11).trimmed() == QStringLiteral("100"));
    EXPECT_TRUE(lines[22].mid(2, 11).trimmed() == QStringLiteral("0"));
    EXPECT_TRUE(lines.last().trimmed().startsWith(QStringLiteral("0")));
    EXPECT_TRUE(StripLeadingZero);
}

TEST(TextScatterplotTest, ResidualPlotAgainstPredicted)
{
    const vmatrix m = pairMatrix({{1, -0.5}, {2, 1.2}, {3, 0.3}, {4, -1.1}});
    const QStringList lines = TextScatterplotLines(m, 4, GetIntlString(291), GetIntlString(292), ScatterFit(), false);
    // Symmetric around 0, at least -3..3: one row is the zero line, full of
    // bullets where no case lies.
    int most = 0;
    for (int row = 2; row <= 22; ++row)
        most = std::max(most, int(lines[row].mid(14).count(QChar(u'\u2022'))));
    EXPECT_GE(most, 57);
}

TEST(ScatterplotPageTest, FittedAndResidualPages)
{
    const vmatrix m = pairMatrix({{1, -1.2}, {2, 4.4}, {3, 0.5}});
    ScatterFit fit;
    fit.intercept = 1.5;
    fit.coefficients = {2, 3, 0, 0, 0};
    fit.termCount = 2;
    fit.curveType = 1;
    fit.equationText = QStringLiteral("Y = 1.500 + (2.000 * X) + (3.000 * X^2)");
    fit.rText = QStringLiteral(" .9000");
    const GraphPage page = MakeScatterplotPage(m, 3, QStringLiteral("Y"), QStringLiteral("X"), fit);
    EXPECT_EQ(page.GraphType, 12);
    EXPECT_EQ(page.GType, 8);
    EXPECT_EQ(page.StatNbX, 1);
    EXPECT_EQ(page.StatNbY, 7);
    EXPECT_DOUBLE_EQ(page.stat(1, 1), 1.5);
    EXPECT_DOUBLE_EQ(page.stat(1, 3), 3);
    EXPECT_DOUBLE_EQ(page.stat(1, 7), 1);
    EXPECT_EQ(page.DataNbY, 3);
    EXPECT_DOUBLE_EQ(page.data(2, 2), 4.4);
    EXPECT_EQ(page.label(2), fit.equationText + QStringLiteral("\r\n(r =  .9000)"));

    // Residuals from -1.2 to 4.4: -5..5 before the rounding, no fit drawn.
    const GraphPage residual = MakeScatterplotPage(m, 3, GetIntlString(291), GetIntlString(292), fit);
    EXPECT_DOUBLE_EQ(residual.GYmin, -5);
    EXPECT_DOUBLE_EQ(residual.GYmax, 5);
    for (int c = 1; c <= 7; ++c)
        EXPECT_DOUBLE_EQ(residual.stat(1, c), 0);
    EXPECT_FALSE(residual.label(2).contains(QStringLiteral("(r =")));
    EXPECT_TRUE(residual.label(2).startsWith(GetIntlString(760)));
}

TEST(ScatterplotPageTest, FittedValuesOfEachCurve)
{
    ScatterFit fit;
    fit.intercept = 2;
    fit.coefficients = {0.5, 1, 0, 0, 0};
    const std::pair<int, double> curves[] = {{0, 2 + 0.5 * 4}, {1, 2 + 0.5 * 4 + 16}, {5, 2 + 0.5 / 4},
                                             {6, 2 + 0.5 * std::log(4.0)}, {7, 2 * std::exp(2.0)}};
    for (const auto &[curve, expected] : curves) {
        fit.curveType = curve;
        EXPECT_NEAR(FittedCurveValue(fit, 4), expected, 1e-12) << curve;
    }
    fit.curveType = 5;
    EXPECT_DOUBLE_EQ(FittedCurveValue(fit, 0), 2);  // inverse at 0: the intercept
    fit.curveType = 6;
    EXPECT_DOUBLE_EQ(FittedCurveValue(fit, -1), 2);
}

} // namespace
