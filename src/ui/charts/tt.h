#pragma once
// Hidden chart used when a chart is copied into the report.
// One instance, created at start-up and reached through TT.
#include <QByteArray>
#include <QWidget>

class ChartBook;

class TTT : public QWidget
{
    Q_OBJECT
public:
    explicit TTT(QWidget *parent = nullptr);

    // The copy: a one-page chart book in the chart-book file's encoding, so
    // later edits of the chart window leave it as it was.
    QByteArray TempChart;

    // Makes TempChart a copy of the current page of `book` (the chart
    // window's by default) and returns it; empty when no page shows or the
    // page cannot be encoded.
    QByteArray CopyChart();
    QByteArray CopyChart(ChartBook &book);
};

extern TTT *TT;
