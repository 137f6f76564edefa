/*
 * Writes the cases of a table as a fixed-width ".ASC" file and an XML description saying where
 * each variable stands in a line. ExportTripleS makes one Column for each exported field, then
 * reads the table once: every cell's finished text goes into a CellCache while the widths and
 * ranges in the Columns grow. Final widths are known only after the last case, so a second pass
 * takes the texts back in the same order and pads them. The description is built from the same
 * Columns, which keeps its positions in step with the data. Both files are committed at the end,
 * the data first.
 */
#include "io/triple_s_writer.h"

#include "core/message_boxes.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "data/data_set.h"
#include "data/value_label_text.h"
#include "data/variable_info.h"
#include "io/text_export.h"
#include "platform/codepage.h"
#include "platform/safe_write.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

// The source of the description's date, replaceable to get a fixed day. It must hold a callable:
// an empty std::function throws when called, and that call stands outside the try blocks.
std::function<QDate()> TripleSExportToday = [] { return QDate::currentDate(); };

namespace {

// The size at which pass 2 hands its gathered lines to the data file. It is tested after a whole
// line, so the buffer can exceed it by up to one line.
constexpr std::size_t kFlushBytes = 1 << 20;
constexpr int kCaseCountStep = 100;

// How a cell is read and turned into text. Several field types share one kind, and the kind also
// decides the type word and the alignment of the column.
enum class Cell { Integer, Float, Logical, Date, DateTime, Time, Text, Memo, Blob };

// One exported variable. The width, the range and anyValue grow during pass 1 and must be final
// before pass 2 pads the first line and the description gives positions.
struct Column
{
    int field = 0;
    int index = 0;  // in VarInfoList
    Cell cell = Cell::Text;
    // Compared through std::string_view, by content, because equal literals need not have equal
    // addresses.
    const char *typeWord = "character";
    bool pictures = false;
    bool rightAligned = false;
    // Counted in bytes of the data file. It starts at 1 so that a column without values still
    // takes a position; with 0 its finish would lie before its start.
    long long width = 1;
    // Until this is true, min and max hold no value of the data, and the description gives the
    // range 0 to 0.
    bool anyValue = false;
    double min = 0, max = 0;
    QStringList labels;
};

// A type not listed here falls to Text and is read through getText.
Cell cellOf(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord: return Cell::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD: return Cell::Float;
    case ftBoolean: return Cell::Logical;
    case ftDate: return Cell::Date;
    case ftDateTime: return Cell::DateTime;
    case ftTime: return Cell::Time;
    case ftMemo: return Cell::Memo;
    case ftBlob: return Cell::Blob;
    default: return Cell::Text;
    }
}

// Text with every line break (CR LF, LF or CR) as "<br/>", so that no case
// breaks its line.
void appendOneLine(std::string &out, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t brk = text.find_first_of("\r\n", i);
        if (brk == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, brk - i));
        out += "<br/>";
        // Steps over one character for a lone CR or LF and two for CR LF: in "a\r\nb" the break is
        // at 1 and i becomes 3, which gives "a<br/>b". The size test comes first so that a CR at
        // the very end reads nothing beyond the text.
        i = brk + 1 + (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n');
    }
}

QString escaped(const QString &text)
{
    QString t = text;
    // Breaks are first reduced to LF and then widened to CR LF. Widening LF at once would turn a
    // CR LF already there into CR CR LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return HtmlEscape(t);
}

