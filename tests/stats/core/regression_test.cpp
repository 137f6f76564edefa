#include "stats/core/regression.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/text_format.h"
#include "stats/core/cross_products.h"
#include "stats/core/resampling_state.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// ---- Reading printed pages -------------------------------------------------------------

// The page as single lines (items may hold line breaks).
QStringList pageLines(const QStringList &items)
{
    QStringList out;
    for (const QString &item : items)
        for (QString line : item.split(u'\n'))
            out << line.remove(u'\r');
    return out;
}

// The first line that starts with `prefix`; empty when none.
QString lineStarting(const QStringList &items, const QString &prefix)
{
    for (const QString &line : pageLines(items))
        if (line.startsWith(prefix))
            return line;
    return {};
}

bool pageHas(const QStringList &items, const QString &text)
{
    return pageLines(items).join(u'\n').contains(text);
}

// The last line that starts with `prefix` (the final step of a page).
QString lastLineStarting(const QStringList &items, const QString &prefix)
{
    QString found;
    for (const QString &line : pageLines(items))
        if (line.startsWith(prefix))
            found = line;
    return found;
}

// A printed number with the decimals it was printed with.
struct Printed
{
    double value = 0;
    int decimals = 0;
    operator double() const { return value; }
};

// The numbers of a printed line after its first `skip` characters ("to"
// between limits dropped, thousands separators taken out).
std::vector<Printed> numbersOf(const QString &line, int skip = 0)
{
    std::vector<Printed> v;
    for (QString word : line.mid(skip).split(u' ', Qt::SkipEmptyParts)) {
        word.remove(u',');
        bool ok = false;
        const double x = word.toDouble(&ok);
        if (ok)
            v.push_back({x, word.contains(u'.') ? int(word.size() - word.indexOf(u'.') - 1) : 0});
    }
    return v;
}

// Printed to its decimals: within half a unit of the last digit (a hair
// more for the rounding of the value itself).
void expectPrinted(const Printed &printed, double expected)
{
    EXPECT_NEAR(printed.value, expected, 0.5 * std::pow(10.0, -printed.decimals) * 1.0001 + 1e-12)
        << "expected " << expected;
}
void expectPrinted(const Printed &printed, double expected, int)
{
    expectPrinted(printed, expected);
}

// ---- The simple regression on given pairs --------------------------------------------------

class SimpleRegressionTest : public ::testing::Test
{
protected:
    OptionSet opt{*FindDialogTable(QStringLiteral("opRegress"))};
    vmatrix cases;
    QString in_yCaption = QStringLiteral("Y");

    void SetUp() override
    {
        StopRequested = false;
        opt.setChecked(QStringLiteral("GraphicScatterplot"), false);
        opt.setChecked(QStringLiteral("ResidualScatterGraph"), false);
    }

    RegressionResult run(const std::vector<double> &x, const std::vector<double> &y, int curve)
    {
        opt.setItem(QStringLiteral("TypeRegression"), curve);
        cases.Init(std::int64_t(x.size()), 2);
        for (std::size_t i = 0; i < x.size(); ++i)
            cases.SetPair(std::int64_t(i + 1), x[i], y[i]);
        RegressionInput in;
        in.options = &opt;
        in.cases = &cases;
        in.caseCount = std::int64_t(x.size());
        in.xName = QStringLiteral("X");
        in.yName = QStringLiteral("Y");
        in.xCaption = QStringLiteral("X");
        in.yCaption = in_yCaption;
        return RunRegression(in);
    }
};

