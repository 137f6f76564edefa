#pragma once
// The splash screen shown while the program starts; later also the About
// box, which shows its OK button.
#include <QDialog>

class QLabel;
class QPushButton;

class TIntro : public QDialog
{
    Q_OBJECT
public:
    explicit TIntro(QWidget *parent = nullptr);

    QLabel *Label1;        // the version
    QLabel *Label4;        // the maker's web site
    QPushButton *OKButton; // hidden on the splash screen

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TIntro *Intro;
