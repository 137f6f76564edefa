/*
 * Builds the table engine's date format from a locale's, using only the order of the letters, the
 * number of Y's and the separator.
 */
#include "core/date_format.h"

QString ConvertDateFormat(const QString &format, QChar separator)
{
    const QString f = format.toUpper();
    const auto y = f.indexOf(QLatin1Char('Y'));
    const auto m = f.indexOf(QLatin1Char('M'));
    const auto d = f.indexOf(QLatin1Char('D'));
    enum class Order { YearFirst, MonthFirst, DayFirst };
    // "d/M/yy" has d at 0, M at 2 and y at 4, so both tests fail and the day comes first.
    const Order order = (y < m) ? Order::YearFirst : (m < d) ? Order::MonthFirst : Order::DayFirst;

    QString sep = QStringLiteral("/");
    // "M.d.yyyy" is month-first, so its dot is replaced: MM/DD/CCYY.
    if (separator == QLatin1Char('-') || separator == QLatin1Char('/')
        || (separator == QLatin1Char('.') && order == Order::DayFirst))
        sep = QString(separator);
    const QString year = f.contains(QLatin1String("YYYY")) ? QStringLiteral("CCYY") : QStringLiteral("YY");

    switch (order) {
    case Order::YearFirst:
        return year + sep + QLatin1String("MM") + sep + QLatin1String("DD");
    case Order::MonthFirst:
        return QLatin1String("MM") + sep + QLatin1String("DD") + sep + year;
    case Order::DayFirst:
        break;
    }
    return QLatin1String("DD") + sep + QLatin1String("MM") + sep + year;
}

QString ConvertDateFormat(const QString &format)
{
    // Stays null when the format holds letters only, which gives "/".
    QChar separator;
    for (QChar c : format) {
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    }
    return ConvertDateFormat(format, separator);
}