const std::vector<double> kLineX = {1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<double> kLineY = {2.1, 3.9, 6.2, 7.8, 10.1, 12.2, 13.8, 16.1};

// The whole page of a small LINEAR fit, numbers from R:
//   x <- 1:8; y <- c(2.1,3.9,6.2,7.8,10.1,12.2,13.8,16.1); f <- lm(y ~ x)
//   coef: .0357142857 (SE .1403853621), 1.9976190476 (SE .0278004443, t 71.856)
//   anova: 167.6002380952 / .1947619048 (6 df), F 5163.2347, P 4.9e-10
//   confint: -.3077963205 .3792248919; 1.9295938111 2.0656442842
//   r .99941947, R^2 .99883929; resid/sigma all below 2 in absolute value.
TEST_F(SimpleRegressionTest, LinearPageAsPrinted)
{
    const RegressionResult r = run(kLineX, kLineY, CurveLinear);
    const QStringList expected = {
        GetIntlString(328),
        QStringLiteral("\r\n       R =  .9994") + GetIntlString(329) + QStringLiteral(" .9988") + GetIntlString(303)
            + QStringLiteral(" .0000"),
        QStringLiteral("\r\n") + GetIntlString(269),
        GetIntlString(42),
        GetIntlString(43),
        QStringLiteral("       Regression         1        167.6002       167.6002    5,163.235  .0000"),
        QStringLiteral("       Residual           6           .1948          .0325"),
        GetIntlString(330) + QStringLiteral("Y = .03571 + (1.9976 * X)\r\n"),
        GetIntlString(432) + QStringLiteral(" 95") + GetIntlString(433),
        GetIntlString(434) + QStringLiteral("     .03571       .1404       -.3078 to      .3792"),
        QStringLiteral("          X      1.9976      .02780       1.9296 to      2.0656   71.856  .0000"),
        QString(),
        GetIntlString(119),
        GetIntlString(120) + GetIntlString(121),
        PadRightJustify(GetIntlString(263), 80),
        PadRightJustify(GetIntlString(263), 80),
        GetIntlString(120) + GetIntlString(121),
        QString(),
        GetIntlString(812) + QStringLiteral("8") + GetIntlString(813) + QStringLiteral("0"),
    };
    EXPECT_EQ(r.lines, expected);
    EXPECT_TRUE(r.fitted);
    EXPECT_EQ(r.caseCount, 8);
    EXPECT_EQ(RegressionEquationText, QStringLiteral("Y = .0357 + (1.998 * X)"));
    EXPECT_EQ(RegressionRText, QStringLiteral(" .9994"));
}

TEST_F(SimpleRegressionTest, CaseplotDurbinWatsonAndOutliers)
{
    // R: e <- resid(f)/sigma(f): .3700 -.7268 .9515 -1.2554 .4229 .9911
    // -1.2158 .4625; sum(diff(e)^2)/sum(e^2) = 3.28626732.
    opt.setChecked(QStringLiteral("Durbin"), true);
    opt.setText(QStringLiteral("Outliers"), QStringLiteral("1.2"));
    const RegressionResult r = run(kLineX, kLineY, CurveLinear);
    const QString dw = lineStarting(r.lines, QStringLiteral("   Durbin-Watson test ="));
    ASSERT_FALSE(dw.isEmpty());
    expectPrinted(numbersOf(dw, 23).at(0), 3.28626732, 4);
    // Only cases 4 and 7 reach 1.2; the plot puts case 4 (-1.2554) at 11 + round(-3.77) = 7.
    const QString c4 = lineStarting(r.lines, QStringLiteral("        4"));
    const QString c7 = lineStarting(r.lines, QStringLiteral("        7"));
    EXPECT_FALSE(c4.isEmpty());
    EXPECT_FALSE(c7.isEmpty());
    EXPECT_TRUE(lineStarting(r.lines, QStringLiteral("        3")).isEmpty());
    const std::vector<Printed> v = numbersOf(c4);
    ASSERT_GE(v.size(), 5u);
    expectPrinted(v[1], 8.026190476, 4);  // fitted(f)[4]
    expectPrinted(v[4], -1.2554456997, 2);
    EXPECT_EQ(c4.right(21), QStringLiteral(".     *   .         ."));
    EXPECT_EQ(r.residualCount, 8);
    EXPECT_NEAR(r.residualRows.GetValue(6, 2), 0.9911413419, 1e-9);
}

// The residual normal probability plot: observed share j/N against the
// normal distribution function of the sorted standardized residuals'
// mean and standard deviation. R:
//   x <- 1:8; y <- c(2.1,3.9,6.2,7.8,10.1,12.2,13.8,16.1); f <- lm(y ~ x)
//   e <- sort(resid(f)/sigma(f)); pnorm(e, mean(e), sd(e))
TEST_F(SimpleRegressionTest, ResidualNormalPlotAgainstR)
{
    opt.setChecked(QStringLiteral("ResidualPPlot"), true);
    in_yCaption = QStringLiteral("Yield");
    const RegressionResult r = run(kLineX, kLineY, CurveLinear);
    ASSERT_EQ(r.charts.size(), 1u);
    const GraphPage &page = r.charts.front();
    EXPECT_EQ(page.GraphType, 6);
    EXPECT_EQ(page.GnbY, 8);
    EXPECT_EQ(page.DataNbY, 8);
    const double expected[8] = {0.0875438029357, 0.0945554003128, 0.2162051879525, 0.6553016293504,
                                0.6760818632687, 0.6913189222365, 0.8479622340212, 0.8578152180324};
    for (int j = 1; j <= 8; ++j) {
        EXPECT_NEAR(page.data(j, 1), j / 8.0, 1e-12) << "point " << j;
        EXPECT_NEAR(page.data(j, 2), expected[j - 1], 1e-9) << "point " << j;
    }
    EXPECT_EQ(page.label(2), GetIntlString(430) + GetIntlString(1026) + QStringLiteral(" (Yield)"));

    // A perfect fit draws no residual chart.
    const RegressionResult exact = run(kLineX, {1, 3, 5, 7, 9, 11, 13, 15}, CurveLinear);
    EXPECT_TRUE(exact.charts.empty());
}

TEST_F(SimpleRegressionTest, FallingLineQuadraticAndExponential)
{
    std::vector<double> falling = kLineY;
    for (double &y : falling)
        y = -y;
    const RegressionResult down = run(kLineX, falling, CurveLinear);
    // R: cor(x, -y) = -.9994195
    EXPECT_TRUE(lineStarting(down.lines, QStringLiteral("       R =  -.999")).size() > 0);
    EXPECT_TRUE(pageHas(down.lines, GetIntlString(329).trimmed() + QStringLiteral("  .9988")));

    // R: lm(yq ~ x + I(x^2)): .0464285714, .0142857143 (SE .1612337285),
    // .9976190476 (SE .0174882533); R^2 .999927917947.
    const std::vector<double> yq = {1.2, 3.8, 9.1, 16.3, 24.8, 36.1, 49.2, 63.9};
    const RegressionResult quad = run(kLineX, yq, CurveQuadratic);
    EXPECT_FALSE(lineStarting(quad.lines, QStringLiteral("       R =  1.000")).isEmpty());
    const QString d1 = lineStarting(quad.lines, QStringLiteral("   Degree 1 "));
    const QString d2 = lineStarting(quad.lines, QStringLiteral("   Degree 2 "));
    ASSERT_FALSE(d1.isEmpty());
    ASSERT_FALSE(d2.isEmpty());
    expectPrinted(numbersOf(d1, 11).at(0), 0.0142857143, 5);
    expectPrinted(numbersOf(d2, 11).at(0), 0.9976190476, 4);
    expectPrinted(numbersOf(d2, 11).at(1), 0.0174882533, 5);

    // An exact exponential: Intercept 2, b .5.
    const RegressionResult exact = run({0, 1, 2, 3, 4}, {2, 2 * std::exp(0.5), 2 * std::exp(1.0), 2 * std::exp(1.5),
                                                        2 * std::exp(2.0)},
                                       CurveExponential);
    ASSERT_TRUE(exact.fitted);
    EXPECT_NEAR(exact.intercept, 2.0, 1e-12);
    EXPECT_NEAR(exact.coefficients.at(0), 0.5, 1e-12);
    EXPECT_TRUE(pageHas(exact.lines, QStringLiteral("          .       .")));
    EXPECT_TRUE(pageHas(exact.lines, GetIntlString(265)));
}

TEST_F(SimpleRegressionTest, ExponentialLimitsAreThoseOfTheLogScale)
{
    // R: f <- lm(log(y) ~ x), x <- 0:5, y <- c(2.1,3.2,5.6,8.7,15.1,24.0)
    //   exp(coef(f))[1] = 2.04079092337; coef 2: .493593447373
    //   exp(confint(f))[1, ] = 1.90196885048 2.18974542715
    //   (log(y) - fitted(f)) / sigma(f): .81577915513 -1.24877602029 ...
    opt.setChecked(QStringLiteral("Caseplot"), true);
    opt.setText(QStringLiteral("Outliers"), QStringLiteral("0"));
    const RegressionResult r = run({0, 1, 2, 3, 4, 5}, {2.1, 3.2, 5.6, 8.7, 15.1, 24.0}, CurveExponential);
    ASSERT_TRUE(r.fitted);
    EXPECT_NEAR(r.intercept, 2.04079092337, 1e-9);
    const QString intercept = lineStarting(r.lines, QStringLiteral("  Intercept "));
    const std::vector<Printed> v = numbersOf(intercept, 12);
    ASSERT_EQ(v.size(), 4u);
    expectPrinted(v[0], 2.04079092337, 4);
    expectPrinted(v[2], 1.90196885048, 4);
    expectPrinted(v[3], 2.18974542715, 4);
    EXPECT_NEAR(r.residualRows.GetValue(1, 2), 0.81577915513, 1e-8);
    EXPECT_NEAR(r.residualRows.GetValue(2, 2), -1.24877602029, 1e-8);
    EXPECT_NEAR(r.residualRows.GetValue(1, 1), 2.04079092337, 1e-8);  // predicted on the data's scale
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral(" Equation: Y = 2.0408 * EXP(.4936 * X)")));
}

