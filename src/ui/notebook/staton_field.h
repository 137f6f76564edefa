#pragma once
// The statistics window of one variable ("Variable Statistics" of the data
// editor): the descriptive statistics, a histogram, a normal P-P plot and a
// box plot of the variable under the grid's cursor, eleven trial
// transformations of it, and "<" and ">" to step to the previous or next
// numeric column of the grid. The numbers come from VariableStatistics.
#include "stats/core/variable_statistics.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QComboBox;
class QCustomPlot;
class QLabel;
class QPrinter;
class QPushButton;
class QToolButton;
class QWidget;

class TStatonField : public QDialog
{
    Q_OBJECT
public:
    explicit TStatonField(QWidget *parent = nullptr);

    QToolButton *SpeedButton1;  // "<"
    QToolButton *SpeedButton2;  // ">"
    QLabel *Label17;            // "No valid cases"
    QPushButton *OKBtn;
    QPushButton *PrintBtn;
    QWidget *Panel1;
    QLabel *StMean, *StMedian, *StMode, *StMinimum, *StMaximum, *StVariance, *StStdErr, *StStdDev, *StSum, *StRange,
        *StKurtosis, *StSeKurtosis, *StSkewness, *StSeSkewness, *StValid, *StMissing;
    QComboBox *ComboBox1;
    QLabel *Box2;               // shows the image `box`
    QImage box;
    QCustomPlot *Histogram;
    QCustomPlot *NormalPlot;

    // Reads field Nx of the data table (weighted, missing values left out)
    // and shows its statistics. False (after text 744 "Variable not found"
    // and its name) when the field is gone, or when reading failed.
    bool LoadVariable(int Nx);
    // Makes grid column Nx current and shows its variable.
    void ChangeVar(int Nx);
    // The statistics of the values in force into the labels; the panels
    // are shown only with valid cases.
    void SetStatistics();
    void ComboBox1Change();
    void RedrawCharts();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void PrintBtnClick();
    // Paints the window onto a printer (tests print to PDF).
    void printTo(QPrinter &printer);
    // Asks for the printer; unset: the print dialog.
    std::function<bool(QPrinter &)> askPrint;

    const VariableStatistics &statistics() const { return m_stats; }
    int field() const { return m_field; }

    // Whether grid column Index of the visible data grid shows a numeric
    // variable and is visible.
    static bool IsVisibleNumericColumn(int Index);

private:
    void drawBox();

    VariableStatistics m_stats;
    int m_field = -1;
    bool m_changing = false;
};

// The data editor's "Variable Statistics" for field `field`: reads it, shows
// the window modally, and puts the data window back on its case.
void ShowVariableStatistics(int field);
