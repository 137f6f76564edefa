// DESCRIPTIVES over 20 double variables of a table made here with the
// table engine, against a bare pass reading the same 20 fields as doubles
// through the same engine, measured in the same run (best of three each).
//   build/bench/descriptives_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "stats/core/descriptives.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kFields = 20;

void makeTable(const std::string &path, std::uint32_t records)
{
    // about one value in 64 left NULL, so the missing tests do work
    writeGeneratedTable(path, doubleFieldDefinitions(kFields), records, kFields,
                        [](int, std::uint64_t seed) -> std::optional<double> {
                            if ((seed >> 58) == 0)
                                return std::nullopt;
                            return static_cast<double>(seed >> 40) / 1000.0;
                        });
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("descriptives-bench");
    const std::string path = dir + "/d.dbf";
    std::printf("records: %u, fields: %d\n", records, kFields);
    std::printf("writing the table: %.2f s\n", seconds([&] { makeTable(path, records); }));

    xbase::Table table;
    table.open(path, true);
    describeFields(table, 3);
    QStringList names;
    for (const xbase::Field &f : table.fields())
        names << QString::fromStdString(f.name);
    SetAnalysisTable(&table);
    DescriptivesInput input;
    input.names = names;
    for (int f = 0; f < kFields; ++f)
        input.fields.push_back(f);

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
    auto descriptivesPass = [&] {
        lines.clear();
        PrintDescriptives(RunDescriptives(input), lines);
    };
    const auto [bare, descriptives] = bestInterleaved(5, barePass, descriptivesPass);
    std::printf("bare pass reading %d doubles a record: %.3f s\n", kFields, bare);
    std::printf("RunDescriptives over %d variables:      %.3f s\n", kFields, descriptives);
    std::printf("ratio: %.2f\n", descriptives / bare);
    if (sum == 42)
        std::printf(" ");
    std::printf("%s\n", qPrintable(lines.value(1)));

    SetAnalysisTable(nullptr);
    table.close();
    std::filesystem::remove_all(dir);
    return 0;
}
