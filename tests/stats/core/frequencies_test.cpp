// The frequencies engine: the table, its sorts and limits, the descriptive
// lines and the chart pages.
#include "stats/core/frequencies.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "analysis/page_buffer.h"
#include "analysis/data_readers.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The engine takes part of its input from shared globals and leaves its results in them, so each
// test starts and ends by resetting these. A test sets its options and missing counts first, calls
// run, then reads PageLines, ValueTally or the returned charts.
class FrequenciesTest : public ::testing::Test
{
protected:
    TestDataTable data{"X,DOUBLE,8,0,NULL;NAME,CHAR,8"};
    OptionSet opt{*FindDialogTable(QStringLiteral("opFreq"))};

    void SetUp() override
    {
        PageLines.clear();
        StopRequested = false;
        // These counts are input to a run, not results that run() computes. A test that wants
        // missing lines sets them itself after this reset.
        SysMisCount = Missing1Count = Missing2Count = Missing3Count = MissingCaseCount = 0;
        RespondingCaseCount = 0;
        // the charts are switched on where a test wants them
        for (const char *chart : {"GraphicHistogram", "GraphicBoxPlot", "NormalCurve"})
            opt.setChecked(chart, false);
        // With no decimals the value 1 prints as a bare 1, which the expected table lines rely on.
        // TearDown leaves this setting alone, so it has to be set here after a test that changed
        // it.
        XDecimals = 0;
    }
    void TearDown() override
    {
        // The matrices go together with CaseCount, so that a later test does not find a count of
        // cases that have no rows.
        CaseData.reset();
        VarSummary.reset();
        ValueTally.reset();
        CaseCount = 0;
        SysMisCount = Missing1Count = Missing2Count = Missing3Count = MissingCaseCount = 0;
        RespondingCaseCount = 0;
        StringsAsCategories = false;
        StringCategoryList.clear();
        PageLines.clear();
    }

    // Loads the values as cases, one per row in column 1, and runs the engine on them. Column 2
    // stays at the constant 0. PageLines is not cleared here, so a test that runs twice and
    // searches the page must clear it in between, or it would find lines of the earlier run.
    FrequencyResult run(const std::vector<double> &values, const char *variable = "X", bool multiple = false,
                        int groupSize = 1)
    {
        NewMatrix(CaseData, std::int64_t(values.size()), 2, 0.0);
        // The vector counts from 0 and the matrix from 1, so values[0] goes to row 1.
        for (std::size_t i = 0; i < values.size(); ++i)
            CaseData->SetValue(std::int64_t(i + 1), 1, values[i]);
        CaseCount = std::int64_t(values.size());
        // A new summary for each run keeps the sums of an earlier run in the same test out of this
        // one.
        NewMatrix(VarSummary, 3, kSummaryColumns, 0.0);
        FrequencyInput input;
        input.options = &opt;
        input.field = data.field(variable);
        input.multipleResponse = multiple;
        input.groupSize = groupSize;
        return RunFrequencies(input);
    }
    static QStringList lines()
    {
        // One item of PageLines can hold several printed lines joined by a line break. They are
        // split here so that an index plus an offset moves by printed lines.
        QStringList out;
        for (const QString &item : PageLines)
            out << item.split(QStringLiteral("\r\n"));
        return out;
    }
    // Gives the zero-based index of the first match, or -1. Callers assert that it is not negative
    // before they index with it, or expect a negative result to show that a table was left out.
    static int lineStarting(const QString &start)
    {
        const QStringList l = lines();
        for (int i = 0; i < l.size(); ++i)
            if (l[i].startsWith(start))
                return i;
        return -1;
    }
};

// table(c(1, 1, 2, 2)) (the 2 of weight 2 entered twice): prop.table 50 50, cumsum 50 100
TEST_F(FrequenciesTest, WeightedRowsCountAndTheTotalLine)
{
    opt.setChecked("Descriptive", false);
    run({1, 1, 2, 2});
    const QStringList l = lines();
    const int at = lineStarting("                             Value");
    ASSERT_GE(at, 0);
    // Each value has 2 of the 4 cases, 50.0 percent, and the last column adds up to 50.0 and then
    // 100.0. The values start two lines below the heading, and the total stands one line further
    // down than the next row would.
    EXPECT_EQ(l[at + 2], QString(25, ' ') + "        1         2     50.0     50.0     50.0");
    EXPECT_EQ(l[at + 3], QString(25, ' ') + "        2         2     50.0     50.0    100.0");
    EXPECT_EQ(l[at + 5], "       " + GetIntlString(61) + "         4    100.0    100.0");
}

