#pragma once
// The new-data chooser.
// One instance, created at start-up and reached through NewDlg.
#include <QDialog>

class TNewDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TNewDlg(QWidget *parent = nullptr);
};

extern TNewDlg *NewDlg;
