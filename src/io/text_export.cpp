/*
 * Writes a table as delimited text, one record per line, in UTF-8 or Windows-1252.
 * ExportDataToTextFile checks the access right and that a table is open; ExportTableToText then
 * plans the columns once, walks the records and appends their cells to one string buffer.
 * OutputFile encodes that buffer piece by piece into a QSaveFile, so the target changes only at
 * the commit near the end. StopRequested is shared with the rest of the program: a run clears it
 * first and reads it before each record. Whether the result holds an error text decides between
 * commit and cancel.
 */
#include "io/text_export.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "platform/codepage.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/safe_write.h"
#include "platform/xbase/table.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Text gathers up to 1 MiB (1 << 20 bytes) before it is encoded and written. The size is tested
// after a whole record, so each piece handed to the encoder ends at a line end.
constexpr std::size_t kFlushBytes = 1 << 20;
constexpr int kCaseCountStep = 100;
// Counted on the joined memo in QString units, so the blanks added after its lines use up part of
// the 255.
constexpr int kMemoCut = 255;

enum class CellKind { Integer, Float, Logical, Date, DateTime, Text, Memo, Blob, Other };

struct ExportColumn
{
    // The index in the table, not the place among the exported columns: the two differ once the
    // key field has been skipped.
    int field = 0;
    CellKind kind = CellKind::Other;
    int decimals = 0;
    bool alwaysQuoted = false;
    bool pictures = false;  // a blob variable marked as holding pictures
};

// Folds the field types into the cases the record loop tells apart. A type not listed becomes
// Other, which is written as the table's own text and quoted only when its content needs it.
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
    case ftString:
    case ftWideString: return CellKind::Text;
    case ftMemo: return CellKind::Memo;
    case ftBlob: return CellKind::Blob;
    default: return CellKind::Other;
    }
}

void appendTwo(std::string &out, int n)
{
    out += static_cast<char>('0' + n / 10 % 10);
    out += static_cast<char>('0' + n % 10);
}

void appendNumber(std::string &out, double x, int decimals, bool fullPrecision)
{
    // The largest double has 309 digits before the point; with a sign, the point and at most 30
    // decimals that makes 341 characters, so 512 hold every value and to_chars cannot run out of
    // room.
    char buffer[512];
    const auto r = fullPrecision ? std::to_chars(buffer, buffer + sizeof buffer, x)
                                 : std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed,
                                                 std::clamp(decimals, 0, 30));
    // begin moves past the sign when only zeros and a point follow it: -0.004 with 2 decimals
    // comes out as 0.00.
    const char *begin = buffer;
    const char *end = r.ptr;
    // A value rounded to zero is no negative number.
    if (*begin == '-' && std::all_of(begin + 1, end, [](char c) { return c == '0' || c == '.'; }))
        ++begin;
    out.append(begin, end);
}

// A memo as one line: its lines, each followed by a blank.
QString memoLine(const QString &text, bool cut)
{
    // CR LF, a lone CR and a lone LF each end one line. "a", CR LF, "b" becomes "a b " with a
    // blank at the end too, and an empty memo stays empty.
    QString out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        out += QStringView(text).mid(start, end - start);
        out += QLatin1Char(' ');
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    if (cut && out.size() > kMemoCut)
        out.truncate(kMemoCut);
    return out;
}

