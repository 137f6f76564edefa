#pragma once
// The chart preferences dialog, also the store of the chart preferences.
#include <QDialog>

class TGrPreferences : public QDialog
{
    Q_OBJECT
public:
    explicit TGrPreferences(QWidget *parent = nullptr);

    // Applies the chart preferences to the chart window.
    void SetPreferences();
};

extern TGrPreferences *GrPreferences;
