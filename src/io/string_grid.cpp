#include "io/string_grid.h"

#include <QLocale>

#include <cmath>

GridCellValue ClassifyGridCell(const QString &text, const QLocale &locale)
{
    GridCellValue cell;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return cell;
    const bool percent = t.endsWith(QLatin1Char('%')) && t.count(QLatin1Char('%')) == 1;
    const QString number = percent ? t.chopped(1).trimmed() : t;
    bool ok = false;
    const double x = locale.toDouble(number, &ok);
    if (!ok || !std::isfinite(x))
        return cell;
    if (percent) {
        cell.kind = GridCellValue::Kind::Percent;
        cell.value = x / 100.0;
        cell.decimals = 1;
        return cell;
    }
    cell.kind = GridCellValue::Kind::Number;
    cell.value = x;
    const qsizetype point = number.indexOf(locale.decimalPoint());
    cell.decimals = point < 0 ? 0 : static_cast<int>(number.size() - point - locale.decimalPoint().size());
    return cell;
}
