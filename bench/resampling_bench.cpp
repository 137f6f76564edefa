// Resampling, each against a baseline measured in the same run:
//   - the bootstrap of the mean at (B, n) = (1000, 10^4), (10^4, 10^3) and
//     (1000, 10^5): the time per B n, and its ratio to B n draws of the
//     generator copied into an array;
//   - the bootstrap of Kendall's tau-b, B = 200, n = 10^4, against 200
//     std::sort calls on 10^4 pairs;
//   - FULL T-TEST, 1000 samples of 10^4 rows, against 1000 runs of the
//     t-test engine on a 10^4-row case matrix, each closed as a page;
//   - FULL MULTREG, 200 samples of 10^5 case units of a table made here,
//     against 200 plain runs of the multiple regression, each closed as a
//     page;
//   - the time per page of a FULL run at 32,000 pages against 1,000.
// Best of three each.
//   build/bench/resampling_bench
#include "analysis/apply_script_options.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/random_generator.h"
#include "core/shared_flags.h"
#include "notebook/analysis_pages.h"
#include "notebook/notebook_model.h"
#include "notebook/regression_handlers.h"
#include "notebook/resampling_handlers.h"
#include "notebook/run_protocol.h"
#include "stats/core/resampling_state.h"
#include "stats/core/regression.h"
#include "stats/more/bootstrap.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

// The multiple regression's page registers itself in its handler's file:
// this keeps that file in the program.
void (*volatile g_keepRegressionPages)() = Multipleregression1Click;

// n cases: values of one variable, or pairs of a group (1 or 2) and a value.
// The groups come in random order, as in data and in every resample of
// them: the engines test the group case by case, and groups that simply
// alternate would let the processor predict that test, which a resample
// never does.
void loadCases(std::int64_t n, bool pairs)
{
    NewMatrix(CaseData, n, 2, 0.0);
    std::uint32_t seed = 1;
    for (std::int64_t i = 1; i <= n; ++i) {
        RandomSeed = seed;
        const double x = RandomBelow(1000) / 10.0;
        const double y = pairs ? x / 2 + RandomBelow(500) / 10.0 : 0;
        const double group = pairs ? double(1 + RandomBelow(2)) : x;
        seed = RandomSeed;
        CaseData->SetPair(i, group, y);
    }
    CaseCount = n;
}

double bootstrapSeconds(OptionSet &opt, int mode, int samples, std::int64_t n)
{
    opt.setValue("NumberOfSamples", samples);
    return best([&] {
        loadCases(n, mode != 1);
        PageLines.clear();
        BootstrapInput input;
        input.options = &opt;
        input.mode = mode;
        RunBootstrap(input);
    });
}

double drawsSeconds(std::int64_t count)
{
    std::vector<double> values(1000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i);
    std::vector<double> out(std::size_t(std::min<std::int64_t>(count, 100000)));
    return best([&] {
        RandomSeed = 3;
        for (std::int64_t k = 0; k < count; ++k)
            out[std::size_t(k % std::int64_t(out.size()))] = values[RandomBelow(1000)];
    });
}

// A FULL T-TEST run of `samples` samples on the case matrix, inside a run.
double fullSeconds(OptionSet &full, int samples, std::int64_t n)
{
    full.setValue("NumberOfSamples", samples);
    return best([&] {
        TheNotebook().reset();
        loadCases(n, true);
        const ScopedAnalysisRun run;
        PageLines.clear();
        RunFullAnalysis(QString());
        FinAnal();
    });
}

} // namespace