TEST_F(SimpleRegressionTest, BadInputAndTooFewCases)
{
    struct Case
    {
        std::vector<double> x, y;
        int curve;
        std::vector<int> texts;
    };
    const std::vector<Case> cases = {
        {{0, 1, 2}, {1, 2, 4}, CurveInverse, {309, 310}},
        {{0, 1, 2}, {1, 2, 4}, CurveLogarithmic, {309, 310}},
        {{1, 2, 3}, {1, -2, 4}, CurveExponential, {309, 310}},
        {{1, 2, 3}, {5, 5, 5}, CurveLinear, {311}},
        {{1, 2}, {3, 1}, CurveLinear, {16}},            // a line through 2 points, r = -1
        {{1, 2, 3}, {1, 4, 2}, CurveQuadratic, {16}},   // a quadratic through 3
        {{1, 2, 3, 1, 2, 3}, {1, 4, 2, 2, 3, 3}, CurveCubic, {16}},  // x^3 from 3 distinct X
    };
    for (const Case &c : cases) {
        const RegressionResult r = run(c.x, c.y, c.curve);
        EXPECT_FALSE(r.fitted) << c.curve;
        for (int t : c.texts)
            EXPECT_TRUE(r.lines.contains(GetIntlString(t))) << c.curve << " text " << t;
        EXPECT_TRUE(r.lines.last().startsWith(GetIntlString(812)));
        EXPECT_TRUE(RegressionFailed);
    }
}

// NIST StRD Wampler1 and Wampler2: exact quintics on x = 0..20, certified
// coefficients 1 (Wampler1) and 1, .1, .01, .001, 1e-4, 1e-5 (Wampler2),
// residual standard deviation 0, R^2 1: the perfect-fit rules apply.
TEST_F(SimpleRegressionTest, WamplerExactQuintics)
{
    std::vector<double> x, y1, y2;
    for (int i = 0; i <= 20; ++i) {
        const double v = i;
        x.push_back(v);
        y1.push_back(1 + v + v * v + v * v * v + v * v * v * v + v * v * v * v * v);
        y2.push_back(1 + 0.1 * v + 0.01 * v * v + 0.001 * v * v * v + 1e-4 * v * v * v * v + 1e-5 * v * v * v * v * v);
    }
    const std::vector<double> b2 = {0.1, 0.01, 0.001, 1e-4, 1e-5};
    for (const auto &[y, b] : {std::pair{y1, std::vector<double>(5, 1.0)}, std::pair{y2, b2}}) {
        const RegressionResult r = run(x, y, CurveFifth);
        ASSERT_TRUE(r.fitted);
        ASSERT_EQ(r.coefficients.size(), 5u);
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(r.coefficients[std::size_t(j)], b[std::size_t(j)], 1e-6 * std::max(1.0, b[std::size_t(j)]));
        EXPECT_NEAR(r.intercept, 1.0, 1e-6);
        EXPECT_TRUE(pageHas(r.lines, QStringLiteral("          .       .")));
        EXPECT_TRUE(pageHas(r.lines, QStringLiteral("       R =  1.000")));
        EXPECT_TRUE(pageHas(r.lines, GetIntlString(265)));
        EXPECT_FALSE(pageHas(r.lines, QStringLiteral("Durbin")));
    }
}

