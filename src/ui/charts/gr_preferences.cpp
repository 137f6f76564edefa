#include "ui/charts/gr_preferences.h"

#include "chartbook/chart_preferences.h"
#include "ui/charts/test_gr.h"

TGrPreferences *GrPreferences = nullptr;

TGrPreferences::TGrPreferences(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GrPreferences"));
    setWindowTitle(QStringLiteral("Chart Preferences"));
}

void TGrPreferences::SetPreferences()
{
    if (TestGr)
        TestGr->SetChartPreferences(ReadChartPreferences());
}
