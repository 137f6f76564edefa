#include "charts/gr_preferences.h"

TGrPreferences *GrPreferences = nullptr;

TGrPreferences::TGrPreferences(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GrPreferences"));
    setWindowTitle(QStringLiteral("Chart Preferences"));
}

void TGrPreferences::SetPreferences()
{
    // Nothing to apply yet: the chart window has no settings of its own so far.
}
