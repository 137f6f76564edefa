/*
 * Turns the chart a view shows into an export file or clipboard data. A format index picks a row
 * of kFormats for the dialog texts and the matching case in WriteChartExport. Pictures are drawn
 * from the view at the requested size, while the data formats flatten view.report() into
 * ChartDataRow values that text, HTML, XML and workbook writers lay out. Content is built in
 * memory and handed to WriteFileSafely at the end, except for the workbook, which is written to a
 * temporary file and renamed. Failures come back as false, with a message if the caller passed
 * somewhere to put it.
 */
#include "ui/charts/chart_export.h"

#include "chartbook/chart_file.h"
#include "chartbook/graph_page.h"
#include "core/file_helpers.h"
#include "platform/codepage.h"
#include "ui/charts/chart_view.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QSvgGenerator>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

#include <array>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A row's place in kFormats is its format index, and the switch in WriteChartExport uses the same
// numbers, so a row can only be moved together with its case.
struct FormatRow
{
    const char *entry;
    // ExportExtensionOf cuts the extension out at position 3, so exactly three characters must
    // stand before the dot.
    const char *sample;
};

// No Linux library writes Windows metafiles or the old binary workbooks:
// an SVG drawing and an .xlsx workbook take those two places.
constexpr std::array<FormatRow, kExportFormatCount> kFormats = {{
    {"Windows Bitmap (*.BMP)", "xxx.BMP"},
    {"Portable Network Graphic (*.PNG)", "xxx.PNG"},
    {"Scalable Vector Graphics (*.SVG)", "xxx.SVG"},
    {"Tolvara WSX (*.WSX)", "xxx.WSX"},
    {"Data in Text file (*.TXT)", "xxx.TXT"},
    {"Data in Excel file (*.XLSX)", "xxx.XLSX"},
    {"Data in HTML file (*.HTML)", "xxx.HTML"},
    {"Data in XML file (*.XML)", "xxx.XML"},
}};

// Shared by the text, HTML and workbook writers, which emit their cells in this order.
// ChartDataXml spells the same names itself as attributes, so a renamed column has to be changed
// there too.
const QStringList kHeader = {QStringLiteral("Series"), QStringLiteral("Label"), QStringLiteral("X"),
                             QStringLiteral("Y")};

// A gap is stored as NaN and becomes an empty field, which keeps the row and its X in the output.
QString yText(double y)
{
    return std::isnan(y) ? QString() : ExportNumber(y);
}

// Windows-1252 when every character fits, else UTF-8 with a byte-order
// mark: what the notebook's text export writes.
QByteArray encodeText(const QString &text)
{
    const codepage::Encoded ansi = codepage::encode(text.toStdString());
    if (ansi.ok())
        return QByteArray::fromStdString(ansi.bytes);
    // One character outside Windows-1252 switches the whole text to UTF-8; the leading mark lets a
    // reader tell the two encodings apart.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString cannotWrite(const QString &fileName, const QString &reason)
{
    // Both values go into a single arg() call, so a "%2" inside the file name is not mistaken for
    // the place of the reason.
    return QStringLiteral("Cannot write %1: %2").arg(fileName, reason);
}

// Empty bytes mean the image could not be encoded; WriteChartExport turns that into its error
// message.
QByteArray imageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

} // namespace

QString ExportFormatEntry(int index)
{
    return index >= 0 && index < kExportFormatCount ? QString::fromLatin1(kFormats[std::size_t(index)].entry)
                                                    : QString();
}

QString ExportFormatSample(int index)
{
    return index >= 0 && index < kExportFormatCount ? QString::fromLatin1(kFormats[std::size_t(index)].sample)
                                                    : QString();
}

QString ExportExtensionOf(int index)
{
    // Skips the "xxx" of the sample. An index outside the table gives an empty sample and so an
    // empty extension.
    return ExportFormatSample(index).mid(3, 10).toUpper();
}

