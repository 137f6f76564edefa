#pragma once
// Charts leaving the program as files and on the clipboard: the formats of
// the export dialog, the name rules of its OK, the numbered names of an
// export of every page, the data of a drawn chart as rows, and the writers
// of each format.
//
// Formats, by their place in the export dialog's list:
//   0 bitmap (24-bit BMP)   2 SVG drawing              4 data as tab-separated text
//   1 PNG image             3 one-page chart book      5 data in an Excel workbook
//                             (.CHX layout, ".WSX")    6 data as an HTML table
//                                                      7 data as XML
// Every file is written through a temporary file in its folder, so a
// failed export never leaves half a file.
#include "ui/charts/chart_report.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class ChartView;
class QMimeData;
struct GraphPage;

inline constexpr int kExportFormatCount = 8;

// The export dialog's list entry of a format ("Portable Network Graphic
// (*.PNG)") and its sample name ("xxx.PNG").
QString ExportFormatEntry(int index);
QString ExportFormatSample(int index);
// The extension a sample gives: upper case, with its dot, at most ten
// characters ("xxx.HTML" gives ".HTML").
QString ExportExtensionOf(int index);

// What the export dialog's OK returns.
struct ExportChoice
{
    QString folder;
    int formatIndex = 0;
    bool currentOnly = true;
    QString name;  // file name (current chart) or prefix (all charts)
};

// The name field as OK leaves it: blanks trimmed; for the current chart its
// extension (what follows its last dot) replaced by the format's, or the
// format's added; for all charts its extension removed. Empty result (and
// OK refused) for a name holding "/" or, for the current chart, for a name
// with nothing before its extension.
std::optional<QString> ExportNameAfterOk(const QString &typed, bool currentOnly, const QString &extension);

// The file of page n in an export of every page: prefix, n with at least
// three digits, extension ("fig007.PNG").
QString NumberedExportName(const QString &prefix, int page, const QString &extension);

// One point of a drawn series.
struct ChartDataRow
{
    QString series;
    QString label;
    double x = 0;
    double y = 0;  // NaN for a gap
};
std::vector<ChartDataRow> ChartDataRows(const ChartReport &report);
// The shortest text that reads back as the same number, with ".".
QString ExportNumber(double value);

// The data formats: a header row "Series", "Label", "X", "Y", then one row
// per point; a gap leaves Y empty.
QByteArray ChartDataText(const std::vector<ChartDataRow> &rows);   // tabs, CR LF
QByteArray ChartDataHtml(const std::vector<ChartDataRow> &rows);   // UTF-8 table
QByteArray ChartDataXml(const std::vector<ChartDataRow> &rows);    // UTF-8 <chartdata>
bool WriteChartDataXlsx(const std::vector<ChartDataRow> &rows, const QString &fileName, QString *error);

// The drawing of what the view shows, as an SVG document of the given size.
QByteArray ChartSvg(ChartView &view, const QSize &size, const QString &title);

// Writes what the view shows (the page drawn in it) in a format. False,
// with an error naming the file and the reason, when it cannot be written.
bool WriteChartExport(ChartView &view, const GraphPage &page, int formatIndex, const QString &fileName,
                      const QSize &size, QString *error);

// The clipboard forms: the image, and the SVG drawing with the image.
QMimeData *ChartMimeData(ChartView &view, const QSize &size, const QString &title);
