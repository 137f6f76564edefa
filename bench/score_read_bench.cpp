// Scores read back from outside programs into a data file of N records,
// each against a pass writing one double per record into a table of the
// same layout, measured in the same run (goal 3):
//   "SCORES.{" of N lines (case number, tab, score) into SCORE;
//   a factor-score file of N lines of two factors into F1 and F2 (the
//   variables dropped and added again by the read).
//   build/bench/score_read_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "core/startup_state.h"
#include "data/data_set.h"
#include "data/factor_scores.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "stats/more/item_bridge.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A line passes when the read succeeded and the ratio is within the goal: bare 1.0 s and run 3.2 s
// give 3.2, above 3, and print FAILED.
void report(const char *title, double bare, double run, double goal, bool ok)
{
    std::printf("%-60s bare %.3f s, run %.3f s, ratio %.2f (goal %.1f)%s\n", title, bare, run, run / bare, goal,
                ok && run / bare <= goal ? "" : "  FAILED");
}

// The file is opened without text mode, so the CR LF endings reach the disk unchanged, and it is
// closed when f goes out of scope, before a reader opens it.
void writeText(const std::string &path, const std::string &text)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.data(), qint64(text.size()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("score-read-bench");
    startStateIn(dir);
    std::printf("records: %u\n", records);
    const std::string master = dir + "/master.dbf", work = dir + "/NtrProj.dbf", shaped = dir + "/shaped.dbf",
                      itemScores = dir + "/SCORES.{", factorScores = dir + "/TOL2EFA.USC";
    std::string items, factors = "SCORES 2\r\nF1 F2\r\n";
    std::printf("writing the tables and files: %.2f s\n", seconds([&] {
                    writeGeneratedTable(master, "ID,INTEGER,NULL", records, 1,
                                        [](int, std::uint64_t seed) { return double(seed >> 40); });
                    writeGeneratedTable(shaped, "ID,INTEGER,NULL;SCORE,DOUBLE,8,0,NULL", records, 1,
                                        [](int, std::uint64_t seed) { return double(seed >> 40); });
                    std::uint64_t seed = 7;
                    // Case numbers start at 1. std::to_string writes six decimals, so a drawn 1500
                    // becomes 1.500000 in a; b is negated, so the factor file carries negative
                    // scores too. Both files use a as their first score.
                    for (std::uint32_t r = 1; r <= records; ++r) {
                        nextRandom(seed);
                        const std::string a = std::to_string(double(seed >> 40) / 1000);
                        nextRandom(seed);
                        const std::string b = std::to_string(-double(seed >> 40) / 1000);
                        items += std::to_string(r) + '\t' + a + "\r\n";
                        factors += std::to_string(r) + ' ' + a + ' ' + b + "\r\n";
                    }
                    writeText(factorScores, factors);
                }));

    DataSet &data = TheDataSet();
    // Gives a round a fresh copy of the master, which has ID alone, so that a read does not start
    // from variables a former round added. The open table is closed and its descriptions are
    // dropped before the file beneath it is replaced.
    const auto openWork = [&] {
        if (data.Table1.isOpen())
            data.Table1.close();
        VarInfoList.clear();
        // From the second round on the copy already exists; without overwrite_existing, copy_file
        // would throw.
        std::filesystem::copy_file(master, work, std::filesystem::copy_options::overwrite_existing);
        DataFileName = QString::fromStdString(work);
        data.Table1.open(work);
        data.refreshFieldList();
        describeFields(data.Table1, 2);
    };
    const auto writeOneDouble = [&](int fields) {
        xbase::Table out;
        out.open(shaped);
        double v = 0;
        for (out.first(); !out.eof(); out.next()) {
            // Field 1 is SCORE, after ID at 0. fields counts the stores per record, which go to
            // that same field; v grows by 0.5, so the stored values differ.
            for (int f = 0; f < fields; ++f)
                out.setNumber(1, v += 0.5);
            out.post();
        }
    };

    double bare = 1e300, run = 1e300;
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        bare = std::min(bare, seconds([&] { writeOneDouble(1); }));
        // Restoring the table and rewriting the score file happen outside seconds(), so the time
        // covers the read alone.
        openWork();
        writeText(itemScores, items);
        run = std::min(run, seconds([&] { ok = ReadItemScores(QString::fromStdString(itemScores)) && ok; }));
    }
    report("SCORES.{ into SCORE", bare, run, 3.0, ok);

    bare = run = 1e300;
    ok = true;
    for (int i = 0; i < 3; ++i) {
        // The baseline remains one double per record although the read fills two factors, so the
        // goal of 3 leaves less room per value than it does for SCORE.
        bare = std::min(bare, seconds([&] { writeOneDouble(1); }));
        openWork();
        run = std::min(run, seconds([&] { ok = GetFactorScore(QString::fromStdString(factorScores)) && ok; }));
    }
    report("Factor scores of two factors into F1 and F2", bare, run, 3.0, ok);

    if (data.Table1.isOpen())
        data.Table1.close();
    FinaliseStartupState();
    std::filesystem::remove_all(dir);
    return 0;
}
