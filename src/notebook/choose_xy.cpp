/*
 * Defines a titled dialog and its shared pointer, null at first.
 */
#include "notebook/choose_xy.h"

TChooseXY *ChooseXY = nullptr;

TChooseXY::TChooseXY(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChooseXY"));
    setWindowTitle(QStringLiteral("Choices Dialog"));
}
