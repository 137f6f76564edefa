/*
 * Checks the path from a sheet of cell texts to a tab-separated file. A range typed as two corners
 * is parsed into zero-based rows and columns, and WriteSheetTabFile() writes that part of the
 * sheet, with a CR LF after each row. The single-function tests fix the column heads, the range
 * syntax and the cell text; the file tests share one small sheet.
 */
#include "io/sheet_export.h"

#include "file_utils.h"
#include "qstring_print.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SheetColumnName, HeadsGoOnPastZ)
{
    // There is no zero digit: 26 one-letter and 26 * 26 = 676 two-letter heads fill columns 0 to
    // 701, so 702 is AAA.
    const std::pair<std::uint32_t, const char *> cases[] = {
        {0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {255, "IV"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &[column, name] : cases)
        EXPECT_EQ(SheetColumnName(column), name) << column;
}

TEST(ParseSheetRange, CornersUpToColumnIV)
{
    // The rows come first, then the columns, both counted from 0 and with the last one included.
    EXPECT_EQ(ParseSheetRange("B2:C3"), (SheetRange{1, 2, 1, 2}));
    EXPECT_EQ(ParseSheetRange("c3:b2"), (SheetRange{1, 2, 1, 2}));
    EXPECT_EQ(ParseSheetRange("A1:IV5"), (SheetRange{0, 4, 0, 255}));
    for (const char *bad : {"A1:IW5", "A1", "", "All", "A0:B2", "1A:B2", "A1:B2:C3", "A1-B2"})
        EXPECT_FALSE(ParseSheetRange(bad).has_value()) << bad;
}

// Cell texts by hand from the rules: one blank per line break or TAB, a
// quote quoted so the delimited import gives it back.
TEST(SheetCellTabText, KeepsRowsAndColumnsWhole)
{
    const std::pair<const char *, const char *> cases[] = {
        {"plain", "plain"},
        {"a\tb", "a b"},
        {"a\r\nb", "a b"},
        {"a\nb\rc", "a b c"},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SheetCellTabText(in), out) << in;
}

class SheetTabFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    SheetData sheet;
    QString file() const { return dir.filePath("sheet.TAB"); }

    void SetUp() override
    {
        // 3 x 2 used cells with a gap
        sheet.set(0, 0, "name");
        sheet.set(0, 1, "age");
        sheet.set(1, 0, "Ann");
        sheet.set(1, 1, "31");
        sheet.set(2, 1, "7");
    }
};

TEST_F(SheetTabFileTest, AllOrARangeOfTheCells)
{
    QString error;
    EXPECT_EQ(WholeSheetRange(sheet), (SheetRange{0, 2, 0, 1}));
    ASSERT_TRUE(WriteSheetTabFile(sheet, WholeSheetRange(sheet), file(), &error)) << error.toStdString();
    EXPECT_EQ(readFile(file()), "name\tage\r\nAnn\t31\r\n\t7\r\n");

    // Column C is empty but inside the range, so each row keeps its tab.
    ASSERT_TRUE(WriteSheetTabFile(sheet, *ParseSheetRange("B2:C3"), file(), &error)) << error.toStdString();
    EXPECT_EQ(readFile(file()), "31\t\r\n7\t\r\n");

    // Rows past the data make no empty cases.
    ASSERT_TRUE(WriteSheetTabFile(sheet, *ParseSheetRange("A1:B900"), file(), &error)) << error.toStdString();
    EXPECT_EQ(readFile(file()), "name\tage\r\nAnn\t31\r\n\t7\r\n");
}

TEST_F(SheetTabFileTest, ARangeWiderThanADataFileIsRefusedAndWritesNothing)
{
    QString error;
    // IV is column 255, so A to IV is 256 columns: a valid range, yet too wide for a data file.
    EXPECT_FALSE(WriteSheetTabFile(sheet, *ParseSheetRange("A1:IV5"), file(), &error));
    EXPECT_EQ(error, "the range has 256 columns; a data file holds at most 254 variables");
    EXPECT_FALSE(QFile::exists(file()));
}

} // namespace
