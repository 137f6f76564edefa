// The bootstrap and full-analysis handlers: their pages from the dialog
// and from script statements, the recorded commands and their replay.
#include "notebook/resampling_handlers.h"

#include "notebook/regression_handlers.h"

#include "chartbook/chart_book.h"
#include "core/interaction.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/core/resampling_state.h"
#include "analysis/analysis_data.h"
#include "stats/more/bootstrap.h"

#include "handler_test_support.h"
#include "recorded_lines.h"
#include "test_data_table.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The two arrays run in parallel: five scores in group 1 and six in group 2. Row indexes in the
// tests below count from 0, so rows 0 to 4 are group 1.
const double kGroups[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
const double kScores[] = {12.1, 14.3, 11.8, 15.2, 13.7, 14.4, 13.9, 16.2, 15.1, 14.8, 17.4};

// Gives the bootstrap and full-analysis tests an 11-row table and a way to replace random drawing
// by a fixed list of rows. With known rows, the page of each resample can be compared with R or
// with a plain run on the same data.
class ResamplingHandlerTest : public HandlerTest
{
protected:
    // Stays null unless a test creates it. It has to exist before the run whose commands the test
    // wants to read.
    std::unique_ptr<RecordedLines> recorder;
    std::vector<std::uint32_t> listed;
    // Counts all draws since listIndexes was called. It is not reduced when the list starts over,
    // so tests can check how many draws a run made.
    std::size_t drawn = 0;

    void SetUp() override
    {
        HandlerTest::SetUp();
        // EMPTY is never filled, which makes it a variable without a single valid case.
        data = std::make_unique<TestDataTable>("GROUP,INTEGER,NULL;SCORE,DOUBLE,8,1,NULL;EMPTY,DOUBLE,8,1,NULL");
        for (int i = 0; i < 11; ++i)
            data->append({{"GROUP", N(kGroups[i])}, {"SCORE", N(kScores[i])}});
        // Boxes are kept by a shared service. Clearing them lets errorBoxes() report this test's
        // messages alone.
        InteractionService::instance().clearShownBoxes();
    }
    void TearDown() override
    {
        // The index source holds a pointer to this fixture, so it must be taken out before the
        // fixture is destroyed.
        SetResampleIndexSource({});
        recorder.reset();
        StopRequested = false;
        HandlerTest::TearDown();
    }
    // Row indexes from `listed`, in order; `stopAfter` draws ask to stop.
    void listIndexes(std::vector<std::uint32_t> indexes, std::size_t stopAfter = 0)
    {
        listed = std::move(indexes);
        drawn = 0;
        // The argument of the source is ignored: the listed indexes themselves must fit the number
        // of observations in the run.
        SetResampleIndexSource([this, stopAfter](std::uint32_t) {
            // The list starts over when it is used up: with 11 indexes the 15th draw takes the one
            // at position 3, as 14 % 11 = 3. An empty list cannot be used, since the remainder
            // would be taken by zero.
            const std::uint32_t j = listed.at(drawn++ % listed.size());
            // The stop is requested during the draw numbered stopAfter, and that draw still
            // returns its index. With 0 no stop is requested.
            if (stopAfter && drawn == stopAfter)
                StopRequested = true;
            return j;
        });
    }
    // Builds the settings for a full analysis with a t-test. The handler asks for options twice,
    // first for the resampling (opFull) and then for the analysis itself, and the one callback
    // tells them apart by the instance name.
    static std::function<void(OptionSet &)> fullTTest(int samples, bool initial)
    {
        return [samples, initial](OptionSet &s) {
            if (s.instance() == "opFull") {
                // Item 4 is the t-test. Script runs name the same analysis through
                // FullAnalysisType = 4.
                s.setItem("Analysis", 4);
                s.setValue("NumberOfSamples", samples);
                s.setText("Seed", "5");
                s.setChecked("InitialAnalysis", initial);
            } else {
                s.setItem("Design", 1);
                s.setText("Value1", "1");
                s.setText("Value2", "2");
                // Charts are turned off, so these runs are about their pages alone.
                s.setChecked("ErrorBar", false);
                s.setChecked("DualHistogram", false);
            }
        };
    }
    static QStringList errorBoxes()
    {
        QStringList texts;
        for (const BoxRecord &r : InteractionService::instance().shownBoxes())
            if (r.kind == BoxKind::Error)
                texts << r.text;
        return texts;
    }
};

TEST_F(ResamplingHandlerTest, BootstrapOneVariablePageRepeatsWithItsSeed)
{
    TestDataTable::choose({}, {"SCORE"});
    const auto settings = [](OptionSet &s) {
        s.setItem("Estimator1", 0);
        s.setValue("NumberOfSamples", 100);
        s.setText("Seed", "12345");
        s.setChecked("SameSize", true);
        s.setChecked("Descriptive", true);
        s.setChecked("GraphicHistogram", true);
    };
    dialogRun(Bootstrap1Click, settings);
    ASSERT_EQ(pages().size(), 1);
    EXPECT_TRUE(pageTitles().value(0).startsWith(GetIntlString(413) + " SCORE")) << qPrintable(pageTitles().value(0));
    const QStringList lines = linesOf(pages().value(0));
    EXPECT_TRUE(lines.contains("  Using 100 subsampling with 11 observations  (Seed = 12345)"));
    // mean(c(12.1, 14.3, 11.8, 15.2, 13.7, 14.4, 13.9, 16.2, 15.1, 14.8, 17.4)) = 14.44545
    EXPECT_TRUE(lines.contains("  Mean =   14.445")) << qPrintable(lines.join('|'));
    // Title, page text and histogram of the first run are kept. The second run with the same seed
    // must give all three again, which it could not do if the resamples differed.
    const QStringList first = outcome();
    ASSERT_EQ(first.size(), 3);  // title, page, histogram
    dialogRun(Bootstrap1Click, settings);
    EXPECT_EQ(outcome(), first);
    // No options of this dialog may remain once the run is over.
    EXPECT_EQ(OptionsOf("opBootstrap"), nullptr);
}

TEST_F(ResamplingHandlerTest, TwoVariableScriptsTakeTheirOwnStatisticAndSize)
{
    TestDataTable::choose({"GROUP"}, {"SCORE"});
    // MEDIAN is the two-group median test here, and without SIZE the
    // resamples are as large as the sample
    scriptRun([] { Bootstrap2Click(true); }, "MEDIAN VALUE(1,2) SAMPLING=50 SEED=3");
    ASSERT_EQ(pages().size(), 1);
    EXPECT_EQ(pageTitles().value(0), GetIntlString(38) + " SCORE by  GROUP");
    QStringList lines = linesOf(pages().value(0));
    EXPECT_TRUE(lines.contains("  Using  50 subsampling with 11 observations  (Seed = 3)")) << qPrintable(lines.join('|'));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString &l) { return l.startsWith("  Median test (two groups) = "); }));

    // Emptied so that value(0) below is the page of the second script and not of the first.
    TheNotebook().reset();
    // SIZE=5 replaces the sample size of 11. The seed is used as an unsigned 32-bit number, so -5
    // is printed as 4294967296 - 5 = 4294967291.
    scriptRun([] { Bootstrap2Click(false); }, "R SAMPLING=20 SIZE=5 SEED=-5");
    EXPECT_EQ(pageTitles().value(0), GetIntlString(39) + " SCORE by  GROUP");
    lines = linesOf(pages().value(0));
    EXPECT_TRUE(lines.contains("  Using  20 subsampling with 5 observations  (Seed = 4294967291)"))
        << qPrintable(lines.join('|'));
}

