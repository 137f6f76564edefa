/*
 * Exercises the extraction of words and numbers from printed pages at three levels: finding a word
 * relative to a search text, reading a word as a number in a given locale, and a whole run over
 * several pages. The lower two levels take their input as arguments and return a value. A run also
 * leaves its outcome in shared state such as PageLines and CaseCount, so its tests use a fixture
 * that clears the page, the stop flag and the matrices around them.
 */
#include "stats/more/extraction.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/page_buffer.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "qstring_print.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct MoveCase
{
    const char *name;
    QStringList lines;
    QString search;
    int moves;
    ExtractionMove unit;
    std::optional<QString> word;  // nothing: the page is skipped
};

TEST(Extraction, MovesFindTheExpectedWord)
{
    using M = ExtractionMove;
    // The double blanks check that a run of blanks separates words just once: one move from Mean
    // lands on the equals sign, two on 12.5.
    const QStringList mean = {QStringLiteral("Mean  =  12.5")};
    // Columns decide the vertical moves. SD starts in column 12; one line down, 3.1 fills columns
    // 10 to 12 and is taken, while two lines down column 12 is blank and the 7 in column 14 is the
    // next word.
    const QStringList table = {QStringLiteral("   Mean    SD"), QStringLiteral("  12.50  3.1"),
                               QStringLiteral("  12.50      7")};
    const QString far = QString(300, u' ') + QStringLiteral("Mean = 7");
    // An empty word and no word differ: moving past the line end gives an empty string, while a
    // failed search or a line outside the page gives nullopt.
    const MoveCase cases[] = {
        {"one word right is the equals sign", mean, "Mean", 1, M::WordsRight, "="},
        {"search through the equals sign", mean, "Mean  =", 1, M::WordsRight, "12.5"},
        {"trailing blanks keep the first digit", mean, "Mean  =  ", 1, M::WordsRight, "12.5"},
        {"two words right", mean, "Mean", 2, M::WordsRight, "12.5"},
        {"value glued to the search text", {"Mean=12.5 x"}, "Mean=", 1, M::WordsRight, "12.5"},
        {"glued tail counts as the first word", {"Meanx 5"}, "Mean", 2, M::WordsRight, "5"},
        {"past the line end", mean, "Mean", 3, M::WordsRight, ""},
        {"below: word covering the column", table, "Mean", 1, M::LinesDown, "12.50"},
        {"below: word covering the column, right", table, "SD", 1, M::LinesDown, "3.1"},
        {"below: blank column takes the next word", table, "SD", 2, M::LinesDown, "7"},
        {"above", {"4.5", "x Mean"}, "Mean", 1, M::LinesUp, "4.5"},
        {"word in column 1 taken whole", {"Mean", "42 x"}, "Mean", 1, M::LinesDown, "42"},
        {"line up off the first line", mean, "Mean", 1, M::LinesUp, std::nullopt},
        {"line down off the last line", table, "Mean", 3, M::LinesDown, std::nullopt},
        {"match beyond column 255", {far}, "Mean =", 1, M::WordsRight, "7"},
        {"A|B takes B at or after A", {"B 1", "A", "x", "B 2", "B 3"}, "A|B", 1, M::WordsRight, "2"},
        {"A|B on the same line", {"B 1", "A B 4"}, "A|B", 1, M::WordsRight, "4"},
        {"A|B with no B after A", {"B 1", "A"}, "A|B", 1, M::WordsRight, std::nullopt},
        {"case-sensitive", mean, "mean", 1, M::WordsRight, std::nullopt},
        {"empty search", mean, "", 1, M::WordsRight, std::nullopt},
        {"empty part", mean, "Mean|", 1, M::WordsRight, std::nullopt},
        {"no lines", {}, "Mean", 1, M::WordsRight, std::nullopt},
    };
    for (const MoveCase &c : cases)
        EXPECT_EQ(ExtractWord(c.lines, c.search, c.moves, c.unit), c.word) << c.name;
}

TEST(Extraction, FindSearchLineGivesLineAndColumn)
{
    // The line counts from 0, so 2 is "xx B". The position belongs to B, the last part of the
    // search, which is the fourth character there.
    const SearchHit hit = FindSearchLine({"a", "  A", "xx B"}, "A|B");
    EXPECT_EQ(hit.line, 2);
    EXPECT_EQ(hit.position, 4);
}

