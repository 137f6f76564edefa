// The nonparametric tests over 1,000,000 records of a table made here with
// the table engine (G codes 1 to 10, G4000 codes 1 to 4000, X and Y with one
// decimal, so many ties, A to E), each engine with its report timed once
// the case matrix is filled, against std::sort of a copy of the Y values in
// the same run; Friedman over A to E (its whole pass) against DESCRIPTIVES
// over the same five. Best of three each.
//   build/bench/nonparametric_bench [records]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/shared_flags.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "stats/core/descriptives.h"
#include "stats/more/npar_group_tests.h"
#include "stats/more/npar_tests.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The seed is fixed, so two runs with the same record count get the same table. The fields are
// declared NULL, but every record gets a value in all nine, so the table holds no missing values.
void makeTable(const std::string &path, std::uint32_t records)
{
    xbase::Table::create(path, "G,DOUBLE,8,0,NULL;G4000,DOUBLE,8,0,NULL;X,DOUBLE,8,1,NULL;Y,DOUBLE,8,1,NULL;"
                               "A,DOUBLE,8,1,NULL;B,DOUBLE,8,1,NULL;C,DOUBLE,8,1,NULL;D,DOUBLE,8,1,NULL;"
                               "E,DOUBLE,8,1,NULL");
    xbase::Table t;
    t.open(path);
    std::uint64_t seed = 42;
    // seed is captured by reference, so each call moves the sequence on. Changing the order or
    // number of the draws below changes every later value.
    const auto next = [&seed] { return nextRandom(seed) >> 33; };
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        t.setNumber(0, double(next() % 10 + 1));
        t.setNumber(1, double(next() % 4000 + 1));
        // Fields 2 to 8 are X, Y and A to E. A draw of 457 after the remainder gives 45.7. Only
        // 1,000 values from 0.0 to 99.9 are possible, so a million records hold about 1,000 cases
        // of each.
        for (int f = 2; f <= 8; ++f)
            t.setNumber(f, double(next() % 1000) / 10.0);
        t.post();
    }
    t.close();
}

// The best of three timings of `work`, each after `setUp` (not timed).
double bestAfter(const std::function<void()> &setUp, const std::function<void()> &work)
{
    // Larger than any real timing, so the first run replaces it.
    double t = 1e9;
    for (int i = 0; i < 3; ++i) {
        setUp();
        t = std::min(t, seconds(work));
    }
    return t;
}

} // namespace

