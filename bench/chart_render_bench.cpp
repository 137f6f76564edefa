// Renders large chart pages offscreen into a 1200 x 800 image and prints the
// times in ms: a kind-12 scatter of 1,000,000 points (normal X and Y, a few
// gaps), a kind-2 histogram of 1,000,000 values (classified at the draw) and
// a kind-18 line of 1,000,000 points. Each is built from its page, drawn and
// copied into the image.
#include "ui/charts/chart_renderer.h"
#include "ui/charts/chart_view.h"
#include "chartbook/graph_page.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <random>

namespace {

constexpr std::int64_t kPoints = 1000000;

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

GraphPage basePage(int kind)
{
    GraphPage p;
    p.GraphType = std::uint8_t(kind);
    p.GLabels = {"Y", "", "Benchmark", "X"};
    p.GnbY = int(kPoints);
    p.DataNbY = int(kPoints);
    return p;
}

void time(const char *label, GraphPage &page)
{
    const auto start = std::chrono::steady_clock::now();
    ChartView view;
    view.resize(1200, 800);
    const auto built = std::chrono::steady_clock::now();
    view.showPage(page, ChartPreferences(), false);
    const double draw = millisecondsSince(built);
    const auto copyStart = std::chrono::steady_clock::now();
    const QImage image = view.toImage(QSize(1200, 800));
    const double copy = millisecondsSince(copyStart);
    std::printf("%-34s build %7.1f ms   replot+copy %7.1f ms   total %7.1f ms%s\n", label, draw, copy,
                millisecondsSince(start), image.isNull() ? "  (no image!)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::mt19937_64 random(12345);
    std::normal_distribution<double> normal(0.0, 1.0);

    GraphPage scatter = basePage(12);
    NewMatrix(scatter.Gdata, kPoints, 2);
    for (std::int64_t i = 1; i <= kPoints; ++i)
        scatter.Gdata->SetPair(i, normal(random), i % 100000 == 0 ? 3.5e38 : normal(random));
    scatter.Option2 = 1;
    time("kind 12, 1,000,000 points", scatter);

    GraphPage histogram = basePage(2);
    NewMatrix(histogram.Gdata, kPoints, 1);
    for (std::int64_t i = 1; i <= kPoints; ++i)
        histogram.Gdata->SetValue(i, 1, normal(random));
    histogram.GXmin = -5;
    histogram.GXMax = 5;
    histogram.GXGap = 0.25;
    histogram.Option2 = 1;
    NewMatrix(histogram.GStat, 1, 3);
    histogram.GStat->SetValue(1, 1, 0);
    histogram.GStat->SetValue(1, 2, 1);
    histogram.GStat->SetValue(1, 3, double(kPoints));
    time("kind 2, 1,000,000 values", histogram);

    GraphPage line = basePage(18);
    NewMatrix(line.Gdata, kPoints, 1);
    double level = 0;
    for (std::int64_t i = 1; i <= kPoints; ++i) {
        level += normal(random);
        line.Gdata->SetValue(i, 1, level);
    }
    time("kind 18, 1,000,000 points", line);
    return 0;
}