// NIST StRD NoInt1 and NoInt2 certify a model without intercept; as LINEAR
// fits they are compared with R's lm(y ~ x):
//   NoInt1 (x 60..70, y 130..140): the exact line y = 70 + x.
//   NoInt2 (x 4 5 6, y 3 4 4): 1.16666666667 (SE 1.462494064565),
//   .5 (SE .288675134595, t 1.732, P .3333); SS .5 and .16667, F 3; R^2 .75.
TEST_F(SimpleRegressionTest, NoInterceptSetsAsLinearFits)
{
    std::vector<double> x, y;
    for (int i = 60; i <= 70; ++i) {
        x.push_back(i);
        y.push_back(i + 70);
    }
    const RegressionResult one = run(x, y, CurveLinear);
    ASSERT_TRUE(one.fitted);
    EXPECT_NEAR(one.intercept, 70, 1e-9);
    EXPECT_NEAR(one.coefficients.at(0), 1, 1e-12);
    EXPECT_TRUE(pageHas(one.lines, QStringLiteral("          .       .")));

    const RegressionResult two = run({4, 5, 6}, {3, 4, 4}, CurveLinear);
    ASSERT_TRUE(two.fitted);
    const std::vector<Printed> icpt = numbersOf(lineStarting(two.lines, QStringLiteral("  Intercept ")), 12);
    ASSERT_EQ(icpt.size(), 4u);
    expectPrinted(icpt[0], 1.16666666667, 4);
    expectPrinted(icpt[1], 1.462494064565, 4);
    const std::vector<Printed> slope = numbersOf(lineStarting(two.lines, QStringLiteral("          X ")), 11);
    ASSERT_EQ(slope.size(), 6u);
    expectPrinted(slope[1], 0.288675134595, 4);
    expectPrinted(slope[4], 1.732050807569, 3);
    expectPrinted(slope[5], 0.333333333333, 4);
    const std::vector<Printed> reg = numbersOf(lineStarting(two.lines, QStringLiteral("       Regression")), 17);
    ASSERT_EQ(reg.size(), 5u);
    expectPrinted(reg[1], 0.5, 4);
    expectPrinted(reg[3], 3, 3);
}

// Values near 1e12 that differ by small amounts: the cross-products keep
// every digit (the running means alone lose them).
TEST(CrossProductAccumulatorTest, LargeOffsetKeepsTheDigits)
{
    // Hand calculation: x = 1e12 + {1..5}, y = 2x + {0, .1, -.1, 0, 0}:
    // Sxx = 10; Sxy = 2*10 + (1*0 + 2*.1 + 3*-.1 + 4*0 + 5*0 - 3*0) = 19.9
    CrossProductAccumulator acc(2);
    const double base = 1e12;
    const double dy[] = {0, 0.1, -0.1, 0, 0};
    for (int i = 1; i <= 5; ++i) {
        const double v[] = {base + i, 2 * (base + i) + dy[i - 1]};
        acc.add(v);
    }
    const vmatrix m = acc.matrix();
    EXPECT_NEAR(m.GetValue(1, 1), 10.0, 1e-9);
    EXPECT_NEAR(m.GetValue(1, 2), 19.9, 2e-3);  // y's doubles near 2e12 hold steps of 2.4e-4
    EXPECT_NEAR(acc.mean(1), base + 3, 1e-3);

    // Weighted entry equals repeated entry.
    CrossProductAccumulator a(2), b(2);
    const double r1[] = {1, 2}, r2[] = {3, 7}, r3[] = {4, 1};
    a.add(r1, 3);
    a.add(r2);
    a.add(r3, 2);
    for (int i = 0; i < 3; ++i)
        b.add(r1);
    b.add(r2);
    b.add(r3);
    b.add(r3);
    EXPECT_EQ(a.count(), 6);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j)
            EXPECT_NEAR(a.matrix().GetValue(i, j), b.matrix().GetValue(i, j), 1e-12);
}

// ---- The multiple regression on a table -----------------------------------------------------

// X1..X5 and Y of R's set.seed(7) data (see the R calls in the tests).
const std::vector<std::vector<double>> kX = {
    {14.57, 7.61, 8.61, 9.18, 8.06, 8.11, 11.5, 9.77, 10.31, 14.38, 10.71, 15.43, 14.56, 10.65, 13.79, 10.94, 8.21,
     9.39, 9.99, 11.98},
    {5.84, 5.71, 6.31, 3.61, 6.27, 5.18, 5.75, 5.59, 4.02, 4.72, 4.13, 5.72, 5.11, 4.92, 4.58, 4.44, 6, 3.89, 4.86,
     5.31},
    {1.22, -0.7, -0.29, -1.31, -0.39, -0.4, 1.35, 0.59, 0.1, 0.93, -0.26, -0.01, 0.37, 1.71, 0.72, 0.48, -1.57, 0.32,
     0.17, -0.9},
    {3.08, 3.16, 3.54, 3.7, 3.32, 4.11, 3.77, 4.15, 4.26, 3.7, 3.43, 2.08, 2.38, 2.13, 1.36, 1.67, 2.11, 2.44, 2.94,
     5.42},
    {1.34, 1, 1.03, 0.61, 0.21, 0.69, 0.65, 0.7, -0.79, 1.59, 2.64, 0.35, 1.62, 1.24, 1.85, 0.43, 2.12, -0.54, 0.56,
     0.85}};
const std::vector<double> kY = {12.95, 2.88, 2.18, 6.79, 2.01, 1.4,  9.24, 7.01,  10.69, 14.31,
                                9.17,  14.39, 14.59, 9.05, 12.19, 11.85, 0.45, 9.96, 8.74, 9.81};

class MultipleRegressionTest : public ::testing::Test
{
protected:
    TestDataTable data{"X1,DOUBLE,8,2,NULL;X2,DOUBLE,8,2,NULL;X3,DOUBLE,8,2,NULL;X4,DOUBLE,8,2,NULL;"
                       "X5,DOUBLE,8,2,NULL;X6,DOUBLE,8,2,NULL;Y,DOUBLE,8,2,NULL;Y2,DOUBLE,8,2,NULL;W,DOUBLE,8,0,NULL"};
    OptionSet opt{*FindDialogTable(QStringLiteral("opMultRegress"))};
    std::vector<ResidualValue> saved;

