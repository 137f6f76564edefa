/*
 * Runs the time series engine on short series whose answers are known and checks the transformed
 * values, the printed lines and the chart pages. A test sets options in the fixture's option set
 * and calls run(), which loads the series into the fixture's matrix and hands both to the engine.
 * The engine leaves the transformed series in that same matrix, so column() must be read before
 * the next run refills it. Options stay as set from one run to the next within a test, so a later
 * step starts from the settings of the steps before it.
 */
#include "stats/more/time_series.h"

#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/interaction.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The example series of the correlogram checks.
const std::vector<double> kSeries = {3, 5, 4, 6, 8, 7, 9, 12, 10, 11};

// GoogleTest builds a new fixture object for each test, so option changes do not leak between
// tests; only the interaction service, a singleton, outlives them.
class TimeSeriesTest : public ::testing::Test
{
protected:
    // The table is found by name and dereferenced at once, so the name must be one FindDialogTable
    // knows.
    OptionSet opt{*FindDialogTable(QStringLiteral("opTimeSeries"))};
    vmatrix m;

    // Unchecks the three outputs, so that the line and chart counts in a test depend on the boxes
    // it ticks itself.
    void SetUp() override
    {
        InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
        // Boxes recorded by earlier tests are dropped, as a test here reads the last box shown.
        InteractionService::instance().clearShownBoxes();
        // only what a test asks for
        for (const char *box : {"ACF", "PACF", "GraphPlot2"})
            opt.setChecked(box, false);
    }
    void TearDown() override { InteractionService::instance().setMode(InteractionService::Mode::Automatic); }

    // Init and the refill come first in each call, so a run starts from the raw values and not
    // from what the last transformation left in the matrix. The engine gets pointers to opt and m,
    // not copies.
    TimeSeriesResult run(const std::vector<double> &series)
    {
        m.Init(std::int64_t(series.size()), 2);
        // Matrix rows count from 1 and the vector from 0, hence i + 1. Both columns get the same
        // value.
        for (std::size_t i = 0; i < series.size(); ++i)
            m.SetPair(std::int64_t(i + 1), series[i], series[i]);
        TimeSeriesInput input;
        input.options = &opt;
        input.name = "SALES";
        input.caption = "Monthly sales";
        input.cases = &m;
        input.caseCount = std::int64_t(series.size());
        input.decimals = 0;
        return RunTimeSeries(input);
    }
    // Reads rows 1 to n. Callers pass the result's seriesLength after a transformation, since the
    // series may then be shorter than the rows loaded.
    std::vector<double> column(std::int64_t n, int c = 1) const
    {
        std::vector<double> v;
        for (std::int64_t i = 1; i <= n; ++i)
            v.push_back(m.GetValue(i, c));
        return v;
    }
    static QStringList printed(const TimeSeriesResult &r)
    {
        QStringList lines;
        PrintTimeSeries(r, 0, lines);
        return lines;
    }
};

// ASSERT_EQ ends only this helper, not the test that called it; it keeps the loop from reading
// past the end of a shorter vector.
void expectSeries(const std::vector<double> &actual, const std::vector<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-8) << "value " << i + 1;
}

