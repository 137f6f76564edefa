/*
 * Starts the global as null; the constructor sets the object name.
 */
#include "app/dm.h"

TDM *DM = nullptr;

TDM::TDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
}
