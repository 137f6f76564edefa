#pragma once
// "Chart Preferences": the colours of the chart frame, legend and series,
// the overlay lines' colour, type and width, the default legend, the marker
// size, the colour scheme and the fonts of the nine chart items. The values
// and their keys are chartbook/chart_prefs_form.h; the chart window keeps
// the item fonts (TTestGr::ItemFont).
#include "chartbook/chart_prefs_form.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TGrPreferences : public QDialog
{
    Q_OBJECT
public:
    explicit TGrPreferences(QWidget *parent = nullptr);

    // Saves the controls and gives the colours, the scheme and the fonts to
    // the chart window. A settings file that cannot be written is left alone.
    void SetPreferences();
    // Restores the controls and the chart window's item fonts.
    void ReadPreferences();
    // OK: writes every key, then SetPreferences. False (the error shown)
    // when the settings file cannot be written.
    bool OkButtonClick();

    ChartPrefsForm form() const;
    void setForm(const ChartPrefsForm &form);
    // The font controls show chart item `item` (0..8).
    void chooseFontItem(int item);

    // ---- Controls ----------------------------------------------------------------------
    QTabWidget *Pages = nullptr;
    QPushButton *BackGroundColor = nullptr, *LegendColor = nullptr, *FrameColor = nullptr;
    std::array<QPushButton *, 16> Series{};
    std::array<QPushButton *, ChartLineCount> LineColors{};
    std::array<QComboBox *, ChartLineCount> LineTypes{};
    std::array<QSpinBox *, ChartLineCount> LineWidths{};
    QCheckBox *ShowLegend = nullptr, *Frame3D = nullptr;
    QRadioButton *Location_Bottom = nullptr, *Location_Left = nullptr, *Location_Right = nullptr,
                 *Location_Top = nullptr;
    QSpinBox *MarkerSize = nullptr;
    QComboBox *ColorScheme = nullptr;
    QListWidget *FontList = nullptr;
    QComboBox *ItemFontName = nullptr;
    QSpinBox *ItemFontSIze = nullptr;
    QComboBox *ItemColor = nullptr;
    QCheckBox *ItemBold = nullptr, *ItemItalic = nullptr, *ItemUnderline = nullptr, *ItemStrikeOut = nullptr;
    QLabel *SampleFont = nullptr;

    // OK: closes the dialog only when the preferences were written.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateWidthVisibility();
    void fontControlsChanged();
    bool m_fillingFont = false;
};

extern TGrPreferences *GrPreferences;
