/*
 * Runs the bootstrap on small tables whose resamples are listed by hand or drawn by the program's
 * generator, and compares the outcome with figures from R or worked by hand. A typical fixture
 * test sets options, loads CaseData, calls run() and then reads the returned result, the global
 * PageLines and BOOT1.CSV in a temporary folder. The stop flag, the page and the index source are
 * global too, so setup and teardown clear them around each test. Options and index source must be
 * in place before run(), because the draws happen inside it. Other tests call the helpers for
 * intervals, seeds, file output and single statistics directly.
 */
#include "stats/more/bootstrap.h"

#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "analysis/page_buffer.h"
#include "core/interaction.h"
#include "core/message_table.h"
#include "core/random_generator.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "qstring_print.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Twenty resamples of four rows, as row indexes 0..3, read in order; R's
// checks below take the same string:
//   idx <- as.integer(strsplit("1203...", "")[[1]]); m <- matrix(x[idx + 1], 20, byrow = TRUE)
const std::string kListed = "12033100032012210210221122202311132020221332331122000323211031321232120012102123";
// A digit d of kListed picks kValues[d]: the first row 1203 gives 5, 7, 2, 10, with mean 6 and
// median 6.
const std::vector<double> kValues = {2, 5, 7, 10};

// The sorted resample means and medians (R: sort(apply(m, 1, mean)), median).
const std::vector<double> kMeans = {4.00, 4.00, 4.50, 4.75, 4.75, 4.75, 5.25, 5.75, 5.75, 6.00,
                                    6.00, 6.00, 6.00, 6.75, 7.25, 7.25, 7.25, 7.50, 8.00, 8.00};
// Ascending, because a run returns its estimates sorted and the tests compare whole vectors.
// Quarters and halves are exact in binary, so plain equality holds.
const std::vector<double> kMedians = {3.5, 3.5, 3.5, 4.5, 4.5, 5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7.5, 8.5, 8.5, 8.5};

class BootstrapTest : public ::testing::Test
{
protected:
    OptionSet opt{*FindDialogTable(QStringLiteral("opBootstrap"))};
    QTemporaryDir folder;
    // Counts the calls of the index source, which shows how many draws a run made and lets a test
    // raise the stop flag at an exact draw.
    std::size_t drawn = 0;

    void SetUp() override
    {
        InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
        // A flag left set by a cancelled run would stop the next one, so it is cleared both here
        // and in TearDown.
        StopRequested = false;
        PageLines.clear();
        opt.setValue("NumberOfSamples", 20);
        opt.setText("Seed", "7");
        opt.setChecked("SameSize", true);
    }
    void TearDown() override
    {
        // The installed source may hold a pointer to this fixture or a reference to a local of the
        // test, so an empty function replaces it before the fixture goes away.
        SetResampleIndexSource({});
        StopRequested = false;
        CaseData.reset();
        VarSummary.reset();
        InteractionService::instance().setMode(InteractionService::Mode::Automatic);
    }

