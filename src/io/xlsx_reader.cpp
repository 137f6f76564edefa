/*
 * Turns the worksheets of an .xlsx archive into cell texts. The package's relationships lead to
 * the workbook part, and that part's relationships lead to shared strings, styles and sheets.
 * Strings, styles and the date system have to be known before the first sheet is read, since cell
 * texts depend on them. Each part is streamed through one parse function, which passes XML tokens
 * to a handler and charges the unpacked bytes to a common allowance. A failure inside the archive
 * travels as a thrown Stop, which finally empties the workbook and becomes the caller's reason.
 */
#include "io/xlsx_reader.h"

#include "platform/archive/zip_support.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// The size of an .xlsx sheet, whose last column is XFD. parseCellReference tests against both
// limits after each character, which also keeps its sums from overflowing.
constexpr std::uint32_t kMaxSheetRows = 1048576;
constexpr std::uint32_t kMaxSheetColumns = 16384;

// Stops the reading of a workbook with the reason the import shows.
struct Stop
{
    QString reason;
};

QString damaged(const QString &part, const QString &what)
{
    return QStringLiteral("the workbook is damaged: ") + part + QStringLiteral(" (") + what + QLatin1Char(')');
}

// "_xHHHH_" stands for the character HHHH (how control characters and a
// literal "_x" survive in the XML); "_x005F_" is the underscore itself.
QString decodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, so i + 6 has to be a valid index before the closing
        // underscore is looked at.
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x')
            && text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(static_cast<char16_t>(code)));
                // Moves to the closing underscore, and the loop steps past it. Decoded text is not
                // scanned again: "_x005F_x0041_" yields the literal "_x0041_", not "A".
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// A custom number format shows a date or time when it holds y, d, h or s
// outside quoted texts, brackets ("[Red]", "[h]") and escaped characters.
bool formatShowsDate(const QString &code)
{
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        if (bracket) {
            bracket = c != QLatin1Char(']');
            continue;
        }
        // "[Red]0.00" is no date, as its "d" stands in brackets; "[h]:mm:ss" is one because of the
        // "s" outside them.
        switch (c.toLower().unicode()) {
        case '"':
            quoted = true;
            break;
        case '[':
            bracket = true;
            break;
        case '\\':
        case '_':
        case '*':
            ++i;  // the next character is shown as it stands
            break;
        case 'y':
        case 'd':
        case 'h':
        case 's':
            return true;
        default:
            break;
        }
    }
    return false;
}

// These ids are predefined by the file format and normally come without a format code to examine.
// Where the styles part does declare one of them, readStyles goes by that code instead.
bool builtInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

// "B3" as row 2, column 1 (from 0).
bool parseCellReference(QStringView ref, std::uint32_t &row, std::uint32_t &column)
{
    qsizetype i = 0;
    std::uint64_t c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        // Letters are digits of base 26 with A as 1, so "AB" is 1 * 26 + 2 = 28, which is column
        // 27 from 0.
        c = c * 26 + static_cast<std::uint64_t>(ref[i].toUpper().unicode() - 'A' + 1);
        if (c > kMaxSheetColumns)
            return false;
        ++i;
    }
    // Refuses a reference without letters ("12") or without digits ("AB").
    if (c == 0 || i == ref.size())
        return false;
    std::uint64_t r = 0;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit() || ref[i].unicode() >= 128)
            return false;
        r = r * 10 + static_cast<std::uint64_t>(ref[i].unicode() - '0');
        if (r > kMaxSheetRows)
            return false;
    }
    // Row 0 does not exist, and r - 1 would wrap. The caller's row and column are set only once
    // the whole reference has passed.
    if (r == 0)
        return false;
    row = static_cast<std::uint32_t>(r - 1);
    column = static_cast<std::uint32_t>(c - 1);
    return true;
}

// from_chars ignores the locale, so "." is always the point. The whole text has to be used up:
// "12abc" is refused. "inf" and "nan" do parse, and WorkbookNumberText later makes them empty.
std::optional<double> parseNumber(QStringView text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    double value = 0;
    const char *end = bytes.constData() + bytes.size();
    const auto [p, ec] = std::from_chars(bytes.constData(), end, value);
    if (ec != std::errc() || p != end || bytes.isEmpty())
        return std::nullopt;
    return value;
}

// Compares the local name only, whatever the prefix. A missing attribute and an empty one both
// give an empty text.
QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == name)
            return a.value().toString();
    return {};
}

