#include "stats/core/descriptives.h"

#include "core/shell_services.h"
#include "analysis/case_matrix.h"
#include "analysis/page_buffer.h"
#include "analysis/data_readers.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr double kSys = SystemMissingValue;

class DescriptivesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PageLines.clear();
        XDecimals = 2;
        StopRequested = false;
    }
    void TearDown() override
    {
        PageLines.clear();
        CaseData.reset();
        VarSummary.reset();
        CaseCount = 0;
        XDecimals = 2;
        ShellHooks.outputLineWidth = nullptr;
    }

    // Column 1 of a new case matrix.
    static void cases(const std::vector<double> &values)
    {
        NewMatrix(CaseData, std::int64_t(values.size()), 2, 0.0);
        for (std::size_t i = 0; i < values.size(); ++i)
            CaseData->SetValue(std::int64_t(i + 1), 1, values[i]);
        CaseCount = std::int64_t(values.size());
    }
    static double summary(int col) { return VarSummary->GetValue(1, col); }
};

TEST_F(DescriptivesTest, TheBlockOfFiveLines)
{
    // Large values with small spread: a sum of squares minus n m^2 loses
    // the variance here (it prints Std Dev .250 and Variance .063).
    cases({10000000.1, 10000000.2, 10000000.2, 10000000.3, 10000000.7});
    XDecimals = 1;
    PrintDescriptiveStatistics(1, 5, 1);
    // By hand: mean 10000000.3, deviations -.2 -.1 -.1 0 .4, sum of squares .22,
    // variance .055, sd .2345, se .2345/sqrt 5; third moment .054, fourth .0274:
    // skewness 5 .054 / (4 3 .2345^3) = 1.744, kurtosis (.0274/5)/(.044)^2 - 3 = -.169.
    const QStringList expected = {
        "\r\n   Mean     10,000,000       Std Err        .105       Kurtosis      -.169",
        "   Median   10,000,000       Std Dev        .235       S.E. Kurt.    2.191",
        "   Mode 10,000,000.200       Variance       .055       Skewness      1.744",
        "   Minimum  10,000,000       Sum   50,000,001.50       S.E. Skew.    1.095",
        "   Maximum  10,000,001       Range          .600       Valid         5.000",  // 10000000.7 rounded
    };
    EXPECT_EQ(PageLines, expected);
}

TEST_F(DescriptivesTest, AConstantColumnHasNoSpread)
{
    cases(std::vector<double>(10, 0.1));
    PrintDescriptiveStatistics(1, 10, 1);
    ASSERT_EQ(PageLines.size(), 5);
    EXPECT_TRUE(PageLines[0].endsWith("Kurtosis       .000")) << PageLines[0].toStdString();
    EXPECT_TRUE(PageLines[2].contains("Variance       .000       Skewness       .000")) << PageLines[2].toStdString();
    EXPECT_EQ(summary(3), 0.1);
    EXPECT_EQ(summary(4), 0.0);
}

TEST_F(DescriptivesTest, Modes)
{
    cases({3, 2, 1, 3, 2});
    PrintDescriptiveStatistics(1, 5, 1);
    EXPECT_EQ(SampleMode, 2);
    EXPECT_TRUE(SeveralModes);
    ASSERT_EQ(PageLines.size(), 6);
    EXPECT_TRUE(PageLines[2].startsWith("   Mode          2.000*      Variance")) << PageLines[2].toStdString();
    EXPECT_EQ(PageLines[5], "\r\n  * Lowest of several modal values");

    struct Case
    {
        std::vector<double> values;
        double mode;
        double skewness;
        double kurtosis;
    };
    // n = 2: no skewness; kurtosis by hand: deviations +-.5, (2 .0625 / 2) / .25^2 - 3 = -2.
    const Case table[] = {{{5, 5}, 5, 0, 0}, {{1, 2, 3}, kSys, 0, -1.5}, {{1, 2}, kSys, kSys, -2}};
    for (const Case &c : table) {
        cases(c.values);
        ComputeShapeStatistics(1, CaseCount, 1);
        EXPECT_EQ(SampleMode, c.mode);
        EXPECT_FALSE(SeveralModes);
        EXPECT_EQ(SampleSkewness, c.skewness);
        EXPECT_NEAR(SampleKurtosis, c.kurtosis, 1e-12);
    }
    PageLines.clear();
    cases({1, 2, 3});
    PrintDescriptiveStatistics(1, 3, 1);
    EXPECT_TRUE(PageLines[2].startsWith("   Mode" + QString(15, u' ') + "       Variance"));  // blank mode
}