bool needsQuotes(std::string_view cell, char sep)
{
    for (char c : cell)
        if (c == sep || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

// Mode 1 cannot quote, so it replaces breaking characters one for one, and a CR LF inside a cell
// gives two blanks. The other modes keep the content and quote it when forced or needed: a"b is
// written as "a""b".
void appendCell(std::string &out, std::string_view cell, int mode, bool alwaysQuoted)
{
    if (mode == 1) {
        for (char c : cell)
            out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
        return;
    }
    const char sep = mode == 0 ? ',' : '\t';
    if (!alwaysQuoted && !needsQuotes(cell, sep)) {
        out.append(cell);
        return;
    }
    out += '"';
    for (char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

class OutputFile
{
public:
    explicit OutputFile(const QString &fileName) : m_file(fileName) {}

    bool open() { return m_file.open(QIODevice::WriteOnly); }
    QString errorString() const { return m_file.errorString(); }

    // Encodes and writes the buffer when it is big enough (or always).
    bool flush(std::string &buffer, bool force)
    {
        // True here means that nothing failed; the text stays in the buffer for a later call.
        if (!force && buffer.size() < kFlushBytes)
            return true;
        bool written = false;
        if (LegacyAnsiMode) {
            const codepage::Encoded enc = codepage::encode(buffer);
            m_replaced += enc.unencodable;
            written = m_file.write(enc.bytes.data(), static_cast<qint64>(enc.bytes.size()))
                      == static_cast<qint64>(enc.bytes.size());
        } else {
            written = m_file.write(buffer.data(), static_cast<qint64>(buffer.size()))
                      == static_cast<qint64>(buffer.size());
        }
        // The buffer is emptied even after a failed write, so the caller has to give up on false:
        // the lost piece cannot be written again.
        buffer.clear();
        return written;
    }
    bool commit(QString *reason) { return platform::CommitSafely(m_file, reason); }
    void cancel() { m_file.cancelWriting(); }
    std::size_t replaced() const { return m_replaced; }

private:
    QSaveFile m_file;
    std::size_t m_replaced = 0;
};

} // namespace

// A lone CR is kept. Only a dagger that is the very last character goes, and of two at the end
// only one.
QString CleanCellText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\t'), QLatin1String("  "));
    if (out.endsWith(QChar(0x2020)))
        out.chop(1);
    return out;
}

void AppendIsoDate(std::string &out, double dayNumber, bool withTime)
{
    // The whole part is the day, the fraction the time: .75 is 64,800 seconds, or 18:00:00. floor
    // keeps the fraction at 0 or above for negative numbers too: -1.25 is day -2 and 0.75.
    double day = std::floor(dayNumber);
    long long seconds = std::llround((dayNumber - day) * 86400.0);
    // Rounding can reach a full day: a fraction of 0.999999 is 86,399.91 seconds and rounds to
    // 86,400, which would print as 24:00:00. The carry also moves the date when withTime is false.
    if (seconds >= 86400) {
        day += 1;
        seconds -= 86400;
    }
    const xbase::CivilDate d = xbase::civilDate(static_cast<int>(day));
    char year[16];
    const auto r = std::to_chars(year, year + sizeof year, d.year);
    for (std::ptrdiff_t k = r.ptr - year; k < 4; ++k)
        out += '0';
    out.append(year, r.ptr);
    out += '-';
    appendTwo(out, d.month);
    out += '-';
    appendTwo(out, d.day);
    if (withTime) {
        out += ' ';
        appendTwo(out, static_cast<int>(seconds / 3600));
        out += ':';
        appendTwo(out, static_cast<int>(seconds / 60 % 60));
        out += ':';
        appendTwo(out, static_cast<int>(seconds % 60));
    }
}

// Reads the table's current record. A NUL byte marks contents that are no text, and an RTF
// document that cannot be read gives an empty cell instead of its raw markup.
QString BlobCellText(const xbase::Table &table, int field, bool pictures)
{
    if (pictures || table.isNull(field) || table.getBytes(field).find('\0') != std::string::npos)
        return {};
    const QString text = QString::fromStdString(table.getText(field));
    if (!LooksLikeRtf(text))
        return CleanCellText(text);
    bool ok = false;
    const QString plain = RtfToPlainText(text, &ok);
    return ok ? CleanCellText(plain) : QString();
}

void WarnReplacedCharacters(std::size_t count, const QString &file)
{
    if (count > 0)
        ShowInfoMessage(QStringLiteral("%1 character(s) of %2 cannot be stored in the Windows-1252 code page "
                                       "and were written as \"?\".")
                            .arg(count)
                            .arg(QFileInfo(file).fileName()));
}

// The window's life is tied to this object, so the page is ended on every way out of an export,
// exceptions included.
ExportProgressWindow::ExportProgressWindow()
{
    RunPageStarted(1, 1);
    SetProgressTask(GetIntlString(917));
}

ExportProgressWindow::~ExportProgressWindow()
{
    RunPageEnded();
}

TextExportResult ExportTableToText(xbase::Table &table, const VariableInfoList &variables, const QString &fileName,
                                   int mode, bool cutMemos, bool fullPrecision)
{
    TextExportResult result;
    ExportProgressWindow progress;
    // A request left over from an earlier run would end this one before its first record.
    StopRequested = false;

    std::vector<ExportColumn> columns;
    std::string buffer;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const xbase::Field &f = table.field(i);
        // The variable list may be shorter than the table; fields beyond its end use the table's
        // own name, type and decimals.
        const QString name = i < variables.count() ? variables[i].Name : QString::fromStdString(f.name);
        if (IsKeyFieldName(name))
            continue;
        ExportColumn c;
        c.field = i;
        c.kind = kindOf(i < variables.count() ? variables[i].VarType : FieldTypeOf(f));
        c.decimals = i < variables.count() ? variables[i].Decimal : f.decimals;
        // The value 10 in a blob's decimals marks pictures. Such a column keeps its place in every
        // row, with empty cells.
        c.pictures = c.kind == CellKind::Blob && c.decimals == 10;
        // Matters only for cells that pass through appendCell. Numbers, dates and logicals go
        // straight into the buffer without quotes.
        c.alwaysQuoted = mode == 0 ? (c.kind == CellKind::Text || c.kind == CellKind::Memo || c.kind == CellKind::Blob)
                                   : mode == 2 && c.kind == CellKind::Text;
        // Testing the columns so far instead of i avoids a leading separator when the skipped key
        // is field 0.
        if (!columns.empty())
            buffer += mode == 0 ? ',' : '\t';
        buffer += name.toStdString();
        columns.push_back(c);
    }
    buffer += "\r\n";

    OutputFile out(fileName);
    if (!out.open()) {
        result.error = out.errorString();
        return result;
    }

    const char sep = mode == 0 ? ',' : '\t';
    std::string cell;
    try {
        for (table.first(); !table.eof(); table.next()) {
            if (StopRequested)
                break;
            bool firstCell = true;
            for (const ExportColumn &c : columns) {
                if (!firstCell)
                    buffer += sep;
                firstCell = false;
                double x = 0;
                switch (c.kind) {
                case CellKind::Integer:
                    // A missing value appends nothing, but its separator is already written, so
                    // the row keeps its number of columns.
                    if (table.getNumber(c.field, x) && x != IntegerMissingValue)
                        appendNumber(buffer, x, 0, false);
                    break;
                case CellKind::Float:
                    if (table.getNumber(c.field, x) && x != SystemMissingValue)
                        appendNumber(buffer, x, c.decimals, fullPrecision);
                    break;
                case CellKind::Logical:
                    if (const auto b = table.getLogical(c.field))
                        buffer += *b ? 'T' : 'F';
                    break;
                case CellKind::Date:
                case CellKind::DateTime:
                    if (const auto d = table.getDate(c.field))
                        AppendIsoDate(buffer, *d, c.kind == CellKind::DateTime);
                    break;
                case CellKind::Text:
                case CellKind::Other:
                    cell = table.getText(c.field);
                    appendCell(buffer, cell, mode, c.alwaysQuoted);
                    break;
                case CellKind::Memo:
                    cell = table.isNull(c.field) ? std::string()
                                                 : memoLine(QString::fromStdString(table.getText(c.field)), cutMemos)
                                                       .toStdString();
                    appendCell(buffer, cell, mode, c.alwaysQuoted);
                    break;
                case CellKind::Blob:
                    cell = BlobCellText(table, c.field, c.pictures).toStdString();
                    appendCell(buffer, cell, mode, c.alwaysQuoted);
                    break;
                }
            }
            buffer += "\r\n";
            ++result.cases;
            if (result.cases % kCaseCountStep == 0)
                ShowCaseCount(result.cases); // lets Cancel in
            if (!out.flush(buffer, false)) {
                result.error = out.errorString();
                break;
            }
        }
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    // Runs after a stop or an error as well. A failure here is swallowed, so it cannot turn a
    // finished export into a failed one.
    try {
        table.first();
    } catch (const std::exception &) {
        // Only the cursor's place; the table itself is unchanged.
    }

    // An error outranks a stop. A stop that arrives during the last record also ends here, and the
    // finished text is dropped.
    if (result.error.isEmpty() && StopRequested) {
        result.stopped = true;
        out.cancel();
        return result;
    }
    // Writes what is left below the threshold; for a table without records that is the header line
    // alone.
    if (result.error.isEmpty() && !out.flush(buffer, true))
        result.error = out.errorString();
    if (!result.error.isEmpty()) {
        out.cancel();
        return result;
    }
    if (!out.commit(&result.error))
        return result;
    result.ok = true;
    WarnReplacedCharacters(out.replaced(), fileName);
    return result;
}

bool ExportDataToTextFile(const QString &fileName, int mode, bool cutMemos, bool fullPrecision)
{
    // Leaves by an exception when the right is missing, so it has to stand before anything touches
    // the table or the disk.
    requireRight(DataRight::ExportData);
    xbase::Table &table = TheDataSet().Table1;
    TextExportResult r;
    if (!table.isOpen())
        r.error = QStringLiteral("no data file is open");
    else
        r = ExportTableToText(table, VarInfoList, fileName, mode, cutMemos, fullPrecision);
    if (!r.ok && !r.stopped)
        ShowErrorMessage(QStringLiteral("Cannot export ") + QFileInfo(fileName).fileName() + QStringLiteral(": ")
                         + r.error);
    return r.ok;
}