// "r:id": the id attribute of the relationships namespace, whichever
// namespace (transitional or strict) that is.
QString relationshipId(const QXmlStreamReader &xml)
{
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// The state of one pass over one archive. It borrows the zip handle without closing it, and its
// allowances and tables are not reset, so each workbook needs a new object.
class XlsxFile
{
public:
    XlsxFile(zip_t *zip, const WorkbookLimits &limits)
        : m_zip(zip), m_bytesLeft(limits.maxUncompressedBytes), m_cellsLeft(limits.maxCells)
    {
    }

    void read(WorkbookData &workbook);

private:
    using TokenHandler = std::function<void(QXmlStreamReader &)>;

    // Ignores case just as parse does, so a part found here is also found there.
    bool hasPart(const QString &part) const
    {
        return zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    void parse(const QString &part, const TokenHandler &onToken);
    QHash<QString, QPair<QString, QString>> relationships(const QString &part);  // id -> (type, target)
    void readSharedStrings(const QString &part);
    void readStyles(const QString &part);
    void readSheet(const QString &part, SheetData &cells);
    QString cellText(const QString &part, const QString &type, int style, const QString &value,
                     const QString &inlineText) const;

    zip_t *m_zip;
    // Unpacked bytes still allowed, over all parts together.
    qint64 m_bytesLeft;
    // Non-empty cells still allowed, over all sheets together.
    qint64 m_cellsLeft;
    bool m_date1904 = false;
    // Shared strings in file order; a cell of type "s" holds an index into this list.
    QStringList m_strings;
    // One entry for each cell format, telling whether it shows a date; a cell's "s" attribute is
    // the index.
    std::vector<bool> m_dateStyles;
};

// Feeds the part to the XML parser block by block as it is unpacked, so the unpacked part is never
// held whole. The handler gets each token except the end of the document and may throw Stop to end
// the reading.
void XlsxFile::parse(const QString &part, const TokenHandler &onToken)
{
    const zip_int64_t index = zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        throw Stop{damaged(part, QStringLiteral("missing part"))};
    zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        throw Stop{damaged(part, archive::lastZipError(m_zip))};

    QXmlStreamReader xml;
    xml.setNamespaceProcessing(true);
    bool ended = false;
    std::optional<Stop> stop;
    auto pump = [&]() {
        while (!ended) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::Invalid) {
                // The parser has merely used up the current block, perhaps in the middle of a tag.
                // This error is recoverable: after the next addData, readNext carries on where it
                // stopped.
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return;
                throw Stop{damaged(part, QStringLiteral("XML error at line %1: %2")
                                             .arg(xml.lineNumber())
                                             .arg(xml.errorString()))};
            }
            // Without a document type a part cannot declare entities, whose expansion could make
            // the text far larger than the bytes counted below.
            if (token == QXmlStreamReader::DTD)
                throw Stop{part + QStringLiteral(" holds a document type declaration")};
            if (token == QXmlStreamReader::EndDocument)
                ended = true;
            else
                onToken(xml);
        }
    };
    QString error;
    const bool ok = archive::readOpenMember(
        file,
        [&](const char *data, zip_int64_t size, QString &reason) {
            // What comes out counts, not what the archive declares.
            m_bytesLeft -= size;
            // Tested before the block is parsed, so nothing beyond the allowance reaches a
            // handler. Using up exactly the last byte is still allowed.
            if (m_bytesLeft < 0) {
                stop = Stop{QStringLiteral("the workbook is too large to import")};
                reason = stop->reason;
                return false;
            }
            // A Stop is kept and thrown again after readOpenMember has returned, so that no
            // exception passes through the archive code that calls this function.
            try {
                xml.addData(QByteArray(data, static_cast<qsizetype>(size)));
                pump();
            } catch (const Stop &s) {
                stop = s;
                reason = s.reason;
                return false;
            }
            return true;
        },
        error);
    // Goes before the test of ok, because a Stop already carries its full reason and must not be
    // wrapped as an archive error.
    if (stop)
        throw *stop;
    if (!ok)
        throw Stop{damaged(part, error)};
    // Reached when the bytes ran out before the root element was closed, or when the part is
    // empty.
    if (!ended)
        throw Stop{damaged(part, QStringLiteral("XML error at line %1: the part ends early").arg(xml.lineNumber()))};
}

