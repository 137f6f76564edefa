#pragma once
// "Printing charts": the window the chart window shows while it prints,
// with the count of pages done ("3 of 8") and a Cancel button that asks the
// printing to stop after the sheet in progress (StopRequested).
#include <QDialog>

class QLabel;
class QPushButton;

class TPrintProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintProgress(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;      // "Printing:"
    QLabel *ChartPage = nullptr;   // "k of n"
    QPushButton *Cancel = nullptr;

    // Hides the window and sets StopRequested.
    void CancelClick();
};