// The text of one cell (UTF-8) appended to out, and whether it holds a
// value; numbers also in x. Without a value nothing is appended.
bool appendCellText(const xbase::Table &table, const Column &c, std::string &out, double &x)
{
    switch (c.cell) {
    case Cell::Integer:
        // The missing value constant counts as no value, so it stays out of the range and the cell
        // becomes blanks in the data line.
        if (!table.getNumber(c.field, x) || x == IntegerMissingValue)
            return false;
        AppendNumberDot(out, x);
        return true;
    case Cell::Float:
        if (!table.getNumber(c.field, x) || x == SystemMissingValue)
            return false;
        AppendNumberDot(out, x);
        return true;
    case Cell::Logical:
        // The one kind that always reports a value: a logical without one is written as "0".
        out += table.getLogical(c.field).value_or(false) ? '1' : '0';
        return true;
    case Cell::Date:
    case Cell::DateTime:
    case Cell::Time: {
        const auto d = table.getDate(c.field);
        if (!d)
            return false;
        std::string date;
        AppendIsoDate(date, *d, c.cell != Cell::Date);
        // A time is cut from the end of the full date and time, so this relies on AppendIsoDate
        // ending in a time of exactly eight characters. Both views point into date, which lives
        // until the append is done.
        out += c.cell == Cell::Time ? std::string_view(date).substr(date.size() - 8) : std::string_view(date);
        return true;
    }
    case Cell::Text:
    case Cell::Memo: {
        if (table.isNull(c.field))
            return false;
        const std::size_t before = out.size();
        appendOneLine(out, table.getText(c.field));
        // An empty text that is not null counts as no value too. The comparison with the earlier
        // size is needed because out already holds the cells before this one.
        return out.size() > before;
    }
    case Cell::Blob: {
        const std::size_t before = out.size();
        appendOneLine(out, BlobCellText(table, c.field, c.pictures).toStdString());
        return out.size() > before;
    }
    }
    return false;
}

// The code ends before " =", or failing that before a tab; a line with neither is all code. "1 =
// Yes" gives "1". Requiring the blank keeps an equals sign inside a code: "a=b = x" gives "a=b".
QString codeOf(const QString &labelLine)
{
    qsizetype end = labelLine.indexOf(QLatin1String(" ="));
    if (end < 0)
        end = labelLine.indexOf(QLatin1Char('\t'));
    return (end < 0 ? labelLine : labelLine.left(end)).trimmed();
}

