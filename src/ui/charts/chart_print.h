#pragma once
// How chart pages are laid out on printed sheets: one, two, four or eight
// charts to a sheet, each in a rectangle given by margins in percent of the
// printable page, and the wider margins a pie gets so that it keeps its
// proportions. Pure functions; the chart window prints with them.
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// Margins of one chart on a sheet, in percent of the printable page.
struct PrintMargins
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PrintMargins &) const = default;
};

struct SheetLayout
{
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    std::vector<PrintMargins> positions;  // in printing order
};

// Charts per sheet from the stored preference "ChartsPerPage": "1", "2" or
// "4" give that number, any other stored value 8, no value 2.
int ChartsPerSheetFromSetting(const std::optional<QString> &stored);
// The same read from section "PREFERENCES" of the settings file.
int ChartsPerSheetPreference();

// The layout of 1, 2, 4 or 8 charts to a sheet (any other number: 1).
SheetLayout SheetLayoutFor(int chartsPerSheet);

// The pages each sheet holds when pages from..to are printed.
std::vector<std::vector<int>> SheetsOfRange(int from, int to, int chartsPerSheet);

// A print range held within a book of pageCount pages: from below 1 counts
// as 1, to above the count as the count; -1 stands for "not given" (from 1,
// to the last page). Empty (from > to) when nothing is left.
struct PrintRange
{
    int from = 1, to = 0;
    bool empty() const { return from > to; }
};
PrintRange ClampPrintRange(int from, int to, int pageCount);

// The rectangle of a position on a printable page of the given size.
QRectF PrintRect(const QSizeF &page, const PrintMargins &margins);

// The margins a chart gets at a position: unchanged unless it is a pie.
// A pie keeps the chart's width-to-height ratio (in portrait times the
// page's width-to-height ratio times 0.8): the side margins grow one
// percent at a time while its rectangle is too wide, the top and bottom
// ones while it is too narrow, until it crosses that ratio or a further
// step would leave no width or height.
PrintMargins SetPrintMargins(bool pie, const QSizeF &chart, const QSizeF &page, bool portrait,
                             const PrintMargins &margins);
