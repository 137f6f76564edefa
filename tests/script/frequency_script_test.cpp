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

class FrequencyScriptTest : public ReplayTest
{
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        openData("G,DOUBLE,8,0,NULL;Y,DOUBLE,8,1,NULL");
        const double g[] = {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4};
        const double y[] = {9.9, 12.1, 13.4, 11.8, 14.2, 12.9, 15.3, 14.8, 16.1, 15.7, 14.9, 16.4,
                            13.0, 13.9, 12.6, 14.4, 20.2};
        for (int i = 0; i < 17; ++i)
            data->append({{"G", N(g[i])}, {"Y", N(y[i])}});
    }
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
        expectRecordedRunReplays(r.handler, r.settings, {"G"}, {"Y"});
    }
}

} // namespace
