/*
 * Answers questions about a chart page: its flags, labels and matrix cells, the decimals of its
 * axis labels, what its kind supports and the texts shown for it. The page accessors tolerate a
 * missing matrix or a short label list, so callers need no checks of their own. The decimals are
 * worked out by DecimalsNeeded, packed by NbDecimalsFor and unpacked by NbDecimalsDigit.
 */
#include "chartbook/graph_page.h"

#include "core/message_table.h"
#include "core/text_format.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

bool GraphPage::optionBit(int bit) const
{
    return IsFlagBitSet(GrOptions, bit);
}

void GraphPage::setOptionBit(int bit, bool on)
{
    SetFlagBit(GrOptions, bit, on);
}

QString GraphPage::label(int i) const
{
    return i >= 0 && i < GLabels.size() ? GLabels.at(i) : QString();
}

double GraphPage::data(std::int64_t row, int col) const
{
    return Gdata ? Gdata->GetValue(row, col) : 0.0;
}

double GraphPage::stat(std::int64_t row, int col) const
{
    return GStat ? GStat->GetValue(row, col) : 0.0;
}

std::int64_t GraphPage::rowsAvailable(std::int64_t wanted) const
{
    if (!Gdata)
        return 0;
    // Guards against a stored count that disagrees with the matrix: 50 wanted of 30 rows gives 30,
    // and a negative count gives 0.
    return std::clamp<std::int64_t>(wanted, 0, Gdata->RowCount());
}

std::int64_t GraphPage::dataRows() const
{
    return rowsAvailable(DataNbY);
}

bool GraphPage::hasStat(std::int64_t row, int col) const
{
    // Rows and columns count from 1.
    return GStat && row >= 1 && row <= GStat->RowCount() && col >= 1 && col <= GStat->Cols();
}

bool IsChartGap(double value)
{
    // NaN needs the isfinite test, since comparing it with the marker is false.
    return !std::isfinite(value) || value >= kGapMarker;
}

int DecimalsNeeded(double minimum, double gap)
{
    const auto whole = [](double v) { return std::isfinite(v) && std::abs(v - std::round(v)) <= 1e-5; };
    double scale = 1.0;
    for (int i = 0; i <= 5; ++i, scale *= 10.0) {
        // The midpoint counts too: minimum 0 and gap 0.5 need 2 decimals, because 0.25 is not
        // whole at one. A value that is not finite fails at each scale and ends at 5.
        if (whole(gap * scale) && whole((gap / 2.0 + minimum) * scale))
            return i;
    }
    return 5;
}

int NbDecimalsFor(double xMin, double xGap, double yMin, double yGap)
{
    // Each part is at most 5, so the digits cannot run into each other. Decimals 0 and 2 give 22.
    return DecimalsNeeded(xMin, xGap) * 100 + DecimalsNeeded(yMin, yGap) * 10 + 2;
}

int NbDecimalsDigit(int nbDecimals, int axis)
{
    // The digits are read from the text of NbDecimals + 1000, so a value
    // outside 0..999 gives whatever digits stand there.
    const QString s = QString::number(qint64(nbDecimals) + 1000);
    // Skips the leading 1 that the added 1000 puts there to keep zeros: 22 becomes "1022", so axis
    // 0 reads 0 and axis 1 reads 2.
    const int at = 1 + axis;
    if (at >= s.size() || !s.at(at).isDigit())
        return 0;
    return s.at(at).digitValue();
}

QString DecimalFormatMask(int decimals)
{
    if (decimals <= 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

int CountDecimals(const QString &format)
{
    const auto dot = format.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(format.size() - dot - 1);
}

QString ListTitleOf(const GraphPage &page)
{
    const QString title = page.label(kChartTitleLabel);
    const auto crlf = title.indexOf(QLatin1String("\r\n"));
    return crlf < 0 ? title : title.left(crlf);
}

ChartKindFeatures FeaturesOfKind(int graphType)
{
    const auto in = [graphType](std::initializer_list<int> kinds) {
        return std::find(kinds.begin(), kinds.end(), graphType) != kinds.end();
    };
    ChartKindFeatures f;
    f.axisItems = graphType != 1;
    f.kindOptions = in({1, 2, 3, 7, 8, 9, 10, 12, 18, 19, 20, 21, 22});
    // Listed by exclusion, as is zoom, so an unlisted kind such as 0 gets both.
    f.threeD = !in({2, 6, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20});
    f.zoom = !in({1, 4, 6, 8});
    f.draws3D = in({1, 3, 7});
    return f;
}

QString ChartWindowCaption(const QString &chartFileName)
{
    if (chartFileName.isEmpty())
        return GetIntlString(707);
    return GetIntlString(708) + QFileInfo(chartFileName).fileName();
}

QString PageInfoText(int currentPage, int pageCount)
{
    return QString::number(currentPage) + GetIntlString(700) + QString::number(pageCount);
}

QString ReportPageInfo(const QString &listEntry, const GraphPage &page)
{
    QString info = listEntry + QStringLiteral(" \t") + QString::number(page.GraphType);
    // Seven values follow even without GStat, which keeps the field count fixed.
    for (int c = 1; c <= 7; ++c)
        info += QChar(30) + QString::number(page.stat(1, c));
    return info;
}
