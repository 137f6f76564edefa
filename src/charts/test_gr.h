#pragma once
// The chart window: the book of chart pages made by the analyses.
#include "app/mdi_child.h"

class TTestGr : public MdiChildForm
{
    Q_OBJECT
public:
    explicit TTestGr(QWidget *parent = nullptr);
};

extern TTestGr *TestGr;
