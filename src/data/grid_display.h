#pragma once
// What the data grids show of a cell and what an edit of a cell stores:
// the display rules of the data editor, without widgets.
//
//  - The missing codes -1.66e308 (double) and -214748364 (integer) and NULL
//    show empty.
//  - Doubles show the variable's Decimal decimals (10 significant digits).
//  - With ShowValueLabels on, integer cells of a labelled variable (its own
//    labels or those it links to) show the label in the main grid; the set
//    grid always shows numbers.
//  - Memo cells: "(Memo)" empty, "(MEMO)" filled. Blob cells, main grid:
//    "(text)", "(TEXT)", "(Image)", "(IMAGE)"; set grid: "(Text)", "(TEXT)",
//    "(image)", "(IMAGE)" (empty or filled, text or pictures).
//
// Numbers are written with "." and read with "." or ",".
#include <QString>

#include <cstddef>
#include <cstdint>

namespace xbase {
class Table;
}

enum class GridView {
    All,  // DataGrid: every variable
    Set,  // DataGrid2: the members of the chosen set
};

// The grid shows value labels instead of numbers (Grid view "Labels").
extern bool ShowValueLabels;

// The text callbacks of double and integer fields. DisplayText: what the
// cell shows; otherwise what an edit starts with (the number itself, also a
// missing code; NULL edits as empty, so that committing it stores nothing).
QString DoubleGetText(bool isNull, double value, int decimals, bool DisplayText);
QString IntegerGetText(bool isNull, double value, bool DisplayText);
// Stores an edited text into the current record: empty makes the cell NULL.
// Throws xbase::Error when the field cannot take the text.
void DoubleSetText(xbase::Table &table, int field, const QString &Text);
void IntegerSetText(xbase::Table &table, int field, const QString &Text);

// The text a cell of record `recno` shows in a grid. Errors give an empty
// text.
QString GridCellText(const xbase::Table &table, std::uint32_t recno, int field, GridView view);
// What an edit of that cell starts with.
QString GridEditText(const xbase::Table &table, std::uint32_t recno, int field);
// How GridEditText() writes the numbers of one field, looked up once for a
// walk over many cells of it.
struct NumberCellFormat
{
    enum class Kind { None, Double, Integer };
    Kind kind = Kind::None;  // None: the field's text is not written from a number
    int decimals = 0;        // Double: the variable's Decimal
};
NumberCellFormat NumberCellFormatOf(const xbase::Table &table, int field);
// Room for every text NumberEditChars() writes.
inline constexpr std::size_t kNumberTextSize = 48;
// The Latin-1 characters GridEditText() gives for a cell of a Double or
// Integer format holding `value` (not NULL), without building a QString.
// Returns their length, or -1 where only GridEditText() itself gives them.
int NumberEditChars(const NumberCellFormat &format, double value, char *buffer, std::size_t size);

// Stores an edited text into the field of the current record, by the
// field's type. Throws xbase::Error when the field cannot take it.
void GridSetText(xbase::Table &table, int field, const QString &text);

// The date format with four-digit years: "YY" alone becomes "CCYY" (two
// digits would turn 1915 into 2015 when a date is edited).
QString FourDigitYears(const QString &format);
