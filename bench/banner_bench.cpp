// BANNER's counting pass over 1,000,000 records made here with the table
// engine (one stub of 10 values, five banner variables of 20 values each,
// a weight), against a plain data pass reading the same seven fields with
// StartDataPass and ReadCaseValue, measured in the same run (best of three
// each). Then the same pass with weights near 1000 against weights of 1:
// a weight is added at once, so it must cost nothing.
//   build/bench/banner_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/analysis_data.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "stats/more/banner_table.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const char *const kFields[] = {"S", "B1", "B2", "B3", "B4", "B5", "W"};

void makeTable(const std::string &path, std::uint32_t records, bool heavy)
{
    xbase::Table::create(path, "S,DOUBLE,8,0,NULL;B1,DOUBLE,8,0,NULL;B2,DOUBLE,8,0,NULL;B3,DOUBLE,8,0,NULL;"
                               "B4,DOUBLE,8,0,NULL;B5,DOUBLE,8,0,NULL;W,DOUBLE,8,0,NULL");
    xbase::Table t;
    t.open(path);
    std::uint64_t seed = 7;
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        t.setNumber(0, double(nextRandom(seed) % 10 + 1));
        for (int k = 1; k <= 5; ++k)
            t.setNumber(k, double(nextRandom(seed) % 20 + 1));
        t.setNumber(6, heavy ? double(995 + nextRandom(seed) % 10) : 1.0);
        t.post();
    }
    t.close();
}

struct Timing
{
    double bare = 0, banner = 0;
};

Timing run(std::uint32_t records, bool heavy)
{
    const std::string dir = scratchFolder("banner-bench");
    const std::string path = dir + "/b.dbf";
    std::printf("%u records, weights %s\n", records, heavy ? "995 to 1004" : "1");
    std::printf("  writing the table: %.2f s\n", seconds([&] { makeTable(path, records, heavy); }));
    xbase::Table table;
    openAnalysisTable(table, path, 0);
    ChooserModel &c = TheChooser();
    c.IndepList = QStringList({"B1", "B2", "B3", "B4", "B5"});
    c.DepList = QStringList({"S"});
    c.WeightVarName = "W";
    UpdateSelectionCounts();
    ResolveChosenPositions();

    OptionSet opt{*FindDialogTable(QStringLiteral("zkBannerOptions"))};
    BannerInput in;
    in.layout = ReadBannerLayout(opt);
    in.stubNames = c.DepList;
    in.stubFields = {0};
    in.bannerNames = c.IndepList;
    in.bannerFields = {1, 2, 3, 4, 5};
    double sum = 0;
    auto barePass = [&] {
        StartDataPass();
        for (; !table.eof(); table.next())
            for (int f = 0; f < 7; ++f)
                sum += ReadCaseValue(f);
        EndDataPass();
    };
    std::int64_t counted = 0;
    auto banner = [&] { counted = CountBannerTable(in).columns.front().total; };
    const auto [bare, pass] = bestInterleaved(3, barePass, banner);
    std::printf("  plain pass reading %zu fields:  %.3f s\n", std::size(kFields), bare);
    std::printf("  banner counting pass:         %.3f s (first column %lld)\n", pass, (long long)counted);
    std::printf("  ratio: %.2f (goal: at most 1.5)\n", pass / bare);
    if (sum == 42)
        std::printf(" ");
    SetAnalysisTable(nullptr);
    table.close();
    std::filesystem::remove_all(dir);
    return {bare, pass};
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const Timing light = run(records, false);
    const Timing heavy = run(records, true);
    // each against its own plain pass, so that the two tables' reading cost cancels
    std::printf("weights near 1000 against weights of 1: %.2f (goal: at most 1.1)\n",
                (heavy.banner / heavy.bare) / (light.banner / light.bare));
    return 0;
}