// The label a value line shows: the display text of its value.
QString labelOf(int index, const QString &labelLine, const QString &code)
{
    double value = 0;
    // A numeric code takes its label from the variable's own formatting; the line itself is cut up
    // only for codes that are no number.
    if (ReadDecimal(QStringView(code), value))
        return FormatValueOrLabel(index, value);
    // Without an equals sign indexOf gives -1, so mid starts at 0 and the whole line is the label.
    // At most one quote goes from each end: "A = 'Other'" gives "Other".
    QString label = labelLine.mid(labelLine.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (label.startsWith(QLatin1Char('\'')))
        label.remove(0, 1);
    if (label.endsWith(QLatin1Char('\'')))
        label.chop(1);
    return label;
}

void appendVariable(QStringList &lines, const Column &c, int ident, long long start)
{
    const VariableInfo &v = VarInfoList[c.index];
    const QString t3 = QStringLiteral("\t\t\t");
    const QString t4 = QStringLiteral("\t\t\t\t");
    lines << t3 + QStringLiteral("<variable ident=\"%1\" type=\"%2\">").arg(ident).arg(QLatin1String(c.typeWord));
    lines << t3 + QStringLiteral("<name>") + v.Name + QStringLiteral("</name>");
    if (!v.Description.isEmpty())
        lines << t3 + QStringLiteral("<label>") + escaped(v.Description) + QStringLiteral("</label>");
    // Both positions are 1-based and inclusive: start 5 with width 3 gives 5 to 7.
    lines << t3 + QStringLiteral("<position start=\"%1\" finish=\"%2\" />").arg(start).arg(start + c.width - 1);
    const bool quantity = std::string_view(c.typeWord) == "quantity";
    if (std::string_view(c.typeWord) == "character")
        lines << t3 + QStringLiteral("<size>%1</size>").arg(c.width);
    // A quantity gets this element even without labels, because its range belongs inside. A Float
    // column with labels gets the range first and then its codes.
    if (quantity || !c.labels.isEmpty()) {
        lines << t3 + QStringLiteral("<values>");
        if (quantity)
            lines << t4 + QStringLiteral("<range from=\"%1\" to=\"%2\" />")
                              .arg(c.anyValue ? FormatNumberDot(c.min) : QStringLiteral("0"),
                                   c.anyValue ? FormatNumberDot(c.max) : QStringLiteral("0"));
        for (const QString &line : c.labels) {
            const QString code = codeOf(line);
            lines << t4 + QStringLiteral("<value code=\"") + escaped(code) + QStringLiteral("\">")
                         + escaped(labelOf(c.index, line, code)) + QStringLiteral("</value>");
        }
        lines << t3 + QStringLiteral("</values>");
    }
    lines << t3 + QStringLiteral("</variable>");
}

// The texts of the cells between the two passes of an export: each a
// length (7 bits a byte, lowest first) and its bytes. Held in memory up to
// kCacheBytes, then in a temporary file beside the target, which goes when
// the export ends. Errors throw std::runtime_error.
class CellCache
{
public:
    // The calls must run in this order: begin(), appending to text() and end() for each cell, then
    // startReading() once, then one next() for each end(). The room beyond kCacheBytes lets the
    // cell that crosses the limit usually fit without a reallocation.
    explicit CellCache(const QString &folder) : m_folder(folder) { m_buffer.reserve(kCacheBytes + 4096); }

    // A cell's text is appended to text() between begin() and end(); a
    // cell without a value appends nothing.
    std::string &text() { return m_buffer; }
    void begin()
    {
        m_buffer += '\0';  // the length, one byte while it is below 128
        // Kept as an offset, not a pointer, because appending to the buffer may move it.
        m_cell = m_buffer.size();
    }
    // Puts the length before the text and closes the cell. For 300 bytes the low seven bits are 44
    // and 2 remains, so the length is the two bytes 0xAC 0x02. Afterwards cell() and cellStart()
    // no longer describe the text, since it may have shifted or been spilled.
    void end()
    {
        std::size_t n = m_buffer.size() - m_cell;
        // Ten bytes hold any 64-bit length at seven bits a byte.
        char length[10];
        std::size_t used = 0;
        do {
            const auto low = static_cast<unsigned char>(n & 0x7F);
            n >>= 7;
            length[used++] = static_cast<char>(n ? (low | 0x80) : low);
        } while (n);
        if (used == 1) {
            m_buffer[m_cell - 1] = length[0];
        } else {
            // One length byte is already reserved, so only the others are inserted, which shifts
            // the text; the replace then overwrites all of them from the reserved byte on.
            m_buffer.insert(m_cell, used - 1, '\0');
            m_buffer.replace(m_cell - 1, used, length, used);
        }
        // Spilling happens only between cells, so begin() and the offsets in m_cell never refer to
        // bytes that have left the buffer.
        if (m_buffer.size() >= kCacheBytes)
            spill();
    }
    // The text since begin().
    std::string_view cell() const { return std::string_view(m_buffer).substr(m_cell); }
    std::size_t cellStart() const { return m_cell; }

    void startReading()
    {
        // Once a file exists, the tail still in memory must follow the earlier cells into it, so
        // that reading from the start meets everything in order. Without a file the buffer holds
        // all cells and is read in place.
        if (m_file) {
            spill();
            if (!m_file->seek(0))
                fail();
        }
        m_read = 0;
    }

    // The next text; valid until the next call.
    std::string_view next()
    {
        // Enough for the longest length. Near the end fewer bytes may be left, which is why the
        // loop tests the buffer for each byte.
        ensure(10);
        std::size_t n = 0;
        int shift = 0;
        for (;;) {
            // The shift limit allows nine length bytes, the ninth shifted by 56, so damaged bytes
            // cannot keep the loop going or shift beyond the width of the number.
            if (m_read >= m_buffer.size() || shift > 56)
                throw std::runtime_error("the temporary file of the export is damaged");
            const auto byte = static_cast<unsigned char>(m_buffer[m_read++]);
            n |= static_cast<std::size_t>(byte & 0x7F) << shift;
            shift += 7;
            if (!(byte & 0x80))
                break;
        }
        // This may drop read bytes and move the buffer, so the view is made only afterwards. The
        // next call may do the same, which ends the life of the view.
        ensure(n);
        if (m_buffer.size() - m_read < n)
            throw std::runtime_error("the temporary file of the export is damaged");
        const std::string_view text(m_buffer.data() + m_read, n);
        m_read += n;
        return text;
    }

private:
    static constexpr std::size_t kCacheBytes = 4u << 20;

    // Reads the error from m_file, so it may be called only once that exists.
    void fail() const { throw std::runtime_error(m_file->errorString().toStdString()); }

    void spill()
    {
        if (!m_file) {
            m_file = std::make_unique<QTemporaryFile>(QDir(m_folder).filePath(QStringLiteral("sss-export-XXXXXX.tmp")));
            if (!m_file->open())
                fail();
        }
        if (m_file->write(m_buffer.data(), static_cast<qint64>(m_buffer.size())) != static_cast<qint64>(m_buffer.size()))
            fail();
        m_buffer.clear();
    }

    // At least n unread bytes in the buffer, or all that are left.
    void ensure(std::size_t n)
    {
        // Without a file there is nowhere to read more from; the caller finds out itself whether
        // the bytes suffice.
        if (!m_file || m_buffer.size() - m_read >= n)
            return;
        m_buffer.erase(0, m_read);
        m_read = 0;
        // Reads at least 1 MB at a time, so that short cells don't each cost a read of the file.
        const std::size_t want = std::max(n, kCacheBytes / 4);
        std::size_t have = m_buffer.size();
        m_buffer.resize(have + want);
        // The loop stops as soon as n bytes are there, even if the larger block was not filled;
        // the resize below cuts off the part that was not read.
        while (have < n) {
            const qint64 got = m_file->read(m_buffer.data() + have, static_cast<qint64>(m_buffer.size() - have));
            if (got < 0)
                fail();
            if (got == 0)
                break;
            have += static_cast<std::size_t>(got);
        }
        m_buffer.resize(have);
    }

    QString m_folder;
    std::string m_buffer;
    std::size_t m_read = 0;
    std::size_t m_cell = 0;
    std::unique_ptr<QTemporaryFile> m_file;
};

} // namespace