    void SetUp() override
    {
        opt.setChecked(QStringLiteral("ResScatGraphic"), false);
        opt.setChecked(QStringLiteral("CasePlot"), false);
        FullResamplingActive = false;
    }
    void TearDown() override
    {
        FullResamplingActive = false;
        ClearCaseReplicationCounts();
        StopRequested = false;
    }

    void fillSeven()
    {
        for (std::size_t i = 0; i < kY.size(); ++i)
            data.append({{"X1", N(kX[0][i])}, {"X2", N(kX[1][i])}, {"X3", N(kX[2][i])}, {"X4", N(kX[3][i])},
                         {"X5", N(kX[4][i])}, {"Y", N(kY[i])}, {"W", N(1)}});
    }

    void setMethod(int method, const char *pin = ".05", const char *pout = ".1")
    {
        opt.setItem(QStringLiteral("Method"), method);
        opt.setText(QStringLiteral("PtoEnter"), QLatin1String(pin));
        opt.setText(QStringLiteral("PtoRemove"), QLatin1String(pout));
    }

    RegressionResult run(const QStringList &x, const QString &y = QStringLiteral("Y"),
                         const QStringList &alsoChosenY = {}, std::vector<int> order = {},
                         const QString &weight = {})
    {
        RegressionInput in;
        in.options = &opt;
        in.multiple = true;
        in.xNames = x;
        for (const QString &name : x)
            in.xFields.push_back(data.field(name.toLatin1().constData()));
        in.yName = y;
        in.yField = data.field(y.toLatin1().constData());
        in.caseTestFields = in.xFields;
        QStringList ys = alsoChosenY;
        if (!ys.contains(y))
            ys.prepend(y);
        for (const QString &name : ys)
            in.caseTestFields.push_back(data.field(name.toLatin1().constData()));
        if (order.empty())
            for (std::size_t i = 0; i < x.size(); ++i)
                order.push_back(int(i + 1));
        in.entryOrder = order;
        if (!weight.isEmpty()) {
            in.weightField = data.field(weight.toLatin1().constData());
            in.weightName = weight;
        }
        in.resampling = FullResamplingActive;
        in.saveResiduals = [this](const std::vector<ResidualValue> &v, QString &p, QString &r) {
            saved = v;
            p = QStringLiteral("PRED00001");
            r = QStringLiteral("RESID0001");
            return true;
        };
        return RunRegression(in);
    }
};

// Longley: R's datasets::longley on NIST's scale, NIST's certified values
// (= R's lm(Y ~ ., L) with L the data below).
TEST_F(MultipleRegressionTest, LongleyAllVariables)
{
    const double rows[16][7] = {
        {60323, 83, 234289, 2356, 1590, 107608, 1947},   {61122, 88.5, 259426, 2325, 1456, 108632, 1948},
        {60171, 88.2, 258054, 3682, 1616, 109773, 1949}, {61187, 89.5, 284599, 3351, 1650, 110929, 1950},
        {63221, 96.2, 328975, 2099, 3099, 112075, 1951}, {63639, 98.1, 346999, 1932, 3594, 113270, 1952},
        {64989, 99, 365385, 1870, 3547, 115094, 1953},   {63761, 100, 363112, 3578, 3350, 116219, 1954},
        {66019, 101.2, 397469, 2904, 3048, 117388, 1955}, {67857, 104.6, 419180, 2822, 2857, 118734, 1956},
        {68169, 108.4, 442769, 2936, 2798, 120445, 1957}, {66513, 110.8, 444546, 4681, 2637, 121950, 1958},
        {68655, 112.6, 482704, 3813, 2552, 123366, 1959}, {69564, 114.2, 502601, 3931, 2514, 125368, 1960},
        {69331, 115.7, 518173, 4806, 2572, 127852, 1961}, {70551, 116.9, 554894, 4007, 2827, 130081, 1962}};
    for (const auto &r : rows)
        data.append({{"Y", N(r[0])}, {"X1", N(r[1])}, {"X2", N(r[2])}, {"X3", N(r[3])}, {"X4", N(r[4])},
                     {"X5", N(r[5])}, {"X6", N(r[6])}});
    setMethod(MethodAll);
    opt.setChecked(QStringLiteral("ShowStep"), false);
    const RegressionResult r = run({"X1", "X2", "X3", "X4", "X5", "X6"});
    ASSERT_TRUE(r.fitted);
    // Certified: B and SE B.
    const double b[] = {15.0618722713733, -0.358191792925910E-01, -2.02022980381683, -1.03322686717359,
                        -0.511041056535807E-01, 1829.15146461355};
    const double se[] = {84.9149257747669, 0.334910077722432E-01, 0.488399681651699, 0.214274163161675,
                         0.226073200069370, 455.478499142212};
    ASSERT_EQ(r.coefficients.size(), 6u);
    EXPECT_NEAR(r.intercept, -3482258.63459582, 1e-4);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(r.coefficients[std::size_t(i)], b[i], std::fabs(b[i]) * 1e-9);
        const QString line = lineStarting(r.lines, PadRightJustify(QStringLiteral("X%1").arg(i + 1), 15) + u' ');
        const std::vector<Printed> v = numbersOf(line, 15);
        ASSERT_GE(v.size(), 2u) << qPrintable(line);
        expectPrinted(v[0], b[i]);
        expectPrinted(v[1], se[i]);
    }
    // R^2 .995479004577296; sums of squares 184172401.944494 and
    // 836424.055505915; F 330.285339234588.
    expectPrinted(numbersOf(lineStarting(r.lines, QStringLiteral("       Multiple R Square"))).at(0), 0.995479004577296,
                  4);
    const std::vector<Printed> reg = numbersOf(lineStarting(r.lines, QStringLiteral("       Regression")), 17);
    ASSERT_EQ(reg.size(), 5u);
    expectPrinted(reg[1], 184172401.944494, 4);
    expectPrinted(reg[3], 330.285339234588, 3);
    const std::vector<Printed> res = numbersOf(lineStarting(r.lines, QStringLiteral("       Residual")), 17);
    expectPrinted(res[1], 836424.055505915, 4);
    // residual standard deviation 304.854073561965 = sqrt(MS residual)
    EXPECT_NEAR(std::sqrt(res[2].value), 304.854073561965, 1e-3);
}