TEST_F(ResamplingHandlerTest, BootstrapRecordsItsCommand)
{
    // Created before the dialog run, so that the command is caught as the run records it.
    recorder = std::make_unique<RecordedLines>();
    TestDataTable::choose({"GROUP"}, {"SCORE"});
    dialogRun([] { Bootstrap2Click(true); }, [](OptionSet &s) {
        s.setItem("Estimator2", 12);  // S-TI
        s.setText("Value1", "1");
        s.setText("Value2", "2");
        s.setValue("NumberOfSamples", 10);
        s.setText("Seed", "9");
        s.setChecked("SameSize", true);
    });
    const QStringList recorded = recorder->Lines();
    // A recorded command takes two lines: the command with its variables, then the options after a
    // slash.
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded.at(0), "BOOTSTRAP2 SCORE by GROUP");
    EXPECT_TRUE(recorded.at(1).startsWith("  /S-TI SAMPLING=10 SEED=9 VALUE(1,2)")) << qPrintable(recorded.at(1));
}

// Samples of listed rows; R on the same rows:
//   g <- c(1,1,1,1,1,2,2,2,2,2,2); s <- c(12.1,14.3,11.8,15.2,13.7,14.4,13.9,16.2,15.1,14.8,17.4)
//   idx <- c(0,0,1,2,5,6,7,7,8,9,10): t.test(var.equal = TRUE) t = -3.787836, df = 9, p = .004297;
//     Welch t = -3.850211, df = 6.681708, p = .006878
//   idx <- c(1,3,4,4,5,5,6,8,9,10,2): t = -1.671236, df = 9, p = .129010;
//     Welch t = -1.670964, df = 8.637410, p = .130481
TEST_F(ResamplingHandlerTest, FullTTestPagesFromListedRows)
{
    // Three samples of 11 rows. The first two are the index lists worked out in R above, and the
    // loop adds the rows 0 to 10 in order as the third, which repeats the observed data exactly.
    std::vector<std::uint32_t> rows = {0, 0, 1, 2, 5, 6, 7, 7, 8, 9, 10, 1, 3, 4, 4, 5, 5, 6, 8, 9, 10, 2};
    for (std::uint32_t i = 0; i < 11; ++i)
        rows.push_back(i);
    listIndexes(rows);
    TestDataTable::choose({"GROUP"}, {"SCORE"});
    dialogRun(Fullanalysis1Click, fullTTest(3, true));

    const QStringList titles = pageTitles();
    // The page of the original data and one page for each of the three samples.
    ASSERT_EQ(titles.size(), 4);
    EXPECT_EQ(titles.at(0), "ORIGINAL DATA -> T-TEST:  SCORE  With GROUP");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(titles.at(i), QString("BOOTSTRAP SIMULATION #%1  ->  T-TEST:  SCORE  With GROUP").arg(i));
    const QStringList first = linesOf(pages().at(0));
    EXPECT_TRUE(first.contains("  Performing 3 subsampling with 11 observations   (Seed = 5)"));
    // 3 samples of 11 rows make 33 draws, so the analysis of the original data draws nothing.
    EXPECT_EQ(drawn, 33u);

    const QStringList one = linesOf(pages().at(1));
    EXPECT_TRUE(one.contains("      Equal variance       -3.79        9         .004")) << qPrintable(one.join('|'));
    EXPECT_TRUE(one.contains("      Unequal variance     -3.85        6.68      .007"));
    const QStringList two = linesOf(pages().at(2));
    EXPECT_TRUE(two.contains("      Equal variance       -1.67        9         .129")) << qPrintable(two.join('|'));
    EXPECT_TRUE(two.contains("      Unequal variance     -1.67        8.64      .130"));
    // the rows in their own order: the page of the observed data again
    EXPECT_EQ(one.first(), titles.at(1));
    QStringList three = linesOf(pages().at(3));
    // The title line differs between the two pages by design, so it is left out of the comparison.
    three.removeFirst();
    // The first page has the heading of the whole run above its title. Taking the lines after the
    // title leaves just the analysis, which must match the third sample line by line.
    const int from = int(first.indexOf(titles.at(0))) + 1;
    EXPECT_EQ(three, first.mid(from));
    // The flag marks a full run in progress and must be off again afterwards, or the next plain
    // analysis would start with it set.
    EXPECT_FALSE(FullResamplingActive);
}

