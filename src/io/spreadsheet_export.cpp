/*
 * Turns the records of an xbase table into a typed .xlsx worksheet and puts the finished file at
 * the user's path. ExportDataToSpreadsheet checks the right to export and shows the message boxes;
 * ExportTableToSpreadsheet does the work and reports through its result. exportColumns first fixes
 * which fields are written and how, then writeCase turns each record into one row by that plan.
 * libxlsxwriter runs in its constant memory mode, so rows must be written from top to bottom,
 * title row first. The workbook must be closed before its file is copied out of the temporary
 * folder.
 */
#include "io/spreadsheet_export.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/value_label_text.h"
#include "data/variable_info.h"
#include "io/text_export.h"
#include "platform/safe_write.h"
#include "platform/xbase/date.h"
#include "platform/xbase/table.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr qint64 kProgressMilliseconds = 500;
constexpr int kMaxFormatDecimals = 30;

enum class CellKind { Integer, Float, Logical, Date, DateTime, Time, Text, Memo, Blob };

// The plan for one worksheet column, made once by exportColumns and read by writeCase for every
// record. field is the index in the table, which can differ from the worksheet column because key
// fields are left out.
struct Column
{
    int field = 0;
    CellKind kind = CellKind::Text;
    int decimals = 0;
    bool labelled = false;  // an integer whose values may have labels
};

// Several field types share one way of writing. A type not listed here is written as text.
CellKind kindOf(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord: return CellKind::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD: return CellKind::Float;
    case ftBoolean: return CellKind::Logical;
    case ftDate: return CellKind::Date;
    case ftDateTime: return CellKind::DateTime;
    case ftTime: return CellKind::Time;
    case ftMemo: return CellKind::Memo;
    case ftBlob: return CellKind::Blob;
    default: return CellKind::Text;
    }
}

// A libxlsxwriter failure as an exception, so one path cleans up.
struct WorkbookError : std::runtime_error
{
    explicit WorkbookError(lxw_error e) : std::runtime_error(lxw_strerror(e)) {}
};

// Wraps the libxlsxwriter calls that return a status, so the first cell that cannot be written
// ends the export instead of being silently absent from the sheet.
void check(lxw_error e)
{
    if (e != LXW_NO_ERROR)
        throw WorkbookError(e);
}

// Owns the libxlsxwriter workbook and hands out its sheet and formats. The format pointers die
// with the workbook, so none may be used after close(). Copying is barred because two owners would
// close the same workbook twice.
class Workbook
{
public:
    Workbook(const std::string &path, const std::string &tmpdir)
    {
        lxw_workbook_options options{};
        // In this mode libxlsxwriter keeps only the current row in memory and flushes it to a
        // temporary file when a later row begins. A cell of an earlier row can no longer be
        // written then.
        options.constant_memory = LXW_TRUE;
        m_tmpdir = tmpdir;
        // The option takes a non-const char pointer. It points into the member string, which lives
        // as long as this object, not into the constructor's argument.
        options.tmpdir = m_tmpdir.data();
        m_book = workbook_new_opt(path.c_str(), &options);
        if (!m_book)
            throw std::runtime_error("the workbook cannot be created");
        m_sheet = workbook_add_worksheet(m_book, "Notarium");
        if (!m_sheet)
            throw std::runtime_error("the worksheet cannot be created");
    }
    // Reached with an open workbook only when an exception cut the export short. The status is
    // ignored, as a destructor must not throw and the export has already failed.
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_worksheet *sheet() const { return m_sheet; }

    // One format per number format code; the workbook owns them.
    lxw_format *format(const std::string &code)
    {
        auto it = m_formats.find(code);
        if (it != m_formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(m_book);
        format_set_num_format(f, code.c_str());
        m_formats.emplace(code, f);
        return f;
    }
    // Builds the number format for a count of decimals: 0 gives "0" and 2 gives "0.00". The clamp
    // also turns a negative count into 0 before it is cast to an unsigned length.
    lxw_format *decimals(int n)
    {
        n = std::clamp(n, 0, kMaxFormatDecimals);
        return format(n == 0 ? std::string("0") : "0." + std::string(static_cast<std::size_t>(n), '0'));
    }

    // workbook_close writes the file and frees the workbook even when it fails. m_book is
    // therefore cleared first, so that the destructor does not close it again after check throws.
    void close()
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        check(workbook_close(book));
    }

private:
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::string m_tmpdir;
    std::map<std::string, lxw_format *> m_formats;
};