// Appends a number with a decimal point whatever the locale, to 15 significant digits at most.
// Whole numbers and short decimals take quick paths; the rest go through scientific form and are
// laid out again from their digits.
void AppendNumberDot(std::string &out, double value)
{
    if (!std::isfinite(value) || value == 0) {
        // Zero is handled here so that negative zero gives "0" without a sign.
        out += std::isnan(value) ? "NAN" : std::isinf(value) ? (value < 0 ? "-INF" : "INF") : "0";
        return;
    }
    char buffer[40];
    // Whole numbers below 1E15 are their digits (the usual case of a survey).
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        out.append(buffer, r.ptr);
        return;
    }
    // A value of a few decimals (the usual case of a survey) is n / 10^k
    // for a whole n: when that quotient is the value itself, the digits of
    // n are the value rounded to 15 significant digits (n has at most 15,
    // and a 15-digit step is wider than a double's). Exponent form starts
    // below 1E-5.
    static constexpr double kPowers[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    // Below 1E9 even the largest power, 1E6, keeps the scaled number near or under 1E15, which a
    // double holds exactly as a whole number.
    if (std::fabs(value) >= 1e-5 && std::fabs(value) < 1e9) {
        for (int k = 0; k < 6; ++k) {
            // For 12.34 the first round gives 123, and 123 / 10 is not the value; the second gives
            // 1234, and 1234 / 100 is, so n is 1234 with two decimals.
            const double scaled = std::nearbyint(value * kPowers[k]);
            if (std::fabs(scaled) >= 1e15 || scaled / kPowers[k] != value)
                continue;
            auto n = static_cast<long long>(scaled);
            int decimals = k + 1;
            while (decimals > 0 && n % 10 == 0) {
                n /= 10;
                --decimals;
            }
            // The sign is taken off first, so that length counts digits only and can be compared
            // with the decimals.
            const bool negative = n < 0;
            const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(n)
                                                          : static_cast<unsigned long long>(n);
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
            const auto length = static_cast<int>(r.ptr - buffer);
            // Sign, "0." and leading zeros, or the whole part, then the rest.
            char text[48];
            char *t = text;
            if (negative)
                *t++ = '-';
            // With no more digits than decimals the whole part is 0: for 0.05 n is 5 with two
            // decimals, so "0.", one zero and "5" are written. Otherwise the last digits go behind
            // the point, as in "12.34" from 1234.
            if (length <= decimals) {
                *t++ = '0';
                *t++ = '.';
                for (int i = length; i < decimals; ++i)
                    *t++ = '0';
                t = std::copy(buffer, r.ptr, t);
            } else {
                t = std::copy(buffer, r.ptr - decimals, t);
                if (decimals > 0) {
                    *t++ = '.';
                    t = std::copy(r.ptr - decimals, r.ptr, t);
                }
            }
            out.append(text, static_cast<std::size_t>(t - text));
            return;
        }
    }
    // The shortest text that reads back as the value is the value rounded
    // to 15 significant digits whenever it has no more than 15 (a 15-digit
    // step is wider than a double's); only longer ones are rounded.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::size_t e = static_cast<std::size_t>(std::find(buffer, r.ptr, 'e') - buffer);
    const std::size_t sign = buffer[0] == '-' ? 1 : 0;
    // Counts the digits before the "e", leaving out the sign and the point. The sum 0.1 + 0.2 has
    // 17, so it is rounded to 3.00000000000000e-01 and comes out as "0.3".
    if (e - sign - (e - sign > 1 ? 1 : 0) > 15) {
        // Precision 14 counts the digits after the point, which makes 15 with the one before it.
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
        e = static_cast<std::size_t>(std::find(buffer, r.ptr, 'e') - buffer);
    }
    // d.ddd...e[+-]x: the significant digits without the point and trailing
    // zeros.
    char digits[24];
    std::size_t n = 0;
    for (std::size_t i = sign; i < e; ++i)
        if (buffer[i] != '.')
            digits[n++] = buffer[i];
    while (n > 1 && digits[n - 1] == '0')
        --n;
    int exponent = 0;
    // std::from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(buffer + e + 1 + (buffer[e + 1] == '+'), r.ptr, exponent);

    if (sign)
        out += '-';
    // Very small and very large values keep an exponent, without a plus or leading zeros: 1.5e-7
    // gives "1.5E-7" and 1e15 gives "1E15".
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits + 1, n - 1);
        }
        out += 'E';
        char exp[8];
        const auto er = std::to_chars(exp, exp + sizeof exp, exponent);
        out.append(exp, er.ptr);
    } else if (exponent < 0) {
        out += "0.";
        // The first digit stands at place -exponent after the point, so one zero fewer goes before
        // it: 0.00012345678 has exponent -4 and three zeros.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits, n);
    } else {
        // Exponent 2 means three digits before the point, so 123.4567891 is split into "123" and
        // "4567891".
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        // Rounding can leave no decimals: 123456789012345.6 becomes the 15 digits 123456789012346,
        // all of them before the point.
        if (n <= whole) {
            out.append(digits, n);
            out.append(whole - n, '0');
        } else {
            out.append(digits, whole);
            out += '.';
            out.append(digits + whole, n - whole);
        }
    }
}

