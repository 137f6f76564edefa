#pragma once
// The shared progress window with a Stop button.
// One instance, created at start-up and reached through ProgressDlg.
#include <QDialog>

class TProgressDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TProgressDlg(QWidget *parent = nullptr);
};

extern TProgressDlg *ProgressDlg;