TEST_F(DescriptivesTest, MomentsAgainstPython)
{
    // Python 3.11 statistics: mean 4.65, variance 7.714285714285715, median 4.0;
    // skewness n/((n-1)(n-2)) sum (x-m)^3/s^3 = 0.8420962450708978;
    // kurtosis mean((x-m)^4)/mean((x-m)^2)^2 - 3 = -0.4975979423868311.
    cases({2.5, 3.1, 4.7, 1.2, 9.8, 5.5, 3.3, 7.1});
    ComputeShapeStatistics(1, 8, 1);
    EXPECT_NEAR(summary(3), 4.65, 1e-13);
    EXPECT_NEAR(summary(4), 7.714285714285715, 1e-13);
    EXPECT_NEAR(SampleSkewness, 0.8420962450708978, 1e-13);
    EXPECT_NEAR(SampleKurtosis, -0.4975979423868311, 1e-13);
    EXPECT_EQ(summary(1), 8);
    EXPECT_EQ(summary(7), 1.2);
    EXPECT_EQ(summary(8), 9.8);
    EXPECT_EQ(ColumnMedian(1, 8, 1), 4.0);  // mean of the 4th and 5th sorted values
    EXPECT_EQ(ColumnMedian(1, 3, 1), 2.5);  // rows 1..3 sorted are 1.2 2.5 3.1
}

// The statistics from distinct values and their counts, the way the
// frequency table gives them, against exact values of the same doubles.
TEST_F(DescriptivesTest, ShapeFromCountsAgainstExactValues)
{
    struct Case
    {
        std::vector<ValueCount> counts;
        double mean, variance, sum, skewness, kurtosis, mode;
    };
    // Python fractions over the doubles (R: x <- rep(v, c); mean(x), var(x),
    // sum(x), n/((n-1)(n-2)) sum((x-m)^3)/sd(x)^3, mean((x-m)^4)/mean((x-m)^2)^2 - 3
    // agree to the digits given).
    const Case table[] = {
        // rep(c(-2.5, 0.1, 3.75, 4, 12.2), c(3, 7, 1, 4, 2))
        {{{-2.5, 3}, {0.1, 7}, {3.75, 1}, {4, 4}, {12.2, 2}},
         2.1970588235294115, 19.53139705882353, 37.35, 1.3568923542102767, 0.771776389814459, 0.1},
        // a large mean with a small spread: rep(1e6 + c(.1, .25, .3, .7), c(3, 5, 1, 2))
        {{{1e6 + 0.1, 3}, {1e6 + 0.25, 5}, {1e6 + 0.3, 1}, {1e6 + 0.7, 2}},
         1000000.2954545454, 0.04522727272251028, 11000003.25, 1.3919888171155506, 0.11725107920991817, 1e6 + 0.25},
    };
    for (const Case &c : table) {
        ASSERT_TRUE(ComputeShapeStatisticsOfCounts(c.counts));
        EXPECT_DOUBLE_EQ(summary(3), c.mean);
        EXPECT_NEAR(summary(4), c.variance, 1e-13 * c.variance);
        EXPECT_DOUBLE_EQ(summary(5), c.sum);
        EXPECT_NEAR(SampleSkewness, c.skewness, 1e-9);
        EXPECT_NEAR(SampleKurtosis, c.kurtosis, 1e-9);
        EXPECT_EQ(SampleMode, c.mode);
        EXPECT_FALSE(SeveralModes);
        EXPECT_EQ(summary(7), c.counts.front().value);
        EXPECT_EQ(summary(8), c.counts.back().value);
    }
}

