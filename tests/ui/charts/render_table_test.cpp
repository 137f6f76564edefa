/*
 * Draws the sample page of kinds 0 to 23 into 640 by 480 images and compares the ChartReport that
 * comes back with fixed expectations. The first test goes through the combinations listed by
 * variants and also saves the pictures as PNG files in the build folder. The second uses default
 * preferences and a table of series types and point counts, followed by axis ranges for the kinds
 * that prescribe them. Failure messages carry the kind, since many pages pass through one loop.
 */
#include "sample_pages.h"

#include "ui/charts/chart_renderer.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

QString renderFolder()
{
    // The path ends in a slash because the file name is appended to it directly. Creating the
    // folder again is harmless, so this can be called for each image.
    const QString folder = QStringLiteral(TOLVARA_BINARY_DIR "/tests/charts/renders/");
    QDir().mkpath(folder);
    return folder;
}

struct Variant
{
    int kind;
    bool threeD;
    int scheme;
};

std::vector<Variant> variants()
{
    std::vector<Variant> v;
    // 24 kinds in two schemes make 48 variants, and the three kinds with a 3-D form add 6 more, 54
    // in all.
    for (int kind = 0; kind <= 23; ++kind) {
        v.push_back({kind, false, 0});
        v.push_back({kind, false, 1});
        if (kind == 1 || kind == 3 || kind == 7) {
            v.push_back({kind, true, 0});
            v.push_back({kind, true, 1});
        }
    }
    return v;
}

} // namespace

// Every kind, flat and in 3-D where it has one, in colours and in patterns:
// it draws something into an image, and the report shows its series and
// the axes the kind fixes.
TEST(RenderTable, EveryKindRenders)
{
    for (const Variant &v : variants()) {
        GraphPage page = samplePage(v.kind);
        // The bit is written in both cases, so a flat variant is flat whatever the sample page had
        // set.
        page.setOptionBit(k3DBit, v.threeD);
        ChartPreferences prefs;
        prefs.scheme = v.scheme;
        ChartReport report;
        const QImage image = RenderPageImage(page, prefs, QSize(640, 480), &report);
        // Kind 3 in 3-D with scheme 1 becomes kind3_3d_scheme1.png, so no variant overwrites
        // another's picture.
        const QString name = QStringLiteral("kind%1%2_scheme%3.png").arg(v.kind).arg(v.threeD ? "_3d" : "").arg(v.scheme);
        ASSERT_EQ(image.size(), QSize(640, 480)) << name.toStdString();
        EXPECT_TRUE(hasDrawing(image)) << name.toStdString();
        EXPECT_TRUE(image.save(renderFolder() + name)) << name.toStdString();
        EXPECT_EQ(report.graphType, v.kind);
        EXPECT_EQ(report.view3D, v.threeD) << name.toStdString();
        EXPECT_EQ(report.titleLines, QStringList({QStringLiteral("Chart of kind %1").arg(v.kind), "second line"}));
    }
}

TEST(RenderTable, SeriesAndFixedAxesPerKind)
{
    struct Expect
    {
        int kind;
        std::vector<std::pair<QString, int>> series;  // type, points
    };
    // Rows that are gaps are not counted as points: kind 18 has seven rows, one of them a gap,
    // which leaves 6. Kind 19 draws one line per phase, here of three and two rows. Kinds 0, 16
    // and 23 report no series.
    const Expect expects[] = {
        {0, {}},
        {1, {{"pie", 4}}},
        {2, {{"bars", 5}}},
        {3, {{"bars", 4}}},
        {4, {{"bars", 5}, {"line", 5}}},
        {5, {{"line", 5}}},
        {6, {{"points", 5}}},
        {7, {{"bars", 3}, {"bars", 3}}},
        {8, {{"bars", 5}, {"bars", 5}}},
        {9, {{"bars", 3}}},
        {10, {{"points", 3}}},
        {11, {{"bars", 4}}},
        {12, {{"points", 5}}},
        {13, {{"points", 5}}},
        {14, {{"line", 5}}},
        {15, {{"line", 5}, {"line", 5}}},
        {16, {}},
        {17, {{"box", 2}, {"points", 2}, {"points", 1}}},
        {18, {{"line", 6}}},
        {19, {{"line", 3}, {"line", 2}}},
        {20, {{"line", 4}, {"line", 4}, {"line", 4}, {"line", 4}}},
        {21, {{"hbars", 5}, {"hbars", 5}}},
        {22, {{"hbars", 4}}},
        {23, {}},
    };
    for (const Expect &e : expects) {
        GraphPage page = samplePage(e.kind);
        ChartReport report;
        RenderPageImage(page, ChartPreferences(), QSize(640, 480), &report);
        // This must stop the test on a mismatch, since the loop below indexes the report by the
        // expected count.
        ASSERT_EQ(report.series.size(), e.series.size()) << e.kind;
        for (std::size_t i = 0; i < e.series.size(); ++i) {
            EXPECT_EQ(report.series[i].type, e.series[i].first) << e.kind << " series " << i;
            EXPECT_EQ(report.series[i].pointCount, e.series[i].second) << e.kind << " series " << i;
        }
        const AxisReport *bottom = report.axis("bottom");
        const AxisReport *left = report.axis("left");
        ASSERT_TRUE(bottom && left) << e.kind;
        switch (e.kind) {
        case 9:
            // Three bars get one unit each: 0.5 to 3.5.
            EXPECT_EQ(bottom->min, 0.5);
            EXPECT_EQ(bottom->max, 3.5);
            break;
        case 19:
            // The five rows stand at 1 to 5, and the axis leaves one unit free at both ends.
            EXPECT_EQ(bottom->min, 0);
            EXPECT_EQ(bottom->max, 6);
            EXPECT_EQ(bottom->step, 1);
            break;
        case 4: {
            // The right axis carries the cumulative percentage, so its range is fixed whatever the
            // counts on the left are.
            const AxisReport *right = report.axis("right");
            ASSERT_TRUE(right);
            EXPECT_TRUE(right->visible);
            EXPECT_EQ(right->min, 0);
            EXPECT_EQ(right->max, 100);
            EXPECT_EQ(right->step, 10);
            EXPECT_EQ(right->format, "0%");
            break;
        }
        case 22:
            EXPECT_EQ(bottom->max, 6);
            EXPECT_EQ(bottom->step, 1);
            // The bars lie flat, so their names go on the left axis.
            EXPECT_EQ(left->tickLabels, QStringList({"North", "South", "East", "West"}));
            break;
        case 1:
            // A pie still reports both axes, but as hidden.
            EXPECT_FALSE(bottom->visible);
            EXPECT_FALSE(left->visible);
            break;
        default:
            break;
        }
    }
}
