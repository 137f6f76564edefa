/*
 * Reads a grid of text cells and turns it into three outputs: tab-separated text, an xlsx workbook
 * and an RTF table. All three go through the bounds-checked accessors, so rows of unequal length
 * and missing sizes need no handling of their own. Cells may hold RTF, which is reduced to plain
 * text first. The workbook also classifies plain cells as numbers, percentages or text. The
 * clipboard text leaves out columns that are not shown, while the other two write every column.
 */
#include "io/string_grid.h"

#include "core/message_boxes.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtf/rtf_writer.h"
#include "platform/safe_write.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <map>

#include <cmath>

// Parses the trimmed text by the rules of `locale`, so the same text can be a number in one locale
// and not in another. Text that does not parse as a whole comes back as the default cell.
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
    // The parser also accepts words for infinity and NaN; these are turned away here because a
    // worksheet number cannot hold them.
    if (!ok || !std::isfinite(x))
        return cell;
    // The value is stored as a fraction, as spreadsheets expect, and the decimals are fixed at 1
    // whatever was typed: "12.34%" gives 0.1234 and is displayed as 12.3%.
    if (percent) {
        cell.kind = GridCellValue::Kind::Percent;
        cell.value = x / 100.0;
        cell.decimals = 1;
        return cell;
    }
    cell.kind = GridCellValue::Kind::Number;
    cell.value = x;
    // Counts the characters after the decimal point so that trailing zeros survive: "3.140" has
    // size 5 and its point at 1, giving 5 - 1 - 1 = 3 decimals.
    const qsizetype point = number.indexOf(locale.decimalPoint());
    cell.decimals = point < 0 ? 0 : static_cast<int>(number.size() - point - locale.decimalPoint().size());
    return cell;
}

// The widest row decides, since rows may differ in length; a grid without rows has 0 columns.
int StringGrid::columnCount() const
{
    int n = 0;
    for (const QStringList &row : cells)
        n = std::max(n, static_cast<int>(row.size()));
    return n;
}

QString StringGrid::text(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // value() returns an empty string for a column outside the row, so short rows read as if
    // padded with empty cells.
    return cells[static_cast<std::size_t>(row)].value(column);
}

int StringGrid::columnWidth(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < columnWidths.size()
               ? columnWidths[static_cast<std::size_t>(column)]
               : 64;
}

int StringGrid::rowHeight(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < rowHeights.size() ? rowHeights[static_cast<std::size_t>(row)]
                                                                          : 21;
}

// A column without an entry in `hiddenColumns` counts as not hidden. One narrower than 5 is
// treated as hidden too.
bool StringGrid::columnShown(int column) const
{
    const bool hidden = column >= 0 && static_cast<std::size_t>(column) < hiddenColumns.size()
                        && hiddenColumns[static_cast<std::size_t>(column)];
    return !hidden && columnWidth(column) >= 5;
}

QString WideToRTF(const QString &ws)
{
    // The space after \f0 ends the control word. Without it, text starting with a digit would be
    // read as part of the font number.
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 ") + EscapeRtfText(ws)
           + QStringLiteral("}");
}

QString RTFtoWide(const QString &s)
{
    return RtfToPlainText(s);
}

namespace {

QString plainCell(const QString &text)
{
    return LooksLikeRtf(text) ? RtfToPlainText(text) : text;
}

} // namespace

QString GridClipboardText(const StringGrid &grid, bool selectionOnly)
{
    // Row 0 is the heading and always goes first. The selection loop skips it so that it is not
    // copied twice, and ignores selected rows beyond the grid.
    std::vector<int> rows;
    if (grid.rowCount() > 0)
        rows.push_back(0);
    if (selectionOnly) {
        for (int r : grid.selectedRows)
            if (r > 0 && r < grid.rowCount())
                rows.push_back(r);
    } else {
        for (int r = 1; r < grid.rowCount(); ++r)
            rows.push_back(r);
    }
    QString out;
    for (int r : rows) {
        QStringList texts;
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.columnShown(c))
                texts << plainCell(grid.text(r, c));
        out += texts.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return out;
}

// Serves both as the delay before the progress window first appears and as the shortest time
// between two updates.
int GridProgressMilliseconds = 500;

