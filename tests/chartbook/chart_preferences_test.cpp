/*
 * Checks how the text keys of the chart preferences section become the colours, pens and fonts
 * that charts are drawn with. A reading test first creates a ScopedSettingsFile, may write keys
 * through setChartPref, and then calls ReadChartPreferences, which takes no argument and returns a
 * fresh set of values. Missing or unreadable keys fall back to fixed values. The scheme in that
 * set then decides whether SeriesColour and SeriesBrushStyle tell series apart by colour, by
 * hatching or by both. TextToFont and LegendPositionOf are checked on plain texts, without
 * settings.
 */
#include "chart_test_support.h"

#include "chartbook/chart_preferences.h"

TEST(ChartPreferences, DefaultsWithoutSettings)
{
    ScopedSettingsFile settings;
    const ChartPreferences p = ReadChartPreferences();
    // The built-in colour of series 1 is $00A36645: red 0x45, green 0x66, blue 0xA3.
    EXPECT_EQ(p.SeriesColour(1), QColor(0x45, 0x66, 0xA3));
    EXPECT_EQ(p.SeriesColour(12), QColor(0xC0, 0xC0, 0xC0));  // clSilver
    // Series count from 1 and the sixteen colours repeat, so series 17 starts again with the
    // first.
    EXPECT_EQ(p.SeriesColour(17), p.SeriesColour(1));
    // These defaults are not those of the preferences dialog, which starts with marker size 2 and
    // a red normal line where this reader gives 3 and blue.
    EXPECT_EQ(p.markerSize, 3);
    EXPECT_EQ(p.scheme, kSchemeColors);
    EXPECT_EQ(p.location, "Right");
    EXPECT_EQ(p.normalPen.width, 2);
    EXPECT_EQ(p.normalPen.color, QColor(Qt::blue));
    EXPECT_EQ(p.backgroundColor, QColor(Qt::white));
    EXPECT_EQ(p.frameColor, QColor(Qt::white));
    EXPECT_EQ(p.legendColor, QColor(Qt::white));
    EXPECT_FALSE(p.fonts[LeftTitleFont].has_value());
}

TEST(ChartPreferences, ReadsTheChartPreferencesSection)
{
    ScopedSettingsFile settings;
    settings.setChartPref("SerieColor1", "clred");
    settings.setChartPref("SerieColor2", "$0000FF00");
    settings.setChartPref("SerieColor3", "255");
    settings.setChartPref("SerieColor4", "not a colour");
    settings.setChartPref("MarkerSize", "5");
    settings.setChartPref("ColorScheme", "Patterns");
    settings.setChartPref("NormalWidth", "4");
    settings.setChartPref("NormalColor", "clGreen");
    settings.setChartPref("TrendColor", "clNavy");
    settings.setChartPref("BackGroundColor", "ClYellow");
    settings.setChartPref("GFont0", "Times New Roman 10 Bold Underline 4");
    ChartPreferences p = ReadChartPreferences();
    EXPECT_EQ(p.serieColors[0], QColor(Qt::red));
    EXPECT_EQ(p.serieColors[1], QColor(0, 255, 0));
    EXPECT_EQ(p.serieColors[2], QColor(255, 0, 0));  // decimal 255 is red in $00BBGGRR
    // An unreadable series colour turns red here, not into the built-in colour of that series. Key
    // numbers start at 1 and the array at 0, so SerieColor4 is element 3.
    EXPECT_EQ(p.serieColors[3], QColor(Qt::red));    // unreadable
    EXPECT_EQ(p.markerSize, 5);
    EXPECT_EQ(p.scheme, kSchemePatterns);
    EXPECT_EQ(p.normalPen.width, 4);
    EXPECT_EQ(p.normalPen.color, QColor(0, 128, 0));
    EXPECT_EQ(p.trendPen.color, QColor(0, 0, 128));
    // TrendWidth was not set: colour and width are separate keys, and giving one leaves the other
    // at its default.
    EXPECT_EQ(p.trendPen.width, 2);
    EXPECT_EQ(p.backgroundColor, QColor(Qt::yellow));
    ASSERT_TRUE(p.fonts[LeftTitleFont].has_value());
    EXPECT_EQ(p.fonts[LeftTitleFont]->font.family(), "Times New Roman");

    // A changed key shows only after another read; p keeps the values it was given.
    settings.setChartPref("ColorScheme", "Colors/Patterns");
    EXPECT_EQ(ReadChartPreferences().scheme, 2);
}

TEST(ChartPreferences, SchemesColourAndHatch)
{
    ChartPreferences p;
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(p.SeriesBrushStyle(n), Qt::SolidPattern) << n;
    p.scheme = kSchemePatterns;
    EXPECT_EQ(p.SeriesColour(3), QColor(Qt::black));
    // Indexed by series number from 0. Numbers 0 and 7 are both solid, so the hatches start over
    // after six.
    const Qt::BrushStyle expected[] = {Qt::SolidPattern, Qt::FDiagPattern, Qt::HorPattern, Qt::CrossPattern,
                                       Qt::BDiagPattern, Qt::DiagCrossPattern, Qt::VerPattern, Qt::SolidPattern};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(p.SeriesBrushStyle(n), expected[n]) << n;
    p.scheme = 2;
    EXPECT_NE(p.SeriesColour(3), QColor(Qt::black));
    EXPECT_EQ(p.SeriesBrushStyle(1), Qt::FDiagPattern);
}

TEST(ChartPreferences, FontTexts)
{
    struct Case
    {
        const char *text;
        const char *family;
        int size;
        bool bold, italic, underline, strikeOut;
        QColor color;
    };
    // A number straight after the name is the size and the last one a colour index: in "Courier 9
    // Italic Strikeout 9" the first 9 is points and the second is red. Left out, they give 12 and
    // black. A text of digits alone is a size in bold Arial.
    const Case cases[] = {
        {"Times New Roman 10 Bold Underline 4", "Times New Roman", 10, true, false, true, false, QColor(0, 0, 128)},
        {"Arial 12 0", "Arial", 12, false, false, false, false, QColor(Qt::black)},
        {"Arial", "Arial", 12, false, false, false, false, QColor(Qt::black)},
        {"12", "Arial", 12, true, false, false, false, QColor(Qt::black)},
        {"Courier 9 Italic Strikeout 9", "Courier", 9, false, true, false, true, QColor(Qt::red)},
    };
    for (const Case &c : cases) {
        const ChartFont f = TextToFont(c.text);
        EXPECT_EQ(f.font.family(), c.family) << c.text;
        EXPECT_EQ(f.font.pointSize(), c.size) << c.text;
        EXPECT_EQ(f.font.bold(), c.bold) << c.text;
        EXPECT_EQ(f.font.italic(), c.italic) << c.text;
        EXPECT_EQ(f.font.underline(), c.underline) << c.text;
        EXPECT_EQ(f.font.strikeOut(), c.strikeOut) << c.text;
        EXPECT_EQ(f.color, c.color) << c.text;
    }
}

TEST(ChartPreferences, LegendPositionLetters)
{
    // Case does not matter, and a text that names no side gives no value, which leaves the
    // fallback to the caller.
    EXPECT_EQ(LegendPositionOf("Bottom"), kLegendBottom);
    EXPECT_EQ(LegendPositionOf("left"), kLegendLeft);
    EXPECT_EQ(LegendPositionOf("Right"), kLegendRight);
    EXPECT_EQ(LegendPositionOf("Top"), kLegendTop);
    EXPECT_FALSE(LegendPositionOf("Middle").has_value());
    EXPECT_FALSE(LegendPositionOf("").has_value());
}
