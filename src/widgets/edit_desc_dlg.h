#pragma once
// Title and description of a page added to the side database.
// One instance, created at start-up and reached through EditDescDlg.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TEditDescDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TEditDescDlg(QWidget *parent = nullptr);

    // Shows the two texts for editing; on OK replaces both and returns true.
    // Closing the window keeps them. Shows nothing (false) when the program
    // runs without a screen.
    bool EditDescription(QString &Title, QString &Description);

    QLineEdit *Title;
    QPlainTextEdit *Description;
    QPushButton *OkButton;
};

extern TEditDescDlg *EditDescDlg;
