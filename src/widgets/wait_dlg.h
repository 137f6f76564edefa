#pragma once
// The wait box: a text and a picture on a panel, without a border.
// One instance, created at start-up and reached through WaitDlg.
#include <QDialog>

class QLabel;
class QFrame;

class TWaitDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TWaitDlg(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Image1 = nullptr;
};

extern TWaitDlg *WaitDlg;
