#pragma once
// The confirmation box "Confirm": the question and two to four buttons
// (Yes and No; Cancel; All). Yes is the default button and has the focus.
// Created for each question and freed afterwards.
#include <QDialog>

class QLabel;
class QPushButton;

class TConfirmeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmeDlg(QWidget *parent = nullptr);

    // 2: Yes, No; 3: Yes, No, Cancel; 4: Yes, No, Cancel, All.
    int DlgType = 2;

    QLabel *Label1 = nullptr;
    QPushButton *YesBtn = nullptr;
    QPushButton *NoBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *AllBtn = nullptr;

    // Closing the box without a button (Escape, the title bar) gives Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
};
