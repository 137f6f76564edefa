#pragma once
// Search in the data grid.
// One instance, created at start-up and reached through SearchDlg.
#include <QDialog>

class TSearchDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSearchDlg(QWidget *parent = nullptr);
};

extern TSearchDlg *SearchDlg;
