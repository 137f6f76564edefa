#pragma once
// Import of an Access database.
// One instance, created at start-up and reached through ImportAccessDlg.
#include <QDialog>

class TImportAccessDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TImportAccessDlg(QWidget *parent = nullptr);
};

extern TImportAccessDlg *ImportAccessDlg;
