/*
 * Turns a notebook model into file text and back, and writes its exports. Saving goes from
 * NotebookFileText through EncodeNotebookText to the write with backup; loading goes the opposite
 * way through DecodeNotebookText and ParseNotebookText, so the header layout and the ESC rule must
 * stay matched between writer and parser. Both directions split text with forEachLine, so page
 * content comes back with CR LF line ends whatever it had before. The exports skip tabs and put a
 * form feed behind each page instead of a header.
 */
#include "notebook/notebook_file.h"

#include "core/file_helpers.h"
#include "platform/codepage.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtf/rtf_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr char16_t kFormFeed = 12;
constexpr char16_t kEscape = 27;
constexpr char16_t kTab = 9;
const QString kCrLf = QStringLiteral("\r\n");

// Windows-1252 both ways, as tables built once.
struct Cp1252Tables
{
    std::array<char16_t, 256> toUnicode{};
    // Indexed by UTF-16 unit. -1 means that no byte exists; 0 could not mark that, being the byte
    // of U+0000.
    std::array<qint16, 65536> fromUnicode{};

    Cp1252Tables()
    {
        fromUnicode.fill(-1);
        for (int b = 0; b < 256; ++b) {
            const char32_t c = codepage::toUnicode(static_cast<unsigned char>(b));
            toUnicode[std::size_t(b)] = char16_t(c);
            if (c < 65536)
                fromUnicode[c] = qint16(b);
        }
    }
};

// Built on the first call and shared afterwards. The reverse table alone takes 65536 * 2 bytes =
// 128 KB, so callers get a reference.
const Cp1252Tables &cp1252()
{
    static const Cp1252Tables tables;
    return tables;
}

// Calls f(line) for each line of text: lines end at CR LF, LF or CR; a line
// end at the very end of the text starts no further line.
template <typename F>
void forEachLine(QStringView text, F f)
{
    // Empty text makes no call at all, a lone CR LF gives one empty line, and "a", CR LF, CR LF,
    // "b" gives "a", "" and "b". The view handed to f points into text.
    const qsizetype n = text.size();
    const QChar *data = text.data();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && data[end] != u'\r' && data[end] != u'\n')
            ++end;
        f(text.mid(start, end - start));
        if (end >= n)
            break;
        // Only a CR directly followed by LF counts as one line end; LF followed by CR is two.
        start = end + ((data[end] == u'\r' && end + 1 < n && data[end + 1] == u'\n') ? 2 : 1);
    }
}

// Titles, tab names and data-file names live on the header line: a line
// break or a tab inside them would cut the line.
QString headerField(const QString &text, bool allowTab)
{
    // allowTab suits the last field of a header line, where a further tab cannot be mistaken for a
    // separator.
    QString out = text;
    for (QChar &c : out)
        if (c == u'\r' || c == u'\n' || (!allowTab && c == u'\t'))
            c = u' ';
    return out;
}

// Tries ISO form, then the short format of the program's locale, then the system's if that
// differs, since the text may have been written under other settings. value is untouched on
// failure.
bool parseFormattedDateTime(const QString &text, double &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QDateTime moment = QDateTime::fromString(t, Qt::ISODate);
    if (!moment.isValid())
        moment = QLocale().toDateTime(t, QLocale::ShortFormat);
    if (!moment.isValid() && QLocale() != QLocale::system())
        moment = QLocale::system().toDateTime(t, QLocale::ShortFormat);
    if (!moment.isValid())
        return false;
    value = DateTimeToDayNumber(moment);
    return true;
}

bool parseDayNumber(const QString &text, double &value)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// With five digits before the point, ten decimals remain, much finer than the millisecond (about
// 1.2e-8 day) that the model resolves.
QString dayNumberText(double time)
{
    return QString::number(time, 'g', 15);
}

// Splits a header at its first two tabs: "A", tab, "45000.5", tab, "d.dat" gives title A, time
// 45000.5 and data file d.dat. Without a tab the whole line is the title and the time is now. With
// one tab the rest is read as a formatted date and time only, and anything else gives 0.
void parseHeader(QStringView header, NotebookItem &page, double now)
{
    page.isTab = false;
    const qsizetype tab1 = header.indexOf(QChar(kTab));
    if (tab1 < 0) {
        page.title = header.toString();
        page.time = now;
        return;
    }
    page.title = header.left(tab1).toString();
    // The time and the data file together keep at most 255 characters; tabs after the second stay
    // in the data file name.
    const QString rest = header.mid(tab1 + 1).left(255).toString();
    const qsizetype tab2 = rest.indexOf(QChar(kTab));
    double value = 0.0;
    if (tab2 >= 0) {
        const QString timeText = rest.left(tab2);
        page.dataFile = rest.mid(tab2 + 1);
        if (!parseFormattedDateTime(timeText, value) && !parseDayNumber(timeText, value))
            value = 0.0;
    } else if (!parseFormattedDateTime(rest, value)) {
        value = 0.0;
    }
    page.time = value;
}

} // namespace

