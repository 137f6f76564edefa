#include "ui/data/grid_io.h"

TGridIO *GridIO = nullptr;

TGridIO::TGridIO(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GridIO"));
}