// FORWARD with P to enter .05, replayed in R by a loop of anova(reduced,
// full) F tests: X1 (F 72.598), X2 (25.415), X5 (7.117), X3 (5.084); X4
// (F .0342, P .856) stays out. Final model from lm(Y ~ X1 + X2 + X5 + X3):
//   B 1.537372978 -1.803601047 -.7776004505 .7380059648, SE .1182032819
//   .3015136428 .3066676630 .3273163483; confint X1 1.2854286469 1.7893173100
//   Beta .8351335 -.3197926 -.1413568 .1400403; Correl .8951648 -.4031837
//   -.002493176 .5852982; part .6813463 -.3133659 -.1328332 .1181164;
//   partial .9584098 -.839417 -.5477502 .5031179; tolerance .6656163
//   .9602108 .8830391 .7114016; R .97920123, adjusted R^2 .94785773.
TEST_F(MultipleRegressionTest, ForwardSelectionAgainstR)
{
    fillSeven();
    setMethod(MethodForward);
    opt.setChecked(QStringLiteral("ShowStep"), true);
    const RegressionResult r = run({"X1", "X2", "X3", "X4", "X5"});
    ASSERT_TRUE(r.fitted);
    ASSERT_EQ(r.coefficients.size(), 4u);
    const QStringList steps = pageLines(r.lines).filter(QStringLiteral(" STEP "));
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[0], u' ' + QString(35, u'*') + QStringLiteral(" STEP 1 ") + QString(35, u'*'));
    struct Row
    {
        const char *name;
        double b, lo, hi, tol, beta, correl, part, partial;
    };
    const Row rows[] = {
        {"X1", 1.537372978, 1.2854286469, 1.7893173100, .6656163, .8351335, .8951648, .6813463, .9584098},
        {"X2", -1.803601047, -2.4462621637, -1.1609399298, .9602108, -.3197926, -.4031837, -.3133659, -.839417},
        {"X5", -.7776004505, -1.4312471014, -.1239537996, .8830391, -.1413568, -.002493176, -.1328332, -.5477502},
        {"X3", .7380059648, .0403476830, 1.4356642467, .7114016, .1400403, .5852982, .1181164, .5031179},
    };
    // The last step's tables come last on the page.
    const QStringList all = pageLines(r.lines);
    for (const Row &row : rows) {
        const QString prefix = PadRightJustify(QLatin1String(row.name), 15) + u' ';
        QStringList mine;
        for (const QString &l : all)
            if (l.startsWith(prefix))
                mine << l;
        ASSERT_GE(mine.size(), 2) << row.name;
        const std::vector<Printed> coef = numbersOf(mine[mine.size() - 2], 15);
        const std::vector<Printed> std = numbersOf(mine[mine.size() - 1], 15);
        ASSERT_EQ(coef.size(), 5u) << qPrintable(mine[mine.size() - 2]);
        ASSERT_EQ(std.size(), 7u) << qPrintable(mine[mine.size() - 1]);
        expectPrinted(coef[0], row.b, 4);
        expectPrinted(coef[2], row.lo, 4);
        expectPrinted(coef[3], row.hi, 4);
        expectPrinted(coef[4], row.tol, 4);
        expectPrinted(std[0], row.beta, 4);
        expectPrinted(std[2], row.correl, 4);
        expectPrinted(std[3], row.part, 4);
        expectPrinted(std[4], row.partial, 4);
    }
    // Variables not in the equation: X4, F to enter with n - k - 2 = 14 df
    // (R: add1(f, ~ . + X4, test = "F"): F .0342, P .856).
    QString out;
    for (const QString &l : all)
        if (l.startsWith(PadRightJustify(QStringLiteral("X4"), 15)) && numbersOf(l, 15).size() == 2)
            out = l;
    const std::vector<Printed> x4 = numbersOf(out, 15);
    ASSERT_EQ(x4.size(), 2u);
    expectPrinted(x4[0], 0.0342, 3);
    expectPrinted(x4[1], 0.856, 3);
    expectPrinted(numbersOf(lastLineStarting(r.lines, QStringLiteral("       Adjusted R square"))).at(0), .94785773, 4);
    // The history: four steps, each "  + ".
    const QString h1 = lineStarting(r.lines, QStringLiteral("     1  + X1"));
    EXPECT_FALSE(h1.isEmpty());
    EXPECT_FALSE(lineStarting(r.lines, QStringLiteral("     4  + X3")).isEmpty());
}

// FORWARD entering 2 of 5 (P to enter .01: X5 has P .0168) standardizes the
// residuals with the fitted model's n - k - 1 = 17. R:
//   f <- lm(Y ~ X1 + X2); e <- resid(f) / sigma(f); sigma 1.3588270335
//   e[c(1, 6, 16)] = -4.724549786e-05 -1.812163600 1.471464099; DW 2.71104825
TEST_F(MultipleRegressionTest, ForwardTwoOfFiveStandardizesWithTheFittedModel)
{
    fillSeven();
    setMethod(MethodForward, ".01", ".05");
    opt.setChecked(QStringLiteral("CasePlot"), true);
    opt.setChecked(QStringLiteral("Durbin"), true);
    opt.setChecked(QStringLiteral("SaveRes"), true);
    const RegressionResult r = run({"X1", "X2", "X3", "X4", "X5"});
    ASSERT_EQ(r.coefficients.size(), 2u);
    ASSERT_EQ(r.residualCount, 20);
    EXPECT_NEAR(r.residualRows.GetValue(1, 2), -4.724549786e-05, 1e-8);
    EXPECT_NEAR(r.residualRows.GetValue(6, 2), -1.812163600, 1e-8);
    EXPECT_NEAR(r.residualRows.GetValue(16, 2), 1.471464099, 1e-8);
    expectPrinted(numbersOf(lineStarting(r.lines, QStringLiteral("   Durbin-Watson test =")), 23).at(0), 2.71104825, 4);
    // The saved values: one per record, residual y - predicted.
    ASSERT_EQ(saved.size(), 20u);
    EXPECT_NEAR(saved[5].residual, -1.812163600 * 1.3588270335, 1e-7);
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral(" Predicted values saved in PRED00001")));
}

