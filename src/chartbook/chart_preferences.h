#pragma once
// The chart preferences the drawing uses, read from section
// "CHARTS PREFERENCES" of the settings file: series colours, marker size,
// colour scheme, default legend position, the pens of the overlay lines,
// the frame colours and the fonts of the chart items.
#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class IniFile;

inline const QString kChartPrefsSection = QStringLiteral("CHARTS PREFERENCES");

// The colour schemes.
inline constexpr int kSchemeColors = 0;    // colours, solid fills
inline constexpr int kSchemePatterns = 1;  // black, told apart by hatch
// Any other value: colours with hatch.

struct ChartFont
{
    QFont font;
    QColor color = Qt::black;
};

// Chart items of the fonts "GFont0".."GFont8".
enum ChartFontItem {
    LeftTitleFont, RightTitleFont, TopTitleFont, BottomTitleFont,
    LeftLabelsFont, RightLabelsFont, BottomLabelsFont, LegendFont, ValuePointFont,
    ChartFontItemCount
};

struct OverlayPen
{
    int width = 2;
    QColor color = Qt::blue;
    // From "<prefix>Type"; Qt::NoPen for "None". A line that is not solid
    // is drawn 2 wide.
    Qt::PenStyle style = Qt::SolidLine;
};

struct ChartPreferences
{
    // "SerieColor1".."SerieColor16".
    std::array<QColor, 16> serieColors;
    int markerSize = 3;
    int scheme = kSchemeColors;
    QString location = QStringLiteral("Right");
    OverlayPen normalPen, trendPen, controlBarPen, smoothPen;
    QColor backgroundColor = Qt::white;
    QColor frameColor = Qt::white;
    QColor legendColor = Qt::white;
    std::array<std::optional<ChartFont>, ChartFontItemCount> fonts;

    ChartPreferences();

    // The colour of series n (1-based): black in the pattern scheme, else
    // colour ((n - 1) mod 16) + 1.
    QColor SeriesColour(int n) const;
    // Solid in the colour scheme; else by n mod 7: solid, forward diagonal,
    // horizontal, cross, backward diagonal, diagonal cross, vertical.
    Qt::BrushStyle SeriesBrushStyle(int n) const;
};

// Reads the preferences from the settings file (MainIni when none is given;
// the defaults when there is none). A series colour that is missing takes its
// built-in colour; one that cannot be read is red.
ChartPreferences ReadChartPreferences(const IniFile *ini = nullptr);

// The legend position of the first letter of a "Location" value: "B" 3,
// "L" 0, "R" 1, "T" 2; nothing for any other text.
std::optional<int> LegendPositionOf(const QString &location);

// A colour of the settings file ($00BBGGRR, red in the low byte) as QColor.
QColor ColorFromValue(std::uint32_t value);

// A font text of the chart preferences: name, size, the style words
// " Bold", " Italic", " Strikeout", " Underline", and a colour index 0..15.
// A text without a name gives Arial 12 bold.
ChartFont TextToFont(const QString &text);