TEST_F(TimeSeriesTest, TransformationsInTheirOrder)
{
    // One row per setting: settings changes the options after the common reset, and lines stays
    // empty for the sample cases, which print no transformation line.
    struct Case
    {
        const char *title;
        std::function<void(OptionSet &)> settings;
        QStringList lines;                 // the transformation lines
        std::vector<double> series;        // the transformed series
    } cases[] = {
        // R: diff(x, differences = 2)
        {"two differences",
         [](OptionSet &s) {
             // First differences: 2 -1 2 2 -1 2 3 -2 1; differencing these again gives -3 3 0 and
             // so on. Each pass costs one value, so 10 become 8.
             s.setChecked("TakeDifference", true);
             s.setValue("NbDifferences", 2);
         },
         {"\r\nTransformation : differenced (2)"},
         {-3, 3, 0, -3, 3, 1, -5, 3}},
        // R: diff(x, lag = 3)
        {"seasonal lag 3",
         [](OptionSet &s) {
             // Each value is taken from the one three places later: 6 - 3 = 3, 8 - 5 = 3, up to 11
             // - 9 = 2. The lag costs three values, so 7 remain.
             s.setChecked("Seasonality", true);
             s.setValue("NbSeasons", 3);
         },
         {"\r\nTransformation : Seasonally adjusted (lag = 3)"},
         {3, 3, 3, 3, 4, 3, 2}},
        // R: diff(log(x))
        {"log, then a difference",
         [](OptionSet &s) {
             // The log has to come first: the plain differences include -1, which has no log. The
             // first result is ln 5 - ln 3 = .5108.
             s.setChecked("TakeLog", true);
             s.setChecked("TakeDifference", true);
             s.setValue("NbDifferences", 1);
         },
         {"\r\nTransformation : Natural logged", "                 differenced (1)"},
         {0.51082562, -0.22314355, 0.40546511, 0.28768207, -0.13353139, 0.25131443, 0.28768207, -0.18232156,
          0.09531018}},
        // mean(x) = 7.5; then the lag-3 differences of the demeaned series
        {"demeaned and seasonally adjusted",
         [](OptionSet &s) {
             // Subtracting a constant cancels out in a difference, so the values equal those of
             // the plain lag-3 case; only the printed lines show that the mean was removed.
             s.setChecked("RemoveMean", true);
             s.setChecked("Seasonality", true);
             s.setValue("NbSeasons", 3);
         },
         {"\r\nTransformation : Demeaned", "                 Seasonally adjusted (lag = 3)"},
         {3, 3, 3, 3, 4, 3, 2}},
        // by hand: blocks (3 5 4) (6 8 7) (9 12 10), the 10th case dropped
        {"fixed samples of 3, mean",
         [](OptionSet &s) {
             s.setItem("OnWhat", 1);
             s.setValue("BinSize", 3);
             s.setItem("BinStat", 0);
         },
         {},
         {4, 7, 31.0 / 3}},
        {"fixed samples of 3, median",
         [](OptionSet &s) {
             // The sorted blocks are 3 4 5, 6 7 8 and 9 10 12. The last block has median 10
             // against a mean of 31/3, which tells the two statistics apart.
             s.setItem("OnWhat", 1);
             s.setValue("BinSize", 3);
             s.setItem("BinStat", 1);
         },
         {},
         {4, 7, 10}},
        // R: sd(c(3,5,4,6,8)) = sd(c(7,9,12,10,11)) = 1.923538
        {"fixed samples of 5, standard deviation",
         [](OptionSet &s) {
             // The squared deviations of 3 5 4 6 8 from 5.2 add up to 14.8; divided by n - 1 = 4
             // and rooted this gives 1.9235.
             s.setItem("OnWhat", 1);
             s.setValue("BinSize", 5);
             s.setItem("BinStat", 2);
         },
         {},
         {1.9235384061671346, 1.9235384061671346}},
        {"fixed samples of 5, range",
         [](OptionSet &s) {
             // Largest less smallest value: 8 - 3 in the first block and 12 - 7 in the second.
             s.setItem("OnWhat", 1);
             s.setValue("BinSize", 5);
             s.setItem("BinStat", 5);
         },
         {},
         {5, 5}},
        // by hand: the means of the 8 windows of 3
        {"moving samples of 3, mean",
         [](OptionSet &s) {
             s.setItem("OnWhat", 2);
             s.setValue("BinSize", 3);
             s.setItem("BinStat", 0);
         },
         {},
         {4, 5, 6, 7, 8, 28.0 / 3, 31.0 / 3, 11}},
        // an even window: the mean of its two middle values
        {"moving samples of 4, median",
         [](OptionSet &s) {
             // The first window 3 5 4 6 sorts to 3 4 5 6, so its median is (4 + 5) / 2 = 4.5. Ten
             // values give 10 - 4 + 1 = 7 windows.
             s.setItem("OnWhat", 2);
             s.setValue("BinSize", 4);
             s.setItem("BinStat", 1);
         },
         {},
         {4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5}},
        {"moving samples of 2, maximum",
         [](OptionSet &s) {
             s.setItem("OnWhat", 2);
             s.setValue("BinSize", 2);
             s.setItem("BinStat", 4);
         },
         {},
         {5, 5, 6, 8, 8, 9, 12, 12, 11}},
        // too many: the notice, and the series goes on unchanged
        {"eleven differences of ten values",
         [](OptionSet &s) {
             // The refused differencing does not stop the seasonal step, which works on the
             // original values: 4 - 3 = 1, 6 - 5 = 1, 8 - 4 = 4.
             s.setChecked("TakeDifference", true);
             s.setValue("NbDifferences", 11);
             s.setChecked("Seasonality", true);
             s.setValue("NbSeasons", 2);
         },
         {"\r\n*** Too many differencing ***", "\r\nTransformation : Seasonally adjusted (lag = 2)"},
         {1, 1, 4, 1, 1, 5, 1, -1}},
        {"a seasonal lag of eleven",
         [](OptionSet &s) {
             // With this lag refused and nothing else asked for, all ten original values must come
             // back.
             s.setChecked("Seasonality", true);
             s.setValue("NbSeasons", 11);
         },
         {"\r\n*** unable to desseasonize series ***"},
         kSeries},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The switches are cleared because opt keeps the previous case's choices. Counts such as
        // BinSize may stay, since each case that turns a step on also sets its count.
        opt.setItem("OnWhat", 0);
        for (const char *box : {"TakeLog", "RemoveMean", "TakeDifference", "Seasonality"})
            opt.setChecked(box, false);
        c.settings(opt);
        const TimeSeriesResult r = run(kSeries);
        // The refusals above are reported only as printed lines, so notice is 0 for those cases
        // too.
        EXPECT_EQ(r.notice, 0);
        EXPECT_EQ(r.transformLines, c.lines);
        EXPECT_EQ(r.seriesLength, std::int64_t(c.series.size()));
        expectSeries(column(r.seriesLength), c.series);
    }
}

