/*
 * Reads the chart preferences from an ini file into one settings object and answers colour and
 * brush questions from it. The constructor supplies the built-in series colours; the reader then
 * overlays the stored keys, so a missing key leaves a default in place. Small helpers turn stored
 * texts into colours, pens and fonts, with a fallback where a colour text cannot be read.
 */
#include "chartbook/chart_preferences.h"

#include "core/form_settings.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "chartbook/chart_prefs_form.h"
#include "chartbook/graph_page.h"
#include "platform/ini_file.h"

namespace {

// The series colours the preferences dialog starts with.
constexpr std::array<const char *, 16> kBuiltInSerieColors = {
    "$00A36645", "$00359CF3", "$00144CF1", "$00A8974E", "$006B402B", "$00637B1D", "$000E08B3", "$005DC0F2",
    "$009EB75D", "$00707070", "$007AE6F1", "clSilver",  "$004F8A4F", "$00C5823F", "$00066CC8", "clMaroon",
};

// Colour indexes of the font texts.
constexpr std::array<const char *, 16> kFontColorNames = {
    "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray",
    "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite",
};

QColor colorOfText(const QString &text, const QColor &fallback)
{
    ColorValue value = 0;
    return StringToColor(text, &value) ? ColorFromValue(value) : fallback;
}

QColor readColor(const IniFile &ini, const QString &key, const QColor &def)
{
    if (!ini.valueExists(kChartPrefsSection, key))
        return def;
    return colorOfText(IniReadText(ini, kChartPrefsSection, key), def);
}

OverlayPen readOverlayPen(const IniFile &ini, const QString &prefix)
{
    OverlayPen pen;
    pen.width = ini.readInteger(kChartPrefsSection, prefix + QLatin1String("Width"), 2);
    pen.color = readColor(ini, prefix + QLatin1String("Color"), Qt::blue);
    pen.style = PenStyleOfLineType(LineTypeIndex(IniReadText(ini, kChartPrefsSection, prefix + QLatin1String("Type"))));
    return pen;
}

// Removes the digits at the end of text and gives their value, -1 when
// there are none.
int takeTrailingNumber(QString &text)
{
    // Digits are counted back from the end, so "Arial 12" gives 12 and leaves "Arial " with its
    // space. A number too large for int is removed as well but gives -1.
    auto start = text.size();
    while (start > 0 && text.at(start - 1).isDigit())
        --start;
    if (start == text.size())
        return -1;
    bool ok = false;
    const int value = text.mid(start).toInt(&ok);
    text.truncate(start);
    return ok ? value : -1;
}

} // namespace

ChartPreferences::ChartPreferences()
{
    for (int n = 0; n < 16; ++n)
        serieColors[n] = colorOfText(QLatin1String(kBuiltInSerieColors[n]), Qt::red);
}

QColor ChartPreferences::SeriesColour(int n) const
{
    if (scheme == kSchemePatterns)
        return Qt::black;
    // Series count from 1 and repeat after 16; adding 16 before the second remainder keeps the
    // index in 0..15 for n below 1. n = 17 gives 0, n = 0 gives 15.
    const int k = ((n - 1) % 16 + 16) % 16;
    return serieColors[k];
}

Qt::BrushStyle ChartPreferences::SeriesBrushStyle(int n) const
{
    if (scheme == kSchemeColors)
        return Qt::SolidPattern;
    static constexpr std::array<Qt::BrushStyle, 7> styles = {
        Qt::SolidPattern, Qt::FDiagPattern, Qt::HorPattern, Qt::CrossPattern,
        Qt::BDiagPattern, Qt::DiagCrossPattern, Qt::VerPattern,
    };
    // Unlike the colours, n is used directly: 7 gives the solid style, 1 the first diagonal, and
    // -1 gives index 6.
    return styles[((n % 7) + 7) % 7];
}

