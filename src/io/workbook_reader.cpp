/*
 * Picks the workbook reader by a file's first bytes and turns cell numbers and serial dates into
 * text for those readers. An empty date text means the serial is out of range, and the .xlsx
 * reader then shows the plain number instead.
 */
#include "io/workbook_reader.h"

#include "io/xls_reader.h"
#include "io/xlsx_reader.h"

#include <QDate>
#include <QFile>

#include <charconv>
#include <cmath>

QString WorkbookNumberText(double value)
{
    if (!std::isfinite(value))
        return {};
    // The longest fixed text has a sign, "0.", four zeros and 17 digits, about 24 characters, so
    // the conversion cannot run out of room.
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Fixed notation for the sizes people type; shortest round trip either way.
    const std::chars_format format = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15)
                                         ? std::chars_format::fixed
                                         : std::chars_format::general;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString WorkbookSerialDateText(double serial, bool date1904)
{
    // In the 1900 system 2958465 is 9999-12-31, the last date with a four-digit year. The finite
    // test comes first since a NaN would pass both comparisons.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    auto days = static_cast<qint64>(std::floor(serial));
    auto seconds = static_cast<qint64>(std::llround((serial - static_cast<double>(days)) * 86400.0));
    // Rounding to whole seconds can reach a full day: 1.999999 gives 86399.9136, rounded to 86400,
    // which becomes day 2 at 00:00:00.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Day 0 of the 1900 system is no date: the cell holds a time of day.
    if (!date1904 && days == 0)
        return time;
    QDate date;
    // The 1900 system counts a 29 February 1900 that the calendar lacks, so later days need a base
    // one day earlier: 59 is 1900-02-28 and 61 is 1900-03-01.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days == 60)
        return seconds == 0 ? QStringLiteral("1900-02-29") : QStringLiteral("1900-02-29 ") + time;  // the workbook's leap day
    else
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    return seconds == 0 ? day : day + QLatin1Char(' ') + time;
}

bool ReadWorkbookFile(const QString &fileName, WorkbookData &workbook, QString &reason, const WorkbookLimits &limits)
{
    workbook.sheets.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    const QByteArray head = file.read(8);
    if (head.startsWith("PK\x03\x04"))
        return ReadXlsxFile(fileName, workbook, reason, limits);
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) {
        // A workbook saved with a password is an encrypted package inside a
        // compound document; its streams' names say so.
        file.seek(0);
        // Only the first 1 MiB is searched, which bounds the memory used; a file without the mark
        // there goes on to the .xls reader, which makes its own password test.
        const QByteArray bytes = file.read(qint64(1) << 20);
        if (bytes.contains(QByteArray::fromHex("45006e006300720079007000740069006f006e0049006e0066006f00"))) {
            reason = QStringLiteral("it is protected by a password");
            return false;
        }
        return ReadXlsFile(fileName, workbook, reason, limits);
    }
    reason = QStringLiteral("it is not a workbook");
    return false;
}