TEST_F(TimeSeriesTest, SeriesThatCannotGoOn)
{
    // a value not above 0 cannot be logged: the notice and nothing else
    opt.setChecked("TakeLog", true);
    // A correlogram and a chart are asked for on purpose: their absence below shows that a stopped
    // series skips the later output.
    opt.setChecked("ACF", true);
    opt.setChecked("GraphPlot2", true);
    TimeSeriesResult r = run({1, 2, 0, 4});
    EXPECT_EQ(r.notice, 179);
    EXPECT_TRUE(r.charts.empty());
    EXPECT_EQ(printed(r), QStringList({"\r\n*** Unable to take natural log of the series ***"}));

    // moving samples of 12 over 10 values leave no value
    opt.setChecked("TakeLog", false);
    opt.setItem("OnWhat", 2);
    // 10 - 12 + 1 is below 1, so there is no full window; the length is expected to be 0, not
    // negative.
    opt.setValue("BinSize", 12);
    r = run(kSeries);
    EXPECT_EQ(r.notice, 19);
    EXPECT_EQ(r.seriesLength, 0);
    EXPECT_TRUE(r.charts.empty());
    EXPECT_EQ(printed(r), QStringList({"\r\n*** Unable to calculate this statistic ***"}));

    // as do ten differences of ten values; the transformation line stays
    opt.setItem("OnWhat", 0);
    opt.setChecked("TakeDifference", true);
    // Ten is still accepted where eleven is refused as too many, but it uses up all ten values, so
    // the run ends with the empty-series message after the transformation line.
    opt.setValue("NbDifferences", 10);
    r = run(kSeries);
    EXPECT_EQ(r.seriesLength, 0);
    EXPECT_EQ(printed(r), QStringList({"\r\nTransformation : differenced (10)",
                                       "\r\n*** Unable to calculate this statistic ***"}));
}

