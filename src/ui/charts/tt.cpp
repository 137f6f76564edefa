/*
 * Encodes the chart window's current page into a byte array kept in TempChart, emptying it first
 * so that a failed copy leaves no older chart behind.
 */
#include "ui/charts/tt.h"

#include "chartbook/chart_book.h"
#include "chartbook/chart_file.h"

TTT *TT = nullptr;

TTT::TTT(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TT"));
}

QByteArray TTT::CopyChart()
{
    return CopyChart(TheChartBook());
}

QByteArray TTT::CopyChart(ChartBook &book)
{
    TempChart.clear();
    const GraphPage *page = book.AGpage();
    if (!page)
        return {};
    QByteArray bytes;
    QString error;
    if (!AppendChartPage(bytes, *page, &error))
        return {};
    TempChart = bytes;
    return TempChart;
}
