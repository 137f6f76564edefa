#include "ui/charts/tt.h"

TTT *TT = nullptr;

TTT::TTT(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TT"));
}