ChartPreferences ReadChartPreferences(const IniFile *ini)
{
    ChartPreferences p;
    if (!ini)
        ini = MainIni;
    if (!ini)
        return p;
    // Keys count from 1, the array from 0. A key that is present but unreadable gives red instead
    // of the built-in colour.
    for (int n = 1; n <= 16; ++n) {
        const QString key = QStringLiteral("SerieColor%1").arg(n);
        if (ini->valueExists(kChartPrefsSection, key))
            p.serieColors[n - 1] = colorOfText(IniReadText(*ini, kChartPrefsSection, key), Qt::red);
    }
    p.markerSize = ini->readInteger(kChartPrefsSection, QStringLiteral("MarkerSize"), 3);
    const QString scheme = IniReadText(*ini, kChartPrefsSection, QStringLiteral("ColorScheme")).trimmed();
    if (scheme.compare(QLatin1String("Patterns"), Qt::CaseInsensitive) == 0)
        p.scheme = kSchemePatterns;
    else if (scheme.compare(QLatin1String("Colors/Patterns"), Qt::CaseInsensitive) == 0)
        p.scheme = 2;
    p.location = IniReadText(*ini, kChartPrefsSection, QStringLiteral("Location"), QStringLiteral("Right"));
    p.normalPen = readOverlayPen(*ini, QStringLiteral("Normal"));
    p.trendPen = readOverlayPen(*ini, QStringLiteral("Trend"));
    p.controlBarPen = readOverlayPen(*ini, QStringLiteral("ControlBar"));
    p.smoothPen = readOverlayPen(*ini, QStringLiteral("Smooth"));
    p.backgroundColor = readColor(*ini, QStringLiteral("BackGroundColor"), Qt::white);
    p.frameColor = readColor(*ini, QStringLiteral("FrameColor"), Qt::white);
    p.legendColor = readColor(*ini, QStringLiteral("LegendColor"), Qt::white);
    for (int n = 0; n < ChartFontItemCount; ++n) {
        const QString text = IniReadText(*ini, kChartPrefsSection, QStringLiteral("GFont%1").arg(n)).trimmed();
        if (!text.isEmpty())
            p.fonts[n] = TextToFont(text);
    }
    return p;
}

std::optional<int> LegendPositionOf(const QString &location)
{
    // Only the first letter decides, in either case; the empty test must come first because at(0)
    // needs a character.
    if (location.isEmpty())
        return std::nullopt;
    switch (location.at(0).toUpper().unicode()) {
    case 'B': return kLegendBottom;
    case 'L': return kLegendLeft;
    case 'R': return kLegendRight;
    case 'T': return kLegendTop;
    default: return std::nullopt;
    }
}

QColor ColorFromValue(std::uint32_t value)
{
    // The lowest byte is red: 0x00A36645 gives red 69, green 102, blue 163. The top byte is
    // ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Takes the text apart from its end: style words, then colour index, then size, and what is left
// is the family. "Arial 10 4 Bold" gives bold, colour 4 (navy), size 10 and the name Arial. The
// order matters, because a number is found just at the very end; a single number is taken as the
// colour, and the size becomes 12.
ChartFont TextToFont(const QString &text)
{
    ChartFont result;
    QString t = text.trimmed();
    QFont font;
    const auto takeStyle = [&t](const QString &word) {
        const auto at = t.indexOf(word);
        if (at < 0)
            return false;
        t.remove(at, word.size());
        return true;
    };
    font.setUnderline(takeStyle(QStringLiteral(" Underline")));
    font.setStrikeOut(takeStyle(QStringLiteral(" Strikeout")));
    font.setItalic(takeStyle(QStringLiteral(" Italic")));
    font.setBold(takeStyle(QStringLiteral(" Bold")));
    const int colorIndex = takeTrailingNumber(t);
    if (colorIndex >= 0 && colorIndex < 16)
        result.color = colorOfText(QLatin1String(kFontColorNames[colorIndex]), Qt::black);
    // The space between the two numbers would hide the size from the next call.
    t = t.trimmed();
    const int size = takeTrailingNumber(t);
    font.setPointSize(size > 0 ? size : 12);
    const QString name = t.trimmed();
    // Without a family name the styles, colour and size found so far are dropped for a fixed font.
    if (name.isEmpty()) {
        result.font = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
        result.color = Qt::black;
        return result;
    }
    font.setFamily(name);
    result.font = font;
    return result;
}
