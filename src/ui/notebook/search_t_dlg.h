#pragma once
// Search in the notebook.
// One instance, created at start-up and reached through SearchTDlg.
#include <QDialog>

class TSearchTDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSearchTDlg(QWidget *parent = nullptr);
};

extern TSearchTDlg *SearchTDlg;