TEST_F(ResamplingHandlerTest, FullRunEndsAtItsLastPage)
{
    // Without the initial analysis, the page of the single sample is the only one.
    listIndexes({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5});
    TestDataTable::choose({"GROUP"}, {"SCORE"});
    dialogRun(Fullanalysis1Click, fullTTest(1, false));
    EXPECT_EQ(pageTitles(), QStringList({"BOOTSTRAP SIMULATION #1  ->  T-TEST:  SCORE  With GROUP"}));

    // Cancel during the second sample: its page is the last
    TheNotebook().reset();
    // The first sample uses draws 1 to 11, so draw 15 is the fourth of the second sample.
    listIndexes({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5}, 15);
    dialogRun(Fullanalysis1Click, fullTTest(5, true));
    const QStringList titles = pageTitles();
    // The original data, sample 1 and the sample in which the stop came. Samples 3 to 5 are not
    // started.
    ASSERT_EQ(titles.size(), 3);
    EXPECT_TRUE(titles.last().startsWith("BOOTSTRAP SIMULATION #2 ")) << qPrintable(titles.last());
    // The last page holds more than its title: the sample that was interrupted is still analysed.
    EXPECT_NE(linesOf(pages().last()).size(), 1);
}

TEST_F(ResamplingHandlerTest, FullRunWithoutCasesOrWithABadSeed)
{
    // The list only has to be there. The check on drawn below shows that no index is asked for
    // when there are no valid cases.
    listIndexes({0});
    TestDataTable::choose({"GROUP"}, {"EMPTY"});
    dialogRun(Fullanalysis1Click, fullTTest(3, true));
    ASSERT_EQ(pages().size(), 1);
    EXPECT_EQ(linesOf(pages().at(0)).last(), GetIntlString(552));
    EXPECT_EQ(drawn, 0u);

    // a seed beyond 32 bits: the message once, the heading kept, the script stopped
    TheNotebook().reset();
    TestDataTable::choose({"GROUP"}, {"SCORE"});
    // A script run is not asked which analysis to repeat, so the type is set before the handler is
    // called.
    FullAnalysisType = 4;
    // The largest 32-bit value is 4294967295, and this seed lies above it.
    scriptRun(Fullanalysis1Click, "SAMPLING=2 SEED=99999999999 GROUP(1,2)");
    // Comparing the whole list also proves that the message came once and that no other error was
    // shown.
    EXPECT_EQ(errorBoxes(), QStringList({GetIntlString(801) + ": 99999999999"}));
    EXPECT_TRUE(StopRequested);
    ASSERT_EQ(pages().size(), 1);
    EXPECT_TRUE(pages().at(0).startsWith(GetIntlString(412)));
}