// The engines from Mann-Whitney to chi-square work on matrices read before the clock starts, so
// reading the table is no part of their times. Friedman and DESCRIPTIVES at the end are given
// field numbers instead and go through the table within theirs.
int main(int argc, char **argv)
{
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("npar-bench");
    const std::string path = dir + "/n.dbf";
    std::printf("records: %u\n", records);
    std::printf("writing the table: %.2f s\n", seconds([&] { makeTable(path, records); }));

    xbase::Table table;
    openAnalysisTable(table, path);
    // FindDialogTable's result is dereferenced at once, so each name must be one it knows.
    const auto options = [](const char *instance) { return OptionSet(*FindDialogTable(QLatin1String(instance))); };
    OptionSet mann = options("OpMann"), wilcox = options("OpWilcox"), kw = options("OpKW"),
              median = options("OpMedian"), ks2 = options("OpKS2"), moses = options("OpMoses"),
              runs = options("opRuns"), chi = options("opChisquare");
    // G has ten evenly drawn codes, so groups 1 and 2 together hold about a fifth of the records.
    mann.setText("Value1", "1");
    mann.setText("Value2", "2");
    ks2.setText("Value1", "1");
    ks2.setText("Value2", "2");
    moses.setText("Value1", "1");
    moses.setText("Value2", "2");
    // The range takes in the codes 1 to 10 as well as 1 to 4000, so one set of options serves both
    // Kruskal-Wallis runs.
    kw.setText("Value1", "-32760");
    kw.setText("Value2", "32760");
    median.setChecked("Type_Extended", true);
    median.setText("Value1", "-32760");
    median.setText("Value2", "32760");
    runs.setItem("Cutoff", 1);

    // The pairs (G, Y), (G4000, Y), (X, Y) and the values of Y, read once.
    ReadVariablePairs(0, 3);
    // CaseData and CaseCount are shared and describe the latest read only. The matrix and its
    // count must be taken together, before the next read replaces them.
    vmatrix byG = *CaseData;
    const std::int64_t countG = CaseCount;
    ReadVariablePairs(1, 3);
    vmatrix byG4000 = *CaseData;
    const std::int64_t count4000 = CaseCount;
    ReadVariablePairs(2, 3);
    vmatrix xy = *CaseData;
    const std::int64_t countXY = CaseCount;
    // Field numbers start at 0, so 3 is Y. This read fills one column, where the pair reads fill
    // two.
    ReadVariableValues(3);
    vmatrix yValues = *CaseData;
    const std::int64_t countY = CaseCount;
    std::vector<double> ys(static_cast<std::size_t>(countY));
    // Matrix rows and columns count from 1 and the vector from 0, so row 1 goes to ys[0].
    for (std::int64_t i = 1; i <= countY; ++i)
        ys[std::size_t(i - 1)] = yValues.GetValue(i, 1);

    std::vector<double> copy;
    // The copy is renewed before each run. Otherwise the second and third runs would sort values
    // already in order, and the baseline would no longer stand for unsorted data.
    const double baseline = bestAfter([&] { copy = ys; }, [&] { std::sort(copy.begin(), copy.end()); });
    std::printf("baseline std::sort of %lld values: %.3f s\n", static_cast<long long>(countY), baseline);

    vmatrix work;
    QStringList lines;
    // Times one engine on its own matrix and prints the ratio to the sort. The input is built once
    // for the three runs, because it points at work, which is refilled in place.
    const auto engine = [&](const char *name, const vmatrix &source, std::int64_t count, OptionSet &set,
                            const std::function<void(const NparInput &)> &run) {
        NparInput input;
        input.options = &set;
        input.xName = "G";
        input.yName = "Y";
        input.cases = &work;
        input.caseCount = count;
        const double t = bestAfter(
            [&] {
                // The engine gets a pointer to work and could reorder or change it, so each run
                // starts again from the untouched source. Copying outside the timed part keeps its
                // cost out of the ratio.
                work = source;
                lines.clear();
            },
            [&] { run(input); });
        std::printf("%-34s %.3f s  ratio %.2f\n", name, t, t / baseline);
    };
    engine("Mann-Whitney (G 1 and 2)", byG, countG, mann,
           [&](const NparInput &in) { PrintMannWhitney(RunMannWhitney(in), lines); });
    engine("Wilcoxon (X, Y)", xy, countXY, wilcox, [&](const NparInput &in) { PrintWilcoxon(RunWilcoxon(in), lines); });
    engine("Kruskal-Wallis (10 codes)", byG, countG, kw,
           [&](const NparInput &in) { PrintKruskalWallis(RunKruskalWallis(in), lines); });
    // The records and options are those of the run before; only the number of groups differs. A
    // million records give about 250 to a code here against 100,000 there, so the two times show
    // what many groups cost.
    engine("Kruskal-Wallis (4000 codes)", byG4000, count4000, kw,
           [&](const NparInput &in) { PrintKruskalWallis(RunKruskalWallis(in), lines); });
    engine("extended median (4000 codes)", byG4000, count4000, median,
           [&](const NparInput &in) { PrintMedianTest(RunMedianTest(in), lines); });
    engine("KS two samples (G 1 and 2)", byG, countG, ks2,
           [&](const NparInput &in) { PrintKSTwoSamples(RunKSTwoSamples(in), lines); });
    engine("Moses (G 1 and 2)", byG, countG, moses,
           [&](const NparInput &in) { PrintMosesTest(RunMosesTest(in), lines); });
    engine("runs by median (Y)", yValues, countY, runs, [&](const NparInput &in) { PrintRunsTest(RunRunsTest(in), lines); });
    // G4000 as one variable: 4000 categories
    vmatrix g4000Values(count4000 + 1, 1, 0.0);
    // Column 1 holds the first field named in the pair read, here G4000. The loop runs to
    // count4000, and the matrix has one row more than that.
    for (std::int64_t i = 1; i <= count4000; ++i)
        g4000Values.SetValue(i, 1, byG4000.GetValue(i, 1));
    engine("chi-square (4000 values)", g4000Values, count4000, chi,
           [&](const NparInput &in) { PrintChiSquareTest(RunChiSquareTest(in), lines); });

    // Friedman's pass over A to E against DESCRIPTIVES over the same five.
    FriedmanInput friedman;
    DescriptivesInput descriptives;
    // Fields 4 to 8 are A to E. Both inputs are filled in the same loop, so the two procedures
    // work on the same variables in the same order.
    for (int f = 4; f <= 8; ++f) {
        const QString name = QString::fromStdString(table.fields()[std::size_t(f)].name);
        friedman.names << name;
        friedman.fields.push_back(f);
        // An empty caption for each field keeps the three lists equally long.
        friedman.captions.push_back(QString());
        descriptives.names << name;
        descriptives.fields.push_back(f);
    }
    // StopRequested is a shared flag, cleared before each run so that a stop left over from
    // earlier cannot carry into the timing.
    const double friedmanTime = bestAfter([] { StopRequested = false; }, [&] {
        lines.clear();
        PrintFriedman(RunFriedman(friedman), lines);
    });
    // Only the computation is timed here, while Friedman's time includes printing its report.
    const double descTime = bestAfter([] { StopRequested = false; }, [&] { RunDescriptives(descriptives); });
    std::printf("Friedman over A to E: %.3f s, DESCRIPTIVES %.3f s, ratio %.2f\n", friedmanTime, descTime,
                friedmanTime / descTime);

    // The analysis code must let go of the table before it is closed, and the table is closed
    // before its folder is deleted.
    SetAnalysisTable(nullptr);
    table.close();
    std::filesystem::remove_all(dir);
    // The ratios are only printed and no limit is tested, so 0 means just that the run reached its
    // end.
    return 0;
}