QHash<QString, QPair<QString, QString>> XlsxFile::relationships(const QString &part)
{
    QHash<QString, QPair<QString, QString>> found;
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // "xl/workbook.xml" gives folder "xl/" and "xl/_rels/workbook.xml.rels". An empty part name
    // has no slash, so the position is -1, the folder is empty and the result is "_rels/.rels",
    // the relationships of the package itself.
    const QString folder = part.left(slash + 1);
    const QString relsPart = folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    // A part need not have relationships; the caller gets an empty table.
    if (!hasPart(relsPart))
        return found;
    parse(relsPart, [&](QXmlStreamReader &xml) {
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
            return;
        // An external target lies outside the archive, so it can be no part to read.
        if (attribute(xml, QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
            return;
        QString target = attribute(xml, QLatin1String("Target"));
        // Targets are relative to the part's folder unless they start with "/": from "xl/",
        // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". cleanPath then resolves any
        // "..", as archive names hold none.
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
        target = QDir::cleanPath(target);
        found.insert(attribute(xml, QLatin1String("Id")), {attribute(xml, QLatin1String("Type")), target});
    });
    return found;
}

void XlsxFile::readSharedStrings(const QString &part)
{
    bool inItem = false;
    bool inText = false;
    int phonetic = 0;  // inside a reading aid, which is not part of the text
    QString text;
    parse(part, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("si")) {
                inItem = true;
                text.clear();
            } else if (name == QLatin1String("rPh")) {
                ++phonetic;
            } else if (name == QLatin1String("t")) {
                // An item with mixed formatting has one "t" per run, and all of them add to the
                // same text: runs "Ye" and "s" make "Yes".
                inText = inItem && phonetic == 0;
            }
        } else if (xml.isEndElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("si")) {
                // Empty items are added too, since cells refer to strings by position and a gap
                // would shift all later ones.
                m_strings.append(decodeEscapes(text));
                inItem = false;
            } else if (name == QLatin1String("rPh")) {
                --phonetic;
            } else if (name == QLatin1String("t")) {
                inText = false;
            }
        } else if (xml.isCharacters() && inText) {
            text.append(xml.text());
        }
    });
}

void XlsxFile::readStyles(const QString &part)
{
    QHash<int, bool> customDates;
    // The ids are only collected during the parse and judged afterwards, so the order of format
    // codes and cell formats in the part does not matter.
    std::vector<int> formats;
    bool inCellFormats = false;
    parse(part, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("numFmt")) {
                customDates.insert(attribute(xml, QLatin1String("numFmtId")).toInt(),
                                   formatShowsDate(attribute(xml, QLatin1String("formatCode"))));
            } else if (name == QLatin1String("cellXfs")) {
                // "xf" elements also occur in other lists, such as cellStyleXfs; counting those
                // would shift the indexes that cells use.
                inCellFormats = true;
            } else if (name == QLatin1String("xf") && inCellFormats) {
                formats.push_back(attribute(xml, QLatin1String("numFmtId")).toInt());
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
    });
    // If the second "xf" names format 164 and that is declared as "yyyy-mm-dd", entry 1 becomes
    // true and a cell with s="1" shows a date.
    m_dateStyles.clear();
    for (int id : formats)
        m_dateStyles.push_back(customDates.contains(id) ? customDates.value(id) : builtInDateFormat(id));
}

// Makes the text of one finished cell from its type. A cell with no type, or with one not tested
// for here, is read as a number; an empty result means that nothing is stored.
QString XlsxFile::cellText(const QString &part, const QString &type, int style, const QString &value,
                           const QString &inlineText) const
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        // An empty value is no index either and stops the import, as does any index when the
        // workbook has no shared strings.
        if (!ok || index < 0 || index >= m_strings.size())
            throw Stop{damaged(part, QStringLiteral("string index out of range: ") + value)};
        return m_strings.at(index);
    }
    if (type == QLatin1String("inlineStr"))
        return decodeEscapes(inlineText);
    if (type == QLatin1String("str"))
        return decodeEscapes(value);
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true")
                   ? QStringLiteral("True")
                   : QStringLiteral("False");
    if (type == QLatin1String("e"))
        return {};
    if (type == QLatin1String("d")) {
        const QString v = value.trimmed();
        // A date without a time is valid here too, as midnight, so the "T" in the value decides
        // whether a time is written. A value that is neither date nor date-time is kept as it
        // stands.
        const QDateTime when = QDateTime::fromString(v, Qt::ISODateWithMs);
        if (when.isValid())
            return v.contains(QLatin1Char('T')) ? when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                                : when.date().toString(QStringLiteral("yyyy-MM-dd"));
        const QDate day = QDate::fromString(v, Qt::ISODate);
        return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : v;
    }
    // A cell that carries only formatting has no value, and this is not an error.
    if (value.isEmpty())
        return {};
    const std::optional<double> number = parseNumber(value);
    if (!number)
        throw Stop{damaged(part, QStringLiteral("not a number: ") + value)};
    // Style -1, or one beyond the table, means a plain number. With a date style 45000.5 becomes
    // "2023-03-15 12:00:00", while -1 lies outside the date range and comes out as "-1".
    if (style >= 0 && static_cast<std::size_t>(style) < m_dateStyles.size() && m_dateStyles[style]) {
        const QString date = WorkbookSerialDateText(*number, m_date1904);
        if (!date.isEmpty())
            return date;
    }
    return WorkbookNumberText(*number);
}

