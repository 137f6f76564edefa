// Appending another data file and finding duplicates, over tables made here
// with the table engine, each against a baseline measured in the same run:
//   MATCH of N cases against an N-record source on one integer key, adding
//   5 doubles: against one pass reading the source's key and 5 fields plus
//   one pass writing 5 doubles per case from memory into a table of the
//   same layout (goal 2);
//   appending N records of 20 fields: against copyTo of the source (goal 2);
//   find duplicates on two keys over N cases: against one pass reading the
//   two key fields (goal 3).
//   build/bench/append_bench [records] [duplicates]
//   (default 1,000,000 records; writes into $TMPDIR; "duplicates" times
//   finding duplicates only, over more runs)
#include "core/startup_state.h"
#include "data/append_data.h"
#include "data/data_set.h"
#include "data/find_duplicates.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// ID (a permutation of 1..n), K1 and K2 (small integers), then `doubles`
// double fields named <prefix>1...
void makeTable(const std::string &path, std::uint32_t records, int doubles, const char *prefix, std::uint64_t seed)
{
    std::string definitions = "ID,INTEGER,NULL;K1,INTEGER,NULL;K2,INTEGER,NULL";
    for (int i = 1; i <= doubles; ++i)
        definitions += ";" + std::string(prefix) + std::to_string(i) + ",DOUBLE,8,2,NULL";
    xbase::Table::create(path, definitions);
    xbase::Table t;
    t.open(path);
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        // An odd multiplier makes a permutation of the record numbers.
        t.setNumber(0, double((std::uint64_t(r) * 2654435761u) % records + 1));
        nextRandom(seed);
        t.setNumber(1, double((seed >> 33) % 1000));
        nextRandom(seed);
        t.setNumber(2, double((seed >> 33) % 1000));
        for (int f = 0; f < doubles; ++f) {
            nextRandom(seed);
            t.setNumber(3 + f, double((seed >> 40) % 100000) / 100);
        }
        t.post();
    }
    t.close();
}

void report(const char *title, double bare, double run, double goal, bool ok)
{
    std::printf("%-60s bare %.3f s, run %.3f s, ratio %.2f (goal %.1f)%s\n", title, bare, run, run / bare, goal,
                ok && run / bare <= goal ? "" : "  FAILED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("append-bench");
    startStateIn(dir);
    std::printf("records: %u\n", records);
    const std::string master = dir + "/master.dbf", work = dir + "/NtrProj.dbf", source = dir + "/using.dbf",
                      wide = dir + "/wide.dbf", empty = dir + "/empty.dbf", copy = dir + "/copy.dbf",
                      shaped = dir + "/shaped.dbf";
    const bool duplicatesOnly = argc > 2 && std::string(argv[2]) == "duplicates";
    std::printf("writing the tables: %.2f s\n", seconds([&] {
                    makeTable(wide, records, 17, "W", 3);
                    if (duplicatesOnly)
                        return;
                    makeTable(master, records, 0, "A", 1);
                    makeTable(source, records, 5, "V", 2);
                    makeTable(empty, 0, 17, "W", 3);
                    makeTable(shaped, records, 5, "V", 4);
                }));

    DataSet &data = TheDataSet();
    const auto openWork = [&](const std::string &from) {
        if (data.Table1.isOpen())
            data.Table1.close();
        VarInfoList.clear();
        std::filesystem::copy_file(from, work, std::filesystem::copy_options::overwrite_existing);
        DataFileName = QString::fromStdString(work);
        data.Table1.open(work);
        data.refreshFieldList();
        describeFields(data.Table1, 2);
    };

    // ---- MATCH ---------------------------------------------------------------------------
    double bare = 1e300, run = 1e300;
    bool ok = true;
    for (int i = 0; i < (duplicatesOnly ? 0 : 3); ++i) {
        bare = std::min(bare, seconds([&] {
                            xbase::Table src;
                            src.open(source, true);
                            std::vector<double> values;
                            values.reserve(std::size_t(records) * 6);
                            for (src.first(); !src.eof(); src.next())
                                for (int f : {0, 3, 4, 5, 6, 7}) {
                                    double v = 0;
                                    src.getNumber(f, v);
                                    values.push_back(v);
                                }
                            xbase::Table out;
                            out.open(shaped);
                            std::size_t k = 0;
                            for (out.first(); !out.eof(); out.next(), k += 6) {
                                for (int f = 0; f < 5; ++f)
                                    out.setNumber(3 + f, values[k + 1 + std::size_t(f)]);
                                out.post();
                            }
                        }));
        openWork(master);
        run = std::min(run, seconds([&] {
                           AppendSource src;
                           ok = src.open(QString::fromStdString(source)).isEmpty() && ok;
                           const MatchResult r = MatchVariables(src, {"ID"}, {"V1", "V2", "V3", "V4", "V5"});
                           ok = r.error.isEmpty() && r.matched == records && ok;
                       }));
    }
    if (!duplicatesOnly)
        report("MATCH on one integer key, 5 doubles added", bare, run, 2.0, ok);

    // ---- Append cases ----------------------------------------------------------------------
    bare = run = 1e300;
    ok = true;
    for (int i = 0; i < (duplicatesOnly ? 0 : 3); ++i) {
        bare = std::min(bare, seconds([&] {
                            xbase::Table src;
                            src.open(wide, true);
                            src.copyTo(copy);
                        }));
        openWork(empty);
        run = std::min(run, seconds([&] {
                           const AppendCasesResult r = AppendCasesFromFile(QString::fromStdString(wide));
                           ok = r.error.isEmpty() && r.appended == records && ok;
                       }));
    }
    if (!duplicatesOnly)
        report("Append cases, 20 fields", bare, run, 2.0, ok);

    // ---- Find duplicates --------------------------------------------------------------------
    openWork(wide);
    double sink = 0;
    ok = true;
    const auto times = bestInterleaved(
        duplicatesOnly ? 15 : 3,
        [&] {
            xbase::Table &t = data.Table1;
            for (t.first(); !t.eof(); t.next()) {
                double a = 0, b = 0;
                t.getNumber(1, a);
                t.getNumber(2, b);
                sink += a + b;
            }
        },
        [&] {
            data.Table1.clearOrder();
            ok = FindDuplicates({"K1", "K2"}).error.isEmpty() && ok;
            data.Table1.clearOrder();
        });
    report("Find duplicates on two integer keys", times[0], times[1], 3.0, ok);
    if (sink == 42)
        std::printf(" ");

    data.Table1.close();
    VarInfoList.clear();
    std::filesystem::remove_all(dir);
    return 0;
}
