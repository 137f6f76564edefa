/*
 * Tests the steps of delimited-text parsing one by one on literals in memory: typing columns,
 * converting cells, choosing the separator, splitting records and decoding bytes. In an import the
 * steps depend on each other, since text is decoded before it is split and a column is typed
 * before its cells are converted. Damaged input is expected to throw a ParseError that carries a
 * readable reason.
 */
#include "io/delimited_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using delimited::ColumnType;

// The cells of one column and the type they must lead to. The separator belongs to the case
// because it decides whether a comma can be a decimal mark; the last member is compared for text
// and double columns only.
struct TypeCase
{
    std::vector<std::string> cells;
    char separator;
    ColumnType type;
    int widthOrDecimals;  // characters of text, decimals of a double
};

// The column types of the import rules, worked out by hand.
TEST(DelimitedTypes, ColumnsTakeTheNarrowestTypeThatHoldsEveryCell)
{
    // Examples at the limits: 2147483647 is the largest 32-bit integer, so 3000000000 needs a
    // double. 2020-02-30 has the form of a date but is no day, so it stays text of width 10.
    // Decimals follow the cell with the most of them, 2 for "1", "2.50", "3", and stop at 15.
    const TypeCase cases[] = {
        {{"1", "-2", "300000"}, ',', ColumnType::Integer, 0},
        {{"1", "2.50", "3"}, ',', ColumnType::Double, 2},
        {{"3000000000"}, ',', ColumnType::Double, 0},
        {{"-214748364"}, ',', ColumnType::Double, 0},           // the integer missing code
        {{"2147483647", "-2147483647"}, ',', ColumnType::Integer, 0},
        {{"-2147483648"}, ',', ColumnType::Double, 0},
        {{"1", "NA", ".", "3"}, ',', ColumnType::Integer, 0},
        {{"NA", "."}, ',', ColumnType::Double, 0},
        {{"2020-01-31", "1999-12-01"}, ',', ColumnType::Date, 0},
        {{"2020-01-31 13:45:00", "1999-12-01"}, ',', ColumnType::Date, 0},
        {{"2020-02-30"}, ',', ColumnType::Text, 10},
        {{"2020-01-31", "NA"}, ',', ColumnType::Text, 10},    // NA counts as missing in numbers only
        {{"a", "1"}, ',', ColumnType::Text, 1},
        {{}, ',', ColumnType::Double, 0},                    // no value at all
        {{"", ""}, ',', ColumnType::Double, 0},
        {{std::string(300, 'x')}, ',', ColumnType::Memo, 0},
        {{std::string(254, 'x')}, ',', ColumnType::Text, 254},
        {{"1,5", "2,25"}, ';', ColumnType::Double, 2},
        {{"1,5"}, ',', ColumnType::Text, 3},                  // "," is no point in a comma file
        {{"1.5e3", "+2", ".25"}, ',', ColumnType::Double, 2},
        {{"1.0000000000000000001"}, ',', ColumnType::Double, 15},
        {{"1e999"}, ',', ColumnType::Text, 5},                 // no double holds it
        {{"1e-999"}, ',', ColumnType::Text, 6},
        {{"00000000000042", "-0"}, ',', ColumnType::Integer, 0},
        {{"5.", "1e5", "-.5"}, ',', ColumnType::Double, 1},
        {{"1e", "2"}, ',', ColumnType::Text, 2},
        {{"\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80"}, ',', ColumnType::Text, 3},  // "été"; an emoji is 2 units
    };
    for (const TypeCase &c : cases) {
        std::string trace;
        // Cut to 20 characters so that the cells of 254 and 300 do not flood the trace.
        for (const auto &cell : c.cells)
            trace += "[" + cell.substr(0, 20) + "]";
        SCOPED_TRACE(trace);
        delimited::ColumnStats s;
        // type() is asked only after the last cell, since one later cell can change the result:
        // "2" alone is an integer, but with "1e" the column is text.
        for (const auto &cell : c.cells)
            s.add(cell, c.separator);
        EXPECT_EQ(s.type(), c.type);
        if (c.type == ColumnType::Text) {
            EXPECT_EQ(s.width(), c.widthOrDecimals);
        }
        if (c.type == ColumnType::Double) {
            EXPECT_EQ(s.decimals, c.widthOrDecimals);
        }
    }
}

TEST(DelimitedTypes, CellsConvertByTheirColumnType)
{
    using Kind = delimited::CellValue::Kind;
    EXPECT_EQ(delimited::convertCell("NA", ColumnType::Integer, ',').kind, Kind::Null);
    EXPECT_EQ(delimited::convertCell("", ColumnType::Text, ',').kind, Kind::Null);
    // 2.25 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(delimited::convertCell("2,25", ColumnType::Double, ';').number, 2.25);
    // 1 January 1900 is day 2 of the table engine's count (30 December 1899 = 0).
    const auto d = delimited::convertCell("1900-01-01", ColumnType::Date, ',');
    EXPECT_EQ(d.kind, Kind::Date);
    EXPECT_EQ(d.number, 2);
    // The same NA that is null in an integer column is an ordinary value in a text column.
    EXPECT_EQ(delimited::convertCell("NA", ColumnType::Text, ',').text, "NA");
}

