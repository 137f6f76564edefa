/*
 * Cuts a rectangle out of a sparse sheet and writes it as tab-separated text, and converts between
 * column letters and numbers on the way. A range comes from ParseSheetRange or WholeSheetRange,
 * and WriteSheetTabFile passes each cell it finds there through SheetCellTabText. Indexes count
 * from 0 in the code and rows from 1 in range texts. The file is built in memory and saved in one
 * go.
 */
#include "io/sheet_export.h"

#include "platform/safe_write.h"

#include <QRegularExpression>

#include <algorithm>

std::uint32_t SheetData::rowCount() const
{
    return rows.empty() ? 0 : rows.rbegin()->first + 1;
}

std::uint32_t SheetData::columnCount() const
{
    std::uint32_t n = 0;
    // Rows end at different columns, so each is looked at. The emptiness test guards rbegin(),
    // which is undefined on an empty map.
    for (const auto &[row, cells] : rows)
        if (!cells.empty())
            n = std::max(n, cells.rbegin()->first + 1);
    return n;
}

QString SheetColumnName(std::uint32_t column)
{
    QString name;
    // Letters count from 1 with no zero digit, hence the n - 1 in both steps. Column 27 gives n =
    // 28: 27 % 26 is 1, "B", then 27 / 26 is 1, "A", so "AB". The 64 bits keep the + 1 from
    // wrapping.
    std::uint64_t n = static_cast<std::uint64_t>(column) + 1;
    while (n > 0) {
        const auto letter = static_cast<char>('A' + (n - 1) % 26);
        name.prepend(QLatin1Char(letter));
        n = (n - 1) / 26;
    }
    return name;
}

namespace {

// "IV" gives 255; nothing past kMaxRangeColumns.
std::optional<std::uint32_t> columnIndex(const QString &letters)
{
    // For "IV", 9 * 26 + 22 = 256, less 1 is 255. The letters must not be empty, or n - 1 would
    // wrap; the pattern ensures that.
    std::uint32_t n = 0;
    for (QChar c : letters) {
        n = n * 26 + static_cast<std::uint32_t>(c.toUpper().unicode() - 'A' + 1);
        if (n > kMaxRangeColumns)
            return std::nullopt;
    }
    return n - 1;
}

} // namespace

std::optional<SheetRange> ParseSheetRange(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([A-Za-z]{1,3})([0-9]{1,7})\\s*:\\s*([A-Za-z]{1,3})([0-9]{1,7})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto c1 = columnIndex(m.captured(1));
    const auto c2 = columnIndex(m.captured(3));
    const std::uint32_t r1 = m.captured(2).toUInt();
    const std::uint32_t r2 = m.captured(4).toUInt();
    if (!c1 || !c2 || r1 == 0 || r2 == 0)
        return std::nullopt;
    SheetRange r;
    // Sorting the corners makes "C3:B2" the same as "B2:C3": rows 1 to 2, columns 1 to 2.
    r.firstRow = std::min(r1, r2) - 1;
    r.lastRow = std::max(r1, r2) - 1;
    r.firstColumn = std::min(*c1, *c2);
    r.lastColumn = std::max(*c1, *c2);
    return r;
}

SheetRange WholeSheetRange(const SheetData &sheet)
{
    SheetRange r;
    // An empty sheet gives the single cell A1, as a range cannot be empty.
    r.lastRow = sheet.rowCount() > 0 ? sheet.rowCount() - 1 : 0;
    r.lastColumn = sheet.columnCount() > 0 ? sheet.columnCount() - 1 : 0;
    return r;
}

QString SheetCellTabText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue; // CR LF gives one blank, from its LF
        out += (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) ? QChar(' ') : c;
    }
    if (!out.contains(QLatin1Char('"')))
        return out;
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

bool WriteSheetTabFile(const SheetData &sheet, const SheetRange &range, const QString &fileName, QString *error)
{
    // A to IV parses as 256 columns, yet is refused here at 254.
    if (range.columns() > kMaxImportColumns) {
        *error = QStringLiteral("the range has %1 columns; a data file holds at most %2 variables")
                     .arg(range.columns())
                     .arg(kMaxImportColumns);
        return false;
    }
    // The last row of the range that holds a cell inside it.
    std::optional<std::uint32_t> lastUsed;
    for (auto it = sheet.rows.lower_bound(range.firstRow); it != sheet.rows.end() && it->first <= range.lastRow;
         ++it) {
        const auto &cells = it->second;
        const auto c = cells.lower_bound(range.firstColumn);
        // A row whose cells all lie outside the range's columns does not count as used.
        if (c != cells.end() && c->first <= range.lastColumn)
            lastUsed = it->first;
    }
    QString text;
    if (lastUsed) {
        for (std::uint32_t row = range.firstRow; row <= *lastUsed; ++row) {
            const auto r = sheet.rows.find(row);
            for (std::uint32_t col = range.firstColumn; col <= range.lastColumn; ++col) {
                if (col > range.firstColumn)
                    text += QLatin1Char('\t');
                // A missing row still gets its tabs and line end, so the rows below keep their
                // positions.
                if (r == sheet.rows.end())
                    continue;
                const auto c = r->second.find(col);
                if (c != r->second.end())
                    text += SheetCellTabText(c->second);
            }
            text += QLatin1String("\r\n");
        }
    }
    // With no used cell in the range an empty file is saved.
    return platform::SaveFileSafely(fileName, text.toUtf8(), error);
}
