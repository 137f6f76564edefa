#pragma once
// The controls of the chart preferences dialog as values: what the dialog
// shows, how they are kept in section "CHARTS PREFERENCES" (each control
// under its own name, the colours and fonts under their keys) and the font
// texts. The dialog (ui/charts/gr_preferences.h) is widgets over this.
#include "chartbook/chart_preferences.h"
#include "core/settings_entry.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class IniFile;

// The overlay lines of the "Lines:" rows, in order, and their key prefixes.
enum ChartLine { TrendLine, SmoothLine, ControlBarLine, NormalLine, ChartLineCount };
QString ChartLinePrefix(int line);  // "Trend", "Smooth", "ControlBar", "Normal"

// "Solid", "Dashed", "Dotted", "Dash + Dot", "Dash + Dot + Dot", "None".
QStringList LineTypeItems();
// The pen of a line type (item index); "None" draws no line.
Qt::PenStyle PenStyleOfLineType(int index);
// The index of a line type's text; 0 (Solid) for any other text.
int LineTypeIndex(const QString &text);

// "Colors", "Patterns", "Colors/Patterns".
QStringList ColorSchemeItems();

struct ChartPrefsForm
{
    ColorValue background = 0xFFFFFF, frame = 0xFFFFFF, legend = 0xFFFFFF;
    std::array<ColorValue, ChartLineCount> lineColors{};
    std::array<int, ChartLineCount> lineTypes{};   // item of LineTypeItems
    std::array<int, ChartLineCount> lineWidths{};  // 0..5
    std::array<ColorValue, 16> series{};
    bool showLegend = true;
    QString location = QStringLiteral("Right");
    bool frame3D = false;
    int markerSize = 2;   // 0..20
    int colorScheme = 0;  // item of ColorSchemeItems
    std::array<std::optional<ChartFont>, ChartFontItemCount> fonts;

    ChartPrefsForm();
    // A width edit and its spin button show only for a solid line.
    bool widthShown(int line) const { return lineTypes[std::size_t(line)] == 0; }
};

// Restores the controls, the colours and the fonts from the section. A
// colour that cannot be read takes its key's default; a number outside its
// range is brought into it; what is missing keeps the value in `form`.
void ReadChartPrefsForm(const IniFile &ini, ChartPrefsForm &form);
// Writes the controls under their own names (not the colours or fonts).
void SaveChartPrefsControls(IniFile &ini, const ChartPrefsForm &form);
// The OK button: the controls, the seven colour keys, "SerieColor1".."16"
// and "GFont0".."8" (for the fonts that are set). Throws IniError when the
// file cannot be written.
void WriteChartPrefsOk(IniFile &ini, const ChartPrefsForm &form);

// A font text: name, blank, size in points, " Bold", " Italic",
// " Strikeout", " Underline" as the font has them, blank, colour index.
QString FontToText(const ChartFont &font);
// The index of the 16 font colours nearest to a colour (squared RGB
// distance; the lower index on a tie).
int FontColorIndex(const QColor &colour);