// The same statistics from the counts as from a pass over the expanded
// cases: modes, ties of modes, a constant column, one and two cases.
TEST_F(DescriptivesTest, ShapeFromCountsAgreesWithThePass)
{
    std::mt19937 random(5);
    std::vector<std::vector<ValueCount>> tables = {
        {{7.5, 12}},                 // constant
        {{3, 1}},                    // one case
        {{-1, 1}, {4, 1}},           // two cases, no mode
        {{1, 3}, {2, 3}, {9, 1}},    // two modes: the lowest, marked
        {{-0.5, 2}, {0, 5}, {0.25, 5}, {10, 5}},
    };
    for (int t = 0; t < 20; ++t) {
        std::uniform_int_distribution<int> distinct(2, 60), count(1, 40);
        std::normal_distribution<double> value(50, 20);
        std::vector<double> values;
        const int k = distinct(random);
        for (int i = 0; i < k; ++i)
            values.push_back(std::round(value(random) * 100) / 100);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        std::vector<ValueCount> counts;
        for (const double v : values)
            counts.push_back({v, double(count(random))});
        tables.push_back(counts);
    }
    for (const std::vector<ValueCount> &counts : tables) {
        std::vector<double> expanded;
        for (const ValueCount &c : counts)
            expanded.insert(expanded.end(), std::size_t(c.count), c.value);
        cases(expanded);
        ComputeShapeStatistics(1, CaseCount, 1);
        std::vector<double> pass;
        for (int col = 1; col <= 8; ++col)
            pass.push_back(summary(col));
        const double skewness = SampleSkewness, kurtosis = SampleKurtosis, mode = SampleMode;
        const bool several = SeveralModes;
        ASSERT_TRUE(ComputeShapeStatisticsOfCounts(counts));
        EXPECT_EQ(summary(1), pass[0]);
        EXPECT_EQ(summary(7), pass[6]);
        EXPECT_EQ(summary(8), pass[7]);
        for (const int col : {3, 4, 5, 6})
            EXPECT_NEAR(summary(col), pass[std::size_t(col - 1)], 1e-12 * std::max(1.0, std::fabs(pass[std::size_t(col - 1)])))
                << "column " << col;
        if (skewness == kSys)
            EXPECT_EQ(SampleSkewness, kSys);
        else
            EXPECT_NEAR(SampleSkewness, skewness, 1e-10);
        EXPECT_NEAR(SampleKurtosis, kurtosis, 1e-10);
        EXPECT_EQ(SampleMode, mode);
        EXPECT_EQ(SeveralModes, several);
    }
}

TEST_F(DescriptivesTest, Percentiles)
{
    cases({1, 2, 3});
    XDecimals = 0;
    PrintPercentiles(4);
    const QString gap(8, u' ');
    EXPECT_EQ(PageLines.join("\r\n"), "\r\nPercentile    Value" + gap + "Percentile    Value" + gap
                                          + "Percentile    Value\r\n  25.00           1" + gap
                                          + "  50.00           2" + gap + "  75.00       .    ");

    // Python 3.11 statistics.quantiles(x, n=10, method='exclusive') (the
    // (n + 1) p positions): 1.2 2.4 3.6 4.8 6.0 7.2 8.4 9.6 11.6.
    PageLines.clear();
    cases({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12});
    XDecimals = 2;
    PrintPercentiles(10);
    const QString text = PageLines.join("\r\n");
    for (const char *entry : {"  10.00        1.20", "  30.00        3.60", "  50.00        6.00", "  90.00       11.60"})
        EXPECT_TRUE(text.contains(entry)) << entry << "\n" << text.toStdString();
    EXPECT_EQ(PageLines.size(), 1 + 3);  // the empty line, then three lines of three
}

