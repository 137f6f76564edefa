#pragma once
// Text and background colours of notebook text.
// One instance, created at start-up and reached through FontColorDlg.
#include <QDialog>

class TFontColorDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFontColorDlg(QWidget *parent = nullptr);
};

extern TFontColorDlg *FontColorDlg;