// At most kMaxSpreadsheetText code points (libxlsxwriter counts them so).
std::string cutText(const QString &text, std::int64_t &cutTexts)
{
    std::u32string_view::size_type points = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && points < static_cast<std::size_t>(kMaxSpreadsheetText)) {
        // A surrogate pair is two UTF-16 units but one code point, so the cut never splits a pair.
        // A text of 32,766 letters and one emoji has 32,768 units but 32,767 points, and stays
        // whole. An unpaired surrogate counts as one point.
        i += (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) ? 2 : 1;
        ++points;
    }
    if (i < n) {
        ++cutTexts;
        return text.left(i).toStdString();
    }
    return text.toStdString();
}

// Splits a day number into a calendar date and a time of day rounded to whole seconds: a fraction
// of 0.75 is 64,800 seconds, or 18:00:00. Returns false, with out untouched, for years outside
// 1900 to 9999.
bool excelDateTime(double dayNumber, lxw_datetime &out)
{
    double day = std::floor(dayNumber);
    long long seconds = std::llround((dayNumber - day) * 86400.0);
    // Rounding can reach a full day: a fraction of 0.999999 is 86,399.9 seconds and rounds to
    // 86,400. That becomes 00:00:00 of the next day, as an hour of 24 would be invalid.
    if (seconds >= 86400) {
        day += 1;
        seconds -= 86400;
    }
    const xbase::CivilDate d = xbase::civilDate(static_cast<int>(day));
    if (d.year < 1900 || d.year > 9999)
        return false;
    out.year = d.year;
    out.month = d.month;
    out.day = d.day;
    out.hour = static_cast<int>(seconds / 3600);
    out.min = static_cast<int>(seconds / 60 % 60);
    out.sec = static_cast<double>(seconds % 60);
    return true;
}

// Writes nothing for an empty text, which leaves the cell blank. The count of cut texts goes up
// through cutText.
void writeText(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QString &text, std::int64_t &cutTexts)
{
    if (text.isEmpty())
        return;
    // Always a string cell: no formula is made from text.
    check(worksheet_write_string(sheet, row, col, cutText(text, cutTexts).c_str(), nullptr));
}

