#pragma once
// The preferences the frame and the data editor read. They live in section
// "PREFERENCES" of the settings file, where the preferences dialog keeps
// them; a key that is missing reads as the dialog's default (ShortMenu,
// SaveDesktop, AutoRecord off; ShowToolbar, ShowStatusBar, ShowHints on;
// MinCellWidth 1; ConfirmTransformation, ConfirmNewVar on; folders empty;
// Menu "Full").
#include <QString>

bool PreferenceChecked(const QString &name);
int PreferenceNumber(const QString &name);
QString PreferenceText(const QString &name);
// The custom menu of "MENU.DEF" is chosen (Menu = "Custom").
bool MenuCustomChecked();
// Writes a check box's state ("1" or "0").
void SetPreferenceChecked(const QString &name, bool checked);