// The bars of the correlogram lines, worked by hand: "*" from 20 to 20 +
// round(20 r), "." at 20 -+ round(39.2 SE), nothing outside 1..40.
TEST_F(TimeSeriesTest, CorrelogramBars)
{
    // Positions count from 1 and must lie in 1..40, as they index the string directly. A later
    // mark overwrites an earlier one, so dots go after stars.
    const auto bar = [](std::initializer_list<std::pair<int, char>> marks) {
        QString b(40, u' ');
        for (const auto &[position, c] : marks)
            b[position - 1] = QLatin1Char(c);
        return b;
    };
    // Makes a run of stars, both ends included, for the bars too long to spell out mark by mark.
    const auto stars = [](int from, int to) {
        std::vector<std::pair<int, char>> v;
        for (int p = from; p <= to; ++p)
            v.push_back({p, '*'});
        return v;
    };
    struct Case
    {
        double r, se;
        QString expected;
    } cases[] = {
        {0, 0.1, bar({{20, '*'}, {16, '.'}, {24, '.'}})},
        {0.5, 0.1, [&] {
             QString b = bar({{16, '.'}});
             for (auto [p, c] : stars(20, 30))
                 b[p - 1] = QLatin1Char(c);
             b[23] = u'.';  // 24 over the star
             return b;
         }()},
        // r = -1: the stars are cut at position 1; SE .5 puts one dot at 40
        {-1, 0.5, [&] {
             // round(39.2 * .5) = 20, so the left dot would fall on position 0 and is left out,
             // while the right one lands on 40.
             QString b(40, u' ');
             for (auto [p, c] : stars(1, 20))
                 b[p - 1] = QLatin1Char(c);
             b[39] = u'.';
             return b;
         }()},
        // -0.975 reaches position 0 (20 - 19.5 rounds to 20 - 20)
        {-0.975, 0.01, [&] {
             QString b(40, u' ');
             for (auto [p, c] : stars(1, 20))
                 b[p - 1] = QLatin1Char(c);
             // round(39.2 * .01) = 0 puts both dots on position 20, where they replace the star.
             b[19] = u'.';
             return b;
         }()},
        // a standard error of 1 puts both dots outside
        {0, 1, bar({{20, '*'}})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CorrelogramBar(c.r, c.se), c.expected) << c.r << " " << c.se;
}

TEST_F(TimeSeriesTest, LagsOneValueAndAnAlternatingSeries)
{
    opt.setChecked("ACF", true);
    opt.setChecked("PACF", true);
    // The lag count is a request: the engine cuts it to the number of values.
    opt.setValue("NBLag", 10);
    // LAG=10 on 6 values computes 6 lags
    TimeSeriesResult r = run({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(r.nbLags, 6);

    // one value is not empty: lag 1 with r = 0, SE = 1 and both dots outside
    r = run({5});
    EXPECT_EQ(r.notice, 0);
    EXPECT_EQ(r.nbLags, 1);
    QStringList lines = printed(r);
    ASSERT_EQ(lines.size(), 10);
    // The star sits at position 20 for r = 0. With SE = 1 the dots would be at -19 and 59, so the
    // bar shows neither.
    const QString flat = "     1    .000  1.000  1.000     " + QString(19, u' ') + '*' + QString(20, u' ');
    // With one lag each correlogram has a single row: index 3 is that of the ACF and index 7 that
    // of the PACF.
    EXPECT_EQ(lines[3], flat);
    EXPECT_EQ(lines[7], flat);
    EXPECT_EQ(lines[9], "VALID CASES: 1     MISSING CASES: 0");

    // 1, -1, ... (50 values). R: acf -.98 at lag 1, SE sqrt(1/50); round(39.2 * .141421) = 6:
    // stars from 0 (cut at 1) to 20, dots at 14 and 26
    std::vector<double> alternating;
    // The mean is 0, so the lag-1 value is 49 products of -1 over 50 squares of 1, that is -.98.
    for (int i = 0; i < 50; ++i)
        alternating.push_back(i % 2 == 0 ? 1 : -1);
    opt.setValue("NBLag", 1);
    r = run(alternating);
    // The values are indexed by lag. At lag 1 no shorter lag is there to be partialled out, so
    // both coefficients agree.
    EXPECT_NEAR(r.acfValues[1], -0.98, 1e-12);
    EXPECT_NEAR(r.pacfValues[1], -0.98, 1e-12);
    lines = printed(r);
    // Stars fill 1 to 13, the dot replaces the star at 14, stars go on to 20, and the right dot
    // follows at 26: 40 characters in all.
    QString bar = QString(13, u'*') + '.' + QString(6, u'*') + QString(5, u' ') + '.' + QString(14, u' ');
    // R: 2 * pt(-.98 / sqrt(1/50), 50) < .0005
    EXPECT_EQ(lines[3], "     1   -.980   .141   .000     " + bar);
}

TEST_F(TimeSeriesTest, CorrelogramsAreTheSameWithTheDescriptiveBlock)
{
    opt.setChecked("ACF", true);
    opt.setChecked("PACF", true);
    opt.setValue("NBLag", 4);
    // Taken before DescStat is ticked, as the reference for the second run.
    const QStringList without = printed(run(kSeries));
    opt.setChecked("DescStat", true);
    const TimeSeriesResult r = run(kSeries);
    // the series back in case order
    expectSeries(column(10), kSeries);
    const QStringList with = printed(r);
    ASSERT_EQ(r.descriptiveLines.size(), 5);
    // R: mean(x) 7.5, median 7.5, sd 3.02765
    EXPECT_TRUE(r.descriptiveLines[0].startsWith("\r\n   Mean          7.500")) << r.descriptiveLines[0].toStdString();
    EXPECT_TRUE(r.descriptiveLines[1].contains("Std Dev       3.028")) << r.descriptiveLines[1].toStdString();
    // The descriptive block takes the first five lines; what follows must match the plain run line
    // for line.
    EXPECT_EQ(with.mid(5), without);
}

TEST_F(TimeSeriesTest, ChartPages)
{
    opt.setChecked("GraphPlot2", true);
    // 8 values: 0 to 9 by 1; 25 values: 0 to 26 by 2
    for (const int n : {8, 25}) {
        // A constant series will do here, since these checks concern counts and the time axis,
        // which runs from 0 to n + 1.
        const TimeSeriesResult r = run(std::vector<double>(std::size_t(n), 1.0));
        ASSERT_EQ(r.charts.size(), 1u);
        const GraphPage &p = r.charts[0];
        EXPECT_EQ(p.GraphType, 18);
        EXPECT_EQ(p.GType, 8);
        EXPECT_EQ(p.GNbX, 2);
        EXPECT_EQ(p.GnbY, n);
        EXPECT_EQ(p.DataNbX, 1);
        EXPECT_EQ(p.GXmin, 0);
        EXPECT_EQ(p.GXMax, n + 1);
        EXPECT_EQ(p.GXGap, n == 8 ? 1 : 2);
        EXPECT_EQ(p.Option1, 0);
    }

    // demeaned from -1 to 3: -4.2 to 4.2, which the axis rounds to -5 to 5 by 1
    opt.setChecked("RemoveMean", true);
    // The mean is 1, so the plotted values are -1 -1 -1 3.
    TimeSeriesResult r = run({0, 0, 0, 4});
    EXPECT_EQ(r.charts[0].GYmin, -5);
    EXPECT_EQ(r.charts[0].GYmax, 5);
    EXPECT_EQ(r.charts[0].GYgap, 1);
    // Without this the control statistics below would be those of the demeaned series, with a mean
    // of 0 instead of 7.5.
    opt.setChecked("RemoveMean", false);

    // the control-limit statistics by Base (R: mean and sd of the rows used; qt(.975, 99999) = 1.959988)
    opt.setChecked("ControlBars", true);
    opt.setChecked("ShowZone", true);
    opt.setText("ConfidenceWidth", "95");
    struct Case
    {
        // Where the mean and deviation come from: 0 the whole series, 1 the rows BarMin to BarMax,
        // 2 the values entered, 3 the entered mean with a deviation taken from the two
        // specification limits.
        int base;
        std::function<void(OptionSet &)> settings;
        double mean, sd;
        int rows;
    } cases[] = {
        {0, [](OptionSet &) {}, 7.5, 3.0276503540974917, 4},
        {1,
         [](OptionSet &s) {
             // Rows 2 to 5 hold 5 4 6 8: the mean is 23 / 4 = 5.75 and the deviation sqrt(8.75 /
             // 3) = 1.7078.
             s.setValue("BarMin", 2);
             s.setValue("BarMax", 5);
         },
         5.75, 1.707825127659933, 4},
        {2,
         [](OptionSet &s) {
             s.setText("DefinedMean", "50");
             s.setText("DefinedSD", "2");
         },
         50, 2, 4},
        // (62 - 38) / 6
        {3,
         [](OptionSet &s) {
             s.setText("DefinedMean", "50");
             s.setText("SpecifiedUSL", "62");
             s.setText("SpecifiedLSL", "38");
         },
         50, 4, 6},
        // a range beyond the series: no mean
        {1, [](OptionSet &s) { s.setValue("BarMin", 50); }, SystemMissingValue, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        opt.setItem("Base", c.base);
        // Nothing is reset between these cases, so their order matters: the last one sets only
        // BarMin and still has the BarMax of 5 from the second.
        c.settings(opt);
        r = run(kSeries);
        const GraphPage &p = r.charts[0];
        // Option1 is 0 without control bars, 1 with them and 3 when the zones are shown as well.
        EXPECT_EQ(p.Option1, 3);
        EXPECT_EQ(p.OptionSingle, 95.0f);
        EXPECT_EQ(p.StatNbX, c.rows);
        EXPECT_EQ(p.StatNbY, 1);
        // Rows of the statistics column: 1 the mean, 2 the half width of the limits, 3 the
        // confidence width in percent, 4 the deviation; with specification limits, 5 the upper and
        // 6 the lower.
        EXPECT_NEAR(p.stat(1, 1), c.mean, 1e-9);
        EXPECT_NEAR(p.stat(4, 1), c.sd, 1e-9);
        // the quantile is found in steps of .0001
        EXPECT_NEAR(p.stat(2, 1), 1.959988 * c.sd, 1e-4 * c.sd);
        EXPECT_EQ(p.stat(3, 1), 95);
        if (c.rows == 6) {
            EXPECT_EQ(p.stat(5, 1), 62);
            EXPECT_EQ(p.stat(6, 1), 38);
        }
    }
    opt.setItem("Base", 0);
    opt.setChecked("ShowZone", false);
    r = run(kSeries);
    EXPECT_EQ(r.charts[0].Option1, 1);
}

TEST_F(TimeSeriesTest, ChartLabelsAndSmoothing)
{
    opt.setChecked("GraphPlot2", true);
    opt.setItem("OnWhat", 1);
    opt.setValue("BinSize", 3);
    opt.setItem("BinStat", 0);
    opt.setItem("TypeSmooth", 1);
    opt.setText("SmoothString", "2");
    TimeSeriesResult r = run(kSeries);
    // This reference points into r, so it must not be used once the next run assigns r anew.
    const GraphPage &p = r.charts[0];
    EXPECT_EQ(p.GLabels, QStringList({"Monthly sales - fixed samples = 3 (mean)", "",
                                      "Time series of SALES - fixed samples = 3 (mean)\r\n (moving average = 2)",
                                      "Time"}));
    EXPECT_EQ(p.Option2, 1);
    EXPECT_EQ(p.Option3, 1);
    // Column 1 holds the series and column 2 its smoothed line.
    ASSERT_EQ(p.DataNbX, 2);
    // the moving average of 2 over 4, 7, 31/3: rows j and j + 1, cut at the end
    EXPECT_NEAR(p.data(1, 2), 5.5, 1e-12);
    EXPECT_NEAR(p.data(2, 2), (7 + 31.0 / 3) / 2, 1e-12);
    // The last row has no successor, so its average is the value itself.
    EXPECT_NEAR(p.data(3, 2), 31.0 / 3, 1e-12);

    // exponential smoothing; a weight above 1 counts as 1 (the series itself)
    opt.setItem("OnWhat", 0);
    opt.setItem("TypeSmooth", 3);
    opt.setText("Alpha", "0.5");
    r = run({2, 4, 3});
    EXPECT_EQ(r.charts[0].GLabels[2], "Time series of SALES (exponential smoothing, alpha = 0.5)");
    EXPECT_EQ(r.charts[0].GLabels[0], "Monthly sales");
    EXPECT_EQ(r.charts[0].data(2, 2), 3);    // .5 * 4 + .5 * 2
    EXPECT_EQ(r.charts[0].data(3, 2), 3);    // .5 * 3 + .5 * 3
    // With a weight of 1 the previous smoothed value counts for nothing, so column 2 must repeat
    // column 1 exactly.
    opt.setText("Alpha", "4");
    r = run({2, 4, 3});
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(r.charts[0].data(i, 2), r.charts[0].data(i, 1));

    // a span outside 2..50: the error box, and the smoothed line is the series
    opt.setItem("TypeSmooth", 1);
    opt.setText("SmoothString", "60");
    r = run({2, 4, 3});
    // The box quotes the rejected entry between two message texts; back() picks the box of the
    // latest run.
    EXPECT_EQ(InteractionService::instance().shownBoxes().back().text,
              GetIntlString(798) + "60" + GetIntlString(810));
    ASSERT_EQ(r.charts[0].DataNbX, 2);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(r.charts[0].data(i, 2), r.charts[0].data(i, 1));

    // a width of 100 or more counts as 99.999
    opt.setItem("TypeSmooth", 0);
    opt.setChecked("ControlBars", true);
    // A full 100 would leave no tail, and the t quantile would be infinite; 99.999 leaves .000005
    // on each side and a finite limit.
    opt.setText("ConfidenceWidth", "100");
    r = run(kSeries);
    EXPECT_EQ(r.charts[0].stat(3, 1), 99.999);
    EXPECT_TRUE(std::isfinite(r.charts[0].stat(2, 1)));
    // R: qt(1 - .00001 / 2, 99999) * sd(x)
    EXPECT_NEAR(r.charts[0].stat(2, 1), 4.417400 * 3.0276503540974917, 1e-3);
}

} // namespace