TEST_F(ResamplingHandlerTest, FullRunOfAnAnalysisNotBuilt)
{
    TestDataTable::choose({"GROUP"}, {"SCORE"});
    FullAnalysisType = 24;
    scriptRun(Fullanalysis1Click, "SAMPLING=2");
    // An analysis that is not available ends in one error box naming the command, and no page is
    // left, not even a heading.
    EXPECT_EQ(errorBoxes(), QStringList({"This version cannot run the command FULL LOGISTIC"}));
    EXPECT_TRUE(pages().isEmpty());
}

// Texts are categories in FULL FREQUENCY as in a plain run, each page with
// its own list: NAME holds b, a, b, c, b (by hand: b 3 times, a and c once).
TEST_F(ResamplingHandlerTest, FullFrequencyCountsTextCategories)
{
    // The old table is released first. Assigning the new one directly would build it while the old
    // one still existed.
    data.reset();
    data = std::make_unique<TestDataTable>("NAME,CHAR,4");
    // The texts are met in the order b, a, c, which differs from the alphabetical order. This is
    // what makes the codes on the two pages worth checking.
    for (const char *name : {"b", "a", "b", "c", "b"})
        data->append({{"NAME", T(name)}});
    // the sample of rows 2, 2, 4, 4, 4: a twice, c three times
    listIndexes({1, 1, 3, 3, 3});
    TestDataTable::choose({"NAME"});
    dialogRun(Fullanalysis1Click, [](OptionSet &s) {
        if (s.instance() == "opFull") {
            s.setItem("Analysis", 0);
            s.setValue("NumberOfSamples", 1);
            s.setText("Seed", "1");
            s.setChecked("InitialAnalysis", true);
        } else {
            s.setChecked("FrequencyTable", true);
        }
    });
    ASSERT_EQ(pages().size(), 2);
    // Codes follow the alphabet here: a is 0, b is 1 and c is 2. With 5 cases each one counts 20
    // percent, so b has 60.0 and the running total reaches 80.0 at b.
    const QStringList initial = linesOf(pages().at(0));
    for (const char *line : {"a                                0         1     20.0     20.0     20.0",
                             "b                                1         3     60.0     60.0     80.0",
                             "c                                2         1     20.0     20.0    100.0"})
        EXPECT_TRUE(initial.contains(line)) << line << "\n" << qPrintable(initial.join('\n'));
    // the sample's codes still name the texts they were read as, after the
    // first page put its categories in alphabetical order
    const QStringList sample = linesOf(pages().at(1));
    for (const char *line : {"a                                0         2     40.0     40.0     40.0",
                             "c                                2         3     60.0     60.0    100.0"})
        EXPECT_TRUE(sample.contains(line)) << line << "\n" << qPrintable(sample.join('\n'));
    // A category that is in the data but not in the sample gets no line of its own.
    EXPECT_FALSE(std::any_of(sample.begin(), sample.end(), [](const QString &l) { return l.startsWith("b "); }));
    // the run's categories end with its page
    EXPECT_TRUE(StringCategoryList.isEmpty());
    // Both the list and the switch are global. Left as they were, they would act on the next
    // analysis.
    EXPECT_FALSE(StringsAsCategories);
}

