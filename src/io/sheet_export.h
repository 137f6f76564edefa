#pragma once
// A range of a worksheet's cells as the tab-separated ".TAB" file the
// delimited import reads: the step between the spreadsheet readers and a
// new data file.
//
// Cells are stored sparse (row and column from 0). A cell's text has each
// TAB, CR, LF and CR LF turned into one blank, so rows and columns stay
// whole; a text holding a double quote is quoted with its quotes doubled,
// so the import gives it back unchanged. The file is UTF-8, lines end in
// CR LF; rows after the range's last used row are not written.
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

struct SheetData
{
    // rows[row][column] = the cell's text
    std::map<std::uint32_t, std::map<std::uint32_t, QString>> rows;

    void set(std::uint32_t row, std::uint32_t column, const QString &text) { rows[row][column] = text; }
    bool empty() const { return rows.empty(); }
    // The used rows and columns: 0 of each for an empty sheet.
    std::uint32_t rowCount() const;
    std::uint32_t columnCount() const;
};

// Rows and columns from 0, both ends included.
struct SheetRange
{
    std::uint32_t firstRow = 0;
    std::uint32_t lastRow = 0;
    std::uint32_t firstColumn = 0;
    std::uint32_t lastColumn = 0;

    std::uint32_t columns() const { return lastColumn - firstColumn + 1; }
    bool operator==(const SheetRange &) const = default;
};

// The columns a range may name: A to IV, the old worksheet's width.
inline constexpr std::uint32_t kMaxRangeColumns = 256;
// The variables a data file holds.
inline constexpr std::uint32_t kMaxImportColumns = 254;

// A column's head: 0 "A", 25 "Z", 26 "AA", 27 "AB".
QString SheetColumnName(std::uint32_t column);

// "B2:C3" (any letter case, either corner first); nothing for a text that
// is no such range, a lone cell ("A1") or a column past IV.
std::optional<SheetRange> ParseSheetRange(const QString &text);

// Every used cell: from A1 to the last used row and column.
SheetRange WholeSheetRange(const SheetData &sheet);

// One cell as it goes into the file (see above).
QString SheetCellTabText(const QString &text);

// Writes the range to fileName through platform::SaveFileSafely. False with
// the reason in error: the range is wider than a data file, or the file
// cannot be written.
bool WriteSheetTabFile(const SheetData &sheet, const SheetRange &range, const QString &fileName,
                       QString *error);
