#pragma once
// Hidden form used by the data export.
// One instance, created at start-up and reached through GridIO.
#include <QWidget>

class TGridIO : public QWidget
{
    Q_OBJECT
public:
    explicit TGridIO(QWidget *parent = nullptr);
};

extern TGridIO *GridIO;