void XlsxFile::readSheet(const QString &part, SheetData &cells)
{
    bool inData = false;
    // The position of the latest row and cell, counted from 0. -1 means none yet, so that the
    // first step forward gives 0.
    std::int64_t row = -1;
    std::int64_t column = -1;
    bool inCell = false;
    bool inValue = false;
    bool inInline = false;
    bool inInlineText = false;
    int phonetic = 0;
    QString type;
    int style = -1;
    QString value;
    QString inlineText;
    parse(part, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            // Elements outside sheetData are ignored, so that like-named ones elsewhere in the
            // part cannot be taken for cells.
            if (name == QLatin1String("sheetData")) {
                inData = true;
            } else if (!inData) {
                return;
            } else if (name == QLatin1String("row")) {
                const QString r = attribute(xml, QLatin1String("r"));
                if (r.isEmpty()) {
                    ++row;
                } else {
                    bool ok = false;
                    const uint n = r.toUInt(&ok);
                    if (!ok || n == 0 || n > kMaxSheetRows)
                        throw Stop{damaged(part, QStringLiteral("bad row number ") + r)};
                    row = n - 1;
                }
                // Lets the first cell without a reference start at column 0 in each row.
                column = -1;
            } else if (name == QLatin1String("c")) {
                const QString r = attribute(xml, QLatin1String("r"));
                if (r.isEmpty()) {
                    // A cell without a reference follows the one before it: after C3 (column 2)
                    // comes column 3, which is D. The row is set to 0 if no row element came
                    // first.
                    ++column;
                    if (row < 0)
                        row = 0;
                    if (column >= kMaxSheetColumns)
                        throw Stop{damaged(part, QStringLiteral("bad cell reference"))};
                } else {
                    std::uint32_t rr = 0;
                    std::uint32_t cc = 0;
                    if (!parseCellReference(r, rr, cc))
                        throw Stop{damaged(part, QStringLiteral("bad cell reference ") + r)};
                    // A cell's own reference overrides the number of the row element around it,
                    // and later cells without one count on from here.
                    row = rr;
                    column = cc;
                }
                inCell = true;
                type = attribute(xml, QLatin1String("t"));
                const QString s = attribute(xml, QLatin1String("s"));
                style = s.isEmpty() ? -1 : s.toInt();
                // Both buffers serve all cells in turn; without clearing, a cell that has no value
                // would add to the text of the one before.
                value.clear();
                inlineText.clear();
            } else if (inCell && name == QLatin1String("v")) {
                inValue = true;
            } else if (inCell && name == QLatin1String("is")) {
                inInline = true;
            } else if (inInline && name == QLatin1String("rPh")) {
                ++phonetic;
            } else if (inInline && name == QLatin1String("t")) {
                // Takes "t" only within an inline string, and not within a reading aid; several
                // runs are joined as for shared strings.
                inInlineText = phonetic == 0;
            }
        } else if (xml.isEndElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("sheetData")) {
                inData = false;
            } else if (name == QLatin1String("c") && inCell) {
                inCell = false;
                // The text can be made only at the end tag, when the value has arrived in full;
                // type and style were kept from the start tag.
                const QString text = cellText(part, type, style, value, inlineText);
                if (!text.isEmpty()) {
                    if (--m_cellsLeft < 0)
                        throw Stop{QStringLiteral("the workbook is too large to import")};
                    cells.set(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), text);
                }
            } else if (name == QLatin1String("v")) {
                inValue = false;
            } else if (name == QLatin1String("is")) {
                inInline = false;
            } else if (name == QLatin1String("rPh")) {
                --phonetic;
            } else if (name == QLatin1String("t")) {
                inInlineText = false;
            }
        } else if (xml.isCharacters()) {
            // The parser may deliver one value in several pieces, for instance across two blocks,
            // so pieces are appended. A formula's own text sets neither flag and is dropped.
            if (inValue)
                value.append(xml.text());
            else if (inInlineText)
                inlineText.append(xml.text());
        }
    });
}

