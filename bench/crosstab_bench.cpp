// CROSSTAB of 1,000,000 records made here with the table engine, against a
// bare pass reading the same two fields as doubles through the same engine,
// measured in the same run (best of three each):
//   1. X and Y with 10 categories each: ReadVariablePairs + RunCrosstab with
//      the table, every cell content, the chi-square block and every
//      association statistic except r and rho; then with r and rho too;
//   2. X and Y over 5000 categories each, table not printed, every
//      statistic except rho.
//   build/bench/crosstab_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/shared_state.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "stats/core/crosstab.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

void makeTable(const std::string &path, std::uint32_t records, int categories)
{
    xbase::Table::create(path, "X,DOUBLE,8,0,NULL;Y,DOUBLE,8,0,NULL");
    xbase::Table t;
    t.open(path);
    std::uint64_t seed = 42;
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        nextRandom(seed);
        const int x = int((seed >> 33) % std::uint64_t(categories));
        nextRandom(seed);
        // Y leans on X, so the statistics have something to find
        const int y = (x + int((seed >> 33) % 3)) % categories;
        t.setNumber(0, x + 1);
        t.setNumber(1, y + 1);
        t.post();
    }
    t.close();
}

void run(const char *title, std::uint32_t records, int categories, const std::function<void(OptionSet &)> &set)
{
    const std::string dir = scratchFolder("crosstab-bench");
    const std::string path = dir + "/c.dbf";
    std::printf("%s: %u records, %d categories\n", title, records, categories);
    std::printf("  writing the table: %.2f s\n", seconds([&] { makeTable(path, records, categories); }));
    xbase::Table table;
    openAnalysisTable(table, path, 0);
    ChooserModel &c = TheChooser();
    c.IndepList = QStringList({"X"});
    c.DepList = QStringList({"Y"});
    UpdateSelectionCounts();
    ResolveChosenPositions();

    OptionSet opt{*FindDialogTable(QStringLiteral("opCrosstab"))};
    set(opt);
    double sum = 0;
    auto barePass = [&] {
        for (table.first(); !table.eof(); table.next()) {
            double x, y;
            if (table.getNumber(0, x) && table.getNumber(1, y))
                sum += x + y;
        }
    };
    QStringList lines;
    double reading = 1e9, engine = 1e9, counting = 1e9;
    auto crosstab = [&] {
        lines.clear();
        reading = std::min(reading, seconds([] { ReadVariablePairs(0, 1); }));
        CrosstabInput in;
        in.options = &opt;
        in.xName = "X";
        in.yName = "Y";
        in.cases = CaseData.get();
        in.caseCount = CaseCount;
        engine = std::min(engine, seconds([&] { PrintCrosstab(RunCrosstab(in), 0, lines); }));
        CaseData.reset();
    };
    const auto [bare, analysis] = bestInterleaved(3, barePass, crosstab);
    // where the time of the page goes: counting the table (outside the runs above)
    ReadVariablePairs(0, 1);
    counting = best([] { BuildContingencyTable(*CaseData, CaseCount, false); });
    CaseData.reset();
    std::printf("  bare pass reading 2 doubles a record: %.3f s\n", bare);
    std::printf("  ReadVariablePairs + RunCrosstab:      %.3f s (reading alone %.3f s, the page alone %.3f s, "
                "of which counting the table %.3f s)\n",
                analysis, reading, engine, counting);
    std::printf("  ratio: %.2f\n", analysis / bare);
    if (sum == 42)
        std::printf(" ");
    SetAnalysisTable(nullptr);
    table.close();
    std::filesystem::remove_all(dir);
}

void everyStatistic(OptionSet &s, bool correlations)
{
    for (const char *name : {"PrintTable", "RowPercentage", "ColumnPercentage", "TotalPercentage", "ExpectedFrequency",
                             "ChiSquareResidual", "StandardizedResidual", "AdjustedResidual", "ChiSquare",
                             "LikelihoodRatio", "Phi", "Contingency", "Taua", "Taub", "TauC", "Gamma", "SomersD"})
        s.setChecked(name, true);
    s.setChecked("Pearson", correlations);
    s.setChecked("Rho", correlations);
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    run("10 x 10, every content and statistic but r and rho", records, 10,
        [](OptionSet &s) { everyStatistic(s, false); });
    run("10 x 10, with r and rho", records, 10, [](OptionSet &s) { everyStatistic(s, true); });
    run("5000 x 5000, table not printed, every statistic but rho", records, 5000, [](OptionSet &s) {
        everyStatistic(s, true);
        s.setChecked("Rho", false);
        s.setChecked("PrintTable", false);
    });
    return 0;
}