TEST_F(FrequenciesTest, MissingLinesUserValueFirstThenSystemMissing)
{
    // The 9 is declared as missing but is not among the values passed to run. Its line comes from
    // Missing1Count alone, and the percentages use 5 valid plus 5 missing cases as their base.
    data.var("X").Missing1 = "9";
    opt.setChecked("Descriptive", false);
    Missing1Count = 3;
    SysMisCount = 2;
    MissingCaseCount = 5;
    run({1, 2, 2, 3, 3});
    const QStringList l = lines();
    // The value column ends at character 34, so 33 blanks precede the one-digit 9. The system
    // missing line has no value and starts with 34 blanks.
    const int first = lineStarting(QString(33, ' ') + "9");
    ASSERT_GE(first, 0) << PageLines.join('\n').toStdString();
    // 3 of 10 cases, 2 of 10
    EXPECT_EQ(l[first], QString(33, ' ') + "9         3     30.0" + GetIntlString(62));
    EXPECT_EQ(l[first + 1], QString(34, ' ') + "         2     20.0" + GetIntlString(62));
    EXPECT_TRUE(l[first + 3].contains("TOTAL        10")) << l[first + 3].toStdString();
}

TEST_F(FrequenciesTest, SortsByFrequencyDescendingAndTextsAlphabetically)
{
    opt.setChecked("Descriptive", false);
    opt.setItem("SortBy", 1);
    opt.setItem("TypeOfSort", 1);
    // The frequencies are 3 for 7, 2 for 3 and 1 for 5. The expected order 7, 3, 5 is neither
    // ascending nor descending by value, so a sort on the wrong column would show.
    run({5, 7, 7, 7, 3, 3});
    QStringList values;
    // The sorted order is read from the tally itself, whose first column holds the values, and not
    // from the page.
    for (int r = 1; r <= 3; ++r)
        values << QString::number(ValueTally->GetValue(r, 1));
    EXPECT_EQ(values, QStringList({"7", "3", "5"}));

    // texts: read as categories in order of appearance, listed alphabetically
    PageLines.clear();
    opt.setItem("SortBy", 0);
    opt.setItem("TypeOfSort", 0);
    opt.setChecked("Descriptive", true);
    StringsAsCategories = true;
    StringCategoryList = QStringList({"pear", "apple", "fig"});
    // The numbers are zero-based positions in the category list: 0 is pear, 1 is apple, 2 is fig.
    // The page numbers the texts again in alphabetical order, so apple is printed with 0 and its
    // two cases, and pear with 2.
    run({0, 1, 1, 2}, "NAME");
    const QStringList l = lines();
    const int at = lineStarting("apple");
    ASSERT_GE(at, 0) << PageLines.join('\n').toStdString();
    EXPECT_TRUE(l[at].startsWith(QString("apple").leftJustified(25) + "        0         2"));
    EXPECT_TRUE(l[at + 1].startsWith(QString("fig").leftJustified(25) + "        1         1"));
    EXPECT_TRUE(l[at + 2].startsWith(QString("pear").leftJustified(25) + "        2         1"));
    EXPECT_GE(lineStarting(GetIntlString(765)), 0);
}

TEST_F(FrequenciesTest, LimitsOfTheTableAndTheCharts)
{
    // Thirteen distinct values are one more than the MaxValue of 12 set below. The table is
    // dropped, and of the five charts asked for only the histogram (2) and the box plot (17)
    // remain.
    std::vector<double> thirteen;
    for (int v = 1; v <= 13; ++v)
        thirteen.push_back(v);
    opt.setChecked("MaxNominal", true);
    opt.setValue("MaxValue", 12);
    for (const char *chart : {"GraphicBarchart", "PieChart", "ParetoChart", "GraphicHistogram", "GraphicBoxPlot"})
        opt.setChecked(chart, true);
    FrequencyResult r = run(thirteen);
    EXPECT_LT(lineStarting("                             Value"), 0);
    ASSERT_EQ(r.charts.size(), 2u);
    EXPECT_EQ(r.charts[0].GraphType, 2);
    EXPECT_EQ(r.charts[1].GraphType, 17);

    // 2501 values: no table; 3999: no cumulative chart; 4001: not counted
    opt.setChecked("MaxNominal", false);
    for (const char *chart : {"GraphicBarchart", "PieChart", "ParetoChart", "GraphicHistogram", "GraphicBoxPlot"})
        opt.setChecked(chart, false);
    opt.setChecked("Ogive", true);
    std::vector<double> many;
    // Steps of a half make every value distinct, so the number of values is also the number of
    // table rows.
    for (int v = 0; v < 2501; ++v)
        many.push_back(v * 0.5);
    PageLines.clear();
    r = run(many);
    EXPECT_GE(lineStarting(GetIntlString(764)), 0);
    EXPECT_EQ(r.charts.size(), 1u);
    for (int v = 2501; v < 3999; ++v)
        many.push_back(v * 0.5);
    PageLines.clear();
    r = run(many);
    EXPECT_GE(lineStarting(GetIntlString(772)), 0);
    EXPECT_TRUE(r.charts.empty());
    // The 3999 values grow by two new ones to 4001, and -1 comes a second time. The count of
    // groups stops at 4000 and the flag reports that more were met.
    many.push_back(-1);
    many.push_back(-2);
    many.push_back(-1);
    run(many);
    EXPECT_EQ(GroupsFound, 4000);
    EXPECT_TRUE(TooManyValues);
}

