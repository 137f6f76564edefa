#include "app/preferences.h"

TPreferences *Preferences = nullptr;

TPreferences::TPreferences(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
}

void TPreferences::SetPreferences()
{
    // Nothing to apply yet: the preference controls come with the
    // preferences dialog itself.
}
