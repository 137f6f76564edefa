#pragma once
// Hidden chart used when a chart is copied into the report.
// One instance, created at start-up and reached through TT.
#include <QWidget>

class TTT : public QWidget
{
    Q_OBJECT
public:
    explicit TTT(QWidget *parent = nullptr);
};

extern TTT *TT;