TEST_F(DescriptivesTest, RunningPairCorrelation)
{
    // Python 3.11 statistics.correlation = 0.9991729127558839,
    // linear_regression: slope 1.9857142857142858, intercept 0.07142857142857117.
    const double x[] = {1, 2, 3, 4, 5, 6, 7};
    const double y[] = {2.1, 3.9, 6.2, 7.8, 10.1, 12.2, 13.8};
    NewMatrix(CaseData, 7, 2, 0.0);
    for (int i = 0; i < 7; ++i)
        CaseData->SetPair(i + 1, x[i], y[i]);
    CaseCount = 7;
    EXPECT_NEAR(RunningPairCorrelation(), 0.9991729127558839, 1e-14);
    EXPECT_NEAR(ResultValues[0], 1.9857142857142858, 1e-13);
    EXPECT_NEAR(Intercept, 0.07142857142857117, 1e-13);

    // A constant column has no correlation (its mean stays exact).
    for (int i = 1; i <= 7; ++i)
        CaseData->SetValue(i, 1, 0.1);
    EXPECT_EQ(RunningPairCorrelation(), kSys);
}

// DESCRIPTIVES of the chosen names of a table, weighted by `weight`.
DescriptivesResult describe(const TestDataTable &t, const QStringList &names, const QString &weight = {})
{
    DescriptivesInput input;
    input.names = names;
    for (const QString &name : names)
        input.fields.push_back(t.field(name.toLatin1().constData()));
    input.weightName = weight;
    input.weightField = weight.isEmpty() ? -1 : t.field(weight.toLatin1().constData());
    return RunDescriptives(input);
}

QStringList printed(const DescriptivesResult &result)
{
    QStringList lines;
    PrintDescriptives(result, lines);
    return lines;
}

TEST_F(DescriptivesTest, TheDescriptivesTable)
{
    TestDataTable t("AGE,DOUBLE,8,0,NULL;NAME,CHAR,8;GONE,DOUBLE,8,0,NULL;V,DOUBLE,8,1,NULL;W,DOUBLE,8,0,NULL");
    t.var("AGE").Description = "Age in years";
    t.append({{"AGE", N(20)}, {"V", N(3)}, {"W", N(2)}});
    t.append({{"AGE", N(30)}, {"V", N(5.5)}, {"W", N(1)}});
    t.append({{"AGE", N(40)}, {"V", N(10)}, {"W", N(3)}});
    const QStringList expected = {
        "\r\nVariable         Mean    Std Dev   Minimum   Maximum       Total      N  Label\r\n",
        "AGE             30.00      10.00     20.00     40.00       90.00      3  Age in years",
        "NAME             This is a String (Alphanumeric) variable    ",
        "GONE             variable is missing for every case          ",
    };
    const DescriptivesResult all = describe(t, {"AGE", "NAME", "GONE"});
    EXPECT_TRUE(all.completed);
    EXPECT_EQ(printed(all), expected);

    // Weighted: the same as the rows repeated. Python 3.11 statistics on
    // 3 3 5.5 10 10 10: mean 6.916666666666667, stdev 3.4988093212786926, sum 41.5.
    const DescriptivesResult weighted = describe(t, {"V"}, "W");
    const QStringList lines = printed(weighted);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "V                6.92       3.50      3.00     10.00       41.50      6  ");
    const RunningStats &v = weighted.rows.at(0).stats;
    EXPECT_NEAR(v.mean, 6.916666666666667, 1e-13);
    EXPECT_NEAR(std::sqrt(v.deviations / (v.n - 1)), 3.4988093212786926, 1e-13);

    // A line longer than the output width is cut to it.
    ShellHooks.outputLineWidth = [] { return 40; };
    EXPECT_EQ(printed(describe(t, {"AGE"})).value(1), "AGE             30.00      10.00     20.");

    // A name the table no longer has, or a weight variable it no longer
    // has, stops the pass with an error naming it: no result, no table.
    DescriptivesInput gone;
    gone.names = QStringList({"AGE", "OLD"});
    gone.fields = {t.field("AGE"), -1};
    EXPECT_FALSE(RunDescriptives(gone).completed);
    StopRequested = false;
    EXPECT_FALSE(describe(t, {"AGE"}, "OLDWEIGHT").completed);
    StopRequested = false;
    const std::vector<BoxRecord> &shown = TestDataTable::boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].text.endsWith("OLD"));
    EXPECT_TRUE(shown[1].text.contains("OLDWEIGHT"));
}

