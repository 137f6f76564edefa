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
#include "platform/xbase/table.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

std::function<QDate()> TripleSExportToday = [] { return QDate::currentDate(); };

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;
constexpr int kCaseCountStep = 100;

enum class Cell { Integer, Float, Logical, Date, DateTime, Time, Text, Memo, Blob };

struct Column
{
    int field = 0;
    int index = 0;  // in VarInfoList
    Cell cell = Cell::Text;
    const char *typeWord = "character";
    bool pictures = false;
    bool rightAligned = false;
    long long width = 1;
    bool anyValue = false;
    double min = 0, max = 0;
    QStringList labels;
};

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

long long characterCount(std::string_view utf8)
{
    long long n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Text with every line break (CR LF, LF or CR) as "<br/>", so that no case
// breaks its line.
void appendOneLine(std::string &out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "<br/>";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
}

QString escaped(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return HtmlEscape(t);
}

// The text of one cell (UTF-8) and whether it holds a value; numbers also
// in x.
bool cellText(const xbase::Table &table, const Column &c, std::string &out, double &x)
{
    out.clear();
    switch (c.cell) {
    case Cell::Integer:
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
        out += table.getLogical(c.field).value_or(false) ? '1' : '0';
        return true;
    case Cell::Date:
    case Cell::DateTime:
    case Cell::Time: {
        const auto d = table.getDate(c.field);
        if (!d)
            return false;
        AppendIsoDate(out, *d, c.cell != Cell::Date);
        if (c.cell == Cell::Time)
            out.erase(0, out.size() - 8);
        return true;
    }
    case Cell::Text:
    case Cell::Memo:
        if (table.isNull(c.field))
            return false;
        appendOneLine(out, table.getText(c.field));
        return !out.empty();
    case Cell::Blob:
        appendOneLine(out, BlobCellText(table, c.field, c.pictures).toStdString());
        return !out.empty();
    }
    return false;
}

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
    if (ReadDecimal(QStringView(code), value))
        return FormatValueOrLabel(index, value);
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
    lines << t3 + QStringLiteral("<position start=\"%1\" finish=\"%2\" />").arg(start).arg(start + c.width - 1);
    const bool quantity = std::string_view(c.typeWord) == "quantity";
    if (std::string_view(c.typeWord) == "character")
        lines << t3 + QStringLiteral("<size>%1</size>").arg(c.width);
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

} // namespace

void AppendNumberDot(std::string &out, double value)
{
    if (!std::isfinite(value) || value == 0) {
        out += std::isnan(value) ? "NAN" : std::isinf(value) ? (value < 0 ? "-INF" : "INF") : "0";
        return;
    }
    // 15 significant digits: d.dddddddddddddde[+-]x
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<std::size_t>(r.ptr - buffer));
    const std::size_t e = text.find('e');
    std::size_t p = 0;
    if (text[0] == '-') {
        out += '-';
        p = 1;
    }
    std::string digits;
    for (std::size_t i = p; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);

    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        char exp[8];
        const auto er = std::to_chars(exp, exp + sizeof exp, exponent);
        out.append(exp, er.ptr);
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out.append(digits, 0, whole);
            out += '.';
            out.append(digits, whole);
        }
    }
}

QString FormatNumberDot(double value)
{
    std::string out;
    AppendNumberDot(out, value);
    return QString::fromStdString(out);
}

QString TripleSDataFileName(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".ASC"));
}

TripleSExportResult ExportTripleS(xbase::Table &table, const QString &fileName, const QString &title)
{
    TripleSExportResult result;
    ExportProgressWindow window;
    StopRequested = false;
    const QString dataFileName = TripleSDataFileName(fileName);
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

    std::string cell;
    std::string buffer;
    QSaveFile data(dataFileName);
    QSaveFile description(fileName);
    try {
        // Pass 1: the widths and the ranges of the quantities.
        std::int64_t seen = 0;
        for (table.first(); !table.eof() && !StopRequested; table.next()) {
            for (Column &c : columns) {
                double x = 0;
                if (!cellText(table, c, cell, x))
                    continue;
                c.width = std::max(c.width, characterCount(cell));
                if (c.cell == Cell::Integer || c.cell == Cell::Float) {
                    c.min = c.anyValue ? std::min(c.min, x) : x;
                    c.max = c.anyValue ? std::max(c.max, x) : x;
                    c.anyValue = true;
                }
            }
            if (++seen % kCaseCountStep == 0)
                ShowCaseCount(seen);
        }

        // Pass 2: the data file.
        if (!StopRequested && !data.open(QIODevice::WriteOnly))
            result.error = data.errorString();
        auto flush = [&](bool force) {
            if (!force && buffer.size() < kFlushBytes)
                return;
            const codepage::Encoded enc = codepage::encode(buffer);
            result.replaced += enc.unencodable;
            if (data.write(enc.bytes.data(), static_cast<qint64>(enc.bytes.size()))
                != static_cast<qint64>(enc.bytes.size()))
                result.error = data.errorString();
            buffer.clear();
        };
        if (result.error.isEmpty() && !StopRequested) {
            for (table.first(); !table.eof() && !StopRequested && result.error.isEmpty(); table.next()) {
                for (const Column &c : columns) {
                    double x = 0;
                    const bool value = cellText(table, c, cell, x);
                    const auto pad = static_cast<std::size_t>(c.width - (value ? characterCount(cell) : 0));
                    if (c.rightAligned)
                        buffer.append(pad, ' ');
                    if (value)
                        buffer += cell;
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
    long long position = 1;
    int ident = 0;
    for (const Column &c : columns) {
        appendVariable(lines, c, ++ident, position);
        position += c.width;
    }
    lines << QStringLiteral("\t\t</record>") << QStringLiteral("\t</survey>") << QStringLiteral("</sss>");
    QByteArray bytes = LegacyAnsiMode ? QByteArray() : QByteArray("\xEF\xBB\xBF");
    bytes += EncodeSettingsText(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));

    if (!description.open(QIODevice::WriteOnly) || description.write(bytes) != bytes.size()) {
        result.error = description.errorString();
        data.cancelWriting();
        description.cancelWriting();
        return result;
    }
    // The data first: a description never names a data file that is not
    // there yet.
    if (!data.commit()) {
        result.error = data.errorString();
        description.cancelWriting();
        return result;
    }
    if (!description.commit()) {
        result.error = description.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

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
