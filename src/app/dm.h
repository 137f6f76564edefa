#pragma once
// Data module of the side database and the messenger.
// One instance, created at start-up and reached through DM.
#include <QObject>

class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
};

extern TDM *DM;