// Fills one byte per UTF-16 unit until a character does not fit; then that work is dropped and the
// whole text becomes UTF-8, as a file cannot mix the two. Text from NotebookFileText starts with a
// form feed, so its Windows-1252 bytes cannot look like the mark.
QByteArray EncodeNotebookText(const QString &text)
{
    const auto &table = cp1252().fromUnicode;
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    const QChar *in = text.constData();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const qint16 b = table[in[i].unicode()];
        if (b < 0 || in[i].isSurrogate()) {
            QByteArray utf8 = QByteArrayLiteral("\xEF\xBB\xBF");
            utf8 += text.toUtf8();
            return utf8;
        }
        out[i] = char(b);
    }
    return bytes;
}

QString DecodeNotebookText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    const auto &table = cp1252().toUnicode;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        out[i] = QChar(table[in[i]]);
    return text;
}

// Collects lines into the open page, which is appended when the next header or the end of the text
// closes it. A tab header opens no page, so lines between it and the next page header are dropped.
// The update bracket holds back the model's signals until the notebook is complete.
void ParseNotebookText(const QString &text, NotebookModel &model, double now)
{
    model.beginUpdate();
    model.clear();
    bool inPage = false;
    NotebookItem page;
    QString content;
    auto finishPage = [&]() {
        if (!inPage)
            return;
        page.content = content;
        model.appendPage(page);
        content.clear();
        inPage = false;
    };
    forEachLine(text, [&](QStringView line) {
        if (!line.isEmpty() && line.front() == QChar(kFormFeed)) {
            finishPage();
            const QStringView header = line.mid(1);
            if (header.startsWith(QLatin1String("TAB:"))) {
                model.appendTab(header.mid(4).toString());
            } else {
                // Starts from a fresh item, so a header without a data file does not inherit the
                // previous page's.
                page = NotebookItem();
                parseHeader(header, page, now);
                inPage = true;
            }
            return;
        }
        if (!inPage)
            return;  // content before the first page header
        // Undoes the writer's escape: ESC FF "x" becomes FF "x". A single ESC before any other
        // character stays, as the writer would have doubled it.
        if (line.size() >= 2 && line.front() == QChar(kEscape)
            && (line.at(1) == QChar(kFormFeed) || line.at(1) == QChar(kEscape)))
            line = line.mid(1);
        content += line;
        content += kCrLf;
    });
    // No header follows the last page, so it is closed here.
    finishPage();
    if (model.isEmpty())
        model.reset();
    // Set after the appends, because clear() leaves CurrentPageNo alone and inserting can shift
    // it, and before endUpdate(), so that listeners see the final values.
    model.ModifiedBN = false;
    model.CurrentPageNo = 0;
    model.endUpdate();
}

bool ReadNotebookFile(const QString &fileName, NotebookModel &model, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open the notebook %1: %2").arg(fileName, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got without reporting failure; checking here keeps a partly read
    // file from replacing the model.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read the notebook %1: %2").arg(fileName, file.errorString());
        return false;
    }
    ParseNotebookText(DecodeNotebookText(bytes), model, CurrentDayNumber());
    return true;
}

QString NotebookFileText(const NotebookModel &model)
{
    QString out;
    qsizetype size = 0;
    // Only a size hint: 64 covers the time, separators and line ends of a header. Longer text
    // still fits by growing.
    for (int i = 0; i < model.count(); ++i)
        size += model.item(i).content.size() + model.item(i).title.size() + 64;
    out.reserve(size);
    for (int i = 0; i < model.count(); ++i) {
        const NotebookItem &item = model.item(i);
        out += QChar(kFormFeed);
        if (item.isTab) {
            out += QLatin1String("TAB:");
            out += headerField(item.title, true);
            out += kCrLf;
            continue;
        }
        // A tab in the title would end it early for parseHeader, so it becomes a blank.
        out += headerField(item.title, false);
        out += QChar(kTab);
        out += dayNumberText(item.time);
        out += QChar(kTab);
        out += headerField(item.dataFile, true);
        out += kCrLf;
        // A last content line without a line end gets one; empty content writes the header alone.
        forEachLine(item.content, [&](QStringView line) {
            if (!line.isEmpty() && (line.front() == QChar(kFormFeed) || line.front() == QChar(kEscape)))
                out += QChar(kEscape);
            out += line;
            out += kCrLf;
        });
    }
    return out;
}