// A word must be a number to its last character, so 12.5x gives no value rather than 12.5, and an
// empty word gives none rather than 0.
TEST(Extraction, WordsReadAsNumbersInEveryPrintedForm)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case
    {
        const char *word;
        QLocale locale;
        std::optional<double> value;
    } cases[] = {
        {"12.5", us, 12.5},       {"1,234.5", us, 1234.5}, {"1234.5", us, 1234.5},
        {"1.234,5", de, 1234.5},  {"1234,5", de, 1234.5},  {".25", us, 0.25},
        {"-.5", us, -0.5},        {",25", de, 0.25},       {"1.235E+04", us, 12350},
        {"=", us, std::nullopt},  {"12.5x", us, std::nullopt}, {"", us, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseExtractedNumber(QString::fromUtf8(c.word), c.locale), c.value) << c.word;
}

class ExtractionRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests read PageLines by index and size, so lines left from an earlier test would
        // shift what they check.
        PageLines.clear();
        StopRequested = false;
    }
    void TearDown() override
    {
        CaseData.reset();
        VarSummary.reset();
        PageLines.clear();
    }
};

TEST_F(ExtractionRun, CollectsValuesReportsWordsThatAreNoNumbersAndStopsAtTheLastPage)
{
    ExtractionInput in;
    in.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    in.pageTexts << QStringLiteral("heading page");
    for (int v = 1; v <= 20; ++v)
        in.pageTexts << QStringLiteral("Title\r\nMean = %1.0\r\nSD = 1").arg(v);
    // The bad word falls between the values 2 and 3, which shows that it is counted as missing
    // without ending the run.
    in.pageTexts.insert(3, QStringLiteral("Mean = n/a"));  // page 4
    in.firstPage = 2;
    // Far more than the 22 pages, so the run has to end by itself when the pages do.
    in.repeat = 1000;
    in.search = QStringLiteral("Mean =");
    in.descriptive = false;
    in.histogram = false;

    const ExtractionResult r = RunExtraction(in);
    ASSERT_EQ(r.values.size(), 20u);
    EXPECT_EQ(r.values.front(), 1);
    EXPECT_EQ(r.values.back(), 20);
    EXPECT_EQ(CaseCount, 20);
    EXPECT_EQ(MissingCaseCount, 1);
    EXPECT_EQ(r.decimals, 3);
    ASSERT_GE(PageLines.size(), 4);
    EXPECT_EQ(PageLines[0], "\r\nSearch for \"Mean =\" and extract value 1 word(s) to the right");
    EXPECT_EQ(PageLines[1], "");
    EXPECT_EQ(PageLines[2], "   The expression \"n/a\" on page 4 is not a numeric value");
    // R: quantile(1:20, c(.05, .95), type = 4) = 1, 19; the 95 and 99 rows
    // need more values
    EXPECT_TRUE(PageLines.join("\n").contains("    90.0%    [     1.000,    19.000]")) << qPrintable(PageLines.join("\n"));
    // With 20 values the lower 2.5 % limit would lie at rank 20 * .025 = .5, before the first
    // value, so the row is left out.
    EXPECT_FALSE(PageLines.join("\n").contains("95.0%"));
}

TEST_F(ExtractionRun, DecimalsFollowTheWordsAndTheHistogramNeedsVaryingValues)
{
    ExtractionInput in;
    in.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    in.pageTexts = {"Mean 1.23456", "Mean 2.5", "Mean 2"};
    in.confidence = false;
    in.descriptive = false;
    in.description.clear();
    ExtractionResult r = RunExtraction(in);
    // 1.23456 has the most decimals of the three words and sets the count.
    EXPECT_EQ(r.decimals, 5);
    ASSERT_TRUE(r.histogram);

    // The input still asks for a histogram, but two equal values have no spread, so the result
    // turns it off.
    in.pageTexts = {"Mean 2", "Mean 2"};
    r = RunExtraction(in);
    EXPECT_FALSE(r.histogram);
}

TEST_F(ExtractionRun, NoValueGivesTheHeadingOnly)
{
    ExtractionInput in;
    in.pageTexts = {"Mean = 1"};
    in.firstPage = 5;
    const ExtractionResult r = RunExtraction(in);
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(PageLines.size(), 1);
}

} // namespace
