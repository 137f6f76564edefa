#pragma once
// Short confirmation flash of the side database.
// One instance, created at start-up and reached through FlashDlg.
#include <QDialog>

class TFlashDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFlashDlg(QWidget *parent = nullptr);
};

extern TFlashDlg *FlashDlg;
