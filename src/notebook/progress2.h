#pragma once
// The run window of analyses and external programs.
// One instance, created at start-up and reached through Progress2.
#include <QDialog>

class TProgress2 : public QDialog
{
    Q_OBJECT
public:
    explicit TProgress2(QWidget *parent = nullptr);
};

extern TProgress2 *Progress2;
