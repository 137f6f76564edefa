#pragma once
// Short notice ("Saved!") that disappears by itself.
// One instance, created at start-up and reached through FlashDlg.
#include <QDialog>

class QLabel;
class QTimer;

class TFlashDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFlashDlg(QWidget *parent = nullptr);

    // Shows S without blocking for Interval milliseconds, with the
    // information beep, and returns at once.
    void Execute(const QString &S, int Interval);

    QLabel *Panel1;
    QTimer *Timer1;
};

extern TFlashDlg *FlashDlg;