// Builds the workbook in a temporary directory and only then hands its bytes to the target, so a
// failure while building leaves `fileName` untouched. `error` must not be null, as the failure
// paths write through it.
bool WriteGridWorkbook(const StringGrid &grid, const QString &fileName, const QString &sheetName,
                       const QLocale &locale, QString *error)
{
    // Hides the progress window on every way out once it was shown.
    struct ProgressWindow
    {
        bool shown = false;
        ~ProgressWindow()
        {
            if (shown)
                ShowProgress(QString(), false, 0);
        }
    } progress;
    QElapsedTimer clock;
    clock.start();
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = scratch.errorString();
        return false;
    }
    const QString built = scratch.filePath(QStringLiteral("grid.xlsx"));
    lxw_workbook *book = workbook_new(built.toStdString().c_str());
    if (!book) {
        *error = QStringLiteral("the workbook cannot be created");
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.toStdString().c_str());
    std::map<std::pair<int, bool>, lxw_format *> numberFormats;  // decimals, percent
    // Keeps one format per pair of decimals and percent, instead of adding one for each cell. A
    // new map entry starts as null, which triggers the creation. Two decimals give "0.00", one
    // with percent gives "0.0%". The workbook owns the formats, so the pointers are not valid
    // after workbook_close.
    auto numberFormat = [&](int decimals, bool percent) {
        auto &f = numberFormats[{decimals, percent}];
        if (!f) {
            f = workbook_add_format(book);
            QString code = decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
            if (percent)
                code += QLatin1Char('%');
            format_set_num_format(f, code.toStdString().c_str());
        }
        return f;
    };
    lxw_format *wrapped = workbook_add_format(book);
    format_set_text_wrap(wrapped);
    lxw_error status = LXW_NO_ERROR;
    // Column widths are converted to character units at 7 pixels each, row heights to points at
    // 0.75 per pixel: the default height 21 becomes 15.75.
    for (int c = 0; c < grid.columnCount(); ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             grid.columnWidth(c) / 7.0, nullptr);
    for (int r = 0; r < grid.rowCount() && status == LXW_NO_ERROR; ++r) {
        const auto row = static_cast<lxw_row_t>(r);
        worksheet_set_row(sheet, row, grid.rowHeight(r) * 0.75, nullptr);
        for (int c = 0; c < grid.columnCount() && status == LXW_NO_ERROR; ++c) {
            const QString text = grid.text(r, c);
            if (text.isEmpty())
                continue;
            const auto col = static_cast<lxw_col_t>(c);
            // RTF cells are written as wrapped strings without being classified, so one whose
            // plain text is "12" stays text.
            if (LooksLikeRtf(text)) {
                status = worksheet_write_string(sheet, row, col, RtfToPlainText(text).toStdString().c_str(), wrapped);
                continue;
            }
            const GridCellValue v = ClassifyGridCell(text, locale);
            switch (v.kind) {
            case GridCellValue::Kind::Number:
                status = worksheet_write_number(sheet, row, col, v.value, numberFormat(v.decimals, false));
                break;
            case GridCellValue::Kind::Percent:
                status = worksheet_write_number(sheet, row, col, v.value, numberFormat(1, true));
                break;
            case GridCellValue::Kind::Text:
                // Always a string: "=A1" stays a text, never a formula.
                status = worksheet_write_string(sheet, row, col, text.toStdString().c_str(), nullptr);
                break;
            }
        }
        // Checked once per row, so a quick export never shows the window. After row index 49 of
        // 200 it reports 50 * 100 / 200 = 25 percent.
        if (clock.elapsed() >= GridProgressMilliseconds) {
            clock.restart();
            progress.shown = true;
            ShowProgress(QStringLiteral("Exporting data"), false, (r + 1) * 100.0 / grid.rowCount());
        }
    }
    // Closing writes the file and frees the book, so it must run even after a failed cell. The
    // earlier cell error takes precedence in the message.
    const lxw_error closed = workbook_close(book);
    if (status != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(status != LXW_NO_ERROR ? status : closed));
        return false;
    }
    // Declared after `scratch`, so it is closed before the directory is removed.
    QFile in(built);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    if (platform::SaveFileSafely(fileName, in.readAll(), error))
        return true;
    // The callers name the file themselves.
    const QString prefix = QStringLiteral("Cannot write ") + fileName + QStringLiteral(": ");
    // Matches the exact wording of the message; a message that starts differently is passed on
    // unchanged.
    if (error->startsWith(prefix))
        *error = error->mid(prefix.size());
    return false;
}

QString GridToRtfTable(const StringGrid &grid)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\n");
    for (int r = 0; r < grid.rowCount(); ++r) {
        out += QStringLiteral("\\trowd\\trrh%1").arg(grid.rowHeight(r) * 15);
        int right = 0;
        for (int c = 0; c < grid.columnCount(); ++c) {
            // RTF wants the right edge of each cell measured from the left, in twips, at 15 per
            // pixel: two columns of width 64 give 960 and 1920.
            right += grid.columnWidth(c) * 15;
            out += QStringLiteral("\\cellx%1").arg(right);
        }
        out += QLatin1Char('\n');
        // Must cover the same columns as the loop above, because each \cell takes the next \cellx
        // edge. Text is reduced to plain and escaped again, so formatting inside a cell is
        // dropped; row 0 is set in bold.
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QString cell = EscapeRtfText(plainCell(grid.text(r, c)));
            out += r == 0 ? QStringLiteral("\\pard\\intbl{\\b ") + cell + QStringLiteral("}\\cell\n")
                          : QStringLiteral("\\pard\\intbl ") + cell + QStringLiteral("\\cell\n");
        }
        out += QStringLiteral("\\row\n");
    }
    return out + QStringLiteral("}");
}
