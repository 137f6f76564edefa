// The frequency, multiple-response frequency, breakdown and one-way
// commands as scripts run them: a dialog run recorded with Record on
// replays to the same pages and chart pages.
#include "option_test_support.h"
#include "script_test_support.h"

#include "chartbook/chart_book.h"
#include "core/shell_services.h"
#include "notebook/frequency_handlers.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "recorded_lines.h"
#include "test_data_table.h"

#include <functional>
#include <memory>

namespace {

using Settings = std::function<void(OptionSet &)>;

// The tests here run a dialog handler while its command is recorded, then run the recorded lines
// as a script and compare both results. The 17 rows are built so that ranges, ties, text values,
// labels and missing codes all have something to act on.
class FrequencyScriptTest : public ReplayTest
{
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        openData("G,DOUBLE,8,0,NULL;Y,DOUBLE,8,1,NULL;NAME,CHAR,8;A,DOUBLE,8,0,NULL;B,DOUBLE,8,0,NULL");
        // Groups 0 and 4 have one row each. A range of 1 to 3 therefore drops the first and last
        // rows and keeps 15, in groups of 5, 6 and 4.
        const double g[] = {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4};
        const double y[] = {9.9, 12.1, 13.4, 11.8, 14.2, 12.9, 15.3, 14.8, 16.1, 15.7, 14.9, 16.4,
                            13.0, 13.9, 12.6, 14.4, 20.2};
        const char *names[] = {"pear", "fig", "apple", "fig"};
        // The cycles give uneven counts for the sorted tables: NAME has fig 8 times, pear 5 and
        // apple 4, while B has 9 ones and 8 twos.
        for (int i = 0; i < 17; ++i)
            data->append({{"G", N(g[i])},
                          {"Y", N(y[i])},
                          {"NAME", T(names[i % 4])},
                          {"A", N(1 + i % 3)},
                          {"B", N(1 + i % 2)}});
        data->var("G").ValueLabel = QStringList({"2 = 'Treated'"});
        // Every third row holds 3 in A, so 5 of the 17 values count as missing and 12 remain.
        data->var("A").Missing1 = "3";
    }

    // Each chart page's kind, axes, labels and data.
    static QStringList charts()
    {
        QStringList c;
        ChartBook &book = TheChartBook();
        // Pages, rows and columns all count from 1.
        for (int i = 1; i <= book.NbGPages(); ++i) {
            const GraphPage &p = *book.page(i);
            QStringList cells;
            for (int r = 1; r <= p.DataNbY; ++r)
                for (int k = 1; k <= p.DataNbX; ++k)
                    cells << QString::number(p.data(r, k), 'g', 17);
            // Labels and cells go into one arg call because both are then filled in a single pass;
            // in separate calls, a label containing something like %9 would be replaced by the
            // cells. The cells carry 17 digits, enough to tell any two doubles apart.
            c << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 | %8 | %9")
                     .arg(p.GraphType)
                     .arg(p.GXmin)
                     .arg(p.GXMax)
                     .arg(p.GXGap)
                     .arg(p.GYmin)
                     .arg(p.GYmax)
                     .arg(p.GYgap)
                     .arg(p.GLabels.join(u'/'), cells.join(u' '));
        }
        return c;
    }
};

// One dialog run on the fixed choice of G and Y. The settings function changes the handler's
// options in place of a user.
struct DialogRun
{
    const char *title;
    void (*handler)();
    Settings settings;
};