TEST(DelimitedSeparator, FirstLineOutsideQuotesDecides)
{
    // A true tab flag wins over everything in the text, as the last row shows. Later lines have no
    // say: the comma in 1,5;2 does not outweigh the semicolon between the names.
    const struct
    {
        const char *text;
        bool tab;
        char separator;
    } cases[] = {
        {"a,b;c\n", false, ','},
        {"a;b\n1,5;2\n", false, ';'},
        {"\"a,b\";c\n", false, ';'},       // the comma is quoted
        {"a\tb\n1,2\t3\n", false, '\t'},
        {"a b c\n1,2\n", false, ','},       // blank-separated: one column
        {"\r\n\r\nx;y\n", false, ';'},      // blank lines before the names
        {"a,b\n", true, '\t'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(delimited::chooseSeparator(c.text, c.tab), c.separator) << c.text;
}

// Collects every record, with its cells copied into strings of their own before the next one is
// read. lines, when given, receives the line each record starts on; a ParseError passes through to
// the caller.
std::vector<std::vector<std::string>> readAll(std::string_view text, char sep, std::vector<std::int64_t> *lines = nullptr)
{
    delimited::RecordReader r(text, sep);
    std::vector<std::vector<std::string>> out;
    while (r.next()) {
        out.emplace_back(r.cells().begin(), r.cells().end());
        if (lines)
            lines->push_back(r.line());
    }
    return out;
}

TEST(DelimitedRecords, QuotesLineEndsAndBlanks)
{
    using Rows = std::vector<std::vector<std::string>>;
    std::vector<std::int64_t> lines;
    // Blanks around an unquoted cell go, those inside quotes stay. A doubled quote gives one
    // quote, text after a closing quote is joined on, so "p,q"tail becomes p,qtail, and the comma
    // at the end opens a last, empty cell.
    EXPECT_EQ(readAll("a, b ,\" c \"\r\n\"x\"\"y\",\"p,q\"tail ,\r\n", ',', &lines),
              (Rows{{"a", "b", " c "}, {"x\"y", "p,qtail", ""}}));
    EXPECT_EQ(lines, (std::vector<std::int64_t>{1, 2}));
    lines.clear();
    EXPECT_EQ(readAll("h\r\"1\r\n2\"\n\n  \nz\r", ',', &lines), (Rows{{"h"}, {"1\r\n2"}, {"z"}}));
    EXPECT_EQ(lines, (std::vector<std::int64_t>{1, 2, 6}));
    // A quoted empty cell on its own line is a record; blanks alone are not.
    EXPECT_EQ(readAll("a\n\"\"\n   \n", ',').size(), 2u);
    // An unquoted quote inside a cell is kept as it is.
    EXPECT_EQ(readAll("5\" tall\t2\n", '\t'), (Rows{{"5\" tall", "2"}}));
}

TEST(DelimitedRecords, AnUnclosedQuoteNamesTheLineWhereItOpened)
{
    delimited::RecordReader r("a\n1\n\"x\ny\nz", ',');
    ASSERT_TRUE(r.next());
    ASSERT_TRUE(r.next());
    try {
        r.next();
        FAIL() << "no error";
    } catch (const delimited::ParseError &e) {
        EXPECT_EQ(e.line, 3);
        EXPECT_EQ(e.reason, "line 3: a quoted field is not closed");
    }
}

TEST(DelimitedDecoding, MarksUtf8AndWindows1252)
{
    // A lone E9 byte is not valid UTF-8, so the text is taken as Windows-1252; the next line is
    // valid and passes unchanged.
    EXPECT_EQ(delimited::decodeText("caf\xE9").text, "caf\xC3\xA9");         // é in Windows-1252
    EXPECT_EQ(delimited::decodeText("caf\xC3\xA9").text, "caf\xC3\xA9");     // already UTF-8
    EXPECT_EQ(delimited::decodeText("\xEF\xBB\xBFok").text, "ok");
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(delimited::decodeText(std::string_view("\xFF\xFEo\0k\0", 6)).text, "ok");
    EXPECT_EQ(delimited::decodeText(std::string_view("\xFE\xFF\0o\0k", 6)).text, "ok");
    // A lone surrogate and an odd last byte become U+FFFD.
    EXPECT_EQ(delimited::decodeText(std::string_view("\xFF\xFE\x00\xD8x", 5)).text, "\xEF\xBF\xBD\xEF\xBF\xBD");
    try {
        // A zero byte without a byte order mark in front is the sign of a binary file here.
        delimited::decodeText(std::string_view("ab\0cd", 5));
        FAIL() << "no error";
    } catch (const delimited::ParseError &e) {
        EXPECT_EQ(e.reason, "it is not a text file");
    }
}

} // namespace
