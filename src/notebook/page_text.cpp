/*
 * Turns stored page content into what the window shows and what the printer gets. RTF goes through
 * the RTF reader; other text goes through ShownPlainText for both uses, so screen and print agree.
 * PlainPrintLayout cuts the lines into strips, gathers them in m_sheet and passes full sheets to
 * its sink; finish() must follow the last page, or the remaining lines are lost.
 */
#include "notebook/page_text.h"

#include "core/shell_services.h"
#include "notebook/notebook_file.h"
#include "platform/rtf/rtf_reader.h"

#include <QFont>
#include <QFontDatabase>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr QChar kEmDash(0x2014);

QStringList splitLines(const QString &text)
{
    // Splitting an empty string would give one empty line instead of none.
    if (text.isEmpty())
        return {};
    QString t = text;
    // The pairs go first; otherwise each CR LF would become two line ends.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QChar::LineSeparator, u'\n');
    t.replace(QChar::ParagraphSeparator, u'\n');
    return t.split(u'\n');
}

} // namespace

QFont NotebookPageFont()
{
    QFont font(QStringLiteral("Courier New"));
    if (!QFontDatabase::families().contains(font.family()))
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Set last, because the fallback above replaces the whole font.
    font.setPointSize(NotebookFontSize());
    return font;
}

QString ShownPlainText(const QString &content)
{
    return content.size() > 10 ? PagePlainText(content) : content.trimmed();
}

bool LoadPageDocument(const QString &content, QTextDocument &document, const QFont &font)
{
    document.clear();
    document.setDefaultFont(font);
    if (LooksLikeRtf(content)) {
        if (ReadRtf(content, document))
            return true;
        // A failed read may have left part of the page behind.
        document.clear();
        return false;
    }
    document.setPlainText(ShownPlainText(content));
    return true;
}

QStringList PagePrintLines(const QString &content)
{
    if (LooksLikeRtf(content)) {
        bool ok = false;
        const QString plain = RtfToPlainText(content, &ok);
        return splitLines(ok ? plain : PagePlainText(content));
    }
    return splitLines(ShownPlainText(content));
}

PlainPrintLayout::PlainPrintLayout(int lineWidth, int linesPerSheet, int leftMargin, SheetSink sheetDone)
    : m_margin(std::max(0, leftMargin)), m_sheetDone(std::move(sheetDone))
{
    // Uses the clamped margin: 80 columns with margin 5 leave 75, with margin -3 all 80.
    m_width = lineWidth - m_margin;
    m_linesPerSheet = std::max(1, linesPerSheet);
    if (m_width < 1)
        m_error = QStringLiteral("The left margin leaves no room on the page");
}

void PlainPrintLayout::addPage(const QStringList &lines)
{
    // With a width of zero the strip loop below would never advance.
    if (!m_error.isEmpty())
        return;
    qsizetype pageWidth = 0;
    if (!lines.isEmpty() && lines.front().startsWith(QLatin1String("DESCRIP"))) {
        pageWidth = m_width;
    } else {
        for (const QString &line : lines)
            pageWidth = std::max(pageWidth, line.size());
    }
    const bool wide = pageWidth > m_width;
    const QString margin(m_margin, u' ');
    const QString rule = margin + QString(m_width, kEmDash);
    qsizetype start = 0;
    // Runs at least once, so an empty page still prints a blank line and a rule. With width 75 and
    // a widest line of 180, strips start at 0, 75 and 150.
    do {
        if (wide)
            endSheet();
        addLine(QString());
        // A line that ends before this strip still takes a row, so rows match across strips.
        for (const QString &line : lines)
            addLine(margin + line.mid(start, m_width));
        addLine(rule);
        start += m_width;
    } while (start < pageWidth);
}

void PlainPrintLayout::finish()
{
    endSheet();
}

void PlainPrintLayout::addLine(const QString &line)
{
    // Tested before appending: a full sheet waits for the next line or finish(), so no empty sheet
    // follows it.
    if (m_sheet.size() >= m_linesPerSheet)
        endSheet();
    m_sheet.append(line);
}

void PlainPrintLayout::endSheet()
{
    if (m_sheet.isEmpty())
        return;
    if (m_sheetDone)
        m_sheetDone(m_sheet);
    // The sink was given a reference to this list and must copy what it keeps.
    m_sheet.clear();
}

std::vector<QStringList> LayOutPlainPages(const std::vector<QStringList> &pages, int lineWidth, int linesPerSheet,
                                          int leftMargin, QString *error)
{
    std::vector<QStringList> sheets;
    PlainPrintLayout layout(lineWidth, linesPerSheet, leftMargin,
                            [&sheets](const QStringList &sheet) { sheets.push_back(sheet); });
    // Also written on success, which clears an older message.
    if (error)
        *error = layout.error();
    if (!layout.error().isEmpty())
        return {};
    for (const QStringList &page : pages)
        layout.addPage(page);
    layout.finish();
    return sheets;
}