    // Indexes from a listed string of digits, in order.
    void listIndexes(const std::string &digits)
    {
        drawn = 0;
        // The bound passed in is ignored, so the digits must stay below the number of loaded rows.
        // The string is copied into the lambda, and the remainder starts it over when a run draws
        // more than it holds: "0123" serves 0, 1, 2, 3, 0 and so on.
        SetResampleIndexSource([this, digits](std::uint32_t) -> std::uint32_t {
            return std::uint32_t(digits.at(drawn++ % digits.size()) - '0');
        });
    }
    void loadValues(const std::vector<double> &x)
    {
        // The matrix counts rows and columns from 1, hence i + 1 below. Column 2 keeps its 0, and
        // CaseCount is a separate global that has to follow the matrix size.
        NewMatrix(CaseData, std::int64_t(x.size()), 2, 0.0);
        for (std::size_t i = 0; i < x.size(); ++i)
            CaseData->SetValue(std::int64_t(i + 1), 1, x[i]);
        CaseCount = std::int64_t(x.size());
    }
    void loadPairs(const std::vector<std::pair<double, double>> &pairs)
    {
        NewMatrix(CaseData, std::int64_t(pairs.size()), 2, 0.0);
        for (std::size_t i = 0; i < pairs.size(); ++i)
            CaseData->SetPair(std::int64_t(i + 1), pairs[i].first, pairs[i].second);
        CaseCount = std::int64_t(pairs.size());
    }
    // Mode 1 resamples a single column, mode 2 whole pairs, and mode 3 draws x and y separately.
    // The input only points at opt, so a setting changed between two runs counts for the second.
    BootstrapResult run(int mode)
    {
        BootstrapInput input;
        input.options = &opt;
        input.mode = mode;
        input.xName = "X";
        input.yName = "Y";
        input.xCaption = "Score";
        input.csvFolder = folder.path();
        return RunBootstrap(input);
    }
    // Gives an empty array when the file cannot be opened, which is how the tests see that a run
    // saved nothing.
    QByteArray samplesFile() const
    {
        QFile f(folder.filePath("BOOT1.CSV"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(BootstrapTest, MeanOfListedResamplesGivesEstimatesIntervalsHistogramAndFile)
{
    listIndexes(kListed);
    loadValues(kValues);
    opt.setItem("Estimator1", 0);
    opt.setChecked("ConfidenceInterval", true);
    opt.setValue("ConfidenceWidth", 80);
    opt.setChecked("GraphicHistogram", true);
    opt.setChecked("SaveBoot", true);
    const BootstrapResult r = run(1);

    ASSERT_EQ(r.outcome, BootstrapResult::Outcome::Completed);
    EXPECT_EQ(drawn, 80u);  // one draw per row
    EXPECT_EQ(r.estimates, kMeans);
    EXPECT_EQ(PageLines.value(0), "\r\n  Using  20 subsampling with 4 observations  (Seed = 7)");
    EXPECT_EQ(PageLines.value(1), "\r\n  Mean =    6.000");
    // R: quantile(means, c(a, 1 - a), type = 4); bias-corrected fractions
    // from the A&S 26.2.22 quantile and the normal tail with p0 = 9/20:
    // 80: (0.0631348, 0.8487935) -> 4, 7.25; 90: (0.0291559, 0.9185883)
    EXPECT_TRUE(PageLines.contains(GetIntlString(374) + GetIntlString(375)));
    // The percentile interval reads position N p of the sorted means: 20 x 0.1 = 2 gives 4.00 and
    // 20 x 0.9 = 18 gives 7.50. The bias-corrected fractions lead to positions 1.26 and 16.98,
    // each between two equal means, hence 4.00 and 7.25.
    EXPECT_TRUE(PageLines.contains("    80.0%    [     4.000,     7.500]       [     4.000,     7.250]"));
    // (the 90 row's lower fraction has N p = 0.58, k = 0: no value there)
    EXPECT_TRUE(PageLines.contains("    90.0%    [     4.000,     8.000]       " + QString(20, u' ')));
    // 0.45 is the share of resample means below the observed 6, which is 9 of 20. With p0 under
    // one half both fractions move down from 0.1 and 0.9.
    const auto [pl, pu] = BiasCorrectedFractions(80, 0.45);
    EXPECT_NEAR(pl, 0.063134782933983793, 1e-7);
    EXPECT_NEAR(pu, 0.848793530223862502, 1e-7);
    // Trunc(20 x 0.025) = 0: no 95 or 99 row
    for (const QString &line : PageLines)
        EXPECT_FALSE(line.startsWith("    95.0%") || line.startsWith("    99.0%")) << qPrintable(line);

    // the histogram: R mean(means) = 5.975, var(means) = 1.6375
    ASSERT_EQ(r.charts.size(), 1u);
    const GraphPage &h = r.charts.front();
    EXPECT_EQ(h.GraphType, 2);
    EXPECT_NEAR(h.stat(1, 1), 5.975, 1e-12);
    EXPECT_NEAR(h.stat(1, 2), 1.6375, 1e-12);
    // 20 is the number of resamples; the 4 and 8 that follow match the smallest and largest value
    // of kMeans.
    EXPECT_EQ(h.stat(1, 3), 20);
    EXPECT_EQ(h.stat(1, 4), 4);
    EXPECT_EQ(h.stat(1, 5), 8);
    EXPECT_EQ(h.label(2), GetIntlString(841) + "mean\r\nScore");

    QByteArray expected = "NUM,ESTIMATOR,PROB\r\n";
    // NUM counts from 1 in sorted order and the estimate has four decimals. The mean comes without
    // a probability, so each row ends in a bare comma.
    for (std::size_t i = 0; i < kMeans.size(); ++i)
        expected += QByteArray::number(qulonglong(i + 1)) + ',' + QByteArray::number(kMeans[i], 'f', 4) + ",\r\n";
    EXPECT_EQ(samplesFile(), expected);
}

TEST_F(BootstrapTest, MedianHasPercentileIntervalsOnly)
{
    listIndexes(kListed);
    loadValues(kValues);
    opt.setItem("Estimator1", 1);
    opt.setChecked("ConfidenceInterval", true);
    opt.setValue("ConfidenceWidth", 80);
    const BootstrapResult r = run(1);
    EXPECT_EQ(r.estimates, kMedians);
    EXPECT_EQ(PageLines.value(1), "\r\n  Median =    6.000");
    // Text 374 is followed directly by the line end here, while the heading for the mean goes on
    // with text 375 for the bias-corrected column.
    EXPECT_TRUE(PageLines.contains(GetIntlString(374) + "\r\n"));
    // R: quantile(medians, c(.1, .9), type = 4) = 3.5, 8.5
    EXPECT_TRUE(PageLines.contains("    80.0%    [     3.500,     8.500]"));
}

TEST(BootstrapIntervals, RowsAndFractions)
{
    const std::vector<double> w92 = {90, 92, 95, 99};
    // The requested width joins 90, 95 and 99 in ascending order; one that is already there, such
    // as 95, is not repeated.
    EXPECT_EQ(ConfidenceRowWidths(92), w92);
    EXPECT_EQ(ConfidenceRowWidths(95), std::vector<double>({90, 95, 99}));
    EXPECT_EQ(ConfidenceRowWidths(50), std::vector<double>({50, 90, 95, 99}));

    // N = 1000 at w = 95 reads between positions 25/26 and 975/976 (R type 4).
    std::vector<double> e(1000);
    // Estimate k has the value k, so each result below is also the position read: 1000 x 0.0255 =
    // 25.5 lies halfway between 25 and 26.
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = double(i + 1);
    EXPECT_DOUBLE_EQ(EstimateAtFraction(e, 0.025), 25);
    EXPECT_DOUBLE_EQ(EstimateAtFraction(e, 0.975), 975);
    EXPECT_DOUBLE_EQ(EstimateAtFraction(e, 0.0255), 25.5);

    // p0 = .999 at w = 99: the upper fraction rounds to 1, which reads no
    // estimate: the bias-corrected interval is blank, the row stays.
    const QStringList lines = ConfidenceIntervalLines(e, 99, 3, 0.999);
    // One heading and the rows 90, 95 and 99. In the last row the positions 1000 x 0.005 = 5 and
    // 1000 x 0.995 = 995 still give a percentile interval.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.last().startsWith("    99.0%    [     5.000,   995.000]"));
    EXPECT_TRUE(lines.last().endsWith(QString(7 + 20, u' '))) << qPrintable(lines.last());
}

TEST_F(BootstrapTest, RandomResamplingDrawsXAndYApartAndSwapsPairedRows)
{
    // x from draws 0, 1, 2; y from 2, 1, 0; the rows with a third draw of 1 swapped
    listIndexes("021110201");
    // The x and y values do not overlap, so a missing or extra swap changes the difference of the
    // means.
    loadPairs({{1, 10}, {2, 20}, {3, 30}});
    opt.setItem("Estimator2", 13);  // MEANC
    opt.setValue("NumberOfSamples", 1);
    const BootstrapResult r = run(3);
    // Each row takes three draws, for x, for y and for the swap. 021 picks x = 1 and y = 30 and
    // swaps them to (30, 1); 110 leaves (2, 20) as it is.
    EXPECT_EQ(drawn, 9u);
    // rows (30, 1), (2, 20), (10, 3): (30 + 2 + 10) / 3 - (1 + 20 + 3) / 3
    ASSERT_EQ(r.estimates.size(), 1u);
    EXPECT_DOUBLE_EQ(r.estimates[0], 6);
    // The observed value comes from the rows as loaded: mean x 2 less mean y 20.
    EXPECT_DOUBLE_EQ(r.observed, -18);

    // mode 2 draws whole rows, one draw each
    listIndexes("201");
    loadPairs({{1, 10}, {2, 20}, {3, 30}});
    PageLines.clear();
    const BootstrapResult pairs = run(2);
    EXPECT_EQ(drawn, 3u);
    // 201 picks each row once in another order, so the difference of the means equals the observed
    // one.
    EXPECT_DOUBLE_EQ(pairs.estimates.at(0), -18);
}

TEST_F(BootstrapTest, PearsonRAndPowerWithTheProgramsGenerator)
{
    std::vector<std::pair<double, double>> same;
    // 7 and 50 share no factor, so i * 7 % 50 takes each value from 0 to 49 once. As x equals y in
    // every row, r is 1 in any resample that holds two different values.
    for (int i = 1; i <= 50; ++i)
        same.push_back({double(i * 7 % 50), double(i * 7 % 50)});
    opt.setItem("Estimator2", 8);  // R
    opt.setValue("NumberOfSamples", 1000);
    opt.setText("Seed", "12345");
    opt.setChecked("PowerAnal", true);
    opt.setText("AlphaLevel", "0.02");
    loadPairs(same);
    // This test installs no index source, so the rows come from the program's own generator,
    // started from the seed above.
    const BootstrapResult boot = run(2);
    double sum = 0;
    for (double e : boot.estimates)
        sum += e;
    EXPECT_NEAR(sum / 1000, 1, 1e-9);
    // every r is 1, p 0: each level rejects every resample in the high
    // tail and both tails (by hand: 1000 of 1000)
    // alpha .02 joins the three levels in order
    const std::vector<double> levels = {0.01, 0.02, 0.05, 0.1};
    // indexOf gives -1 when the heading is absent, which makes at 0 and fails the assertion;
    // otherwise at is the first row below the heading.
    int at = int(PageLines.indexOf(GetIntlString(380))) + 1;
    ASSERT_GT(at, 0);
    const QString prefix = GetIntlString(840);
    for (double level : levels) {
        const QString line = PageLines.value(at++);
        ASSERT_TRUE(line.startsWith(prefix)) << qPrintable(line);
        // The level fills the six characters after the prefix. The rest of the line is three
        // percentages, which splitting at the percent signs separates.
        EXPECT_DOUBLE_EQ(line.mid(prefix.size(), 6).trimmed().toDouble(), level) << qPrintable(line);
        const QStringList percents = line.mid(prefix.size() + 6).split(u'%', Qt::SkipEmptyParts);
        ASSERT_EQ(percents.size(), 3) << qPrintable(line);
        EXPECT_EQ(percents[0].trimmed().toDouble(), 0) << qPrintable(line);
        EXPECT_EQ(percents[1].trimmed().toDouble(), 100) << qPrintable(line);
        EXPECT_EQ(percents[2].trimmed().toDouble(), 100) << qPrintable(line);
    }
    // The table ends after four rows, so the added level appears once and nothing follows it.
    EXPECT_FALSE(PageLines.value(at).startsWith(prefix));

    // random resampling: no relation left
    PageLines.clear();
    loadPairs(same);
    opt.setChecked("PowerAnal", false);
    const BootstrapResult random = run(3);
    sum = 0;
    for (double e : random.estimates)
        sum += e;
    // For unrelated columns of 50 rows r spreads by about 1/7, and the mean of 1000 such values by
    // about 0.005, so 0.1 leaves a wide margin for other seeds.
    EXPECT_LT(std::fabs(sum / 1000), 0.1);
}

TEST_F(BootstrapTest, SameSeedSameRunAndEveryValueFromThePopulation)
{
    const std::vector<double> x = {1.5, 2, 3.25, 4, 8, 9.5, 11, 12};
    opt.setValue("NumberOfSamples", 200);
    // With SameSize off, SampleSize sets the rows per resample. Drawing with replacement is what
    // allows 12 rows from 8 values.
    opt.setChecked("SameSize", false);
    opt.setValue("SampleSize", 12);  // more rows than the population
    opt.setItem("Estimator1", 2);
    opt.setChecked("SaveBoot", true);
    std::vector<double> seen;
    // Wraps the generator instead of replacing it: each index is noted and passed on unchanged, so
    // the seed still determines the run.
    SetResampleIndexSource([&seen](std::uint32_t n) {
        const std::uint32_t j = RandomBelow(n);
        seen.push_back(j);
        return j;
    });
    // Loads the data and clears the page for each call, so that the seed is the only input that
    // changes. The page and the samples file are returned together and compared as one value.
    const auto once = [&](const QString &seed) {
        opt.setText("Seed", seed);
        loadValues(x);
        PageLines.clear();
        const BootstrapResult r = run(1);
        return std::make_pair(PageLines, samplesFile());
    };
    const auto first = once("99");
    // seen keeps growing with later calls, so the count is checked right after the first run: 200
    // resamples of 12 rows are 2400 draws.
    EXPECT_EQ(seen.size(), 200u * 12u);
    for (double j : seen)
        EXPECT_LT(j, 8);
    EXPECT_EQ(once("99"), first);
    EXPECT_NE(once("100"), first);
    // a negative seed runs as its unsigned value
    once("-5");
    EXPECT_TRUE(PageLines.value(0).endsWith("(Seed = 4294967291)"));
}

TEST(BootstrapSeeds, SignedAndUnsignedTexts)
{
    // Accepted texts run from -2147483648 to 4294967295, and a negative number is taken modulo
    // 2^32: 4294967296 - 5 = 4294967291. One step beyond either end, a fraction or a text that is
    // no number gives no value.
    EXPECT_EQ(ParseSeedText("12345"), 12345u);
    EXPECT_EQ(ParseSeedText("4294967295"), 4294967295u);
    EXPECT_EQ(ParseSeedText("-5"), 4294967291u);
    EXPECT_EQ(ParseSeedText("-2147483648"), 2147483648u);
    for (const char *bad : {"", "abc", "4294967296", "-2147483649", "1.5"})
        EXPECT_FALSE(ParseSeedText(bad).has_value()) << bad;
}

TEST_F(BootstrapTest, StatisticsNoResampleCanGiveEndBoundedWithoutChartOrFile)
{
    listIndexes("0123");
    loadValues(kValues);
    opt.setItem("Estimator1", 5);  // SKEWNESS
    opt.setChecked("SameSize", false);
    // The listed digits give rows 0 and 1, then 2 and 3, so each resample holds two different
    // values. It is the size of two, not a lack of spread, that leaves the skewness without a
    // value.
    opt.setValue("SampleSize", 2);
    opt.setChecked("GraphicHistogram", true);
    opt.setChecked("SaveBoot", true);
    const BootstrapResult r = run(1);
    EXPECT_EQ(r.outcome, BootstrapResult::Outcome::NoValidResample);
    // The run gives up after kMaxFailedResamples failures instead of redrawing for ever, and each
    // failure used two draws.
    EXPECT_EQ(drawn, std::size_t(2 * kMaxFailedResamples));
    // The heading and the observed statistic are already on the page when resampling fails, so the
    // message is the third line.
    EXPECT_EQ(PageLines.size(), 3);
    EXPECT_EQ(PageLines.last(), GetIntlString(19));
    EXPECT_TRUE(r.charts.empty());
    EXPECT_TRUE(samplesFile().isEmpty());
}

TEST_F(BootstrapTest, InvalidObservedStatisticAndCancelLeaveNoChartOrFile)
{
    opt.setChecked("GraphicHistogram", true);
    opt.setChecked("SaveBoot", true);
    // VARI on groups that no case has: the filter leaves nothing
    loadPairs({{1, 4}, {2, 9}, {1, 6}, {2, 15}});
    opt.setItem("Estimator2", 16);
    opt.setText("Value1", "3");
    opt.setText("Value2", "4");
    BootstrapResult r = run(2);
    EXPECT_EQ(r.outcome, BootstrapResult::Outcome::InvalidEstimator);
    // The run ends at the observed statistic, before the heading is written, so the message stands
    // alone.
    EXPECT_EQ(PageLines, QStringList{GetIntlString(514)});

    // Cancel after the first 15 resamples
    PageLines.clear();
    loadValues(kValues);
    drawn = 0;
    SetResampleIndexSource([this](std::uint32_t n) -> std::uint32_t {
        // With four rows a resample, draw 60 is the last row of the fifteenth, so the flag goes up
        // with five resamples still to come.
        if (++drawn == 60)
            StopRequested = true;
        // The remainders run 1, 2, 3, 0, so each resample holds every row once and none is
        // discarded.
        return std::uint32_t(drawn % n);
    });
    r = run(1);
    EXPECT_EQ(r.outcome, BootstrapResult::Outcome::Cancelled);
    ASSERT_EQ(PageLines.size(), 3);
    EXPECT_EQ(PageLines.last(), GetIntlString(18));
    EXPECT_TRUE(r.charts.empty());
    EXPECT_TRUE(samplesFile().isEmpty());
}

TEST(BootstrapSamplesFile, NumbersIgnoreTheLocale)
{
    QTemporaryDir folder;
    // The default locale belongs to the whole process, so it is kept here and put back after the
    // loop for the tests that follow.
    const QLocale before;
    for (const char *name : {"en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        const QString path = folder.filePath("BOOT1.CSV");
        // A German decimal comma would split a number into two columns of the file. The returned
        // text is empty on success, and a missing probability leaves its column blank.
        EXPECT_TRUE(WriteBootstrapSamples(path, {0.5, 1234.5}, {0.25, SystemMissingValue}).isEmpty());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), "NUM,ESTIMATOR,PROB\r\n1,0.5000,0.2500\r\n2,1234.5000,\r\n") << name;
        // The second call replaces the file. -0.00001 rounds to 0.0000 without a minus sign, the
        // nine-digit value is written without decimals, and an empty probability list leaves the
        // last column blank.
        EXPECT_TRUE(WriteBootstrapSamples(path, {-0.00001, 123456789}, {}).isEmpty());
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), "NUM,ESTIMATOR,PROB\r\n1,0.0000,\r\n2,123456789,\r\n") << name;
    }
    QLocale::setDefault(before);
    // a folder that does not exist: an error, nothing written
    EXPECT_FALSE(WriteBootstrapSamples(folder.filePath("none/BOOT1.CSV"), {1}, {}).isEmpty());
}

// Observed statistics against R on small samples.
TEST_F(BootstrapTest, StatisticsAgreeWithR)
{
    struct Case
    {
        int code;
        std::vector<std::pair<double, double>> rows;
        double group1, group2, expected;
        const char *source;
    };
    const std::vector<std::pair<double, double>> xy = {{3, 2}, {5, 6}, {2, 1}, {8, 5}, {6, 4}, {7, 4}};
    // Here the first column is the group and the second the value: group 1 holds 4, 6, 11 with
    // variance 13, group 2 holds 9, 15, 10 with variance 10.33.
    const std::vector<std::pair<double, double>> groups = {{1, 4}, {2, 9}, {1, 6}, {2, 15}, {1, 11}, {2, 10}};
    const Case cases[] = {
        {1, xy, 0, 0, 5.166666666666667, "mean(x)"},
        {3, xy, 0, 0, 5.3666666666666663, "var(x)"},
        {22, xy, 0, 0, 2.4227185592617446, "t.test(x, y, paired = TRUE)"},
        {24, xy, 0, 0, 1.5000000000000004, "mean(x) - mean(y)"},
        {19, xy, 0, 0, 0.75734971797560324, "cor(x, y)"},
        {27, groups, 1, 2, 2.6666666666666661, "var(v[g == 1]) - var(v[g == 2])"},
        {23, groups, 1, 2, 1.553797192134712, "abs(t.test(v[g == 1], v[g == 2])$statistic)"},
    };
    for (const Case &c : cases) {
        loadPairs(c.rows);
        EXPECT_NEAR(BootstrapStatistic(c.code, c.group1, c.group2), c.expected, 1e-9) << c.source;
    }
}

// The t-test codes on samples where t cannot be formed (by hand).
TEST_F(BootstrapTest, TTestCodesOnDegenerateSamples)
{
    struct Case
    {
        int code;
        std::vector<std::pair<double, double>> rows;
        double expected;  // SystemMissingValue: the resample is discarded
    };
    const double M = SystemMissingValue;
    const std::vector<std::pair<double, double>> constantX = {{5, 1}, {5, 2}, {5, 6}};
    // All differences are 2, so their standard deviation is 0 and t has no divisor. The mean
    // difference is still 2, and the two variances are equal.
    const std::vector<std::pair<double, double>> equalDifferences = {{3, 1}, {5, 3}, {9, 7}};
    const std::vector<std::pair<double, double>> oneCaseGroup = {{1, 4}, {2, 9}, {2, 15}};
    const Case cases[] = {
        {22, constantX, M},
        {24, constantX, 5 - 3.0},
        {26, constantX, 0 - 7.0},         // var(5, 5, 5) - var(1, 2, 6)
        {22, equalDifferences, M},
        {24, equalDifferences, 2},
        {26, equalDifferences, 0},
        {23, oneCaseGroup, M},
        {25, oneCaseGroup, 4 - 12.0},     // group 1 mean 4, group 2 mean 12
        {27, oneCaseGroup, M},            // a variance needs two cases
    };
    for (const Case &c : cases) {
        loadPairs(c.rows);
        const double v = BootstrapStatistic(c.code, 1, 2);
        // The missing marker must come back exactly, since that is what marks a resample as
        // discarded; a tolerance is for computed values only.
        if (c.expected == M)
            EXPECT_EQ(v, M) << c.code;
        else
            EXPECT_NEAR(v, c.expected, 1e-12) << c.code;
    }
}

TEST_F(BootstrapTest, EveryCodeComputesOnAPairSample)
{
    const std::vector<std::pair<double, double>> rows = {{1, 4}, {2, 9}, {1, 6}, {2, 15}, {1, 11}, {2, 10},
                                                         {3, 7}, {3, 8}, {1, 5}, {2, 12}};
    // Goes through the program's own code table, so a newly added code is tested here without
    // further work, though the count below then has to be raised.
    for (const BootstrapCode &c : BootstrapCodes()) {
        loadPairs(rows);
        const double v = BootstrapStatistic(c.code, 1, 2);
        // Two different failures are caught: NaN or infinity from the arithmetic, and the marker
        // for a statistic that could not be formed.
        EXPECT_TRUE(std::isfinite(v) && v != SystemMissingValue) << c.keyword;
    }
    EXPECT_EQ(BootstrapCodes().size(), 38u);
}

} // namespace
