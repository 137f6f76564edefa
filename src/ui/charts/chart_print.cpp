/*
 * Works out where charts go on printed sheets, without drawing anything itself. A setting becomes
 * a number of charts per sheet, that number selects a layout, and the length of the layout's
 * position list cuts a page range into sheets. Margins are percentages, so one layout serves any
 * page size until PrintRect turns them into coordinates; SetPrintMargins calls PrintRect again
 * after each step to measure the ratio it has reached.
 */
#include "ui/charts/chart_print.h"

#include "core/settings_text.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"

#include <algorithm>
#include <cmath>

int ChartsPerSheetFromSetting(const std::optional<QString> &stored)
{
    // The preferences dialog's default is two charts a sheet; a value none
    // of its buttons stands for leaves them all unchecked, which is eight.
    if (!stored)
        return 2;
    const QString value = stored->trimmed();
    if (value == QLatin1String("1"))
        return 1;
    if (value == QLatin1String("2"))
        return 2;
    if (value == QLatin1String("4"))
        return 4;
    return 8;
}

int ChartsPerSheetPreference()
{
    const QString section = QStringLiteral("PREFERENCES");
    const QString key = QStringLiteral("ChartsPerPage");
    if (!MainIni || !MainIni->valueExists(section, key))
        return ChartsPerSheetFromSetting(std::nullopt);
    return ChartsPerSheetFromSetting(IniReadText(*MainIni, section, key));
}

SheetLayout SheetLayoutFor(int chartsPerSheet)
{
    SheetLayout layout;
    switch (chartsPerSheet) {
    case 2:
        layout.orientation = QPageLayout::Portrait;
        layout.positions = {{5, 5, 5, 50}, {5, 50, 5, 5}};
        break;
    case 4:
        layout.orientation = QPageLayout::Landscape;
        layout.positions = {{4, 4, 51, 51}, {51, 4, 4, 51}, {4, 51, 51, 4}, {51, 51, 4, 4}};
        break;
    case 8:
        layout.orientation = QPageLayout::Portrait;
        for (int r = 1; r <= 4; ++r) {
            // a is the top margin of row r: 2, 26, 50 and 74. The bottom margin 76 - a leaves each
            // row 24 percent high, so the rows meet without overlapping.
            const int a = 24 * r - 22;
            layout.positions.push_back({4, a, 51, 76 - a});
            layout.positions.push_back({51, a, 4, 76 - a});
        }
        break;
    default:
        layout.orientation = QPageLayout::Landscape;
        layout.positions = {{5, 5, 5, 5}};
        break;
    }
    return layout;
}

std::vector<std::vector<int>> SheetsOfRange(int from, int to, int chartsPerSheet)
{
    const int perSheet = int(SheetLayoutFor(chartsPerSheet).positions.size());
    std::vector<std::vector<int>> sheets;
    for (int page = from; page <= to; page += perSheet) {
        std::vector<int> sheet;
        // With two charts a sheet, pages 1 to 5 give {1, 2}, {3, 4} and {5}: the last sheet may be
        // short. A range with from above to gives no sheets.
        for (int k = page; k < page + perSheet && k <= to; ++k)
            sheet.push_back(k);
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

PrintRange ClampPrintRange(int from, int to, int pageCount)
{
    PrintRange range;
    range.from = from < 1 ? 1 : from;
    range.to = (to < 0 || to > pageCount) ? pageCount : to;
    return range;
}

QRectF PrintRect(const QSizeF &page, const PrintMargins &m)
{
    return QRectF(page.width() * m.left / 100.0, page.height() * m.top / 100.0,
                  page.width() * (100 - m.left - m.right) / 100.0, page.height() * (100 - m.top - m.bottom) / 100.0);
}

PrintMargins SetPrintMargins(bool pie, const QSizeF &chart, const QSizeF &page, bool portrait,
                             const PrintMargins &margins)
{
    if (!pie)
        return margins;
    double target = chart.width() / chart.height();
    if (portrait)
        target *= page.width() / page.height() * 0.8;
    const auto ratioOf = [&page](const PrintMargins &m) {
        const QRectF r = PrintRect(page, m);
        return r.width() / r.height();
    };
    // A step is taken only while it leaves the rectangle some width and
    // height: a chart of no height would otherwise never be narrow enough.
    const auto widthLeft = [](const PrintMargins &m) { return 100 - m.left - m.right - 2 > 0; };
    const auto heightLeft = [](const PrintMargins &m) { return 100 - m.top - m.bottom - 2 > 0; };
    PrintMargins m = margins;
    if (ratioOf(m) > target) {
        // Both side margins grow together, so the rectangle keeps its centre. A square chart on a
        // landscape page of 200 by 100, starting from zero margins, takes 25 steps: the width
        // falls from 200 to 100.
        while (ratioOf(m) > target && widthLeft(m)) {
            ++m.left;
            ++m.right;
        }
    } else {
        while (ratioOf(m) < target && heightLeft(m)) {
            ++m.top;
            ++m.bottom;
        }
    }
    return m;
}
