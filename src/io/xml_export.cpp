/*
 * Turns a data table into one XML text in memory and then saves it in a single step.
 * ExportDataToXml checks the right to export, picks the open table and shows any failure;
 * ExportTableToXml does the work for the table it is given. It first settles a name and a kind for
 * each field, and that column list then drives the field descriptions, the title row and the case
 * rows alike, so the three agree. Cell values come from the table's current record, so the export
 * moves the table's cursor. The encoding is chosen last, once the whole body exists.
 */
#include "io/xml_export.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/variable_info.h"
#include "io/text_export.h"
#include "platform/codepage.h"
#include "platform/safe_write.h"
#include "platform/xbase/table.h"

#include <QFileInfo>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The kind decides both the type name declared for a field and the way cellText reads its cells,
// so a new kind needs a case in both switches.
enum class XmlKind { Text, SmallInt, Integer, Float, Logical, Date, DateTime, Time, Memo, Blob };

struct XmlColumn
{
    int field = 0;
    // The field's own name, even for the key. VARIABLE replaces it only where an attribute name is
    // written, so the title row can still give the real name as a value.
    QString attribute;
    XmlKind kind = XmlKind::Text;
};

// Types without a case of their own become Text, and so are exported as strings with a width.
XmlKind kindOf(TFieldType type)
{
    switch (type) {
    case ftSmallint: return XmlKind::SmallInt;
    case ftInteger:
    case ftWord: return XmlKind::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD: return XmlKind::Float;
    case ftBoolean: return XmlKind::Logical;
    case ftDate: return XmlKind::Date;
    case ftDateTime: return XmlKind::DateTime;
    case ftTime: return XmlKind::Time;
    case ftMemo: return XmlKind::Memo;
    case ftBlob: return XmlKind::Blob;
    default: return XmlKind::Text;
    }
}

// Memo and Blob share one type name; the SUBTYPE attribute written beside it marks their content
// as text.
const char *typeName(XmlKind kind)
{
    switch (kind) {
    case XmlKind::SmallInt: return "i2";
    case XmlKind::Integer: return "i4";
    case XmlKind::Float: return "r8";
    case XmlKind::Logical: return "boolean";
    case XmlKind::Date: return "date";
    case XmlKind::DateTime: return "dateTime";
    case XmlKind::Time: return "time";
    case XmlKind::Memo:
    case XmlKind::Blob: return "bin.hex";
    case XmlKind::Text: break;
    }
    return "string";
}

// XML 1.0 carries TAB, LF, CR and the characters from U+0020 on, without
// the surrogates standing alone and U+FFFE, U+FFFF.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // A valid pair is copied whole and the index moves past its second half. This test must
        // come before the next one, which would drop both halves as surrogates.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != '\t' && u != '\n' && u != '\r'))
            continue;
        out += c;
    }
    return out;
}

QString number(double x)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(r.ptr - buffer));
}

QString isoDate(double day, bool withTime)
{
    std::string s;
    AppendIsoDate(s, day, withTime);
    // Index 10 is the separator just after the ten characters of YYYY-MM-DD.
    if (withTime)
        s[10] = 'T';
    return QString::fromStdString(s);
}

QString cellText(const xbase::Table &table, const XmlColumn &c)
{
    double x = 0;
    switch (c.kind) {
    case XmlKind::SmallInt:
    case XmlKind::Integer:
        // Integer columns have a missing code of their own besides the general one; in a Float
        // column that same number would be written as a value.
        if (table.getNumber(c.field, x) && x != IntegerMissingValue && x != SystemMissingValue)
            return number(x);
        return {};
    case XmlKind::Float:
        if (table.getNumber(c.field, x) && x != SystemMissingValue && std::isfinite(x))
            return number(x);
        return {};
    case XmlKind::Logical:
        if (const auto b = table.getLogical(c.field))
            return *b ? QStringLiteral("True") : QStringLiteral("False");
        return {};
    case XmlKind::Date:
    case XmlKind::DateTime:
        if (const auto d = table.getDate(c.field))
            return isoDate(*d, c.kind == XmlKind::DateTime);
        return {};
    case XmlKind::Time:
        // Only the fraction of the day counts: 2.75 leaves 0.75, which is 18:00:00. Subtracting
        // the floor keeps the fraction from going negative, so -0.25 gives 0.75 too. mid(11) then
        // cuts off the date and the "T".
        if (table.getNumber(c.field, x) && x != SystemMissingValue && std::isfinite(x))
            return isoDate(x - std::floor(x), true).mid(11);
        return {};
    case XmlKind::Text:
    case XmlKind::Memo:
        return table.isNull(c.field) ? QString() : QString::fromStdString(table.getText(c.field));
    case XmlKind::Blob:
        if (table.isNull(c.field))
            return {};
        // Pictures are singled out first, for the current record, so that only other blobs go on
        // to BlobCellText.
        if (IsImageFieldAt(table, c.field, table.recno()))
            return QStringLiteral("Image");
        return BlobCellText(table, c.field, false);
    }
    return {};
}

} // namespace