std::optional<QString> ExportNameAfterOk(const QString &typed, bool currentOnly, const QString &extension)
{
    qsizetype first = 0;
    qsizetype last = typed.size();
    while (first < last && typed.at(first) == u' ')
        ++first;
    while (last > first && typed.at(last - 1) == u' ')
        --last;
    const QString name = typed.mid(first, last - first);
    // The name is a file inside the chosen folder, never a path.
    if (name.contains(u'/'))
        return std::nullopt;
    // Only the last dot counts: with ".SVG", "run.2.png" becomes "run.2.SVG" and "fig" becomes
    // "fig.SVG".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    // An empty prefix is accepted here, since the page number still gives the files a name such as
    // "001.PNG".
    if (!currentOnly)
        return base;
    if (base.isEmpty())
        return std::nullopt;
    return base + extension;
}

QString NumberedExportName(const QString &prefix, int page, const QString &extension)
{
    // Three is a minimum width: page 7 gives "007" and page 1234 stays "1234". arg() runs on the
    // literal alone, so a "%1" typed in the prefix is kept as text.
    return prefix + QStringLiteral("%1").arg(page, 3, 10, QLatin1Char('0')) + extension;
}

QString ExportNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::vector<ChartDataRow> ChartDataRows(const ChartReport &report)
{
    std::vector<ChartDataRow> rows;
    for (const SeriesReport &s : report.series) {
        // Points are paired up to the shorter list, and a missing label reads as empty: 5 keys, 4
        // values and 2 labels give 4 rows, the last two unlabelled.
        const qsizetype n = std::min(s.keys.size(), s.values.size());
        for (qsizetype i = 0; i < n; ++i)
            rows.push_back({s.title, s.labels.value(i), s.keys.at(i), s.values.at(i)});
    }
    return rows;
}

QByteArray ChartDataText(const std::vector<ChartDataRow> &rows)
{
    QString text = kHeader.join(u'\t') + QStringLiteral("\r\n");
    for (const ChartDataRow &r : rows) {
        // Tabs and line breaks inside a name would break the columns.
        const auto field = [](QString s) {
            // Replaced one for one, so a CR LF pair turns into two spaces.
            s.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
            return s;
        };
        text += field(r.series) + u'\t' + field(r.label) + u'\t' + ExportNumber(r.x) + u'\t' + yText(r.y)
                + QStringLiteral("\r\n");
    }
    return encodeText(text);
}

