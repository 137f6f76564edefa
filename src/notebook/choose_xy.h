#pragma once
// The variable chooser shared by all analyses.
// One instance, created at start-up and reached through ChooseXY.
#include <QDialog>

class TChooseXY : public QDialog
{
    Q_OBJECT
public:
    explicit TChooseXY(QWidget *parent = nullptr);
};

extern TChooseXY *ChooseXY;