// The error pointer must not be null, since the failure paths write through it. A read error
// returns before the save, so the target file has not been touched by then.
bool ExportTableToXml(xbase::Table &table, const QString &fileName, QString *error)
{
    std::vector<XmlColumn> columns;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const xbase::Field &f = table.field(i);
        // VarInfoList is matched to the table by position. Fields beyond its end take their name
        // and type from the table itself.
        const bool described = i < VarInfoList.count();
        XmlColumn c;
        c.field = i;
        c.attribute = described ? VarInfoList[i].Name : QString::fromStdString(f.name);
        c.kind = kindOf(described ? VarInfoList[i].VarType : FieldTypeOf(f));
        columns.push_back(c);
    }

    // The body starts without an XML declaration, because that names the encoding, which is added
    // further down.
    QString body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(false);
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (const XmlColumn &c : columns) {
        const bool key = IsKeyFieldName(c.attribute);
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), key ? QStringLiteral("VARIABLE") : c.attribute);
        xml.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(typeName(c.kind)));
        if (c.kind == XmlKind::Memo || c.kind == XmlKind::Blob)
            xml.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Text"));
        if (c.kind == XmlKind::Text)
            xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(table.field(c.field).length));
    }
    xml.writeEndElement(); // FIELDS
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement(); // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    // The title row uses the same attribute names as the case rows. Attributes attach to the
    // element just begun, so they must be written before the next one starts.
    xml.writeEmptyElement(QStringLiteral("ROW"));
    for (const XmlColumn &c : columns)
        xml.writeAttribute(IsKeyFieldName(c.attribute) ? QStringLiteral("VARIABLE") : c.attribute, c.attribute);
    try {
        for (table.first(); !table.eof(); table.next()) {
            xml.writeEmptyElement(QStringLiteral("ROW"));
            for (const XmlColumn &c : columns)
                xml.writeAttribute(IsKeyFieldName(c.attribute) ? QStringLiteral("VARIABLE") : c.attribute,
                                   xmlSafe(cellText(table, c)));
        }
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    try {
        table.first();
    } catch (const std::exception &) {
        // Only the cursor's place; the table itself is unchanged.
    }
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET

    QByteArray bytes;
    // The declaration has to name the encoding the bytes really have, so each branch writes both
    // together.
    if (LegacyAnsiMode) {
        const codepage::Encoded enc = codepage::encode(body.toStdString());
        bytes = "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>";
        bytes.append(enc.bytes.data(), static_cast<qsizetype>(enc.bytes.size()));
        WarnReplacedCharacters(enc.unencodable, fileName);
    } else {
        bytes = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
        bytes += body.toUtf8();
    }
    QString reason;
    if (!platform::SaveFileSafely(fileName, bytes, &reason)) {
        const QString prefix = QStringLiteral("Cannot write ") + fileName + QStringLiteral(": ");
        *error = reason.startsWith(prefix) ? reason.mid(prefix.size()) : reason;
        return false;
    }
    return true;
}

bool ExportDataToXml(const QString &fileName)
{
    requireRight(DataRight::ExportData);
    xbase::Table &table = TheDataSet().Table1;
    // This text stands only if the table is closed: the && then skips the export, which would
    // otherwise set its own reason on failure.
    QString error = QStringLiteral("no data file is open");
    if (table.isOpen() && ExportTableToXml(table, fileName, &error))
        return true;
    ShowErrorMessage(QStringLiteral("Cannot export ") + QFileInfo(fileName).fileName() + QStringLiteral(": ")
                     + error);
    return false;
}
