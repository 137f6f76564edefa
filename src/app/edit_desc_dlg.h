#pragma once
// Title and description of a page added to the side database.
// One instance, created at start-up and reached through EditDescDlg.
#include <QDialog>

class TEditDescDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TEditDescDlg(QWidget *parent = nullptr);
};

extern TEditDescDlg *EditDescDlg;
