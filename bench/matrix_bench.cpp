// The matrix analyses over a table of 40 double variables made here with the
// table engine (one value in 64 left empty; F1 to F5 hold ten categories so
// that ties abound), against baselines measured in the same run:
//   CORRELATION square of F1..F40 (pairwise) and RELIABILITY of F1..F40 (all
//   boxes) against DESCRIPTIVES over the same 40 variables;
//   NPAR square tau-b of F1..F10 against one pair read (ReadVariablePairs)
//   plus one tau-b (CrosstabStatistics(2)) of the same pair.
//   build/bench/matrix_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "stats/core/crosstab.h"
#include "stats/core/descriptives.h"
#include "stats/more/association_matrix.h"
#include "stats/more/correlation_matrix.h"
#include "stats/more/reliability.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kFields = 40;

void makeTable(const std::string &path, std::uint32_t records)
{
    // about one value in 64 left empty; the first five fields hold codes 0-9
    writeGeneratedTable(path, doubleFieldDefinitions(kFields), records, kFields,
                        [](int f, std::uint64_t seed) -> std::optional<double> {
                            if ((seed >> 58) == 0)
                                return std::nullopt;
                            return f < 5 ? double((seed >> 33) % 10) : double(seed >> 40) / 1000.0;
                        });
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("matrix-bench");
    const std::string path = dir + "/m.dbf";
    std::printf("records: %u, fields: %d\n", records, kFields);
    std::printf("writing the table: %.2f s\n", seconds([&] { makeTable(path, records); }));

    xbase::Table table;
    table.open(path, true);
    QStringList names;
    std::vector<int> fields;
    for (const xbase::Field &f : table.fields()) {
        VarInfoList.append(NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f), FieldSizeOf(f), 3));
        fields.push_back(int(names.size()));
        names << QString::fromStdString(f.name);
    }
    SetAnalysisTable(&table);

    DescriptivesInput described;
    described.names = names;
    described.fields = fields;
    QStringList lines;
    const auto descriptives = [&] {
        lines.clear();
        PrintDescriptives(RunDescriptives(described), lines);
    };

    OptionSet correl(*FindDialogTable(QStringLiteral("opCorrel")));
    correl.setChecked("TypeOfMatrix_Square", true);
    correl.setChecked("PValue_Pvalue", true);
    CorrelationInput ci;
    ci.options = &correl;
    ci.rowNames = ci.colNames = names;
    ci.rowFields = ci.colFields = ci.chosenFields = fields;
    const auto correlation = [&] {
        lines.clear();
        PrintCorrelation(RunCorrelation(ci), lines);
    };

    OptionSet reliab(*FindDialogTable(QStringLiteral("opReliability")));
    for (const char *box : {"ItemStat", "ItemCorr", "VarCovar", "ItemTotal", "SplitHalf", "Cronbach"})
        reliab.setChecked(box, true);
    ReliabilityInput ri;
    ri.options = &reliab;
    ri.names = names;
    ri.fields = fields;
    ri.xCount = kFields / 2;
    const auto reliability = [&] {
        lines.clear();
        PrintReliability(RunReliability(ri), lines);
    };

    OptionSet npar(*FindDialogTable(QStringLiteral("opNpar")));
    npar.setItem("TypeNpar", 1);
    npar.setChecked("TypeOfMatrix_Square", true);
    npar.setChecked("Prob_Pvalue", true);
    NparMatrixInput ni;
    ni.options = &npar;
    ni.rowNames = ni.colNames = names.mid(0, 10);
    ni.rowFields = ni.colFields = ni.chosenFields = std::vector<int>(fields.begin(), fields.begin() + 10);
    const auto nparMatrix = [&] {
        lines.clear();
        PrintNparMatrix(RunNparMatrix(ni), lines);
    };
    double tau = 0;
    const auto onePair = [&] {
        ReadVariablePairs(0, 5);
        tau = CrosstabStatistics(2);
    };

    // Interleaved, the best of three each: the machine's load changes slowly.
    double base = 1e9, corr = 1e9, rel = 1e9, pair = 1e9, matrix = 1e9;
    for (int i = 0; i < 3; ++i) {
        base = std::min(base, seconds(descriptives));
        corr = std::min(corr, seconds(correlation));
        rel = std::min(rel, seconds(reliability));
        pair = std::min(pair, seconds(onePair));
        matrix = std::min(matrix, seconds(nparMatrix));
    }
    std::printf("DESCRIPTIVES of %d variables:              %.3f s\n", kFields, base);
    std::printf("CORRELATION square of %d, pairwise:        %.3f s  ratio %.2f (goal 5)\n", kFields, corr,
                corr / base);
    std::printf("RELIABILITY of %d items, all boxes:        %.3f s  ratio %.2f (goal 4)\n", kFields, rel, rel / base);
    std::printf("one pair read and its tau-b (%.4f):     %.3f s\n", tau, pair);
    std::printf("NPAR square tau-b of 10 variables:         %.3f s  ratio %.2f (goal 50)\n", matrix, matrix / pair);

    SetAnalysisTable(nullptr);
    table.close();
    std::filesystem::remove_all(dir);
    return 0;
}