// R: quantile(x, type = 6, c(.25, .5, .75)) = 6 12 16; t.test(x)$conf.int = 6.613803 15.830642
// (the upper bound keeps three decimals in its 7 characters)
TEST_F(FrequenciesTest, PercentilesAndTheIntervalOfTheMean)
{
    opt.setChecked("Percentiles", true);
    opt.setValue("NbTiles", 4);
    // Sorted, the nine values are 3 5 7 8 12 13 14 18 21. The first quartile lies at position 0.25
    // * 10 = 2.5, halfway between 5 and 7, which gives 6. The third lies at 7.5, between 14 and
    // 18, which gives 16.
    run({3, 7, 8, 5, 12, 14, 21, 13, 18});
    const QStringList l = lines();
    const int interval = lineStarting("95% Confidence Interval for the mean");
    ASSERT_GE(interval, 0) << PageLines.join('\n').toStdString();
    EXPECT_EQ(l[interval], "95% Confidence Interval for the mean = [ 6.6138  to 15.831]");
    const int tiles = lineStarting("  25.00");
    ASSERT_GE(tiles, 0) << PageLines.join('\n').toStdString();
    EXPECT_TRUE(l[tiles].startsWith("  25.00           6          50.00          12          75.00          16"))
        << l[tiles].toStdString();

    // one case: no interval
    PageLines.clear();
    opt.setChecked("Percentiles", false);
    // A single case leaves n - 1 = 0 degrees of freedom for the spread, so a message stands in
    // place of both bounds.
    run({4});
    EXPECT_EQ(lines()[lineStarting("95% Confidence")], "95% Confidence Interval for the mean = [       " + GetIntlString(135) + "       ]");
}

TEST_F(FrequenciesTest, ChartPagesInOrderWithTheirAxes)
{
    for (const char *chart :
         {"GraphicBarchart", "GraphicHistogram", "GraphicBoxPlot", "PieChart", "ParetoChart", "Ogive", "NormalPlot"})
        opt.setChecked(chart, true);
    opt.setValue("NbHisto", 10);
    std::vector<double> values;
    // The value 3 is entered 7 times and the others as often as their own value, so the counts are
    // 1 2 7 4 5. The most frequent value is then neither first nor last, and the Pareto check can
    // tell a sorted chart from an unsorted one.
    for (int v = 1; v <= 5; ++v)
        for (int k = 0; k < (v == 3 ? 7 : v); ++k)
            values.push_back(v);
    const FrequencyResult r = run(values);
    ASSERT_EQ(r.charts.size(), 7u);
    const int kinds[] = {3, 2, 17, 1, 4, 5, 6};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(r.charts[std::size_t(k)].GraphType, kinds[k]) << k;
    // largest count 7: axis 0..10 by 1
    EXPECT_EQ(r.charts[0].GYmax, 10);
    EXPECT_EQ(r.charts[0].GYgap, 1);
    // whole values 1..5 with 10 bars asked: five bars 0.5..5.5
    EXPECT_EQ(r.charts[1].GXmin, 0.5);
    EXPECT_EQ(r.charts[1].GXMax, 5.5);
    EXPECT_EQ(r.charts[1].GnbY, 5);
    EXPECT_EQ(r.charts[1].GXGap, 1);
    // Pareto: most frequent first
    EXPECT_EQ(r.charts[4].data(1, 1), 7);

    // A largest count of 37 takes the count axis to 50 in steps of 5, where the 7 above gave 10 in
    // steps of 1.
    std::vector<double> big(37, 1.0);
    big.push_back(2);
    opt.setChecked("GraphicBarchart", true);
    const FrequencyResult b = run(big);
    EXPECT_EQ(b.charts[0].GYmax, 50);
    EXPECT_EQ(b.charts[0].GYgap, 5);
}