const DialogRun kRuns[] = {
    {"breakdown: range 1 to 3, detailed, box plot",
     Breakdown2Click,
     [](OptionSet &s) {
         s.setText("RangeFrom", "1");
         s.setText("RangeTo", "3");
         s.setItem("Statistics", 1);
         s.setChecked("GraphicBoxPlot", true);
     }},
    {"breakdown: brief, no chart", Breakdown2Click, [](OptionSet &s) { s.setChecked("GraphicBoxPlot", false); }},
    {"oneway: range, means, Tukey, both charts",
     Oneway1Click,
     [](OptionSet &s) {
         // As in the breakdown case, the range leaves out the single-row groups 0 and 4.
         s.setText("Value1", "1");
         s.setText("Value2", "3");
         s.setChecked("DescriptiveStats", true);
         s.setValue("ConfidenceWidth", 90);
         s.setItem("PostHoc", 3);
         s.setChecked("OnewayError", true);
         s.setChecked("OnewayBar", false);
         s.setChecked("LinkBars", true);
         s.setItem("Ebar1", 1);
         s.setChecked("OnewayDeviation", true);
     }},
    {"oneway: Newman-Keuls", Oneway1Click, [](OptionSet &s) { s.setItem("PostHoc", 2); }},
};

TEST_F(FrequencyScriptTest, RecordedRunsReplay)
{
    for (const DialogRun &r : kRuns) {
        // The title is attached to every failure below, which otherwise would not tell which entry
        // of the table was running.
        SCOPED_TRACE(r.title);
        expectRecordedRunReplays(r.handler, r.settings, {"G"}, {"Y"});
    }
}

// One run with its own variable lists. x and y are the two lists chosen before the handler starts,
// and recordedAs pins down how they are joined: FREQUENCY writes x and then y as one list, while
// MRESPONSE FREQUENCY writes y first and puts x after "by".
struct ListRun
{
    const char *title;
    const char *recordedAs;  // the command's first line
    void (*handler)();
    QStringList x, y;
    Settings settings;
};

const ListRun kListRuns[] = {
    {"frequency: table by descending count, percentiles, every chart",
     "FREQUENCY G Y NAME",
     Frequency1click,
     {"G"},
     {"Y", "NAME"},
     [](OptionSet &s) {
         s.setChecked("FrequencyTable", true);
         s.setItem("SortBy", 1);
         s.setItem("TypeOfSort", 1);
         s.setChecked("Percentiles", true);
         s.setValue("NbTiles", 5);
         s.setValue("ConfidenceWidth", 90);
         for (const char *chart : {"GraphicBarchart", "PieChart", "ParetoChart", "Ogive", "NormalPlot"})
             s.setChecked(chart, true);
         s.setValue("NbHisto", 7);
     }},
    {"frequency: no table, no statistics, nominal output suppressed",
     "FREQUENCY Y G",
     Frequency1click,
     {},
     {"Y", "G"},
     [](OptionSet &s) {
         s.setChecked("FrequencyTable", false);
         s.setChecked("Descriptive", false);
         s.setChecked("MaxNominal", true);
         // Y has 17 different values and G has five, so both are above this limit.
         s.setValue("MaxValue", 3);
         s.setChecked("GraphicBarchart", true);
     }},
    {"multiple responses: X group, single Y variables",
     "MRESPONSE FREQUENCY G NAME by A B",
     MultFreq1Click,
     {"A", "B"},
     {"G", "NAME"},
     [](OptionSet &s) {
         // The function meets two option sets in a multiple-response run: one that asks which
         // lists are groups and one with the table and chart options. The presence of IsMultX
         // tells them apart, and the early return keeps the frequency options away from the first
         // set.
         if (s.has("IsMultX")) {
             s.setChecked("IsMultX", true);
             return;
         }
         s.setChecked("FrequencyTable", true);
         s.setItem("TypeOfSort", 1);
         s.setChecked("GraphicBarchart", true);
     }},
    {"multiple responses: both lists groups, percentiles",
     "MRESPONSE FREQUENCY G NAME by A B",
     MultFreq1Click,
     {"A", "B"},
     {"G", "NAME"},
     [](OptionSet &s) {
         if (s.has("IsMultX")) {
             s.setChecked("IsMultX", true);
             s.setChecked("IsMultY", true);
             return;
         }
         s.setChecked("FrequencyTable", true);
         s.setChecked("Percentiles", true);
     }},
    {"multiple responses: single X variables, Y group, by count, every chart",
     "MRESPONSE FREQUENCY G B by A NAME",
     MultFreq1Click,
     {"A", "NAME"},
     {"G", "B"},
     [](OptionSet &s) {
         // IsMultX only identifies the option set here. It stays as it was, and the Y list alone
         // is made a group.
         if (s.has("IsMultX")) {
             s.setChecked("IsMultY", true);
             return;
         }
         s.setChecked("FrequencyTable", true);
         s.setItem("SortBy", 1);
         s.setChecked("PieChart", true);
         s.setChecked("ParetoChart", true);
         s.setChecked("Ogive", true);
         s.setChecked("NormalPlot", true);
     }},
    // the sort without the table still orders the bars
    {"frequency: no table, bars by descending count",
     "FREQUENCY NAME G",
     Frequency1click,
     {"NAME"},
     {"G"},
     [](OptionSet &s) {
         // For NAME, descending count means fig 8, pear 5, apple 4, which differs from
         // alphabetical order, so a sort lost in the replay would show in the chart data.
         s.setChecked("FrequencyTable", false);
         s.setItem("SortBy", 1);
         s.setItem("TypeOfSort", 1);
         s.setChecked("GraphicBarchart", true);
     }},
    {"multiple responses: X group only",
     "MRESPONSE FREQUENCY by A B G",
     MultFreq1Click,
     {"A", "B", "G"},
     {},
     [](OptionSet &s) {
         // The other option set is left untouched, so this run also covers a recording made
         // without any change to the frequency options.
         if (s.has("IsMultX"))
             s.setChecked("IsMultX", true);
     }},
    {"multiple responses: Y group only",
     "MRESPONSE FREQUENCY A B G",
     MultFreq1Click,
     {},
     {"A", "B", "G"},
     [](OptionSet &s) {
         if (s.has("IsMultY"))
             s.setChecked("IsMultY", true);
         else
             s.setChecked("FrequencyTable", true);
     }},
    {"multiple responses: no table, bars by ascending count",
     "MRESPONSE FREQUENCY NAME A",
     MultFreq1Click,
     {},
     {"NAME", "A"},
     [](OptionSet &s) {
         // Neither list is made a group, yet the return is still needed to keep the options below
         // out of this set.
         if (s.has("IsMultY"))
             return;
         s.setChecked("FrequencyTable", false);
         s.setItem("SortBy", 1);
         s.setChecked("GraphicBarchart", true);
     }},
};

