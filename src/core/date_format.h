#pragma once
// Date formats of the table engine.
#include <QChar>
#include <QString>

// The table engine's date format ("MM/DD/CCYY", "DD.MM.YY", "CCYY-MM-DD", ...)
// for a locale's short date format. The order follows the first "Y", "M" and
// "D" of the format; separator is the locale's date separator: "-" and "/"
// are kept, "." only for the day-first order, anything else gives "/".
QString ConvertDateFormat(const QString &format, QChar separator);

// The same, with the separator taken from the format itself: its first
// character that is not a letter.
QString ConvertDateFormat(const QString &format);
