/*
 * Sets up the chart window with its untitled caption.
 */
#include "charts/test_gr.h"

TTestGr *TestGr = nullptr;

TTestGr::TTestGr(QWidget *parent) : MdiChildForm(1, QStringLiteral("Chart - UNTITLED"), parent)
{
    setObjectName(QStringLiteral("TestGr"));
}