// One list and the multiple-response groups read back as they were chosen.
TEST_F(FrequencyScriptTest, RecordedFrequencyRunsReplay)
{
    for (const ListRun &r : kListRuns) {
        SCOPED_TRACE(r.title);
        // Created inside the loop so each run has its own recorded lines. It must stay alive
        // through the replay, because the last check reads it again.
        RecordedLines recorder;
        // Pages and charts of the previous entry would otherwise be counted as part of this one.
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        TestDataTable::choose(r.x, r.y);
        dialogRun(r.handler, r.settings);
        // The lines, pages and charts are copied now, since the replay produces its own output in
        // the same notebook and chart book.
        const QStringList recorded = recorder.Lines();
        const QStringList dialogPages = pages();
        const QStringList dialogCharts = charts();
        // An empty result would make the comparisons below pass without proving anything, and
        // first() needs at least one recorded line.
        ASSERT_FALSE(dialogPages.isEmpty());
        ASSERT_FALSE(recorded.isEmpty());
        // X variables of multiple responses keep their list: "Y by X"
        EXPECT_EQ(recorded.first(), r.recordedAs);

        TheChartBook().DeleteAllCharts();
        // With no variables chosen, the replay can find them only in the recorded text.
        TestDataTable::choose({}, {});
        const QStringList replayed = runScript(recorded);
        EXPECT_TRUE(ShownErrors().isEmpty()) << qPrintable(ShownErrors().join('|'));
        EXPECT_EQ(replayed, dialogPages) << qPrintable(recorded.join('\n'));
        EXPECT_EQ(charts(), dialogCharts);
        // A replay must not record itself. If it did, the lines would appear a second time here.
        EXPECT_EQ(recorder.Lines(), recorded);
    }
}

} // namespace