TEST_F(ResamplingHandlerTest, FullWilcoxonResamplesTheScoresNotTheirRanks)
{
    data.reset();
    data = std::make_unique<TestDataTable>("PRE,DOUBLE,8,1,NULL;POST,DOUBLE,8,1,NULL");
    const double pre[] = {12, 15, 9, 20, 14, 11};
    const double post[] = {14, 13, 12, 26, 19, 11.5};
    for (int i = 0; i < 6; ++i)
        data->append({{"PRE", N(pre[i])}, {"POST", N(post[i])}});
    // Drawing each row once and in order makes the sample equal to the observed data. The two
    // pages can then agree only if the sample is built from the scores as they were read, not from
    // ranks that the first analysis put in their place.
    listIndexes({0, 1, 2, 3, 4, 5});
    TestDataTable::choose({"PRE"}, {"POST"});
    dialogRun(Fullanalysis1Click, [](OptionSet &s) {
        // Only the resampling options are set. The second dialog, that of the analysis itself,
        // keeps its defaults.
        if (s.instance() == "opFull") {
            s.setItem("Analysis", 17);
            s.setValue("NumberOfSamples", 1);
            s.setText("Seed", "1");
            s.setChecked("InitialAnalysis", true);
        }
    });
    ASSERT_EQ(pages().size(), 2);
    QStringList initial = linesOf(pages().at(0));
    QStringList sample = linesOf(pages().at(1));
    // Just the numbered title is dropped; the rest of the page is compared with the part of the
    // first page below its own title.
    sample.removeFirst();
    EXPECT_EQ(sample, initial.mid(int(initial.indexOf(pageTitles().at(0))) + 1));
}