TEST_F(FrequenciesTest, MultipleResponseTotalLine)
{
    opt.setChecked("Descriptive", false);
    // 3 records answering 1, 2, 3 each: 9 responses of 3 responding cases
    RespondingCaseCount = 3;
    // Each group of three rows is one record. The total line therefore shows 9 of 9 responses,
    // 100.0, and 9 responses over 3 cases, 300.0, and repeats both in the cumulative columns.
    run({1, 2, 3, 1, 2, 3, 1, 2, 3}, "X", true, 3);
    const QStringList l = lines();
    const int at = lineStarting(GetIntlString(61));
    ASSERT_GE(at, 0) << PageLines.join('\n').toStdString();
    EXPECT_EQ(l[at], GetIntlString(61) + "         9     100.0     300.0     100.0     300.0");
    // a value: 3 of 9 responses, 3 of 3 cases
    const int one = lineStarting(QString(18, ' ') + "        1");
    ASSERT_GE(one, 0);
    EXPECT_EQ(l[one], QString(18, ' ') + "        1         3      33.3     100.0      33.3     100.0");
}

// The page and the charts' statistics are the same whether the case rows
// can be put in order from the tally (the other column constant: the
// statistics come from the distinct values) or not (a second column that
// differs: a pass over the rows): many values, ties, weights entered twice.
TEST_F(FrequenciesTest, ThePageIsTheSameFromTheTallyAsFromThePass)
{
    XDecimals = 2;
    opt.setChecked("Percentiles", true);
    opt.setValue("NbTiles", 4);
    opt.setChecked("GraphicHistogram", true);
    opt.setChecked("GraphicBoxPlot", true);
    // The seed fixes the generator, but the distributions may differ between standard libraries.
    // The test therefore compares two runs with each other and holds no stored results.
    std::mt19937 random(17);
    for (int trial = 0; trial < 12; ++trial) {
        std::uniform_int_distribution<int> size(3, 2000), repeat(1, 3);
        std::gamma_distribution<double> value(2.0, 3.0 + trial);
        std::vector<double> values;
        const int n = size(random);
        for (int i = 0; i < n; ++i) {
            // Rounding to hundredths produces ties and agrees with XDecimals. Every third trial is
            // shifted by 100000, where the spread is small against the values and rounding in the
            // sums would show most.
            const double v = std::round(value(random) * 100) / 100 + (trial % 3 == 0 ? 1e5 : 0);
            values.insert(values.end(), std::size_t(repeat(random)), v);
        }
        std::vector<QStringList> pages;
        std::vector<std::vector<double>> charts;
        for (const bool ordered : {true, false}) {
            PageLines.clear();
            // The matrix is filled here and not through run(), which leaves the second column
            // constant and so could not produce the unordered case.
            NewMatrix(CaseData, std::int64_t(values.size()), 2, 0.0);
            for (std::size_t i = 0; i < values.size(); ++i) {
                CaseData->SetValue(std::int64_t(i + 1), 1, values[i]);
                // a differing second column keeps the rows from being put in order from the tally
                CaseData->SetValue(std::int64_t(i + 1), 2, ordered ? 0.0 : double(i));
            }
            CaseCount = std::int64_t(values.size());
            NewMatrix(VarSummary, 3, kSummaryColumns, 0.0);
            FrequencyInput input;
            input.options = &opt;
            input.field = data.field("X");
            const FrequencyResult r = RunFrequencies(input);
            pages.push_back(lines());
            std::vector<double> numbers;
            for (const GraphPage &page : r.charts)
                for (std::int64_t row = 1; page.GStat && row <= page.GStat->RowCount(); ++row)
                    for (int col = 1; col <= page.GStat->Cols(); ++col)
                        numbers.push_back(page.stat(row, col));
            charts.push_back(numbers);
        }
        // The printed text has to agree exactly. The statistics may differ by one part in 1e9,
        // because sums taken in another order round differently.
        EXPECT_EQ(pages[0], pages[1]) << "trial " << trial;
        ASSERT_EQ(charts[0].size(), charts[1].size());
        for (std::size_t k = 0; k < charts[0].size(); ++k)
            EXPECT_NEAR(charts[0][k], charts[1][k], 1e-9 * std::max(1.0, std::fabs(charts[1][k])))
                << "trial " << trial << " statistic " << k;
    }
}

} // namespace
