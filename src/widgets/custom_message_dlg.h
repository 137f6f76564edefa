#pragma once
// The program's own message box, sized to its text: a one-line text of at
// most 550 pixels in a label (the box at least 200 pixels wide), anything
// longer or with line breaks in a read-only text area wrapped at 550 pixels,
// with a scroll bar when it would not fit the screen. OK, or Yes and No.
// One instance is created at start-up (CustomMessageDlg); each message
// gets a fresh box.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TCustomMessageDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TCustomMessageDlg(QWidget *parent = nullptr);

    // Fills and sizes the box; its result is mrYes, mrNo or mrOk (mrCancel
    // when it is closed otherwise).
    void SetMessage(const QString &text, const QString &caption, bool yesNo);

    void reject() override;

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *YesBtn = nullptr;
    QPushButton *NoBtn = nullptr;
    QPushButton *OkBtn = nullptr;

    static constexpr int kMaxLabelWidth = 550;
    static constexpr int kMinWidth = 200;
};

extern TCustomMessageDlg *CustomMessageDlg;
