#pragma once
// Cell typing of the string-grid exports: a grid holds texts, a workbook
// wants numbers where the texts are numbers.
#include <QString>
#include <QStringList>

#include <vector>

class QLocale;

struct GridCellValue
{
    enum class Kind { Text, Number, Percent };
    Kind kind = Kind::Text;
    double value = 0;  // Percent: the fraction (45% is 0.45)
    int decimals = 0;  // Number: the digits after the locale's decimal separator
};

// A number when the whole text reads as one in the locale's format, a
// percent (shown with 1 decimal) when its only "%" is its last character
// and the rest is a number, else text. Every value is a number, whatever
// it is: reading succeeds or fails, no value stands for "no number".
GridCellValue ClassifyGridCell(const QString &text, const QLocale &locale);

// A grid of texts as the windows show it, for the grid exports: the texts
// by row and column (row 0 the header), column widths and row heights in
// pixels, hidden columns and the selected rows. A cell may hold an RTF
// document (found by LooksLikeRtf).
struct StringGrid
{
    std::vector<QStringList> cells;  // cells[row][column]
    std::vector<int> columnWidths;   // pixels; missing: 64
    std::vector<int> rowHeights;     // pixels; missing: 21
    std::vector<bool> hiddenColumns;
    std::vector<int> selectedRows;   // rows from 1, in order

    int rowCount() const { return static_cast<int>(cells.size()); }
    int columnCount() const;
    QString text(int row, int column) const;
    int columnWidth(int column) const;
    int rowHeight(int row) const;
    bool columnShown(int column) const;
};

// A plain text as a one-paragraph RTF document, and the plain text of an
// RTF document (empty when it cannot be read).
QString WideToRTF(const QString &ws);
QString RTFtoWide(const QString &s);

// The clipboard text of a grid: the header row and the selected rows (all
// rows without SelectionOnly), each the texts of the shown columns at
// least 5 pixels wide joined by tabs; rich text as its plain text. Lines
// end in CR LF.
QString GridClipboardText(const StringGrid &grid, bool selectionOnly);

// Writes the grid as a workbook of one sheet: numbers and percents typed
// as ClassifyGridCell finds them under the locale, other cells text (rich
// text as its plain text, wrapped), column widths and row heights kept.
// Written through a temporary file; false with the reason in error. The
// progress window shows "Exporting data" and the share of rows written, at
// most every GridProgressMilliseconds, and is hidden at the end.
extern int GridProgressMilliseconds;  // 500; tests lower it
bool WriteGridWorkbook(const StringGrid &grid, const QString &fileName, const QString &sheetName,
                       const QLocale &locale, QString *error);

// The grid as an RTF table (widths in twips, pixels x 15; the first row
// bold).
QString GridToRtfTable(const StringGrid &grid);
