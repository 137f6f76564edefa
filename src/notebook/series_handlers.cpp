/*
 * Runs three analyses, each from an argument-less handler that opens the run, loops over the
 * chosen variables and calls a page function for every page. A page function takes no arguments
 * either: it gathers the current indexes, cases and decimals from shared globals into an input
 * struct, computes the result, prints it to PageLines and adds the charts. The globals must
 * therefore be set for the current variables before a page function is called. Two handlers own
 * their dialog and go through runWithOwnDialog, which looks after their option set; the third
 * passes its type code to RunAnalysisWithOptions.
 */
#include "notebook/series_handlers.h"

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
#include "core/startup_state.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_pages.h"
#include "notebook/analysis_loops.h"
#include "notebook/command_table.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/more/sensitivity.h"
#include "stats/more/single_case.h"
#include "stats/more/time_series.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

// The page function finds its options by the same key under which runWithOwnDialog applied them,
// so handler and page must use one constant.
const QString kTimeSeriesDialog = QStringLiteral("opTimeSeries");
const QString kSingleCaseDialog = QStringLiteral("opSCED");
constexpr int kSensitivityType = CodeOf(AnalysisType::Sensitivity);

// A negative field stands for no field and gives an empty caption instead of a lookup.
QString caption(int field)
{
    return field >= 0 ? GetVarCaption(field) : QString();
}

void timeSeriesPage()
{
    TimeSeriesInput input;
    input.options = OptionsOf(kTimeSeriesDialog);
    // CurrentXIndex counts from 1 and the list from 0, so index 1 reads item 0.
    input.name = AnalysisVarNames.value(CurrentXIndex - 1);
    input.caption = caption(FieldIndexOf(input.name));
    input.cases = CaseData.get();
    input.caseCount = CaseCount;
    input.decimals = XDecimals;
    // The input already holds the number of cases read; CaseCount is replaced only after the run,
    // so this order matters.
    TimeSeriesResult result = RunTimeSeries(input);
    // The page counts the values of the transformed series.
    CaseCount = result.seriesLength;
    PrintTimeSeries(result, MissingCaseCount, PageLines);
    AddChartPages(result.charts);
}

void singleCasePage()
{
    const ChooserModel &chooser = TheChooser();
    SingleCaseInput input;
    input.options = OptionsOf(kSingleCaseDialog);
    input.xName = chooser.IndepList.value(CurrentXIndex - 1);
    input.xField = ChosenField(chooser.PosListX, CurrentXIndex);
    input.xCaption = caption(input.xField);
    input.yCaption = caption(ChosenField(chooser.PosListY, CurrentYIndex));
    input.cases = CaseData.get();
    input.caseCount = CaseCount;
    input.xDecimals = XDecimals;
    input.yDecimals = YDecimals;
    SingleCaseResult result = RunSingleCaseDesign(input);
    PrintSingleCaseDesign(result, MissingCaseCount, PageLines);
    AddChartPages(result.charts);
}

void sensitivityPage()
{
    SensitivityInput input;
    input.options = AnalysisOptions(kSensitivityType);
    input.xName = TheChooser().IndepList.value(CurrentXIndex - 1);
    input.cases = CaseData.get();
    input.caseCount = CaseCount;
    input.xDecimals = XDecimals;
    SensitivityResult result = RunSensitivity(input);
    // A run that ends with a notice leaves the earlier TieCorrection as it was.
    if (result.notice == 0)
        TieCorrection = result.mannWhitney.tieCorrection;
    PrintSensitivity(result, MissingCaseCount, PageLines);
    AddChartPages(result.charts);
}

// The handlers whose dialog is their own: the set made (and set from the
// script's options), the pages made when the dialog ended with OK or a
// script runs without it, the command recorded after the run, the set
// freed at the end.
void runWithOwnDialog(const char *word, const QString &instance, const std::function<void(const QString &)> &pages)
{
    // The word must be in the command table, as the result is dereferenced at once.
    const AnalysisCommand &command = *FindAnalysisCommand(QLatin1String(word));
    // Declared first, so it runs last: the options still exist when the command is recorded, and
    // they are freed on the early return too.
    const AtScopeEnd freeSet([&instance] { FreeOptions(instance); });
    const bool ok = ApplyOwnDialogOptions(instance);
    if (!(ScriptRunsWithoutDialog() || ok))
        return;
    // Set up after the check above, so a cancelled dialog records nothing. The run object below is
    // destroyed before this one, which puts the recording after the end of the run.
    const AtScopeEnd record([&] { WriteRecordedCommand(OptionsOf(instance), command.word, command.listForm); });
    const ScopedAnalysisRun run;
    RemoveNonNumericChoices(command.checkX, command.checkY);
    pages(GetIntlString(command.titleText));
}

} // namespace

void Timeseries1Click()
{
    RunAnalysisHandler([] {
        runWithOwnDialog("TIME-SERIES", kTimeSeriesDialog, [](const QString &title) {
            OneVariableLoop(title, timeSeriesPage, false, [](int Nx) { ReadVariablePairs(Nx, Nx); });
        });
    });
}

void Singlecasedesign1Click()
{
    RunAnalysisHandler([] {
        runWithOwnDialog("SCED", kSingleCaseDialog, [](const QString &title) { PairLoop(title, singleCasePage); });
    });
}

void Sensitivity1Click()
{
    RunAnalysisWithOptions(kSensitivityType, [](const AnalysisCommand &command) {
        PairLoop(GetIntlString(command.titleText), sensitivityPage);
    });
}

namespace {

// The page engine that full-analysis resampling reruns.
const bool pagesRegistered = RegisterAnalysisPage(kSensitivityType, sensitivityPage);

} // namespace
