// The breakdown and one-way commands as scripts run them: a dialog run
// recorded with Record on replays to the same pages and chart pages.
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

class FrequencyScriptTest : public StartedStateTest
{
protected:
    void SetUp() override
    {
        StartedStateTest::SetUp();
        data = std::make_unique<TestDataTable>("G,DOUBLE,8,0,NULL;Y,DOUBLE,8,1,NULL");
        const double g[] = {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4};
        const double y[] = {9.9, 12.1, 13.4, 11.8, 14.2, 12.9, 15.3, 14.8, 16.1, 15.7, 14.9, 16.4,
                            13.0, 13.9, 12.6, 14.4, 20.2};
        for (int i = 0; i < 17; ++i)
            data->append({{"G", N(g[i])}, {"Y", N(y[i])}});
        DataFileName = QString::fromStdString(data->table.path());
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        ShellHooks = ShellServices();
        OptionApplication = OptionApplicationHooks();
        RecordedOptions.clear();
        ScriptOptions.clear();
    }
    void TearDown() override
    {
        OptionApplication = OptionApplicationHooks();
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        data.reset();
        StartedStateTest::TearDown();
    }

    static void dialogRun(void (*handler)(), const Settings &settings)
    {
        ScriptRunning = false;
        OptionApplication.showDialog = [settings](OptionSet &s) {
            settings(s);
            return true;
        };
        handler();
        OptionApplication.showDialog = nullptr;
    }
    static QStringList pages()
    {
        QStringList p;
        const NotebookModel &m = TheNotebook();
        for (int i = 0; i < m.count(); ++i)
            if (!m.item(i).isTab)
                p << m.item(i).title + "\n" + m.item(i).content;
        return p;
    }

    std::unique_ptr<TestDataTable> data;
};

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
        SCOPED_TRACE(r.title);
        RecordedLines recorder;
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        TestDataTable::choose({"G"}, {"Y"});
        dialogRun(r.handler, r.settings);
        const QStringList recorded = recorder.Lines();
        const QStringList dialogPages = pages();
        const int charts = TheChartBook().NbGPages();
        ASSERT_FALSE(dialogPages.isEmpty());
        ASSERT_FALSE(recorded.isEmpty());

        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        TestDataTable::choose({}, {});
        InteractionService::instance().clearShownBoxes();
        ScriptText source(recorded);
        RunScriptSource(source, kRunAll, QString());
        EXPECT_TRUE(ShownErrors().isEmpty()) << qPrintable(ShownErrors().join('|'));
        EXPECT_EQ(pages(), dialogPages) << qPrintable(recorded.join('\n'));
        EXPECT_EQ(TheChartBook().NbGPages(), charts);
        EXPECT_EQ(recorder.Lines(), recorded);  // a script run records nothing
    }
}

} // namespace
