#pragma once
// The wait box.
// One instance, created at start-up and reached through WaitDlg.
#include <QDialog>

class TWaitDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TWaitDlg(QWidget *parent = nullptr);
};

extern TWaitDlg *WaitDlg;
