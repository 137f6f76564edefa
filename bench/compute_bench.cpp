// COMPUTE and XCOMPUTE over a table of 20 doubles made here with the table
// engine, each against a bare pass that reads the formula's fields and
// writes a constant into the target through the same store call, measured
// in the same run (best of three, interleaved).
//   build/bench/compute_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/analysis_data.h"
#include "analysis/transformations.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// The makeTable definitions put these fields first, as indices 0 to 19, so A, B, X, Y and S follow
// at 20 to 24.
constexpr int kFields = 20;

void makeTable(const std::string &path, std::uint32_t records)
{
    // The generated definitions end with ";", so the named fields can be appended directly.
    // Filling kFields + 3 = 23 fields covers F1 to F20, A, B and X; the targets Y and S start out
    // NULL.
    writeGeneratedTable(path,
                        doubleFieldDefinitions(kFields) +
                            "A,DOUBLE,8,2,NULL;B,DOUBLE,8,2,NULL;X,DOUBLE,8,2,NULL;Y,DOUBLE,8,2,NULL;S,CHAR,10",
                        records, kFields + 3, [](int, std::uint64_t seed) -> std::optional<double> {
                            // The shift leaves 24 bits, 0 to 16777215, so values run from 1.0 to
                            // about 168.77: LN(B) always gets a positive argument, and A > 50
                            // holds for roughly 70 % of the records, so both branches run.
                            return 1.0 + static_cast<double>(seed >> 40) / 100000.0;
                        });
}

struct Case
{
    const char *title;
    TransformRequest request;
    std::vector<const char *> reads;  // the fields the baseline reads
    // Makes the baseline store text instead of a number; it must agree with request.text and with
    // the type of the target field.
    bool text = false;
    double target = 0;                // the ratio asked for
};

} // namespace

int main(int argc, char **argv)
{
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("compute-bench");
    const std::string path = dir + "/NtrProj.dbf";
    std::printf("records: %u, fields: %d doubles and the formulas' fields\n", records, kFields);
    std::printf("writing the table: %.2f s\n", seconds([&] { makeTable(path, records); }));

    // The data set as an open data file: the table, its dictionary.
    DataSet &data = TheDataSet();
    // Opened for writing, since both the baseline and the transformation store into this table.
    data.Table1.open(path);
    data.refreshFieldList();
    DataFileName = QString::fromStdString(path);
    describeFields(data.Table1, 2);
    xbase::Table &table = data.Table1;

    // A null condition gives an unconditional request, and a null elseText becomes an empty
    // string.
    const auto request = [](bool text, const char *target, const char *condition, const char *thenText,
                            const char *elseText) {
        TransformRequest r;
        r.text = text;
        r.target = target;
        r.conditional = condition != nullptr;
        r.ifText = condition ? condition : "";
        r.thenText = thenText;
        r.elseText = elseText ? elseText : "";
        return r;
    };
    const Case cases[] = {
        {"COMPUTE Y = A * 2 + LN(B)", request(false, "Y", nullptr, "A * 2 + LN(B)", nullptr), {"A", "B"}, false, 1.5},
        {"COMPUTE Y IF A > 50 THEN A * 2 ELSE B / 3", request(false, "Y", "A > 50", "A * 2", "B / 3"), {"A", "B"},
         false, 2.0},
        {"COMPUTE Y = X - VMEAN(X)", request(false, "Y", nullptr, "X - VMEAN(X)", nullptr), {"X"}, false, 2.5},
        {"XCOMPUTE S = STR(A,10,2)", request(true, "S", nullptr, "STR(A,10,2)", nullptr), {"A"}, true, 2.5},
    };

    for (const Case &c : cases) {
        // Field positions are looked up once here, so the timed baseline does no search by name.
        std::vector<int> reads;
        for (const char *name : c.reads)
            reads.push_back(table.fieldIndex(name));
        const int target = table.fieldIndex(c.request.target.toStdString());
        // Summing the values read, and testing the sum after the timing, keeps the compiler from
        // dropping the reads.
        double sink = 0;
        auto bare = [&] {
            for (table.first(); !table.eof(); table.next()) {
                for (const int f : reads) {
                    double v;
                    // v is uninitialised until getNumber succeeds, so it is added only then.
                    if (table.getNumber(f, v))
                        sink += v;
                }
                if (c.text)
                    StoreText(table, target, "1");
                else
                    StoreNumber(table, target, 1.0);
                table.post();
            }
        };
        // Carries over all three runs: a single error or unstored value marks the case FAILED. The
        // ratio is only printed beside its goal.
        bool ok = true;
        auto run = [&] {
            const TransformRunResult r = RunTransform(c.request);
            ok = ok && r.ran && r.error.isEmpty() && r.notStored == 0;
            if (!r.error.isEmpty())
                std::printf("error: %s\n", qPrintable(r.error));
        };
        // Each round runs bare first, so the transformation overwrites the constant in the target
        // rather than its own earlier results.
        const auto [bareTime, runTime] = bestInterleaved(3, bare, run);
        std::printf("%-45s bare %.3f s, run %.3f s, ratio %.2f (goal %.1f)%s\n", c.title, bareTime, runTime,
                    runTime / bareTime, c.target, ok ? "" : "  FAILED");
        if (sink == 42)
            std::printf(" ");
    }

    // The table is closed before its folder is deleted.
    data.Table1.close();
    VarInfoList.clear();
    std::filesystem::remove_all(dir);
    return 0;
}
