/*
 * Moves the chart preferences between the settings section and a plain ChartPrefsForm value, and
 * turns fonts and line types into their stored texts. A form starts with the built-in values of
 * its constructor, ReadChartPrefsForm lays the stored entries over them, and the two writers put
 * the form back. Line types and schemes are indexes in the form but words in the file, so the item
 * lists serve both directions. Numbers are brought into range on reading and again on writing.
 */
#include "chartbook/chart_prefs_form.h"

#include "core/form_settings.h"
#include "core/settings_text.h"
#include "platform/ini_file.h"

#include <algorithm>

namespace {

// The values are $00BBGGRR, so 0xA36645 has red 0x45, green 0x66 and blue 0xA3. Item n belongs to
// key "SerieColor(n + 1)" and is both the starting colour and the fallback on reading.
constexpr std::array<ColorValue, 16> kBuiltInSeries = {
    0xA36645, 0x359CF3, 0x144CF1, 0xA8974E, 0x6B402B, 0x637B1D, 0x0E08B3, 0x5DC0F2,
    0x9EB75D, 0x707070, 0x7AE6F1, 0xC0C0C0, 0x4F8A4F, 0xC5823F, 0x066CC8, 0x000080,
};
constexpr ColorValue kNavy = 0x800000;
constexpr ColorValue kRed = 0x0000FF;
constexpr ColorValue kWhite = 0xFFFFFF;
// In the order of ChartLine: trend navy, smooth red, control bar navy, normal red. Reordering that
// enum needs the same change here and in ChartLinePrefix.
constexpr std::array<ColorValue, ChartLineCount> kLineDefaults = {kNavy, kRed, kNavy, kRed};

// The 16 font colours as $00BBGGRR.
constexpr std::array<ColorValue, 16> kFontColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

const QString &section()
{
    return kChartPrefsSection;
}

// A missing key and a text that StringToColor rejects both give def, so the caller cannot tell the
// two apart.
ColorValue readColour(const IniFile &ini, const QString &key, ColorValue def)
{
    if (!ini.valueExists(section(), key))
        return def;
    ColorValue v = 0;
    return StringToColor(IniReadText(ini, section(), key), &v) ? v : def;
}

// Gives nothing for a missing key and for text that is not a whole number or overflows int, so
// "2.5" leaves the caller's value alone. The range is the caller's to check.
std::optional<int> readNumber(const IniFile &ini, const QString &key)
{
    if (!ini.valueExists(section(), key))
        return std::nullopt;
    bool ok = false;
    const int v = IniReadText(ini, section(), key).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString colourKey(const char *name)
{
    return QLatin1String(name);
}

} // namespace

QString ChartLinePrefix(int line)
{
    static const char *const prefixes[] = {"Trend", "Smooth", "ControlBar", "Normal"};
    // An index outside the enum goes to the nearest end: -1 gives "Trend", 9 gives "Normal".
    return QLatin1String(prefixes[std::clamp(line, 0, int(ChartLineCount) - 1)]);
}

QStringList LineTypeItems()
{
    // These texts are stored in the settings file, and their positions are the cases of
    // PenStyleOfLineType. Rewording one makes LineTypeIndex read existing entries as Solid.
    return {QStringLiteral("Solid"),      QStringLiteral("Dashed"),          QStringLiteral("Dotted"),
            QStringLiteral("Dash + Dot"), QStringLiteral("Dash + Dot + Dot"), QStringLiteral("None")};
}

Qt::PenStyle PenStyleOfLineType(int index)
{
    switch (index) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

int LineTypeIndex(const QString &text)
{
    // Case and outer blanks are ignored, inner blanks are not: " dash + dot " gives 3, but
    // "Dash+Dot" gives 0.
    const QStringList items = LineTypeItems();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

QStringList ColorSchemeItems()
{
    // Positions 0 and 1 equal kSchemeColors and kSchemePatterns; position 2 is the mixed scheme,
    // which the drawing takes from any other value.
    return {QStringLiteral("Colors"), QStringLiteral("Patterns"), QStringLiteral("Colors/Patterns")};
}

ChartPrefsForm::ChartPrefsForm()
{
    // Replaces the zeros of the member initialisers. The fonts stay unset, which WriteChartPrefsOk
    // takes as nothing to write.
    lineColors = kLineDefaults;
    lineTypes.fill(0);
    lineWidths.fill(1);
    series = kBuiltInSeries;
}

void ReadChartPrefsForm(const IniFile &ini, ChartPrefsForm &f)
{
    // The controls, under their own names.
    if (ini.valueExists(section(), QStringLiteral("ShowLegend")))
        f.showLegend = IniReadText(ini, section(), QStringLiteral("ShowLegend")).trimmed() != QLatin1String("0");
    // The two switches treat odd text differently: only "0" hides the legend, while the frame
    // needs exactly "1". The text "yes" thus gives a legend and a flat frame.
    if (ini.valueExists(section(), QStringLiteral("Frame3D")))
        f.frame3D = IniReadText(ini, section(), QStringLiteral("Frame3D")).trimmed() == QLatin1String("1");
    const QString location = IniReadText(ini, section(), QStringLiteral("Location")).trimmed();
    // Stores the spelling of this list, so "bottom" becomes "Bottom". A missing or unknown text
    // matches nothing and leaves the position as it was.
    for (const char *name : {"Bottom", "Left", "Right", "Top"})
        if (location.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            f.location = QLatin1String(name);
    if (const auto v = readNumber(ini, QStringLiteral("MarkerSize")))
        f.markerSize = std::clamp(*v, 0, 20);
    if (ini.valueExists(section(), QStringLiteral("ColorScheme"))) {
        const QString scheme = IniReadText(ini, section(), QStringLiteral("ColorScheme")).trimmed();
        // This lookup is case-sensitive, unlike LineTypeIndex: "Patterns" gives 1, but "patterns"
        // gives -1 and so scheme 0.
        const int at = int(ColorSchemeItems().indexOf(scheme));
        f.colorScheme = at < 0 ? 0 : at;
    }
    for (int l = 0; l < ChartLineCount; ++l) {
        const QString prefix = ChartLinePrefix(l);
        const QString typeKey = prefix + QLatin1String("Type");
        if (ini.valueExists(section(), typeKey))
            f.lineTypes[std::size_t(l)] = LineTypeIndex(IniReadText(ini, section(), typeKey));
        if (const auto v = readNumber(ini, prefix + QLatin1String("Width")))
            f.lineWidths[std::size_t(l)] = std::clamp(*v, 0, 5);
        // Colours are assigned even when their key is missing, so reading into a used form resets
        // them to the built-in ones instead of keeping the form's.
        f.lineColors[std::size_t(l)] =
            readColour(ini, prefix + QLatin1String("Color"), kLineDefaults[std::size_t(l)]);
    }
    // The colours and fonts, under their keys.
    f.background = readColour(ini, colourKey("BackGroundColor"), kWhite);
    f.frame = readColour(ini, colourKey("FrameColor"), kWhite);
    f.legend = readColour(ini, colourKey("LegendColor"), kWhite);
    for (int n = 0; n < 16; ++n)
        f.series[std::size_t(n)] =
            readColour(ini, QStringLiteral("SerieColor%1").arg(n + 1), kBuiltInSeries[std::size_t(n)]);
    for (int n = 0; n < ChartFontItemCount; ++n) {
        const QString text = IniReadText(ini, section(), QStringLiteral("GFont%1").arg(n)).trimmed();
        // An empty or missing text leaves the font as it is, so unset fonts stay unset.
        if (!text.isEmpty())
            f.fonts[std::size_t(n)] = TextToFont(text);
    }
}

void SaveChartPrefsControls(IniFile &ini, const ChartPrefsForm &f)
{
    IniFile::Batch batch(ini);
    const auto text = [&ini](const QString &key, const QString &value) { IniWriteText(ini, section(), key, value); };
    text(QStringLiteral("ShowLegend"), f.showLegend ? QStringLiteral("1") : QStringLiteral("0"));
    text(QStringLiteral("Location"), f.location);
    text(QStringLiteral("Frame3D"), f.frame3D ? QStringLiteral("1") : QStringLiteral("0"));
    text(QStringLiteral("MarkerSize"), QString::number(std::clamp(f.markerSize, 0, 20)));
    // Written as the word that ReadChartPrefsForm looks up. The clamp matters because value()
    // gives an empty text for an index outside the list.
    text(QStringLiteral("ColorScheme"), ColorSchemeItems().value(std::clamp(f.colorScheme, 0, 2)));
    const QStringList types = LineTypeItems();
    for (int l = 0; l < ChartLineCount; ++l) {
        const QString prefix = ChartLinePrefix(l);
        text(prefix + QLatin1String("Type"), types.value(std::clamp(f.lineTypes[std::size_t(l)], 0, 5)));
        text(prefix + QLatin1String("Width"), QString::number(std::clamp(f.lineWidths[std::size_t(l)], 0, 5)));
    }
    batch.commit();
}

void WriteChartPrefsOk(IniFile &ini, const ChartPrefsForm &f)
{
    // The controls are committed in a batch of their own before the next one opens. If a later
    // write throws, they have already been committed.
    SaveChartPrefsControls(ini, f);
    IniFile::Batch batch(ini);
    const auto colour = [&ini](const QString &key, ColorValue value) {
        IniWriteText(ini, section(), key, ColorToString(value));
    };
    colour(colourKey("BackGroundColor"), f.background);
    colour(colourKey("FrameColor"), f.frame);
    colour(colourKey("LegendColor"), f.legend);
    for (int l = 0; l < ChartLineCount; ++l)
        colour(ChartLinePrefix(l) + QLatin1String("Color"), f.lineColors[std::size_t(l)]);
    for (int n = 0; n < 16; ++n)
        colour(QStringLiteral("SerieColor%1").arg(n + 1), f.series[std::size_t(n)]);
    // A font that is not set writes nothing, so a text already stored under its key stays there.
    for (int n = 0; n < ChartFontItemCount; ++n)
        if (const auto &font = f.fonts[std::size_t(n)])
            IniWriteText(ini, section(), QStringLiteral("GFont%1").arg(n), FontToText(*font));
    batch.commit();
}

QString FontToText(const ChartFont &f)
{
    const QFont &font = f.font;
    const int size = font.pointSize() > 0 ? font.pointSize() : int(font.pointSizeF() + 0.5);
    // Arial, 12 points, bold and pure red becomes "Arial 12 Bold 9", 9 being the place of 0x0000FF
    // in kFontColors.
    QString text = font.family() + QLatin1Char(' ') + QString::number(size);
    if (font.bold())
        text += QLatin1String(" Bold");
    if (font.italic())
        text += QLatin1String(" Italic");
    if (font.strikeOut())
        text += QLatin1String(" Strikeout");
    if (font.underline())
        text += QLatin1String(" Underline");
    return text + QLatin1Char(' ') + QString::number(FontColorIndex(f.color));
}

int FontColorIndex(const QColor &colour)
{
    int best = 0;
    // -1 means no candidate yet, so the first colour is accepted whatever its distance. The strict
    // comparison below keeps the lower index: (64, 0, 0) is 4096 from both black and dark red and
    // gives 0, while (100, 0, 0) gives 1.
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const QColor c = ColorFromValue(kFontColors[std::size_t(i)]);
        const long dr = c.red() - colour.red(), dg = c.green() - colour.green(), db = c.blue() - colour.blue();
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}