void XlsxFile::read(WorkbookData &workbook)
{
    QString workbookPart;
    const auto top = relationships(QStringLiteral(""));
    // Only the end of the type is compared, since its beginning differs between the transitional
    // and strict forms of the format.
    for (const auto &[type, target] : top)
        if (type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = target;
    // A fallback to the customary place when the package names no workbook part.
    if (workbookPart.isEmpty() && hasPart(QStringLiteral("xl/workbook.xml")))
        workbookPart = QStringLiteral("xl/workbook.xml");
    if (workbookPart.isEmpty() || !hasPart(workbookPart))
        throw Stop{QStringLiteral("it is not a workbook")};

    const auto links = relationships(workbookPart);
    // The hash has no fixed order, which does no harm here because strings and styles fill
    // separate members. Either part may be absent.
    for (const auto &[type, target] : links) {
        if (type.endsWith(QLatin1String("/sharedStrings")))
            readSharedStrings(target);
        else if (type.endsWith(QLatin1String("/styles")))
            readStyles(target);
    }

    QList<QPair<QString, QString>> sheets;  // name, relationship id
    // The order of the sheets comes from this part, as the relationships have none. The sheets are
    // only listed now and read after the parse, when m_date1904 is settled.
    parse(workbookPart, [&](QXmlStreamReader &xml) {
        if (!xml.isStartElement())
            return;
        if (xml.name() == QLatin1String("workbookPr")) {
            const QString v = attribute(xml, QLatin1String("date1904")).trimmed();
            m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            sheets.append({attribute(xml, QLatin1String("name")), relationshipId(xml)});
        }
    });
    for (const auto &[name, id] : sheets) {
        // The id ties a sheet's name to its part.
        const auto link = links.constFind(id);
        if (link == links.constEnd())
            throw Stop{damaged(workbookPart, QStringLiteral("sheet ") + name + QStringLiteral(" has no part"))};
        // Chart sheets and dialog sheets hold no cells.
        if (!link->first.endsWith(QLatin1String("/worksheet")))
            continue;
        WorkbookSheet sheet;
        sheet.name = name;
        readSheet(link->second, sheet.cells);
        workbook.sheets.push_back(std::move(sheet));
    }
}

// Both entry points end here, where a Stop turns into false and a reason. Sheets finished before
// the failure are dropped, so no partial workbook is returned.
bool readZip(zip_t *zip, WorkbookData &workbook, QString &reason, const WorkbookLimits &limits)
{
    workbook.sheets.clear();
    try {
        XlsxFile(zip, limits).read(workbook);
    } catch (const Stop &stop) {
        workbook.sheets.clear();
        reason = stop.reason;
        return false;
    }
    return true;
}

} // namespace

bool ReadXlsxFile(const QString &fileName, WorkbookData &workbook, QString &reason, const WorkbookLimits &limits)
{
    int error = 0;
    archive::ZipHandle zip(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error));
    if (!zip) {
        // A file that is not a readable ZIP archive gets the same wording as other files that are
        // no workbook; further errors, such as a refused open, keep the archive library's text.
        reason = error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS ? QStringLiteral("it is not a workbook")
                                                                  : archive::zipErrorText(error);
        return false;
    }
    return readZip(zip.get(), workbook, reason, limits);
}

bool ReadXlsxMemory(const QByteArray &bytes, WorkbookData &workbook, QString &reason, const WorkbookLimits &limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It does not copy the bytes either, so they have
    // to outlive the archive, which is used only within this call.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0,
                                                    &error);
    if (!source) {
        reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return false;
    }
    archive::ZipHandle zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!zip) {
        // libzip takes over the source only when the open succeeds; after a failure it still
        // belongs to this function.
        zip_source_free(source);
        zip_error_fini(&error);
        reason = QStringLiteral("it is not a workbook");
        return false;
    }
    zip_error_fini(&error);
    return readZip(zip.get(), workbook, reason, limits);
}
