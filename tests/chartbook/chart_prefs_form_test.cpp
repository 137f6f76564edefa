// The chart preferences dialog's values, their keys and the font texts.
#include "chart_test_support.h"

#include "chartbook/chart_prefs_form.h"
#include "core/settings_text.h"

namespace {

// Reads the raw text of a key, so the tests see the spelling that was written and not a value
// parsed back from it.
QString stored(IniFile &ini, const char *key)
{
    return IniReadText(ini, kChartPrefsSection, QLatin1String(key));
}

} // namespace

// Reading an empty section fills the form with defaults, and OK then writes them all out, so from
// that moment ReadChartPreferences finds the dialog's defaults in place of its own: NormalColor is
// stored as clRed, where the reader alone would give blue.
TEST(ChartPrefsForm, FirstOkOnAnEmptySection)
{
    ScopedSettingsFile settings;
    ChartPrefsForm form;
    ReadChartPrefsForm(settings.ini(), form);
    WriteChartPrefsOk(settings.ini(), form);
    // A colour that has a name is written by name and another one as $00BBGGRR, such as $00A36645
    // for series 1.
    const std::pair<const char *, const char *> keys[] = {
        {"BackGroundColor", "clWhite"}, {"FrameColor", "clWhite"},   {"LegendColor", "clWhite"},
        {"TrendColor", "clNavy"},       {"ControlBarColor", "clNavy"}, {"SmoothColor", "clRed"},
        {"NormalColor", "clRed"},       {"SerieColor1", "$00A36645"}, {"SerieColor2", "$00359CF3"},
        {"SerieColor12", "clSilver"},   {"SerieColor16", "clMaroon"}, {"MarkerSize", "2"},
        {"ShowLegend", "1"},            {"Location", "Right"},        {"TrendType", "Solid"},
        {"TrendWidth", "1"},            {"NormalType", "Solid"},      {"ColorScheme", "Colors"},
    };
    for (const auto &[key, value] : keys)
        EXPECT_EQ(stored(settings.ini(), key), QLatin1String(value)) << key;
    // No item font set yet: no "GFont" key.
    EXPECT_FALSE(settings.ini().valueExists(kChartPrefsSection, QStringLiteral("GFont0")));
    // The position in fonts is the number in the key: TopTitleFont goes to GFont2, as
    // LeftLabelsFont comes from GFont4 in the next test.
    form.fonts[TopTitleFont] = TextToFont(QStringLiteral("Arial 14 Bold 12"));
    WriteChartPrefsOk(settings.ini(), form);
    EXPECT_EQ(stored(settings.ini(), "GFont2"), "Arial 14 Bold 12");
}

TEST(ChartPrefsForm, ReadingBadValues)
{
    ScopedSettingsFile settings;
    settings.setChartPref("TrendColor", "no colour");
    settings.setChartPref("SerieColor3", "???");
    settings.setChartPref("MarkerSize", "big");
    settings.setChartPref("SmoothWidth", "9");
    settings.setChartPref("ControlBarType", "Dash + Dot");
    settings.setChartPref("Location", "Top");
    settings.setChartPref("ShowLegend", "0");
    settings.setChartPref("GFont4", "12");
    ChartPrefsForm form;
    ReadChartPrefsForm(settings.ini(), form);
    // Form colours are packed as 0x00BBGGRR, so 0x800000 is blue 128 and not red.
    EXPECT_EQ(form.lineColors[TrendLine], 0x800000u);  // the key's default, clNavy
    // Here an unreadable series colour gets its own built-in one, whereas ReadChartPreferences
    // turns it red.
    EXPECT_EQ(form.series[2], 0x144CF1u);              // the built-in colour of series 3
    EXPECT_EQ(form.markerSize, 2);
    // A width that is a number but too large is limited to 5; a text that is no number, like the
    // marker size above, gives the default.
    EXPECT_EQ(form.lineWidths[SmoothLine], 5);
    // The stored text becomes its position in LineTypeItems: "Dash + Dot" is the fourth item, so
    // 3.
    EXPECT_EQ(form.lineTypes[ControlBarLine], 3);
    // Whether a width is offered depends on the line type: not for dash and dot, but for the trend
    // line, whose type was left at Solid.
    EXPECT_FALSE(form.widthShown(ControlBarLine));
    EXPECT_TRUE(form.widthShown(TrendLine));
    EXPECT_EQ(form.location, "Top");
    EXPECT_FALSE(form.showLegend);
    ASSERT_TRUE(form.fonts[LeftLabelsFont].has_value());
    EXPECT_EQ(form.fonts[LeftLabelsFont]->font.family(), "Arial");
    EXPECT_TRUE(form.fonts[LeftLabelsFont]->font.bold());
}

