#pragma once
// The preferences dialog; its controls are also the store of the
// preference values that the rest of the program reads.
#include <QDialog>

class TPreferences : public QDialog
{
    Q_OBJECT
public:
    explicit TPreferences(QWidget *parent = nullptr);

    // Applies the preferences to the other windows. Does not write the
    // settings file.
    void SetPreferences();
};

extern TPreferences *Preferences;