// A count analysis enters each case unit as often as the resample drew it:
// the same page as a plain run on a table whose records are repeated so.
TEST_F(ResamplingHandlerTest, FullMultipleRegressionCountsCaseUnits)
{
    // units: record 1 (unit 1), record 2 has no Y, record 3 weight 2 (units
    // 2, 3), record 4 weight 0, records 5 to 7 (units 4 to 6)
    const double x[] = {1, 2, 3, 4, 5, 6, 7};
    // The 0 marks a missing Y: the table builder below leaves the field unset for it. A real Y of
    // 0 can therefore not be used in this test.
    const double y[] = {2, 0, 5, 4, 8, 9, 13};
    const double w[] = {1, 1, 2, 0, 1, 1, 1};
    const auto table = [](std::vector<std::array<double, 3>> rows) {
        auto t = std::make_unique<TestDataTable>("X,DOUBLE,8,1,NULL;Y,DOUBLE,8,1,NULL;W,INTEGER,NULL");
        for (const auto &r : rows) {
            // A record without Y still gets its X and its weight, so it must be left out of the
            // case units because of the missing value and not because of the weight.
            if (r[1] == 0)
                t->append({{"X", N(r[0])}, {"W", N(r[2])}});
            else
                t->append({{"X", N(r[0])}, {"Y", N(r[1])}, {"W", N(r[2])}});
        }
        return t;
    };
    const auto options = [](OptionSet &s) {
        // The same callback serves the full run, which asks for opFull first, and the plain
        // regression at the end, which goes straight to the settings below.
        if (s.instance() == "opFull") {
            s.setItem("Analysis", 9);
            s.setValue("NumberOfSamples", 1);
            s.setText("Seed", "1");
            s.setChecked("InitialAnalysis", false);
            return;
        }
        s.setChecked("CasePlot", false);
        s.setChecked("ResScatGraphic", false);
        s.setChecked("ResidualPplot", false);
        s.setChecked("SaveRes", false);
    };
    // the regression lines of a page: from the dependent variable to the case count
    const auto body = [](const QString &content) {
        // If the opening line is not found, the search ends behind the last line and the result is
        // empty. The caller checks for that, as two empty bodies would compare as equal.
        QStringList lines = linesOf(content);
        const auto first = std::find_if(lines.begin(), lines.end(),
                                        [](const QString &l) { return l.startsWith(" Dependent Variable:"); });
        lines = lines.mid(int(first - lines.begin()));
        while (!lines.isEmpty() && !lines.last().startsWith("VALID CASES"))
            lines.removeLast();
        // The case count line goes too. The two tables differ in how many records they leave out,
        // so only the regression itself can be compared.
        if (!lines.isEmpty())
            lines.removeLast();
        return lines;
    };
    std::vector<std::array<double, 3>> rows;
    for (int i = 0; i < 7; ++i)
        rows.push_back({x[i], y[i], w[i]});
    data.reset();
    data = table(rows);
    // draws 0 0 2 4 5 5: units 1, 1, 3, 5, 6, 6
    listIndexes({0, 0, 2, 4, 5, 5});
    TestDataTable::choose({"X"}, {"Y"}, "W");
    dialogRun(Fullanalysis1Click, options);
    ASSERT_EQ(pages().size(), 1);
    // The usable weights are 1 + 2 + 1 + 1 + 1 = 6, so a sample is 6 draws: it has the size of the
    // case units, not of the 7 records.
    EXPECT_EQ(drawn, 6u);
    EXPECT_TRUE(linesOf(pages().at(0)).contains("  Performing 1 subsampling with 6 observations   (Seed = 1)"));
    const QStringList resampled = body(pages().at(0));

    TheNotebook().reset();
    data.reset();
    // The same sample as weights: unit 1 twice is record 1 with weight 2, unit 3 is record 3 once,
    // unit 5 is record 6 once, and unit 6 twice is record 7 with weight 2.
    data = table({{1, 2, 2}, {3, 5, 1}, {6, 9, 1}, {7, 13, 2}});
    TestDataTable::choose({"X"}, {"Y"}, "W");
    dialogRun(Multipleregression1Click, options);
    ASSERT_EQ(pages().size(), 1);
    // Guards the comparison that follows against passing on two empty bodies.
    EXPECT_FALSE(resampled.isEmpty());
    EXPECT_EQ(resampled, body(pages().at(0))) << qPrintable(pages().at(0));
}

