/*
 * Turns a QTextDocument into RTF text in a single pass over its blocks and fragments. The body is
 * built first, because each run registers its font and colours in a shared TableBuilder and gets
 * back the numbers it writes. Only when the last run is done are the tables complete, so the
 * header is generated then and put in front. The header opens the outermost group and
 * DocumentToRtf closes it after the body. Body text and font names go through the same escaping.
 */
#include "platform/rtf/rtf_writer.h"

#include "platform/codepage.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <cmath>

namespace {

// Keeps the font and colour tables while the body is written; both tables
// go in front of the body at the end.
class TableBuilder
{
public:
    // Registers the default family first so that it gets index 0, the font that \deff0 in the
    // header points to.
    explicit TableBuilder(const QString &defaultFamily) { fontIndex(defaultFamily); }

    // Returns the number for \fN, adding the family on first use. The index is the list size
    // before the append, so the second distinct family gets 1, and the position in m_fonts must
    // stay equal to it because header() numbers the fonts by position.
    int fontIndex(const QString &family)
    {
        const auto it = m_fontIndex.constFind(family);
        if (it != m_fontIndex.constEnd())
            return it.value();
        const int index = int(m_fonts.size());
        m_fonts.append(family);
        m_fontIndex.insert(family, index);
        return index;
    }

    // Colour table entries count from 1: entry 0 is the reader's "auto".
    int colorIndex(const QColor &color)
    {
        // Alpha is masked off, so colours that differ only in transparency share one entry.
        const QRgb rgb = color.rgb() & 0xFFFFFFu;
        const auto it = m_colorIndex.constFind(rgb);
        if (it != m_colorIndex.constEnd())
            return it.value();
        m_colors.append(rgb);
        // The size is taken after the append, which makes the numbers start at 1: if pure red
        // comes first it becomes \cf1, and the header lists it right after the lone semicolon that
        // stands for entry 0.
        const int index = int(m_colors.size());
        m_colorIndex.insert(rgb, index);
        return index;
    }

    QString header() const
    {
        QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl");
        for (int i = 0; i < m_fonts.size(); ++i)
            out += QStringLiteral("{\\f%1 %2;}").arg(i).arg(EscapeRtfText(m_fonts.at(i)));
        out += QStringLiteral("}\r\n");
        if (!m_colors.isEmpty()) {
            out += QStringLiteral("{\\colortbl;");
            for (QRgb rgb : m_colors)
                out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
            out += QStringLiteral("}\r\n");
        }
        return out;
    }

private:
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
};

QString familyOf(const QTextCharFormat &format, const QString &fallback)
{
    // Only the first family of the list is kept; a format that names none takes the fallback.
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() || families.first().isEmpty() ? fallback : families.first();
}

// Writes only what a run switches on, with no "off" controls such as \b0. That works because
// DocumentToRtf wraps each run in its own group, so the settings end with it. The call also adds
// to the tables, so it has to happen before header().
QString runControls(const QTextCharFormat &format, const QFont &defaultFont, TableBuilder &tables)
{
    QString out = QStringLiteral("\\f%1").arg(tables.fontIndex(familyOf(format, defaultFont.family())));
    double size = format.fontPointSize();
    // A format without a point size takes the default font's; pointSizeF() is -1 for a font sized
    // in pixels, and then 12 is used.
    if (size <= 0)
        size = defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF() : 12.0;
    // \fs counts half points: 10.5 pt gives \fs21.
    out += QStringLiteral("\\fs%1").arg(int(std::lround(size * 2)));
    if (format.fontWeight() >= QFont::DemiBold)
        out += QStringLiteral("\\b");
    if (format.fontItalic())
        out += QStringLiteral("\\i");
    if (format.fontUnderline())
        out += QStringLiteral("\\ul");
    if (format.fontStrikeOut())
        out += QStringLiteral("\\strike");
    // Without an explicit brush no \cf is written and the text keeps the reader's automatic
    // colour. Text and highlight colours share one table.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        out += QStringLiteral("\\cf%1").arg(tables.colorIndex(format.foreground().color()));
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        out += QStringLiteral("\\highlight%1").arg(tables.colorIndex(format.background().color()));
    return out;
}

void appendEscaped(QString &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += QChar(c);
        } else if (c == u'\t') {
            out += QStringLiteral("\\tab ");
        } else if (c == 0x2028) {
            out += QStringLiteral("\\line ");
        } else if (c == 0xFFFC) {
            // an embedded object: not kept
        } else if (c >= 0x20 && c < 0x7F) {
            out += QChar(c);
        } else {
            const int byte = c < 0x20 ? int(c) : codepage::fromUnicode(c);
            if (byte >= 0) {
                out += QStringLiteral("\\'");
                out += QChar(hex[(byte >> 4) & 0xF]);
                out += QChar(hex[byte & 0xF]);
            } else {
                // \u takes a signed 16-bit number; characters beyond the
                // basic plane go as their two surrogates.
                out += QStringLiteral("\\u%1?").arg(int(qint16(c)));
            }
        }
    }
}

} // namespace

QString EscapeRtfText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    appendEscaped(out, text);
    return out;
}

QString DocumentToRtf(const QTextDocument &document)
{
    const QFont defaultFont = document.defaultFont();
    TableBuilder tables(defaultFont.family());
    QString body;
    bool firstBlock = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The separator goes before every block but the first, so three blocks give two \par and
        // no empty paragraph at the end.
        if (!firstBlock)
            body += QStringLiteral("\\par\r\n");
        firstBlock = false;
        body += QStringLiteral("\\pard\\plain ");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.text().isEmpty())
                continue;
            body += u'{';
            body += runControls(fragment.charFormat(), defaultFont, tables);
            // This space ends the last control word and is swallowed by the reader; without it,
            // text starting with a digit would be read as part of the \fs number.
            body += u' ';
            appendEscaped(body, fragment.text());
            body += u'}';
        }
    }
    return tables.header() + body + QStringLiteral("}\r\n");
}