// Values near 1e200: the squared deviations overflow, so the standard
// deviation is blank; the numbers that print in exponent form keep a blank
// between them.
TEST_F(DescriptivesTest, ValuesNear1e200KeepTheirColumnsApart)
{
    TestDataTable t("BIG,DOUBLE,8,0,NULL");
    for (double x : {1e200, 2e200, 3e200})
        t.append({{"BIG", N(x)}});
    ShellHooks.outputLineWidth = [] { return 200; };  // the whole row
    const QStringList lines = printed(describe(t, {"BIG"}));
    ASSERT_EQ(lines.size(), 2);
    const QStringList tokens = lines[1].split(' ', Qt::SkipEmptyParts);
    // name, mean, minimum, maximum, total, N: no standard deviation
    ASSERT_EQ(tokens.size(), 6) << lines[1].toStdString();
    EXPECT_EQ(tokens[0], "BIG");
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(tokens[i].endsWith("E+200")) << tokens[i].toStdString();
        EXPECT_FALSE(tokens[i].contains("inf", Qt::CaseInsensitive) || tokens[i].contains("nan", Qt::CaseInsensitive));
    }
    EXPECT_TRUE(tokens[1].startsWith("2.0")) << tokens[1].toStdString();
    EXPECT_TRUE(tokens[4].startsWith("6.0")) << tokens[4].toStdString();
    EXPECT_EQ(tokens[5], "3");
}

// Every number of a DESCRIPTIVES line read back equals the exact statistic
// of the stored doubles, rounded to the decimals printed.
TEST_F(DescriptivesTest, LargeMeansWithSmallSpreadKeepTheirDigits)
{
    // Like NumAcc3 and NumAcc4: 1001 values, the first c + .2, then c + .1
    // and c + .3 alternating. Python fractions on the stored doubles:
    //   c = 1e6: mean 1000000.2 (241725637446117823/241725589101), sd 0.1000000000349246,
    //            sum 1001000200.2, min 1000000.1, max 1000000.3
    //   c = 1e7: mean 10000000.2, sd 0.10000000055879354, sum 10010000200.2,
    //            min 10000000.1, max 10000000.3
    // A column of 56 values adding up to 91 has the mean 1.625 exactly: 1.63,
    // where the running mean (1.6249999999999998 for this order) printed 1.62.
    const std::vector<double> ninetyOne = {
        2.0, 0.5, 1.0, 1.0, 1.0, 0.5, 0.5, 0.5, 3.0, 0.5, 3.0, 3.0, 1.5, 2.0, 0.5, 1.0, 0.5, 3.0, 1.0,
        1.5, 1.5, 1.5, 2.0, 1.5, 0.5, 1.5, 1.5, 1.5, 0.5, 3.0, 1.5, 1.5, 2.5, 2.5, 2.0, 1.5, 2.5, 3.0,
        0.5, 2.0, 0.5, 2.0, 2.5, 0.5, 1.5, 2.0, 3.0, 0.5, 2.5, 2.5, 1.0, 3.0, 0.5, 2.5, 1.5, 3.0};
    TestDataTable t("ACC3,DOUBLE,8,1,NULL;ACC4,DOUBLE,8,1,NULL;HALVES,DOUBLE,8,2,NULL");
    for (int i = 0; i < 1001; ++i) {
        t.table.append();
        t.table.setValue(t.field("ACC3"), N(i == 0 ? 1000000.2 : i % 2 == 1 ? 1000000.1 : 1000000.3));
        t.table.setValue(t.field("ACC4"), N(i == 0 ? 10000000.2 : i % 2 == 1 ? 10000000.1 : 10000000.3));
        if (std::size_t(i) < ninetyOne.size())
            t.table.setValue(t.field("HALVES"), N(ninetyOne[std::size_t(i)]));
        t.table.post();
    }
    const QStringList lines = printed(describe(t, {"ACC3", "ACC4", "HALVES"}));
    ASSERT_EQ(lines.size(), 4);
    struct Expected
    {
        double mean, sd, min, max, sum, n;
    };
    const Expected exact[] = {
        {1000000.2, 0.1000000000349246, 1000000.1, 1000000.3, 1001000200.2, 1001},
        {10000000.2, 0.10000000055879354, 10000000.1, 10000000.3, 10010000200.2, 1001},
        {1.625, 0.7710, 0.5, 3.0, 91, 56},  // sd not checked below
    };
    for (int k = 0; k < 3; ++k) {
        const QString line = lines[k + 1];
        SCOPED_TRACE(line.toStdString());
        // the name, then six numbers each after at least one blank
        const QStringList words = line.mid(10).split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(words.size(), 6);
        const double expected[6] = {exact[k].mean, exact[k].sd, exact[k].min,
                                    exact[k].max,  exact[k].sum, exact[k].n};
        for (int c = 0; c < 6; ++c) {
            if (k == 2 && c == 1)
                continue;
            QString word = words[c];
            word.remove(u',');
            const qsizetype point = word.indexOf(u'.');
            const int decimals = point < 0 || word.contains(u'E') ? -1 : int(word.size() - point - 1);
            bool ok = false;
            const double value = word.toDouble(&ok);
            ASSERT_TRUE(ok) << words[c].toStdString();
            if (decimals < 0) // whole, or exponent form: the digits shown
                EXPECT_NEAR(value, expected[c], std::fabs(expected[c]) * 1e-9 + 0.5) << words[c].toStdString();
            else
                EXPECT_NEAR(value, std::round(expected[c] * std::pow(10, decimals)) / std::pow(10, decimals), 1e-9)
                    << words[c].toStdString();
        }
        // the mean keeps its two decimals, whatever its size
        EXPECT_TRUE(words[0].contains(u'.')) << words[0].toStdString();
    }
    // one mean column for the table, as wide as the widest mean needs
    EXPECT_TRUE(lines[1].startsWith(QString("ACC3").leftJustified(10) + "  1,000,000.20")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QString("ACC4").leftJustified(10) + " 10,000,000.20")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QString("HALVES").leftJustified(10) + QString(10, u' ') + "1.63"))
        << lines[3].toStdString();
    // and the heading's labels stand over it
    QString heading = lines[0];
    heading.remove(QStringLiteral("\r\n"));
    EXPECT_EQ(heading.indexOf("Mean") + 4, lines[2].indexOf(".20") + 3);
}

