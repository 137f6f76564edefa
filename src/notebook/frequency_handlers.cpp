#include "notebook/frequency_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/at_scope_end.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_loops.h"
#include "notebook/analysis_pages.h"
#include "notebook/command_table.h"
#include "notebook/multiple_response_frame.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/core/breakdown.h"
#include "stats/core/frequencies.h"
#include "stats/core/oneway.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kBreakdownType = CodeOf(AnalysisType::Breakdown);
constexpr int kOnewayType = CodeOf(AnalysisType::Oneway);
constexpr int kFrequencyType = CodeOf(AnalysisType::Frequency);
constexpr int kMultFrequencyType = CodeOf(AnalysisType::MultipleResponseFrequency);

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

// The frequencies of one variable, or of a group of `groupSize` variables
// headed by `field`, from the cases just read.
void frequencyPage(int analysisType, int field, bool multipleResponse, int groupSize)
{
    FrequencyResult result =
        RunFrequencies(FrequencyInput{AnalysisOptions(analysisType), field, multipleResponse, groupSize});
    AddChartPages(result.charts);
}

// One page per chosen variable (X list, then Y list), each with its own
// text categories, which end after the page is closed. No page once a
// stop was asked.
void frequencyPages(const QString &S1)
{
    const QStringList names = AnalysisVarNames;
    for (int v = 1; v <= names.size(); ++v) {
        if (StopRequested)
            continue;
        CurrentXIndex = v;
        const int Nx = FieldIndexOf(names.at(v - 1));
        Entete(S1, QString(), v, Nx, 0, 0);
        const TextCategoryScope categories;
        RunAnalysisPage([&] { ReadVariableValues(Nx); },
                        [&] { frequencyPage(kFrequencyType, Nx, false, 1); });
    }
}

// The pages of one chooser list (1 = X, 2 = Y): the whole list one page
// when it is a group, else one page per variable. Each page has its own
// text categories; 100 times the number of variables on the page is the
// group's per cent of responding cases. The engine runs only on cases
// with a valid answer.
void multipleResponseListPages(const QString &S1, int list, bool group)
{
    const ChooserModel &chooser = TheChooser();
    const PositionList &positions = list == 1 ? chooser.PosListX : chooser.PosListY;
    const int count = list == 1 ? NbVarX() : NbVarY();
    const int pages = group ? std::min(1, count) : count;
    for (int v = 1; v <= pages; ++v) {
        if (list == 1 && StopRequested)
            continue;
        CurrentXIndex = list == 1 ? v : NbVarX() + v;
        const int Nx = positions[v];
        Entete(S1, QString(), CurrentXIndex, Nx, 0, 0);
        if (group)
            InsertGroupMemberLines(list, v, count);
        const int groupSize = group ? count - v + 1 : 1;
        const TextCategoryScope categories;
        RunAnalysisPage([&] { ReadMultipleResponseValues(v, list, group); },
                        [&] { frequencyPage(kMultFrequencyType, Nx, true, groupSize); });
    }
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

void Frequency1click()
{
    RunAnalysisHandler([] {
        const AnalysisCommand &command = *FindAnalysisCommandOfType(kFrequencyType);
        const bool ok = ApplyScriptOptions(kFrequencyType);
        const AtScopeEnd record([] { RecordScriptCommand(kFrequencyType); });
        if (!(ScriptRunsWithoutDialog() || ok) || !AnalysisOptions(kFrequencyType))
            return;
        // No non-numeric check: texts are categories here.
        LoadChosenVariables();
        const ScopedAnalysisRun run;
        frequencyPages(GetIntlString(command.titleText));
    });
}

void MultFreq1Click()
{
    RunMultipleResponseAnalysis(kMultFrequencyType, [](const MultipleResponseGroups &groups) {
        const QString S1 = GetIntlString(FindAnalysisCommandOfType(kMultFrequencyType)->titleText);
        multipleResponseListPages(S1, 1, groups.multX);
        multipleResponseListPages(S1, 2, groups.multY);
    });
}

namespace {

// The page engines that full-analysis resampling reruns.
const bool pagesRegistered =
    RegisterAnalysisPage(kFrequencyType,
                         [] {
                             frequencyPage(kFrequencyType, FieldIndexOf(AnalysisVarNames.value(CurrentXIndex - 1)),
                                           false, 1);
                         })
    && RegisterAnalysisPage(kBreakdownType, breakdownPage) && RegisterAnalysisPage(kOnewayType, onewayPage);

} // namespace