QByteArray ChartDataHtml(const std::vector<ChartDataRow> &rows)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Chart data</title></head>\n"
                                  "<body>\n<table>\n<tr>");
    for (const QString &h : kHeader)
        html += QStringLiteral("<th>") + h + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n");
    for (const ChartDataRow &r : rows) {
        // Names are free text and need escaping; the formatted numbers hold no markup characters.
        html += QStringLiteral("<tr><td>") + r.series.toHtmlEscaped() + QStringLiteral("</td><td>")
                + r.label.toHtmlEscaped() + QStringLiteral("</td><td>") + ExportNumber(r.x)
                + QStringLiteral("</td><td>") + yText(r.y) + QStringLiteral("</td></tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html.toUtf8();
}

QByteArray ChartDataXml(const std::vector<ChartDataRow> &rows)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("chartdata"));
    for (const ChartDataRow &r : rows) {
        // The element stays open for attributes until the next element is written, so its four
        // attributes must follow directly.
        xml.writeEmptyElement(QStringLiteral("row"));
        xml.writeAttribute(QStringLiteral("Series"), r.series);
        xml.writeAttribute(QStringLiteral("Label"), r.label);
        xml.writeAttribute(QStringLiteral("X"), ExportNumber(r.x));
        xml.writeAttribute(QStringLiteral("Y"), yText(r.y));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

bool WriteChartDataXlsx(const std::vector<ChartDataRow> &rows, const QString &fileName, QString *error)
{
    // The workbook library writes to a name of its own: a temporary file in
    // the target's folder, renamed over the target once it is complete.
    QTemporaryFile temp(QFileInfo(fileName).absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
    if (!temp.open()) {
        if (error)
            *error = cannotWrite(fileName, temp.errorString());
        return false;
    }
    // Closing keeps the file and its name, so the library can open it by path. On the failure
    // returns below, the destructor of temp deletes it.
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    lxw_workbook *book = workbook_new(tempName.constData());
    if (!book) {
        if (error)
            *error = cannotWrite(fileName, QStringLiteral("the workbook could not be created"));
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_error status = LXW_NO_ERROR;
    for (int c = 0; c < kHeader.size() && status == LXW_NO_ERROR; ++c)
        status = worksheet_write_string(sheet, 0, lxw_col_t(c), kHeader.at(c).toUtf8().constData(), nullptr);
    lxw_row_t row = 1;
    for (const ChartDataRow &r : rows) {
        if (status != LXW_NO_ERROR)
            break;
        // Rows count from 0 and the header takes row 0, so LXW_ROW_MAX - 1 points fit. More make
        // the export fail instead of being cut off.
        if (row >= LXW_ROW_MAX) {
            status = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            break;
        }
        status = worksheet_write_string(sheet, row, 0, r.series.toUtf8().constData(), nullptr);
        if (status == LXW_NO_ERROR && !r.label.isEmpty())
            status = worksheet_write_string(sheet, row, 1, r.label.toUtf8().constData(), nullptr);
        if (status == LXW_NO_ERROR)
            status = worksheet_write_number(sheet, row, 2, r.x, nullptr);
        if (status == LXW_NO_ERROR && !std::isnan(r.y))
            status = worksheet_write_number(sheet, row, 3, r.y, nullptr);
        ++row;
    }
    // Called even after a failed write, because closing also frees the workbook. The file is
    // produced here, so its result counts too, but an earlier error is the one reported.
    const lxw_error closed = workbook_close(book);
    if (status == LXW_NO_ERROR)
        status = closed;
    if (status != LXW_NO_ERROR) {
        if (error)
            *error = cannotWrite(fileName, QString::fromUtf8(lxw_strerror(status)));
        return false;
    }
    if (std::rename(tempName.constData(), QFile::encodeName(fileName).constData()) != 0) {
        if (error)
            *error = cannotWrite(fileName, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // After the rename the temporary name no longer belongs to this export, so the destructor must
    // not remove it.
    temp.setAutoRemove(false);
    return true;
}

QByteArray ChartSvg(ChartView &view, const QSize &size, const QString &title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // With the view box equal to the size, one drawing unit is one pixel of the requested size.
    // Size and view box must be set before painting begins.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    QCPPainter painter;
    if (!painter.begin(&generator))
        return {};
    view.toPainter(&painter, size.width(), size.height());
    // The generator writes the document to the buffer when painting ends, so bytes is complete
    // only after this call.
    painter.end();
    return bytes;
}

bool WriteChartExport(ChartView &view, const GraphPage &page, int formatIndex, const QString &fileName,
                      const QSize &size, QString *error)
{
    QByteArray bytes;
    switch (formatIndex) {
    case 0:
        // A bitmap without alpha is written with 24 bits a pixel.
        bytes = imageBytes(view.toImage(size).convertToFormat(QImage::Format_RGB32), "BMP");
        break;
    case 1:
        bytes = imageBytes(view.toImage(size), "PNG");
        break;
    case 2:
        bytes = ChartSvg(view, size, ListTitleOf(page));
        break;
    case 3: {
        QString reason;
        if (!AppendChartPage(bytes, page, &reason)) {
            if (error)
                *error = cannotWrite(fileName, reason);
            return false;
        }
        break;
    }
    case 4:
        bytes = ChartDataText(ChartDataRows(view.report()));
        break;
    case 5:
        // Returns directly because this writer creates and renames its own file, leaving no bytes
        // for WriteFileSafely.
        return WriteChartDataXlsx(ChartDataRows(view.report()), fileName, error);
    case 6:
        bytes = ChartDataHtml(ChartDataRows(view.report()));
        break;
    case 7:
        bytes = ChartDataXml(ChartDataRows(view.report()));
        break;
    default:
        if (error)
            *error = cannotWrite(fileName, QStringLiteral("unknown export format"));
        return false;
    }
    // Only the picture formats, 0 to 2, signal failure through empty bytes.
    if (bytes.isEmpty() && formatIndex <= 2) {
        if (error)
            *error = cannotWrite(fileName, QStringLiteral("the chart could not be drawn"));
        return false;
    }
    return WriteFileSafely(fileName, bytes, error);
}

// The caller owns the returned object. Both forms are drawn at the same size, so a receiving
// program can take whichever it supports.
QMimeData *ChartMimeData(ChartView &view, const QSize &size, const QString &title)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), ChartSvg(view, size, title));
    data->setImageData(view.toImage(size));
    return data;
}