// The pass of DESCRIPTIVES adds several variables at once; its results must
// be those of adding each valid value alone with the weighted update
// (RunningStats::add), to the bit, whatever mix of missing definitions,
// empty and non-finite cells, weights and field types the variables have.
TEST_F(DescriptivesTest, TheTableAgreesToTheBitWithOneValueAtATime)
{
    TestDataTable t("A,DOUBLE,8,2,NULL;I,INTEGER,NULL;B,DOUBLE,8,2,NULL;C,DOUBLE,8,1,NULL;D,DOUBLE,8,2,NULL;"
                    "W,DOUBLE,8,1,NULL");
    t.var("A").Missing1 = "7";  // Missing2/3 as ranges
    t.var("A").Missing2 = "-50";
    t.var("A").Missing3 = "1000000";
    t.var("B").Range2 = false;  // single values
    t.var("B").Missing2 = "2.5";
    t.var("B").Range3 = false;
    t.var("B").Missing3 = "9";
    const std::optional<double> none;
    const std::vector<std::optional<double>> poolA = {1.5, 7, -60, -50, 2e6, 1e6, 3.25, 1e-3, none, 999999.5};
    const std::vector<std::optional<double>> poolI = {3, -214748364, none, 12, -7};
    const std::vector<std::optional<double>> poolB = {2.5, 9, 2.4, 9.1, -1e150, 1e150, 0.3, none, -3};
    // D's maximum is a zero of either sign: the first one found counts
    const std::vector<std::optional<double>> poolD = {-4.75, none, -214748364, kSys, -1e-300, 0.0, -0.0, -2};
    const std::vector<std::optional<double>> poolW = {1, 1, 2, 3, 0, -1, none, 1.5, 2.5, 1};
    struct Row
    {
        std::optional<double> a, i, b, d, w;
    };
    std::vector<Row> rows;
    std::uint64_t seed = 7;
    const auto pick = [&seed](const std::vector<std::optional<double>> &pool) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return pool[(seed >> 33) % pool.size()];
    };
    for (int r = 0; r < 300; ++r) {
        rows.push_back({pick(poolA), pick(poolI), pick(poolB), pick(poolD), pick(poolW)});
        if (r == 40 || r == 41)
            rows.back().d = 12345.5 + r;  // become infinite and NaN below
        if (r == 40 || r == 41)
            rows.back().w = 1;
    }
    for (const Row &row : rows) {
        t.table.append();
        const auto set = [&](const char *name, std::optional<double> v) {
            if (v)
                t.table.setValue(t.field(name), N(*v));
        };
        set("A", row.a);
        set("I", row.i);
        set("B", row.b);
        set("C", 0.1);
        set("D", row.d);
        set("W", row.w);
        t.table.post();
    }
    t.replaceDoubleInFile(12385.5, std::numeric_limits<double>::infinity());
    t.replaceDoubleInFile(12386.5, std::numeric_limits<double>::quiet_NaN());
    rows[40].d = rows[41].d = none;

    // The rules by hand: system-missing first, then Missing1, Missing2, Missing3.
    enum Kind { Valid, System, First, Second, Third };
    const auto kindA = [](std::optional<double> x) {
        if (!x || *x == -214748364)
            return System;
        if (*x == 7)
            return First;
        return *x <= -50 ? Second : *x >= 1e6 ? Third : Valid;
    };
    const auto kindB = [](std::optional<double> x) {
        return !x ? System : *x == 2.5 ? Second : *x == 9 ? Third : Valid;
    };
    const auto kindPlain = [](std::optional<double> x) {
        // no definitions: below -1.6e307 is Missing2, at or above 1.7e308 Missing3
        return !x || *x == -214748364 || *x == kSys ? System : Valid;
    };
    std::vector<RunningStats> expected(5);
    std::int64_t counts[5] = {};
    for (const Row &row : rows) {
        const double w = row.w ? std::nearbyint(*row.w) : 0;
        if (w <= 0)
            continue;
        const std::optional<double> values[5] = {row.a, row.i, row.b, 0.1, row.d};
        const Kind kinds[5] = {kindA(row.a), kindPlain(row.i), kindB(row.b), Valid, kindPlain(row.d)};
        for (int v = 0; v < 5; ++v) {
            if (kinds[v] == Valid)
                expected[std::size_t(v)].add(*values[v], w);
            else
                counts[kinds[v]] += std::int64_t(w);
        }
    }

    const DescriptivesResult result = describe(t, {"A", "I", "B", "C", "D"}, "W");
    ASSERT_TRUE(result.completed);
    ASSERT_EQ(printed(result).size(), 6);
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    for (int v = 0; v < 5; ++v) {
        const RunningStats &e = expected[std::size_t(v)];
        SCOPED_TRACE(v);
        ASSERT_GT(e.n, 50);
        const RunningStats &got = result.rows.at(std::size_t(v)).stats;
        EXPECT_EQ(bits(got.n), bits(e.n));
        EXPECT_EQ(bits(got.mean), bits(e.mean));
        EXPECT_EQ(bits(got.deviations), bits(e.deviations));
        EXPECT_EQ(bits(got.sum), bits(e.sum));
        EXPECT_EQ(bits(got.squares), bits(e.squares));
        EXPECT_EQ(bits(got.min), bits(e.min));
        EXPECT_EQ(bits(got.max), bits(e.max));
    }
    EXPECT_EQ(SysMisCount, counts[System]);
    EXPECT_EQ(Missing1Count, counts[First]);
    EXPECT_EQ(Missing2Count, counts[Second]);
    EXPECT_EQ(Missing3Count, counts[Third]);
    EXPECT_EQ(MissingCaseCount, counts[System] + counts[First] + counts[Second] + counts[Third]);
    EXPECT_GT(counts[First] * counts[Second] * counts[Third], 0);

    // The constant column stays exactly constant: mean 0.1, no spread.
    const RunningStats &constant = result.rows.at(3).stats;
    EXPECT_EQ(constant.mean, 0.1);
    EXPECT_EQ(constant.deviations, 0.0);
    EXPECT_EQ(constant.min, 0.1);
    EXPECT_EQ(constant.max, 0.1);
}

} // namespace
