#pragma once
// The splash screen shown while the program starts; later also the About box.
#include <QWidget>

class TIntro : public QWidget
{
    Q_OBJECT
public:
    explicit TIntro(QWidget *parent = nullptr);
};

extern TIntro *Intro;
