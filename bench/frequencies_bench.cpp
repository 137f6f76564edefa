// FREQUENCY and ONEWAY over 1,000,000 records of a table made here with the
// table engine, against a bare pass reading the same fields as doubles
// through the same engine, measured in the same run (best of five each):
//   1. one field of 4000 distinct values: ReadVariableValues + RunFrequencies
//      with the dialog's defaults (table asked, descriptives, interval, box
//      plot, histogram);
//   2. X of 4000 group codes, Y continuous: ReadVariablePairs + RunOneway with
//      the group table and Levene's test, no post hoc comparisons.
// Then the shares: the readers alone, the tallies alone, and the engines
// (and the one-way page) on cases read already.
//   build/bench/frequencies_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "analysis/page_buffer.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "stats/core/frequencies.h"
#include "stats/core/oneway.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

void makeTable(const std::string &path, std::uint32_t records)
{
    xbase::Table::create(path, "V,DOUBLE,8,0,NULL;G,DOUBLE,8,0,NULL;Y,DOUBLE,8,3,NULL");
    xbase::Table t;
    t.open(path);
    std::uint64_t seed = 42;
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        nextRandom(seed);
        t.setNumber(0, double((seed >> 33) % 4000));
        nextRandom(seed);
        t.setNumber(1, double((seed >> 33) % 4000));
        nextRandom(seed);
        t.setNumber(2, double(seed >> 40) / 1000.0);
        t.post();
    }
    t.close();
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("frequencies-bench");
    const std::string path = dir + "/f.dbf";
    std::printf("records: %u\n", records);
    std::printf("writing the table: %.2f s\n", seconds([&] { makeTable(path, records); }));

    xbase::Table table;
    openAnalysisTable(table, path);
    OptionSet freq(*FindDialogTable(QStringLiteral("opFreq")));
    OptionSet oneway(*FindDialogTable(QStringLiteral("OpOneway")));
    oneway.setChecked(QStringLiteral("DescriptiveStats"), true);

    double sum = 0;
    auto bare = [&](int first, int last) {
        return [&, first, last] {
            for (table.first(); !table.eof(); table.next())
                for (int f = first; f <= last; ++f) {
                    double v;
                    if (table.getNumber(f, v))
                        sum += v;
                }
        };
    };
    auto frequencyEngine = [&] {
        PageLines.clear();
        NewMatrix(VarSummary, 3, kSummaryColumns, 0.0);
        FrequencyInput input;
        input.options = &freq;
        input.field = 0;
        RunFrequencies(input);
    };
    auto frequencies = [&] {
        ReadVariableValues(0);
        frequencyEngine();
    };
    auto onewayInput = [&] {
        OnewayInput input;
        input.options = &oneway;
        input.xName = "G";
        input.yName = "Y";
        input.xField = 1;
        input.cases = CaseData.get();
        input.caseCount = CaseCount;
        return input;
    };
    auto onewayRun = [&] {
        ReadVariablePairs(1, 2);
        QStringList lines;
        PrintOneway(RunOneway(onewayInput()), 0, lines);
    };
    const auto [bare1, freqTime, bare2, onewayTime] =
        bestInterleaved(5, bare(0, 0), frequencies, bare(1, 2), onewayRun);
    // where the time goes: the readers alone, the group table alone
    {
        const double read1 = seconds([&] { ReadVariableValues(0); });
        const double read2 = seconds([&] { ReadVariablePairs(1, 2); });
        std::printf("readers alone: values %.3f s, pairs %.3f s\n", read1, read2);
        ReadVariablePairs(1, 2);
        const double tally = seconds([&] { TallyGroups(*CaseData, CaseCount, true); });
        std::printf("group table: %.3f s\n", tally);
        ReadVariableValues(0);
        std::printf("frequency tally: %.3f s\n", seconds([&] { TallyDistinctValues(); }));
        // the engines and the page on cases read already (best of three,
        // each on a fresh read: the frequencies put the rows in order)
        double engine1 = 1e300, engine2 = 1e300, printing = 1e300;
        for (int run = 0; run < 3; ++run) {
            ReadVariableValues(0);
            engine1 = std::min(engine1, seconds(frequencyEngine));
            ReadVariablePairs(1, 2);
            OnewayResult result;
            engine2 = std::min(engine2, seconds([&] { result = RunOneway(onewayInput()); }));
            QStringList lines;
            printing = std::min(printing, seconds([&] { PrintOneway(result, 0, lines); }));
        }
        std::printf("RunFrequencies alone (page included): %.3f s\n", engine1);
        std::printf("RunOneway alone: %.3f s, PrintOneway: %.3f s\n", engine2, printing);
    }
    std::printf("bare pass reading 1 double a record:      %.3f s\n", bare1);
    std::printf("ReadVariableValues + RunFrequencies:      %.3f s   ratio %.2f\n", freqTime, freqTime / bare1);
    std::printf("bare pass reading 2 doubles a record:     %.3f s\n", bare2);
    std::printf("ReadVariablePairs + RunOneway:            %.3f s   ratio %.2f\n", onewayTime,
                onewayTime / bare2);
    if (sum == 42)
        std::printf(" ");

    SetAnalysisTable(nullptr);
    table.close();
    std::filesystem::remove_all(dir);
    return 0;
}
