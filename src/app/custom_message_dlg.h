#pragma once
// The program's own message box.
// One instance, created at start-up and reached through CustomMessageDlg.
#include <QDialog>

class TCustomMessageDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TCustomMessageDlg(QWidget *parent = nullptr);
};

extern TCustomMessageDlg *CustomMessageDlg;
