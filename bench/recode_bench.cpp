// RECODE with 10 entries, RANK of a double and AGGREGATE of 5 variables by
// an integer break of 1000 groups (SUM MEAN SD MIN MAX), over a table made
// here with the table engine, each against a bare pass reading the same
// fields (for RECODE and RANK also writing one double per record through
// the same store call), measured in the same run (best of three).
//   build/bench/recode_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/aggregate.h"
#include "analysis/recodings.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QDir>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// G gets a whole number from 0 to 999, A to E whole numbers from 0 to 19. Y is not set here: it is
// the field RECODE stores into.
void makeTable(const std::string &path, std::uint32_t records)
{
    xbase::Table::create(path, "G,INTEGER,NULL;A,DOUBLE,8,2,NULL;B,DOUBLE,8,2,NULL;C,DOUBLE,8,2,NULL;"
                               "D,DOUBLE,8,2,NULL;E,DOUBLE,8,2,NULL;Y,DOUBLE,8,2,NULL");
    xbase::Table t;
    t.open(path);
    std::uint64_t seed = 42;
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        nextRandom(seed);
        t.setNumber(0, double((seed >> 33) % 1000));
        for (int f = 1; f <= 5; ++f) {
            nextRandom(seed);
            // Values 0 to 10 meet a listed entry of the recoding in main and 11 to 19 fall through
            // to ELSE: 6 lies in 5..7 and becomes 6, 8 becomes 7, 15 becomes 0.
            t.setNumber(f, double((seed >> 40) % 20));
        }
        t.post();
    }
    t.close();
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("recode-bench");
    const std::string path = dir + "/NtrProj.dbf";
    std::filesystem::create_directory(dir + "/tmp");
    TempFolder = QString::fromStdString(dir + "/tmp/");
    std::printf("records: %u\n", records);
    std::printf("writing the table: %.2f s\n", seconds([&] { makeTable(path, records); }));

    // RunRecode, RunRank and RunAggregate receive names, not a table, so the shared data set must
    // be open and its fields described before the first of them.
    DataSet &data = TheDataSet();
    data.Table1.open(path);
    data.refreshFieldList();
    DataFileName = QString::fromStdString(path);
    describeFields(data.Table1, 2);
    xbase::Table &table = data.Table1;

    // times: the bare pass's, the run's
    const auto report = [](const char *title, const std::array<double, 2> &times, double goal, bool ok) {
        const auto [bare, run] = times;
        std::printf("%-50s bare %.3f s, run %.3f s, ratio %.2f (goal %.1f)%s\n", title, bare, run, run / bare, goal,
                    ok ? "" : "  FAILED");
    };
    double sink = 0;
    // The returned closure outlives this call, so it holds the field list and the target by value,
    // while table and sink are shared by reference. A negative write index makes the pass read
    // without storing or posting.
    const auto barePass = [&](std::vector<int> reads, int write) {
        return [&table, &sink, reads, write] {
            for (table.first(); !table.eof(); table.next()) {
                for (const int f : reads) {
                    double v;
                    if (table.getNumber(f, v))
                        sink += v;
                }
                if (write >= 0) {
                    StoreNumber(table, write, 1.0);
                    table.post();
                }
            }
        };
    };

    const int a = table.fieldIndex("A"), y = table.fieldIndex("Y");
    bool ok = true;
    const RecodeRequest recode{"A", "Y",
                               "(0 = 1) (1 = 2) (2 = 3) (3 = 4) (4 = 5) (5..7 = 6) (8 = 7) (9 = 8) (10 = 9) (ELSE = 0)"};
    // The run stands left of && so that it is executed even after an earlier failure; the other
    // way round, a failed round would skip the later ones and time no work. One failure keeps ok
    // false.
    auto times = bestInterleaved(3, barePass({a}, y), [&] { ok = RunRecode(recode).error.isEmpty() && ok; });
    report("RECODE A INTO Y, 10 entries", times, 1.5, ok);

    ok = true;
    times = bestInterleaved(3, barePass({y}, y), [&] { ok = RunRank("Y").error.isEmpty() && ok; });
    report("RANK Y", times, 3.0, ok);

    ok = true;
    std::vector<int> reads{table.fieldIndex("G")};
    for (const char *name : {"A", "B", "C", "D", "E"})
        reads.push_back(table.fieldIndex(name));
    AggregateRequest agg;
    agg.variables = QStringList{"A", "B", "C", "D", "E"};
    agg.breaks = QStringList{"G"};
    for (AggregateStat s : {AggSum, AggMean, AggSD, AggMin, AggMax})
        agg.stats[std::size_t(s)] = true;
    agg.fileName = QString::fromStdString(dir + "/agg.kprj");
    // -1 because AGGREGATE puts its result in a file of its own, so the baseline has just the six
    // fields to read.
    times = bestInterleaved(3, barePass(reads, -1), [&] {
        QString error;
        ok = RunAggregate(agg, error) && ok;
    });
    report("AGGREGATE A..E BY G (1000 groups), 5 statistics", times, 3.0, ok);
    // Using the sum keeps the compiler from dropping the reads of the bare passes as dead code.
    if (sink == 42)
        std::printf(" ");

    // The table is closed before its folder is deleted, and the global variable list is emptied
    // because it would still describe that table.
    data.Table1.close();
    VarInfoList.clear();
    std::filesystem::remove_all(dir);
    return 0;
}
