// MULTREG with every variable entered (19 X, 1 Y) over a table made here
// with the table engine, against a bare pass reading the same 20 fields as
// doubles through the same engine, in the same run (best of five each).
// Residual analysis off; the default options (a second pass for the
// residual caseplot and chart) as a second ratio.
//   build/bench/regression_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "stats/core/regression.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kFields = 20;

// Fields 0 to 18 are the X and the last is Y, a weighted sum of the X plus noise. X stays below
// 16,778 while the noise can reach 1,048,575, so the fit is far from exact.
void makeTable(const std::string &path, std::uint32_t records)
{
    xbase::Table::create(path, doubleFieldDefinitions(kFields));
    xbase::Table t;
    t.open(path);
    std::uint64_t seed = 42;
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        double y = 0;
        for (int f = 0; f < kFields - 1; ++f) {
            nextRandom(seed);
            const double x = static_cast<double>(seed >> 40) / 1000.0;
            t.setNumber(f, x);
            // The weight is -1 for field 0, 0 for field 1, 1 for field 2 and -1 again for field 3,
            // so six of the 19 X have no part in Y.
            y += (f % 3 - 1) * x;
        }
        nextRandom(seed);
        t.setNumber(kFields - 1, y + static_cast<double>(seed >> 44));
        t.post();
    }
    t.close();
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("regression-bench");
    const std::string path = dir + "/d.dbf";
    std::printf("records: %u, fields: %d\n", records, kFields);
    std::printf("writing the table: %.2f s\n", seconds([&] { makeTable(path, records); }));

    xbase::Table table;
    openAnalysisTable(table, path, 3);

    OptionSet opt(*FindDialogTable(QStringLiteral("opMultRegress")));
    opt.setItem(QStringLiteral("Method"), MethodAll);
    RegressionInput input;
    input.options = &opt;
    input.multiple = true;
    // Field indexes count from 0 and names from 1, so index 0 is F1 and Y, at index 19, is F20.
    // The X share entry order 1.
    for (int f = 0; f < kFields - 1; ++f) {
        input.xFields.push_back(f);
        input.xNames << QStringLiteral("F%1").arg(f + 1);
        input.entryOrder.push_back(1);
    }
    input.yField = kFields - 1;
    input.yName = QStringLiteral("F%1").arg(kFields);
    input.caseTestFields = input.xFields;
    input.caseTestFields.push_back(input.yField);

    double sum = 0;
    auto barePass = [&] {
        for (table.first(); !table.eof(); table.next())
            for (int f = 0; f < kFields; ++f) {
                double v;
                if (table.getNumber(f, v))
                    sum += v;
            }
    };
    QStringList lines;
    auto run = [&] { lines = RunRegression(input).lines; };
    // input holds a pointer to opt, so a switch made here reaches the next run without building
    // the input again. Outliers gets the same text either way, so the two plots are what differs.
    const auto residuals = [&](bool on) {
        for (const char *name : {"CasePlot", "ResScatGraphic"})
            opt.setChecked(QLatin1String(name), on);
        opt.setText(QStringLiteral("Outliers"), QStringLiteral("3"));
    };
    double bare = 1e9, fit = 1e9, withResiduals = 1e9;
    // The three timings take turns within a round, so a slow spell of the machine tends to touch
    // them alike, and the minimum drops disturbed rounds. The switches are set outside the timed
    // calls.
    for (int i = 0; i < 5; ++i) {
        bare = std::min(bare, seconds(barePass));
        residuals(false);
        fit = std::min(fit, seconds(run));
        residuals(true);
        withResiduals = std::min(withResiduals, seconds(run));
    }
    std::printf("bare pass reading %d doubles a record:     %.3f s\n", kFields, bare);
    std::printf("MULTREG ALL, residual analysis off:         %.3f s  ratio %.2f\n", fit, fit / bare);
    std::printf("MULTREG ALL, caseplot and residual chart:   %.3f s  ratio %.2f\n", withResiduals,
                withResiduals / bare);
    if (sum == 42)
        std::printf(" ");
    // lines holds the last run, the one with residuals on. value(0) yields an empty string if no
    // line matches, where plain indexing would go out of range.
    std::printf("%s\n", qPrintable(lines.filter(QStringLiteral("Multiple R Square")).value(0)));

    // The analysis code is detached first, because table is local to main and is closed next.
    SetAnalysisTable(nullptr);
    table.close();
    std::filesystem::remove_all(dir);
    return 0;
}