QString memoText(const std::string &raw)
{
    QString text = QString::fromStdString(raw);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// Shows the progress of the export for as long as the object lives. The destructor clears the
// display, also when an exception ends the export.
class Progress
{
public:
    explicit Progress(std::uint32_t total) : m_total(total) { m_clock.start(); }
    ~Progress() { ShowProgress(QString(), false, 0); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void update(std::int64_t done)
    {
        // Called after every record, but the display is refreshed at most once per
        // kProgressMilliseconds, so that drawing does not slow the export.
        if (m_clock.elapsed() < kProgressMilliseconds)
            return;
        m_clock.restart();
        const double position = m_total == 0 ? 0.0 : static_cast<double>(done) / m_total * 100.0;
        ShowProgress(QStringLiteral("Exporting data ") + QString::number(done), false, position);
    }

private:
    std::uint32_t m_total;
    QElapsedTimer m_clock;
};

// VarInfoList is matched to the table's fields by position, and its name, type and decimals take
// precedence. A field beyond the end of the list falls back on the table's own description.
std::vector<Column> exportColumns(const xbase::Table &table)
{
    std::vector<Column> columns;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const xbase::Field &f = table.field(i);
        const bool described = i < VarInfoList.count();
        const QString name = described ? VarInfoList[i].Name : QString::fromStdString(f.name);
        if (IsKeyFieldName(name))
            continue;
        Column c;
        c.field = i;
        c.kind = kindOf(described ? VarInfoList[i].VarType : FieldTypeOf(f));
        c.decimals = described ? VarInfoList[i].Decimal : f.decimals;
        // Labels are looked up through VarInfoList by field index, so a field without an entry
        // there is never labelled.
        c.labelled = c.kind == CellKind::Integer && described;
        columns.push_back(c);
    }
    return columns;
}

// Writes one record, the table's current one, into the given row. A value that is null or missing
// writes no cell, but col still advances, so later values stay under their titles.
void writeCase(Workbook &book, xbase::Table &table, const std::vector<Column> &columns, lxw_row_t row,
               std::int64_t &cutTexts)
{
    lxw_worksheet *sheet = book.sheet();
    lxw_col_t col = 0;
    for (const Column &c : columns) {
        double x = 0;
        lxw_datetime when{};
        switch (c.kind) {
        case CellKind::Integer:
            // The missing codes are ruled out before the label lookup, so they give an empty cell
            // even if a label was defined for them.
            if (table.getNumber(c.field, x) && x != IntegerMissingValue && x != SystemMissingValue) {
                const QString label = c.labelled ? GetValueLabel(c.field, x) : QString();
                if (!label.isEmpty())
                    writeText(sheet, row, col, label, cutTexts);
                else
                    check(worksheet_write_number(sheet, row, col, x, book.decimals(0)));
            }
            break;
        case CellKind::Float:
            if (table.getNumber(c.field, x) && x != SystemMissingValue && std::isfinite(x))
                check(worksheet_write_number(sheet, row, col, x, book.decimals(c.decimals)));
            break;
        case CellKind::Logical:
            if (const auto b = table.getLogical(c.field))
                check(worksheet_write_boolean(sheet, row, col, *b ? 1 : 0, nullptr));
            break;
        case CellKind::Date:
        case CellKind::DateTime:
            if (const auto d = table.getDate(c.field)) {
                const bool withTime = c.kind == CellKind::DateTime;
                if (excelDateTime(*d, when)) {
                    // The date-only format would merely hide a time of day. Clearing it makes the
                    // stored cell value a whole day, so comparisons in the sheet work by date.
                    if (!withTime)
                        when.hour = when.min = 0, when.sec = 0;
                    check(worksheet_write_datetime(
                        sheet, row, col, &when, book.format(withTime ? "yyyy-mm-dd hh:mm:ss" : "yyyy-mm-dd")));
                } else {
                    std::string iso;
                    AppendIsoDate(iso, *d, withTime);
                    writeText(sheet, row, col, QString::fromStdString(iso), cutTexts);
                }
            }
            break;
        case CellKind::Time:
            // Excel holds a time as a fraction of a day, so whole days are removed: 2.25 becomes
            // 0.25 and shows as 06:00:00.
            if (table.getNumber(c.field, x) && x != SystemMissingValue && std::isfinite(x))
                check(worksheet_write_number(sheet, row, col, x - std::floor(x), book.format("hh:mm:ss")));
            break;
        case CellKind::Text:
            if (!table.isNull(c.field))
                writeText(sheet, row, col, QString::fromStdString(table.getText(c.field)), cutTexts);
            break;
        case CellKind::Memo:
            if (!table.isNull(c.field))
                writeText(sheet, row, col, memoText(table.getText(c.field)), cutTexts);
            break;
        case CellKind::Blob:
            if (!table.isNull(c.field)) {
                if (IsImageFieldAt(table, c.field, table.recno()))
                    writeText(sheet, row, col, QStringLiteral("<image>"), cutTexts);
                else
                    writeText(sheet, row, col, BlobCellText(table, c.field, false), cutTexts);
            }
            break;
        }
        ++col;
    }
}

// "1,048,575" whatever the user's locale: the texts are English.
QString groupedNumber(std::int64_t n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

} // namespace

QString SpreadsheetTargetName(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return fileName + QLatin1Char('x');
    return fileName;
}

SpreadsheetExportResult ExportTableToSpreadsheet(xbase::Table &table, const QString &fileName,
                                                 std::uint32_t maxCases)
{
    SpreadsheetExportResult result;
    result.fileName = SpreadsheetTargetName(fileName);
    const std::uint32_t total = table.recordCount();
    // Checked before anything is created. The default limit plus the title row makes 1,048,576
    // rows, the most an Excel worksheet has.
    if (total > maxCases) {
        result.error = QStringLiteral("a worksheet holds at most %1 cases").arg(groupedNumber(maxCases));
        return result;
    }

    // Must outlive the copy below, since its destructor deletes the folder with the built workbook
    // and libxlsxwriter's temporary files. Every return path cleans up this way.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        result.error = scratch.errorString();
        return result;
    }
    const QString built = scratch.filePath(QStringLiteral("workbook.xlsx"));
    {
        ScopedBusyIndicator busy;
        Progress progress(total);
        try {
            Workbook book(built.toStdString(), scratch.path().toStdString());
            const std::vector<Column> columns = exportColumns(table);
            lxw_col_t col = 0;
            for (const Column &c : columns) {
                const QString name = c.field < VarInfoList.count()
                                         ? VarInfoList[c.field].Name
                                         : QString::fromStdString(table.field(c.field).name);
                check(worksheet_write_string(book.sheet(), 0, col++, name.toStdString().c_str(), nullptr));
            }
            lxw_row_t row = 1;
            for (table.first(); !table.eof(); table.next()) {
                writeCase(book, table, columns, row++, result.cutTexts);
                ++result.cases;
                progress.update(result.cases);
            }
            // Closed explicitly because the file is really written here, and a full disk may show
            // only now. Left to the destructor, such a failure would be lost and an incomplete
            // file copied.
            book.close();
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
        }
        // Runs after success and failure alike. An exception here is dropped, so it cannot replace
        // the outcome of the export.
        try {
            table.first();
        } catch (const std::exception &) {
            // Only the cursor's place; the table itself is unchanged.
        }
    }
    if (!result.error.isEmpty())
        return result;

    QString error;
    const bool saved = platform::SaveFileSafely(
        result.fileName,
        [&built](QIODevice &device, QString *reason) {
            QFile in(built);
            if (!in.open(QIODevice::ReadOnly)) {
                *reason = in.errorString();
                return false;
            }
            while (!in.atEnd()) {
                // Copies in pieces of 1 MiB, so a large workbook is never wholly in memory. An
                // empty piece is an error only if the file reports one.
                const QByteArray chunk = in.read(1 << 20);
                if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
                    *reason = in.errorString();
                    return false;
                }
                if (device.write(chunk) != chunk.size())
                    return false;
            }
            return true;
        },
        &error);
    if (!saved) {
        // SaveFileSafely names the file itself; the caller's box does too.
        const QString prefix = QStringLiteral("Cannot write ") + result.fileName + QStringLiteral(": ");
        result.error = error.startsWith(prefix) ? error.mid(prefix.size()) : error;
        return result;
    }
    result.ok = true;
    return result;
}

bool ExportDataToSpreadsheet(const QString &fileName)
{
    requireRight(DataRight::ExportData);
    xbase::Table &table = TheDataSet().Table1;
    SpreadsheetExportResult r;
    // Set before the table is checked, so the error box can name the target even when no export
    // was started.
    r.fileName = SpreadsheetTargetName(fileName);
    if (!table.isOpen())
        r.error = QStringLiteral("no data file is open");
    else
        r = ExportTableToSpreadsheet(table, fileName);
    if (!r.ok) {
        ShowErrorMessage(QStringLiteral("Cannot export ") + QFileInfo(r.fileName).fileName() + QStringLiteral(": ")
                         + r.error);
        return false;
    }
    if (r.cutTexts > 0)
        ShowInfoMessage(QStringLiteral("%1 text(s) longer than %2 characters were cut to fit a worksheet cell.")
                            .arg(r.cutTexts)
                            .arg(groupedNumber(kMaxSpreadsheetText)));
    return true;
}