int main()
{
    ShowSortProgress = false;
    OptionSet &boot = CreateOptions("opBootstrap");
    boot.setText("Seed", "1");
    boot.setChecked("SameSize", true);

    boot.setItem("Estimator1", 0);
    const std::pair<int, std::int64_t> sizes[] = {{1000, 10000}, {10000, 1000}, {1000, 100000}};
    double lowest = 1e300, highest = 0;
    for (const auto &[B, n] : sizes) {
        const double t = bootstrapSeconds(boot, 1, B, n);
        const double draws = drawsSeconds(std::int64_t(B) * n);
        const double perUnit = t / (double(B) * double(n));
        lowest = std::min(lowest, perUnit);
        highest = std::max(highest, perUnit);
        std::printf("bootstrap MEAN B=%d n=%lld: %.3f s, %.2f ns per B n, %.2f x the draws\n", B,
                    static_cast<long long>(n), t, perUnit * 1e9, t / draws);
    }
    std::printf("bootstrap MEAN: time per B n varies %.2f x (goal 1.5)\n", highest / lowest);

    boot.setItem("Estimator2", 1);  // TAU-B
    const double tau = bootstrapSeconds(boot, 2, 200, 10000);
    std::vector<std::pair<double, double>> pairs(10000);
    const double sorts = best([&] {
        for (int b = 0; b < 200; ++b) {
            RandomSeed = std::uint32_t(b);
            for (auto &p : pairs)
                p = {double(RandomBelow(1000)), double(RandomBelow(1000))};
            std::sort(pairs.begin(), pairs.end());
        }
    });
    std::printf("bootstrap TAU-B B=200 n=10000: %.3f s, %.2f x 200 sorts (goal 3)\n", tau, tau / sorts);

    OptionSet &full = CreateOptions("opFull");
    full.setText("Seed", "5");
    full.setChecked("SameSize", true);
    full.setChecked("InitialAnalysis", false);
    OptionSet &ttest = CreateOptions("opTtest");
    ttest.setItem("Design", 1);
    ttest.setText("Value1", "1");
    ttest.setText("Value2", "2");
    ttest.setChecked("ErrorBar", false);
    ttest.setChecked("DualHistogram", false);
    FullAnalysisType = 4;
    const AnalysisPageEngine engine = AnalysisPageOf(4);
    const double fullTime = fullSeconds(full, 1000, 10000);
    const double plain = best([&] {
        TheNotebook().reset();
        const ScopedAnalysisRun run;
        for (int i = 0; i < 1000; ++i) {
            loadCases(10000, true);
            PageLines << QStringLiteral("T-TEST");
            engine();
            AddNewPage();
        }
    });
    std::printf("FULL T-TEST 1000 x 10000: %.3f s, %.2f x 1000 plain pages (goal 1.3)\n", fullTime,
                fullTime / plain);

    // FULL MULTREG: the regression reads the table itself, each case unit
    // as often as the sample drew it.
    constexpr std::uint32_t kUnits = 100000;
    const std::string dir = scratchFolder("resampling-bench");
    const std::string path = dir + "/units.dbf";
    writeGeneratedTable(path, doubleFieldDefinitions(4), kUnits, 4,
                        [](int f, std::uint64_t seed) { return std::optional<double>(double(seed >> 40) / 1000.0 + f); });
    xbase::Table table;
    openAnalysisTable(table, path, 3);
    ChooserModel &chooser = TheChooser();
    chooser.IndepList = {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3")};
    chooser.DepList = {QStringLiteral("F4")};
    UpdateSelectionCounts();
    ResolveChosenPositions();
    OptionSet &multReg = CreateOptions("opMultRegress");
    multReg.setItem("Method", MethodAll);
    for (const char *name : {"CasePlot", "ResScatGraphic", "ResidualPplot", "SaveRes"})
        multReg.setChecked(QLatin1String(name), false);
    CurrentYIndex = 1;
    FullAnalysisType = 9;
    const AnalysisPageEngine regression = AnalysisPageOf(9);
    full.setValue("NumberOfSamples", 200);
    const double fullRegression = best([&] {
        TheNotebook().reset();
        const ScopedAnalysisRun run;
        PageLines.clear();
        CaseCount = kUnits;
        RunFullAnalysis(QStringLiteral("F4"));
        FinAnal();
    });
    const double plainRegression = best([&] {
        TheNotebook().reset();
        const ScopedAnalysisRun run;
        for (int i = 0; i < 200; ++i) {
            PageLines << QStringLiteral("MULTREG");
            CaseCount = kUnits;
            regression();
            AddNewPage();
        }
    });
    std::printf("FULL MULTREG 200 x %u units: %.3f s, %.2f x 200 plain runs (goal 1.5)\n", kUnits, fullRegression,
                fullRegression / plainRegression);
    SetAnalysisTable(nullptr);
    table.close();
    std::filesystem::remove_all(dir);
    TheChooser() = ChooserModel();
    FullAnalysisType = 4;

    const double few = fullSeconds(full, 1000, 10) / 1000;
    const double many = fullSeconds(full, 32000, 10) / 32000;
    std::printf("pages: %.1f us per page at 32000, %.1f at 1000: %.2f x (goal 2)\n", many * 1e6, few * 1e6,
                many / few);
    return 0;
}