// The residual normal plot of the multiple regression, titled with the
// name of Y when no description is given. R (f as above):
//   e <- sort(resid(f)/sigma(f)); pnorm(e, mean(e), sd(e))
//   first, tenth and last: .0276953986696 .4999800738757 .9401001174796
TEST_F(MultipleRegressionTest, ForwardResidualNormalPlotAgainstR)
{
    fillSeven();
    setMethod(MethodForward, ".01", ".05");
    opt.setChecked(QStringLiteral("ResidualPplot"), true);
    const RegressionResult r = run({"X1", "X2", "X3", "X4", "X5"});
    ASSERT_EQ(r.coefficients.size(), 2u);
    ASSERT_EQ(r.charts.size(), 1u);
    const GraphPage &page = r.charts.front();
    EXPECT_EQ(page.GraphType, 6);
    EXPECT_EQ(page.GnbY, 20);
    EXPECT_NEAR(page.data(1, 1), 0.05, 1e-12);
    EXPECT_NEAR(page.data(1, 2), 0.0276953986696, 1e-9);
    EXPECT_NEAR(page.data(10, 2), 0.4999800738757, 1e-9);
    EXPECT_NEAR(page.data(20, 1), 1.0, 1e-12);
    EXPECT_NEAR(page.data(20, 2), 0.9401001174796, 1e-9);
    EXPECT_EQ(page.label(2), GetIntlString(430) + GetIntlString(1026) + QStringLiteral(" (Y)"));
}

