#pragma once
// The update dialog.
// One instance, created at start-up and reached through WebUpdateDlg.
#include <QDialog>

class TWebUpdateDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TWebUpdateDlg(QWidget *parent = nullptr);
};

extern TWebUpdateDlg *WebUpdateDlg;
