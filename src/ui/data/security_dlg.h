#pragma once
// Access rights of the open data file.
// One instance, created at start-up and reached through SecurityDlg.
#include <QDialog>

class TSecurityDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSecurityDlg(QWidget *parent = nullptr);
};

extern TSecurityDlg *SecurityDlg;