TEST(ChartPrefsForm, LineTypesToPens)
{
    // The order of this list is fixed by its use as a number: position i has to match the pen
    // style at i below, so an item put in between would shift the meaning of those after it.
    EXPECT_EQ(LineTypeItems(),
              QStringList({"Solid", "Dashed", "Dotted", "Dash + Dot", "Dash + Dot + Dot", "None"}));
    const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine,     Qt::DotLine,
                                   Qt::DashDotLine,    Qt::DashDotDotLine, Qt::NoPen};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PenStyleOfLineType(i), styles[i]) << i;
    ScopedSettingsFile settings;
    settings.setChartPref("TrendType", "Dashed");
    settings.setChartPref("SmoothType", "None");
    const ChartPreferences p = ReadChartPreferences();
    EXPECT_EQ(p.trendPen.style, Qt::DashLine);
    EXPECT_EQ(p.smoothPen.style, Qt::NoPen);
    EXPECT_EQ(p.normalPen.style, Qt::SolidLine);
}

TEST(FontText, BothWays)
{
    ChartFont f;
    f.font = QFont(QStringLiteral("Times New Roman"), 10);
    f.font.setBold(true);
    f.font.setUnderline(true);
    f.color = QColor(0, 0, 128);  // navy
    // The text holds the colour as an index, here 4 for navy, and names just the styles that are
    // on; reading it back must give the same font.
    EXPECT_EQ(FontToText(f), "Times New Roman 10 Bold Underline 4");
    const ChartFont back = TextToFont(QStringLiteral("Times New Roman 10 Bold Underline 4"));
    EXPECT_EQ(back.font.family(), "Times New Roman");
    EXPECT_EQ(back.font.pointSize(), 10);
    EXPECT_TRUE(back.font.bold());
    EXPECT_TRUE(back.font.underline());
    EXPECT_FALSE(back.font.italic());
    EXPECT_EQ(back.color, QColor(0, 0, 128));

    for (const char *text : {"Arial 12 0", "Arial"}) {
        const ChartFont a = TextToFont(QLatin1String(text));
        EXPECT_EQ(a.font.family(), "Arial") << text;
        EXPECT_EQ(a.font.pointSize(), 12) << text;
        EXPECT_FALSE(a.font.bold()) << text;
        EXPECT_EQ(a.color, QColor(Qt::black)) << text;
    }
    // Without a family name the number is still taken as the size, and the font comes out bold,
    // unlike "Arial" alone.
    const ChartFont digits = TextToFont(QStringLiteral("12"));
    EXPECT_EQ(digits.font.family(), "Arial");
    EXPECT_EQ(digits.font.pointSize(), 12);
    EXPECT_TRUE(digits.font.bold());
}

TEST(FontText, NearestColourIndex)
{
    EXPECT_EQ(FontColorIndex(QColor(0, 0, 0)), 0);
    // Storing a font rounds its colour to a listed one: (250, 5, 5) is 5 away from pure red in
    // each channel, gets index 9 and reads back as (255, 0, 0).
    EXPECT_EQ(FontColorIndex(QColor(250, 5, 5)), 9);       // near red
    EXPECT_EQ(FontColorIndex(QColor(0, 0, 120)), 4);       // near navy
    EXPECT_EQ(FontColorIndex(QColor(64, 0, 0)), 0);        // black and maroon tie: the lower index
    EXPECT_EQ(FontColorIndex(QColor(255, 255, 255)), 15);
}