TEST_F(ResamplingHandlerTest, FullCommandRecordsAndReplays)
{
    recorder = std::make_unique<RecordedLines>();
    TestDataTable::choose({"GROUP"}, {"SCORE"});
    dialogRun(Fullanalysis1Click, fullTTest(3, true));
    const QStringList recorded = recorder->Lines();
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded.at(0), "FULL T-TEST SCORE by GROUP");
    EXPECT_TRUE(recorded.at(1).startsWith("  /SAMPLING=3 SEED=5 INITIAL GROUP (1,2)")) << qPrintable(recorded.at(1));
    const QStringList dialogPages = pageContents();

    // Makes script options out of the recorded line: the first three characters are the two blanks
    // and the slash, and the last character, which ends the command, is cut off.
    QString options = recorded.at(1).mid(3);
    options.chop(1);
    TheNotebook().reset();
    FullAnalysisType = 4;
    scriptRun(Fullanalysis1Click, options);
    EXPECT_EQ(pageContents(), dialogPages);
    // Still the two lines of the dialog run: replaying a command from a script does not record it
    // again.
    EXPECT_EQ(recorder->Lines().size(), 2);
}

// Pages written here, not by an engine: a rich-text page, a tab between
// pages (not counted) and a word that is no number.
TEST_F(ResamplingHandlerTest, ExtractionReadsPagesInPageOrderAndReplaysItsCommand)
{
    recorder = std::make_unique<RecordedLines>();
    NotebookModel &nb = TheNotebook();
    // Appends a page with the given text at the end of the notebook. The title plays no part in
    // the search and is the same for each.
    const auto page = [&nb](const QString &content) {
        NotebookItem item;
        item.title = "T";
        item.content = content;
        nb.appendPage(item);
    };
    page("Title\r\nMean =  2.5\r\n");
    page("{\\rtf1\\ansi {\\fonttbl{\\f0 Courier;}}\\f0 Other\\par Mean = 3.5\\par}");
    nb.appendTab("Second");
    page("Mean = n/a\r\n");
    // The comma is a thousands separator, and the value must be read as 1004.5 for the mean below
    // to come out.
    page("Mean = 1,004.5\r\n");
    const auto settings = [](OptionSet &s) {
        s.setValue("NbTimes", 50);
        s.setText("SearchExpression", "Mean =");
        s.setText("Description", "Normal CI");
        s.setChecked("GraphicHistogram", false);
        s.setChecked("Percentiles", false);
    };
    dialogRun(Extract1Click, settings);
    // the run's page goes to the end of the first tab
    const QString title = "BOOTSTRAP EXTRACTION: Normal CI";
    // Two pages stand before the second tab, so the report is the third page, at index 2 when tabs
    // are not counted.
    ASSERT_EQ(pageTitles().indexOf(title), 2);
    const QString report = pageContents().value(2);
    const QStringList lines = linesOf(report);
    EXPECT_TRUE(lines.contains("Search for \"Mean =\" and extract value 1 word(s) to the right"))
        << qPrintable(lines.join('|'));
    // Page 3 is the third of the searched pages. The tab before it is not counted, and neither is
    // the report, which is put in front of it afterwards.
    EXPECT_TRUE(lines.contains("   The expression \"n/a\" on page 3 is not a numeric value"));
    // R: mean(c(2.5, 3.5, 1004.5)) = 336.8333
    EXPECT_TRUE(report.contains("336.833")) << qPrintable(lines.join('|'));

    const QStringList recorded = recorder->Lines();
    ASSERT_EQ(recorded.size(), 2);
    // This command has options on both recorded lines. The command word is cut from the first, the
    // second is joined to it and the closing character is removed.
    QString options = recorded.at(0).mid(QStringLiteral("EXTRACT ").size()) + recorded.at(1);
    options.chop(1);
    // With the tab as item 0 and two pages after it, the report is item 3. It has to go before the
    // replay, because its own text contains "Mean =" and would be searched as well.
    nb.select(3);  // the tab is item 0
    nb.deleteSelected();
    // Four pages left means that the report was deleted and none of the source pages.
    ASSERT_EQ(pageContents().size(), 4);
    scriptRun(Extract1Click, options);
    // The report is found by its title, so the comparison covers its full text and does not depend
    // on its place.
    EXPECT_EQ(pageContents().value(pageTitles().indexOf(title)), report);
}

} // namespace