QString FormatNumberDot(double value)
{
    std::string out;
    AppendNumberDot(out, value);
    return QString::fromStdString(out);
}

// Only the last extension is replaced, in the same folder: "wave.2.sss" gives "wave.2.ASC".
QString TripleSDataFileName(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".ASC"));
}

// Ends in one of three ways: ok once both files are committed, stopped when StopRequested was set
// during the passes, or a text in error. It moves the table's cursor and tries to leave it on the
// first case.
TripleSExportResult ExportTripleS(xbase::Table &table, const QString &fileName, const QString &title)
{
    TripleSExportResult result;
    ExportProgressWindow window;
    // The flag is shared, so a stop left from an earlier operation would otherwise end this export
    // before its first case.
    StopRequested = false;
    const QString dataFileName = TripleSDataFileName(fileName);
    // A description named "x.asc" would have itself as data file; the comparison ignores case
    // because "x.asc" and "x.ASC" can be one file.
    if (QFileInfo(dataFileName).fileName().compare(QFileInfo(fileName).fileName(), Qt::CaseInsensitive) == 0) {
        result.error = QStringLiteral("the description would overwrite its data file %1")
                           .arg(QFileInfo(dataFileName).fileName());
        return result;
    }

    std::vector<Column> columns;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const xbase::Field &f = table.field(i);
        const bool known = i < VarInfoList.count();
        const QString name = known ? VarInfoList[i].Name : QString::fromStdString(f.name);
        // Key fields and fields without an entry in VarInfoList get no column, so they appear
        // neither in the data lines nor in the description.
        if (IsKeyFieldName(name) || !known)
            continue;
        const VariableInfo &v = VarInfoList[i];
        Column c;
        c.field = i;
        c.index = i;
        c.cell = cellOf(v.VarType);
        c.pictures = c.cell == Cell::Blob && v.Decimal == 10;
        c.labels = VarInfoList.labelsOf(i);
        switch (c.cell) {
        case Cell::Integer:
            // Labels turn an Integer column into a coded question; a Float column stays a quantity
            // even with labels.
            c.typeWord = c.labels.isEmpty() ? "quantity" : "single";
            c.rightAligned = true;
            break;
        case Cell::Float:
            c.typeWord = "quantity";
            c.rightAligned = true;
            break;
        case Cell::Logical:
            c.typeWord = "logical";
            break;
        default:
            c.typeWord = "character";
            break;
        }
        // A single is read from the last characters of its field: the
        // field must hold its longest code too, or the description would
        // be refused.
        if (std::string_view(c.typeWord) == "single")
            for (const QString &line : c.labels)
                c.width = std::max<long long>(c.width, codeOf(line).size());
        columns.push_back(std::move(c));
    }

    std::string buffer;
    // QSaveFile writes beside the target and replaces it only on commit, so a stop or an error
    // before that leaves existing files as they were.
    QSaveFile data(dataFileName);
    QSaveFile description(fileName);
    try {
        // Pass 1: the widths, the ranges of the quantities and the texts of
        // the cells in the data file's code page, kept for pass 2 so that
        // no cell is read or formatted twice. A character of no width in
        // the code page is one "?", so a text's width is its byte count.
        CellCache cache(QFileInfo(dataFileName).absolutePath());
        // Counts the cases put in the cache; pass 2 must read exactly this many rows of
        // columns.size() texts.
        std::int64_t seen = 0;
        for (table.first(); !table.eof() && !StopRequested; table.next()) {
            for (Column &c : columns) {
                double x = 0;
                cache.begin();
                const bool value = appendCellText(table, c, cache.text(), x);
                // Only texts can hold more than ASCII.
                const bool textCell = c.cell == Cell::Text || c.cell == Cell::Memo || c.cell == Cell::Blob;
                const std::string_view text = cache.cell();
                if (textCell
                    && !std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
                    const codepage::Encoded enc = codepage::encode(text);
                    result.replaced += enc.unencodable;
                    // This ends the life of text, which pointed into the same buffer. That is why
                    // the width below is taken from a fresh cache.cell(), which then holds the
                    // encoded bytes.
                    cache.text().replace(cache.cellStart(), text.size(), enc.bytes);
                }
                c.width = std::max(c.width, static_cast<long long>(cache.cell().size()));
                cache.end();
                if (value && (c.cell == Cell::Integer || c.cell == Cell::Float)) {
                    // The first value sets both ends. Otherwise the initial 0 would enter the
                    // range, and values from 3 to 7 would be described as 0 to 7.
                    c.min = c.anyValue ? std::min(c.min, x) : x;
                    c.max = c.anyValue ? std::max(c.max, x) : x;
                    c.anyValue = true;
                }
            }
            if (++seen % kCaseCountStep == 0)
                ShowCaseCount(seen);
        }

        // Pass 2: the data file, from the kept texts.
        if (!StopRequested && !data.open(QIODevice::WriteOnly))
            result.error = data.errorString();
        auto flush = [&](bool force) {
            if (!force && buffer.size() < kFlushBytes)
                return;
            // A short write counts as a failure too. The error set here ends the row loop, which
            // tests it before each case.
            if (data.write(buffer.data(), static_cast<qint64>(buffer.size())) != static_cast<qint64>(buffer.size()))
                result.error = data.errorString();
            buffer.clear();
        };
        if (result.error.isEmpty() && !StopRequested) {
            cache.startReading();
            for (std::int64_t row = 0; row < seen && !StopRequested && result.error.isEmpty(); ++row) {
                for (const Column &c : columns) {
                    const std::string_view text = cache.next();
                    // Cannot be negative, since pass 1 raised the width to at least the size of
                    // each text. Width 5 with a text of 3 bytes gives 2 blanks.
                    const auto pad = static_cast<std::size_t>(c.width - static_cast<long long>(text.size()));
                    if (c.rightAligned)
                        buffer.append(pad, ' ');
                    buffer += text;
                    if (!c.rightAligned)
                        buffer.append(pad, ' ');
                }
                buffer += "\r\n";
                ++result.cases;
                if (result.cases % kCaseCountStep == 0)
                    ShowCaseCount(result.cases);
                flush(false);
            }
            if (result.error.isEmpty() && !StopRequested)
                flush(true);
        }
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    try {
        table.first();
    } catch (const std::exception &) {
        // Only the cursor's place; the table itself is unchanged.
    }
    // An error has precedence: a stopped export with an error goes on to the next test and is
    // reported as failed.
    if (result.error.isEmpty() && StopRequested) {
        result.stopped = true;
        data.cancelWriting();
        return result;
    }
    if (!result.error.isEmpty()) {
        data.cancelWriting();
        return result;
    }

    // The description.
    const QDate today = TripleSExportToday();
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\"?>") << QStringLiteral("<sss version=\"1.2\">");
    lines << QStringLiteral("\t<date>%1/%2/%3</date>").arg(today.month()).arg(today.day()).arg(today.year());
    lines << QStringLiteral("\t<origin>Notarium - ") + escaped(title) + QStringLiteral("</origin>");
    lines << QStringLiteral("\t<survey>");
    lines << QStringLiteral("\t\t<title>") + escaped(title) + QStringLiteral("</title>");
    lines << QStringLiteral("\t\t<record ident=\"A\">");
    // Must go through the columns in the order of pass 2, which puts nothing between fields:
    // widths 3 and 2 give the positions 1 to 3 and 4 to 5.
    long long position = 1;
    int ident = 0;
    for (const Column &c : columns) {
        appendVariable(lines, c, ++ident, position);
        position += c.width;
    }
    lines << QStringLiteral("\t\t</record>") << QStringLiteral("\t</survey>") << QStringLiteral("</sss>");
    // The XML declaration above names no encoding, so outside LegacyAnsiMode the UTF-8 mark tells
    // a reader how to decode the file.
    QByteArray bytes = LegacyAnsiMode ? QByteArray() : QByteArray("\xEF\xBB\xBF");
    bytes += EncodeSettingsText(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));

    // The description is completely written before either file is committed, so a failure to write
    // it leaves both targets unchanged.
    if (!description.open(QIODevice::WriteOnly) || description.write(bytes) != bytes.size()) {
        result.error = description.errorString();
        data.cancelWriting();
        description.cancelWriting();
        return result;
    }
    // The data first: a description never names a data file that is not
    // there yet.
    if (!platform::CommitSafely(data, &result.error)) {
        description.cancelWriting();
        return result;
    }
    if (!platform::CommitSafely(description, &result.error))
        return result;
    result.ok = true;
    return result;
}

// Exports the open table and shows the messages. A stop by request returns false without an error
// message, so false alone does not mean that something failed.
bool WriteTripleSFile(const QString &fileName)
{
    xbase::Table &table = TheDataSet().Table1;
    TripleSExportResult r;
    if (!table.isOpen())
        r.error = QStringLiteral("no data file is open");
    else
        r = ExportTripleS(table, fileName, QFileInfo(DataFileName).fileName());
    if (!r.ok && !r.stopped)
        ShowErrorMessage(QStringLiteral("Cannot export ") + QFileInfo(fileName).fileName() + QStringLiteral(": ")
                         + r.error);
    if (r.ok)
        WarnReplacedCharacters(r.replaced, TripleSDataFileName(fileName));
    return r.ok;
}