// BACKWARD from all five with P to remove .1, replayed in R with drop1:
//   drop1(lm(Y ~ X1 + X2 + X3 + X4 + X5), test = "F"): X4 F .0342, P .856
//   (removed); then every P of lm(Y ~ X1 + X2 + X3 + X5) is below .1.
// The history shows the removal with "  - " and its F change .034.
TEST_F(MultipleRegressionTest, BackwardEliminationAgainstR)
{
    fillSeven();
    setMethod(MethodBackward, ".05", ".1");
    opt.setChecked(QStringLiteral("ShowStep"), false);
    const RegressionResult r = run({"X1", "X2", "X3", "X4", "X5"});
    ASSERT_TRUE(r.fitted);
    ASSERT_EQ(r.coefficients.size(), 4u);
    EXPECT_NEAR(r.coefficients[0], 1.537372978436, 1e-8);
    const QString first = lineStarting(r.lines, QStringLiteral("     1  + X1,X2,X3,X4,X5"));
    const QString second = lineStarting(r.lines, QStringLiteral("     2  - X4"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    const std::vector<Printed> v = numbersOf(second, 36);
    ASSERT_GE(v.size(), 3u);
    expectPrinted(v[2], 0.0342);  // F change
    EXPECT_TRUE(second.contains(QStringLiteral("   1,15")));  // the step's residual df: 20 - 4 - 1
    EXPECT_FALSE(lineStarting(r.lines, QStringLiteral("     3 ")).size() > 0
                 && lineStarting(r.lines, QStringLiteral("     3 ")).contains(QStringLiteral("  - ")));
}

TEST_F(MultipleRegressionTest, WeightsAndReplicationCounts)
{
    fillSeven();
    // R: w <- rep(1, 20); w[3] <- 2; w[5] <- 3; w[7] <- 0
    //    lm(Y ~ X1 + X2, d[rep(1:20, w), ]): 1.20986628122 1.58759567615 -1.97027557330
    data.table.goToRecno(3);
    data.table.edit();
    data.table.setNumber(data.field("W"), 2);
    data.table.post();
    data.table.goToRecno(5);
    data.table.edit();
    data.table.setNumber(data.field("W"), 3);
    data.table.post();
    data.table.goToRecno(7);
    data.table.edit();
    data.table.setNumber(data.field("W"), 0);
    data.table.post();
    setMethod(MethodAll);
    opt.setChecked(QStringLiteral("ShowStep"), false);
    opt.setChecked(QStringLiteral("CasePlot"), true);
    const RegressionResult w = run({"X1", "X2"}, QStringLiteral("Y"), {}, {}, QStringLiteral("W"));
    EXPECT_EQ(w.caseCount, 22);
    EXPECT_NEAR(w.intercept, 1.20986628122, 1e-9);
    EXPECT_NEAR(w.coefficients.at(0), 1.58759567615, 1e-9);
    EXPECT_NEAR(w.coefficients.at(1), -1.97027557330, 1e-9);
    EXPECT_EQ(w.residualCount, 22);  // the weight-2 case listed twice

    // Resampling: units counted 3, 0, 1, 2, 1, ... (unweighted). R:
    //   lm(Y ~ X1 + X2, d[rep(1:20, rep(c(3,0,1,2,1), 4)), ]):
    //   -.130944100361 1.713726400701 -1.981506304638 on 28 rows
    const int counts[] = {3, 0, 1, 2, 1};
    for (int k = 1; k <= 20; ++k)
        SetCaseReplicationCount(k, counts[(k - 1) % 5]);
    FullResamplingActive = true;
    const RegressionResult s = run({"X1", "X2"});
    EXPECT_EQ(s.caseCount, 28);
    EXPECT_NEAR(s.intercept, -0.130944100361, 1e-9);
    EXPECT_NEAR(s.coefficients.at(0), 1.713726400701, 1e-9);
    EXPECT_EQ(s.residualCount, 0);  // no residual analysis while resampling
    EXPECT_FALSE(pageHas(s.lines, GetIntlString(119).trimmed()));
}

TEST_F(MultipleRegressionTest, CollinearTermsUnderEachMethod)
{
    // X6 = X1 + X2 exactly (a combination: tolerance 0); X3 = -X1 for r = -1.
    for (std::size_t i = 0; i < kY.size(); ++i)
        data.append({{"X1", N(kX[0][i])}, {"X2", N(kX[1][i])}, {"X6", N(kX[0][i] + kX[1][i])},
                     {"X3", N(-kX[0][i])}, {"Y", N(kY[i])}});
    opt.setChecked(QStringLiteral("ShowStep"), false);
    setMethod(MethodAll);
    const RegressionResult negative = run({"X1", "X3"});
    EXPECT_FALSE(negative.fitted);
    EXPECT_TRUE(negative.lines.contains(GetIntlString(266)));

    const RegressionResult all = run({"X1", "X2", "X6"});
    ASSERT_TRUE(all.fitted);
    EXPECT_TRUE(pageHas(all.lines, QStringLiteral("  X6") + GetIntlString(344)));
    // Left with lm(Y ~ X1 + X2): .939690238069 1.606001148252 -1.950181981103
    ASSERT_EQ(all.coefficients.size(), 2u);
    EXPECT_NEAR(all.coefficients[0], 1.606001148252, 1e-8);

    setMethod(MethodHierarchical);
    const RegressionResult blocks = run({"X1", "X2", "X6"}, QStringLiteral("Y"), {}, {1, 1, 2});
    ASSERT_TRUE(blocks.fitted);
    EXPECT_TRUE(blocks.lines.contains(GetIntlString(343)));
    EXPECT_EQ(blocks.coefficients.size(), 2u);
    // Blocks 1, 1 give one step whose history line names both.
    EXPECT_FALSE(lineStarting(blocks.lines, QStringLiteral("     1  + X1,X2")).isEmpty());
    const QString step1 = lineStarting(blocks.lines, QStringLiteral("     1  + X1,X2"));
    // F change .000 and probability 1.00 on the first step
    EXPECT_TRUE(step1.contains(QStringLiteral("     .000")));
    EXPECT_TRUE(step1.endsWith(QStringLiteral(" 1.00")));

    setMethod(MethodForward);
    const RegressionResult forward = run({"X1", "X2", "X6"});
    EXPECT_EQ(forward.coefficients.size(), 2u);
}

TEST_F(MultipleRegressionTest, TooFewCasesStopTheRun)
{
    data.append({{"X1", N(1)}, {"X2", N(3)}, {"Y", N(2)}});
    data.append({{"X1", N(2)}, {"X2", N(1)}, {"Y", N(5)}});
    data.append({{"X1", N(4)}, {"X2", N(2)}, {"Y", N(3)}});
    opt.setChecked(QStringLiteral("ShowStep"), true);
    for (int method : {MethodAll, MethodBackward, MethodHierarchical}) {
        StopRequested = false;
        setMethod(method);
        const RegressionResult r = run({"X1", "X2"}, QStringLiteral("Y"), {}, {1, 1});
        EXPECT_FALSE(r.fitted) << method;
        EXPECT_TRUE(r.lines.contains(GetIntlString(16))) << method;
        EXPECT_TRUE(StopRequested) << method;
        EXPECT_TRUE(r.stopRun);
    }
    StopRequested = false;
    // FORWARD never enters a term without degrees of freedom for its test.
    setMethod(MethodForward, ".9", ".95");
    const RegressionResult f = run({"X1", "X2"});
    EXPECT_LE(f.coefficients.size(), 1u);
    EXPECT_FALSE(StopRequested);
}

TEST_F(MultipleRegressionTest, EachYHasItsOwnCasesAndTheHeading)
{
    fillSeven();
    // Y2 = Y, but missing on records 2 and 4; Y missing on record 9.
    for (std::uint32_t rec = 1; rec <= 20; ++rec) {
        data.table.goToRecno(rec);
        data.table.edit();
        if (rec != 2 && rec != 4)
            data.table.setNumber(data.field("Y2"), kY[rec - 1]);
        if (rec == 9)
            data.table.setNull(data.field("Y"));
        data.table.post();
    }
    setMethod(MethodStepwise, ".05", ".05");
    const RegressionResult a = run({"X1", "X2"}, QStringLiteral("Y"), {QStringLiteral("Y"), QStringLiteral("Y2")});
    const RegressionResult b = run({"X1", "X2"}, QStringLiteral("Y2"), {QStringLiteral("Y"), QStringLiteral("Y2")});
    EXPECT_EQ(a.caseCount, 17);
    EXPECT_EQ(b.caseCount, 17);
    EXPECT_EQ(a.missingCount, 3);
    // P to remove corrected to 1.1 times P to enter.
    EXPECT_EQ(opt.text(QStringLiteral("PtoRemove")), QStringLiteral(".055"));
    EXPECT_TRUE(pageHas(a.lines, GetIntlString(342) + QStringLiteral(".055")));
    EXPECT_TRUE(pageHas(a.lines, GetIntlString(341) + QStringLiteral(".05")));
    EXPECT_EQ(a.lines.first(), GetIntlString(293) + PadRightJustify(QStringLiteral("Y"), 11));
}

TEST_F(MultipleRegressionTest, ForwardWithNothingSignificant)
{
    fillSeven();
    setMethod(MethodForward, ".00000001", ".1");
    opt.setChecked(QStringLiteral("ShowStep"), true);
    const RegressionResult r = run({"X3", "X4"});
    EXPECT_FALSE(pageHas(r.lines, QStringLiteral(" STEP ")));
    EXPECT_TRUE(r.lines.contains(GetIntlString(308)));
}

} // namespace
