#include "ui/data/grid_io.h"

#include "core/message_boxes.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/safe_write.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

TGridIO *GridIO = nullptr;

namespace {

// The constant false lets the call stand at the end of an || chain: it runs after a failed write
// and becomes the export's result.
bool exportFailed(const QString &fileName, const QString &error)
{
    ShowErrorMessage(QStringLiteral("Cannot export ") + QFileInfo(fileName).fileName() + QStringLiteral(": ") + error);
    return false;
}

// The grid as a document table, for HTML.
void fillDocument(const StringGrid &grid, QTextDocument &document)
{
    QTextCursor cursor(&document);
    // A grid without rows or columns leaves the document empty, so insertTable gets at least one
    // of each.
    if (grid.rowCount() == 0 || grid.columnCount() == 0)
        return;
    QTextTableFormat format;
    QList<QTextLength> widths;
    for (int c = 0; c < grid.columnCount(); ++c)
        widths << QTextLength(QTextLength::FixedLength, grid.columnWidth(c));
    format.setColumnWidthConstraints(widths);
    QTextTable *table = cursor.insertTable(grid.rowCount(), grid.columnCount(), format);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c) {
            QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
            const QString text = grid.text(r, c);
            // Rich text cells are reduced to plain text, or their RTF codes would show up in the
            // table. Row 0 is the header and goes in bold.
            cell.insertText(LooksLikeRtf(text) ? RTFtoWide(text) : text, r == 0 ? bold : QTextCharFormat());
        }
}

} // namespace

TGridIO::TGridIO(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GridIO"));
}

bool TGridIO::ToXLS(const StringGrid &grid, const QString &fileName)
{
    QString error;
    return WriteGridWorkbook(grid, fileName, QStringLiteral("Sheet1"), locale, &error) || exportFailed(fileName, error);
}

bool TGridIO::ToSpreadsheet(const StringGrid &grid, const QString &fileName)
{
    QString error;
    return WriteGridWorkbook(grid, fileName, QStringLiteral("Notarium"), locale, &error)
           || exportFailed(fileName, error);
}

bool TGridIO::ToDocument(const StringGrid &grid, const QString &fileName)
{
    // Upper case makes "out.rtf" and "out.RTF" equal; a name without a suffix gives "." and
    // matches no format.
    const QString extension = QLatin1Char('.') + QFileInfo(fileName).suffix().toUpper();
    QString error;
    if (extension == QLatin1String(".RTF"))
        return platform::SaveFileSafely(fileName, GridToRtfTable(grid).toLatin1(), &error)
               || exportFailed(fileName, error);
    QTextDocument document;
    fillDocument(grid, document);
    if (extension == QLatin1String(".HTML"))
        return platform::SaveFileSafely(fileName, document.toHtml().toUtf8(), &error) || exportFailed(fileName, error);
    if (extension == QLatin1String(".CLIPBOARD")) {
        // The clipboard takes ownership of mime, so it is not deleted here. It carries three forms
        // of the same grid, and the pasting program picks the one it understands.
        auto *mime = new QMimeData;
        mime->setHtml(document.toHtml());
        mime->setData(QStringLiteral("text/rtf"), GridToRtfTable(grid).toLatin1());
        mime->setText(GridClipboardText(grid, false));
        QApplication::clipboard()->setMimeData(mime);
        return true;
    }
    ShowMessageText(QStringLiteral("Not supported"));
    return true;
}

void TGridIO::ToClipboard(const StringGrid &grid, bool selectionOnly)
{
    QApplication::clipboard()->setText(GridClipboardText(grid, selectionOnly));
}