QString NotebookBackupName(const QString &fileName)
{
    return ReplaceExtension(fileName, QStringLiteral(".BAK"));
}

bool SaveNotebookFile(const NotebookModel &model, const QString &fileName, QString *error)
{
    // The complete bytes exist in memory before any file is touched.
    return WriteFileKeepingBackup(fileName, EncodeNotebookText(NotebookFileText(model)), NotebookBackupName(fileName),
                                  error);
}

QString NotebookTextExport(const NotebookModel &model)
{
    QString out;
    for (int i = 0; i < model.count(); ++i) {
        const NotebookItem &item = model.item(i);
        if (item.isTab)
            continue;
        QString text = item.content;
        // If the conversion fails, the page is exported with its raw RTF source rather than left
        // out.
        if (LooksLikeRtf(text)) {
            bool ok = false;
            const QString plain = RtfToPlainText(text, &ok);
            if (ok)
                text = plain;
        }
        forEachLine(text, [&](QStringView line) {
            out += line;
            out += kCrLf;
        });
        out += QChar(kFormFeed);
        out += kCrLf;
    }
    return out;
}

// Removes just one closing line end, so a blank last line survives: "a", CR LF, CR LF becomes "a",
// LF.
QString PagePlainText(const QString &content)
{
    QString text = content;
    if (text.endsWith(kCrLf))
        text.chop(2);
    else if (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    // CR LF must go first; replacing lone CRs before it would turn each pair into two line ends.
    text.replace(kCrLf, QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString NotebookRtfExport(const NotebookModel &model, const QString &fontFamily, double pointSize)
{
    QTextDocument document;
    QFont font(fontFamily);
    font.setPointSizeF(pointSize);
    document.setDefaultFont(font);
    QTextCharFormat plain;
    plain.setFontFamilies({fontFamily});
    plain.setFontPointSize(pointSize);
    QTextCursor cursor(&document);
    bool first = true;
    for (int i = 0; i < model.count(); ++i) {
        const NotebookItem &item = model.item(i);
        if (item.isTab)
            continue;
        // A new document already holds one empty paragraph, which the first page uses. The
        // explicit formats keep a page from inheriting the look of a rich page before it.
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), plain);
        first = false;
        QTextDocument page;
        // Content that looks like RTF but cannot be read is inserted as plain text.
        if (LooksLikeRtf(item.content) && ReadRtf(item.content, page)) {
            cursor.insertFragment(QTextDocumentFragment(&page));
        } else {
            cursor.insertText(PagePlainText(item.content), plain);
        }
        cursor.insertBlock(QTextBlockFormat(), plain);
        cursor.insertText(QString(QChar(kFormFeed)), plain);
    }
    return DocumentToRtf(document);
}

QString NotebookSaveFilter()
{
    // The order of the pairs must match the values of NotebookSaveKind.
    return QStringLiteral("Tolvara notebook (*.QNB)|*.QNB|Text file (*.TXT)|*.TXT|Rich Text (*.RTF)|*.RTF|"
                          "All files (*.*)|*.*");
}

// Every kind except RichText writes the text export, and the returned name can differ from
// fileName by its extension.
QString ExportNotebook(const NotebookModel &model, const QString &fileName, NotebookSaveKind kind,
                       const QString &fontFamily, double pointSize, QString *error)
{
    QString target;
    QByteArray bytes;
    if (kind == NotebookSaveKind::RichText) {
        target = ReplaceExtension(fileName, QStringLiteral(".RTF"));
        // toLatin1() cannot carry characters above U+00FF, so the RTF must hold those as escapes.
        bytes = NotebookRtfExport(model, fontFamily, pointSize).toLatin1();
    } else {
        target = ReplaceExtension(fileName, QStringLiteral(".TXT"));
        bytes = EncodeNotebookText(NotebookTextExport(model));
    }
    return WriteFileSafely(target, bytes, error) ? target : QString();
}
