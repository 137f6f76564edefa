#include "notebook/frequency_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_loops.h"
#include "notebook/command_table.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/core/breakdown.h"
#include "stats/core/oneway.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kBreakdownType = CodeOf(AnalysisType::Breakdown);
constexpr int kOnewayType = CodeOf(AnalysisType::Oneway);

void breakdownPage()
{
    const ChooserModel &chooser = TheChooser();
    BreakdownInput input;
    input.options = AnalysisOptions(kBreakdownType);
    input.xName = chooser.IndepList.value(CurrentXIndex - 1);
    input.xField = ChosenField(chooser.PosListX, CurrentXIndex);
    input.yField = ChosenField(chooser.PosListY, CurrentYIndex);
    input.xDecimals = XDecimals;
    input.yDecimals = YDecimals;
    BreakdownResult result = RunBreakdown(input);
    AddChartPages(result.charts);
}

void onewayPage()
{
    const ChooserModel &chooser = TheChooser();
    OnewayInput input;
    input.options = AnalysisOptions(kOnewayType);
    input.xName = chooser.IndepList.value(CurrentXIndex - 1);
    input.yName = chooser.DepList.value(CurrentYIndex - 1);
    input.xField = ChosenField(chooser.PosListX, CurrentXIndex);
    input.cases = CaseData.get();
    input.caseCount = CaseCount;
    input.xDecimals = XDecimals;
    input.yDecimals = YDecimals;
    OnewayResult result = RunOneway(input);
    CaseCount = result.caseCount;
    YDecimals = std::uint8_t(result.postHocDecimals);
    PrintOneway(result, MissingCaseCount, PageLines);
    AddChartPages(result.charts);
}

// A pair analysis from the one option dialog of its code.
void runPairAnalysis(int analysisType, const std::function<void()> &engine)
{
    RunAnalysisWithOptions(analysisType, [&engine](const AnalysisCommand &command) {
        PairLoop(GetIntlString(command.titleText), engine);
    });
}

} // namespace

void Breakdown2Click()
{
    runPairAnalysis(kBreakdownType, breakdownPage);
}

void Oneway1Click()
{
    runPairAnalysis(kOnewayType, onewayPage);
}
