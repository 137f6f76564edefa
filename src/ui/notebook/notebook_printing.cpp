/*
 * Prints a range of notebook items, either as lines of fixed-width text or as formatted documents.
 * PrintNotebookPages clamps the range and picks one of two loops, which walk the items, skip tabs
 * and report each item done. Both get their paper from a SheetPainter, which opens the printer
 * only when the first sheet is asked for and remembers the first failure. The loops stop on that
 * failure, and its finish() closes the job and delivers the message.
 */
#include "ui/notebook/notebook_printing.h"

#include "notebook/notebook_model.h"
#include "notebook/notebook_file.h"
#include "notebook/page_text.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Opens the painter on the first sheet and goes to a new sheet for every
// later one.
class SheetPainter
{
public:
    SheetPainter(QPrinter &printer) : m_printer(printer) {}

    // Has to succeed before anything is drawn on a sheet. After a failure it keeps returning false
    // without touching the printer, so the first error message survives.
    bool nextSheet()
    {
        if (m_failed)
            return false;
        if (!m_open) {
            if (!m_painter.begin(&m_printer)) {
                m_failed = true;
                m_error = PrinterOpenError(m_printer);
                return false;
            }
            m_open = true;
            return true;
        }
        if (!m_printer.newPage()) {
            m_failed = true;
            m_error = QStringLiteral("Printing failed");
            return false;
        }
        return true;
    }

    // Must come last. The painter is ended before the printer's state is read, so errors raised
    // while closing the output are caught too. A job that never asked for a sheet counts as
    // success, and the error text is written only on failure.
    bool finish(QString *error)
    {
        if (m_open) {
            m_painter.end();
            if (!m_failed && m_printer.printerState() == QPrinter::Error) {
                m_failed = true;
                m_error = QStringLiteral("Printing failed");
            }
        }
        if (m_failed && error)
            *error = m_error;
        return !m_failed;
    }

    QPainter &painter() { return m_painter; }
    bool failed() const { return m_failed; }

private:
    QPrinter &m_printer;
    QPainter m_painter;
    bool m_open = false;
    bool m_failed = false;
    QString m_error;
};

QRectF printableArea(const QPrinter &printer)
{
    // In device pixels at the printer's resolution. The callers use only the width and height, as
    // drawing starts at the painter's own origin.
    return printer.pageLayout().paintRectPixels(printer.resolution());
}

bool printPlain(const NotebookModel &notebook, QPrinter &printer, const NotebookPrintJob &job, QString *error)
{
    const QRectF area = printableArea(printer);
    const QFontMetricsF metrics(job.font, &printer);
    // The width of "0" stands for every character, which holds for a monospaced font. An area 4800
    // wide with zeros 60 wide takes 80 characters a line.
    const double zero = metrics.horizontalAdvance(u'0');
    const int lineWidth = zero > 0 ? int(area.width() / zero) : 0;
    const double lineHeight = std::max(1.0, metrics.lineSpacing());
    // Rounded down so that no line is cut at the bottom: 6650 / 100 gives 66 lines. The lower
    // bounds of 1 prevent a division by zero and a sheet without lines.
    const int linesPerSheet = std::max(1, int(area.height() / lineHeight));

    SheetPainter sheets(printer);
    // Draws the lines of one sheet. It holds references to the locals above, so the SheetPainter
    // has to be declared before the layout and outlive it.
    PlainPrintLayout layout(lineWidth, linesPerSheet, job.leftMargin, [&](const QStringList &lines) {
        if (!sheets.nextSheet())
            return;
        QPainter &painter = sheets.painter();
        // Font and pen can be set only here, because the painter is not active until nextSheet()
        // has opened it.
        painter.setFont(job.font);
        painter.setPen(Qt::black);
        // One call a line: the painter never sees single characters.
        double y = metrics.ascent();
        // drawText takes the baseline, so the first line sits one ascent below the top edge.
        for (const QString &line : lines) {
            painter.drawText(QPointF(0, y), line);
            y += lineHeight;
        }
    });
    if (!layout.error().isEmpty()) {
        if (error)
            *error = layout.error();
        return false;
    }
    for (int item = job.from; item <= job.to && !sheets.failed(); ++item) {
        if (notebook.isPage(item))
            layout.addPage(PagePrintLines(notebook.item(item).content));
        if (job.itemDone)
            job.itemDone(item);
    }
    // The layout finishes first, since its callback may still need the painter that
    // sheets.finish() closes.
    layout.finish();
    return sheets.finish(error);
}

bool printRich(const NotebookModel &notebook, QPrinter &printer, const NotebookPrintJob &job, QString *error)
{
    const QRectF area = printableArea(printer);
    const QSizeF sheet(area.width(), area.height());
    SheetPainter sheets(printer);
    for (int item = job.from; item <= job.to && !sheets.failed(); ++item) {
        if (notebook.isPage(item)) {
            const QString &content = notebook.item(item).content;
            QTextDocument document;
            if (!LoadPageDocument(content, document, job.font)) {
                // a page the RTF reader refuses prints its raw text
                document.setDefaultFont(job.font);
                document.setPlainText(PagePlainText(content));
            }
            // The device and then the page size must be set before pageCount() is asked, as the
            // division into sheets depends on the printer's resolution and paper.
            document.documentLayout()->setPaintDevice(&printer);
            document.setPageSize(sheet);
            // At least one, so a page without text still takes a sheet.
            const int pages = std::max(1, document.pageCount());
            for (int p = 0; p < pages && sheets.nextSheet(); ++p) {
                QPainter &painter = sheets.painter();
                painter.save();
                // Moves strip p of the long document to the top of the sheet: with a height of
                // 1000 and p = 2, the strip from 2000 to 3000 lands at 0 to 1000. The clip is set
                // after the shift, so it is in document coordinates. Without save and restore the
                // shifts would add up from sheet to sheet.
                painter.translate(0, -p * sheet.height());
                const QRectF view(0, p * sheet.height(), sheet.width(), sheet.height());
                painter.setClipRect(view);
                QAbstractTextDocumentLayout::PaintContext context;
                context.clip = view;
                // black text whatever the desktop's colours
                context.palette.setColor(QPalette::Text, Qt::black);
                document.documentLayout()->draw(&painter, context);
                painter.restore();
            }
        }
        if (job.itemDone)
            job.itemDone(item);
    }
    return sheets.finish(error);
}

} // namespace

QString PrinterOpenError(const QPrinter &printer)
{
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("Cannot write the file ") + printer.outputFileName();
    return QStringLiteral("The printer could not be opened");
}

bool PrintNotebookPages(const NotebookModel &notebook, QPrinter &printer, const NotebookPrintJob &job,
                        QString *error)
{
    NotebookPrintJob bounded = job;
    // With five items, a range of -3 to 99 becomes 0 to 4. In an empty notebook the upper end is
    // -1, so neither loop runs.
    bounded.from = std::max(job.from, 0);
    bounded.to = std::min(job.to, notebook.count() - 1);
    return job.rich ? printRich(notebook, printer, bounded, error) : printPlain(notebook, printer, bounded, error);
}
