#pragma once
// Banner tables (BANNER): a stub-and-banner cross-tabulation printed as
// text. The rows (the stub) are the values of one Y variable, or with
// multiple responses the pooled values of the current and every later Y
// variable; the columns (the banner) are the values of every X variable
// side by side, with an optional total column. Cells hold the count and
// any of the column, row and total percentages; below the rows each column
// shows statistics of the stub for the cases of that column. A table
// wider than the output line is printed in blocks of columns, each with the
// full header.
//
// CountBannerTable makes one pass over the data table; PrintBannerTable
// writes the page. BuildBannerTable is the page of the running analysis:
// it reads the chooser, CurrentYIndex, zkBannerOptions and the line width,
// appends to PageLines and, with multiple responses, moves CurrentYIndex
// to the last Y variable so that the Y loop ends.
//
// Stub values and banner columns are kept as keys of the value with two
// decimals, so values that print alike share a row; each key keeps the
// first number met and rows and columns run in numeric order of it, the
// system-missing key last. Counts are 64-bit and a case of weight w adds w
// at once; the column statistics are weighted sums of the deviations from
// each column's first value.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class OptionSet;

// At most this many stub keys and this many columns (the total column
// included); the next one stops counting with "Too many values".
inline constexpr int kMaxBannerKeys = 255;

// The dialog's settings as the table uses them. A radio group with no
// button checked (a script naming none of its buttons) takes its design
// default: vertical cells, totals left and top, space between rows, lines
// between variables, percentages of responses.
struct BannerLayout
{
    bool freq = true, colPct = true, rowPct = false, totalPct = false;
    int cellDecimal = 1;
    bool horizontal = false;
    bool pctSymbol = false;
    bool mean = true, median = false, variance = false, stdDev = true, stdError = false, validN = true;
    int statDecimal = 3;
    bool rowTotal = false, columnTotal = false;
    bool totalLeft = true, totalTop = true;
    int cellWidth = 8, stubWidth = 25;
    enum class StubSeparator { None, Line, Space } stubSeparator = StubSeparator::Space;
    enum class CellSeparator { None, Cells, Variables } cellSeparator = CellSeparator::Variables;
    bool userMissing = false, systemMissing = false;
    bool multipleResponses = false, respondents = false;

    int contents() const { return int(freq) + int(colPct) + int(rowPct) + int(totalPct); }
    int statistics() const
    {
        return int(mean) + int(median) + int(variance) + int(stdDev) + int(stdError) + int(validN);
    }
    // The width of one column: a cell, or with horizontal cells all of the
    // checked contents side by side.
    int columnWidth() const { return cellWidth * (horizontal && contents() > 0 ? contents() : 1); }
};

BannerLayout ReadBannerLayout(const OptionSet &options);

struct BannerInput
{
    BannerLayout layout;
    // The stub variables of the table (names and field indexes): one, or
    // with multiple responses the current Y variable and every later one.
    QStringList stubNames;
    std::vector<int> stubFields;
    QStringList bannerNames;     // the X variables, in chooser order
    std::vector<int> bannerFields;
    int lineWidth = 90;          // the output width preference
    int chosenY = 1;             // Y variables chosen (the note of multiple responses)
};

// A stub row or a banner column: its key's number (the first value met
// that printed as the key), or the system-missing key.
struct BannerKey
{
    double value = 0;
    bool sysmis = false;
    QString text;                // the value with two decimals, "9999999999" for system-missing
};

struct BannerColumn
{
    BannerKey key;
    // 1..banner count for the columns of a banner variable; 0 for the
    // total column on the left, banner count + 1 on the right.
    int variable = 0;
    bool isTotal = false;
    std::int64_t total = 0;      // the cases counted in the column
    std::int64_t respondents = 0;  // cases with at least one counted response there
    // The stub's statistics in the column (weighted): n, mean, sum of
    // squared deviations.
    double n = 0, mean = 0, squares = 0;
};

struct BannerResult
{
    BannerLayout layout;
    QString stubName;
    int stubField = -1;          // the first stub variable: labels of the rows
    bool stubNumeric = true;     // false: no statistics
    QStringList bannerNames;
    std::vector<int> bannerFields;
    int lineWidth = 90;
    int chosenY = 1;
    std::vector<BannerKey> rows;                // sorted
    std::vector<BannerColumn> columns;          // sorted
    std::vector<std::vector<std::int64_t>> counts;  // [row][column]
    // Per variable number (0 .. banner count + 1): the cases with at least
    // one counted response in one of its columns.
    std::vector<std::int64_t> variableRespondents;
    bool tooManyValues = false;  // counting stopped at the 256th key
    bool stopped = false;        // a stop request or an error ended the pass
};

// One pass over the data table; a 256th stub key or column shows "Too
// many values" once and ends the pass, a stop request ends it too; what
// was counted is kept.
BannerResult CountBannerTable(const BannerInput &input);
void PrintBannerTable(const BannerResult &result, QStringList &lines);

// The page of the running BANNER analysis (see above).
void BuildBannerTable();
