/*
 * Runs simple regression on X and Y pairs, and multiple regression of a Y variable on the whole X
 * list. The loops call a page function, which collects a RegressionInput from the chooser and
 * shared state, runs RunRegression and gives the result to takeResult. That fills PageLines, the
 * chart pages and the shared result values, and may replace CaseData, so the input's case pointer
 * must not be used afterwards.
 */
#include "notebook/regression_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/data_readers.h"
#include "analysis/option_order_grids.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/interaction.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_pages.h"
#include "notebook/analysis_loops.h"
#include "notebook/command_table.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/core/regression.h"
#include "stats/core/resampling_state.h"
#include "stats/core/residual_saving.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr int kRegressionType = CodeOf(AnalysisType::Regression);
constexpr int kMultipleType = CodeOf(AnalysisType::MultipleRegression);

void fillCommon(RegressionInput &input)
{
    // Holds the settings both page functions need alike; the variables, options and cases are
    // filled in by the callers.
    const ChooserModel &chooser = TheChooser();
    input.caseTestFields = chooser.PosListXY.values();
    input.caseLabelVar = CaseLabelVar;
    input.outputWidth = OutputLineWidth();
    input.resampling = FullResamplingActive;
    input.saveResiduals = SaveResidualValues;
}

// The result into the page and the shared state other code reads.
void takeResult(RegressionResult &result)
{
    PageLines << result.lines;
    XDecimals = 4;
    YDecimals = 4;
    Intercept = result.intercept;
    // Cleared first, so a shorter equation leaves no coefficients of a longer one: after five
    // terms, a two-term result has zeros from element 2 on.
    ResultValues.fill(0.0);
    for (std::size_t j = 0; j < result.coefficients.size() && j < ResultValues.size(); ++j)
        ResultValues[j] = result.coefficients[j];
    // Counts all coefficients, even those that did not fit into ResultValues.
    RegressionTermsInEquation = int(result.coefficients.size());
    MissingCaseCount = result.missingCount;
    if (result.residualCount > 0) {
        // Frees the old matrix and moves the residual rows out of the result, which is why the
        // result is taken by non-const reference. CaseCount has to change together with the
        // matrix.
        CaseData = std::make_unique<vmatrix>(std::move(result.residualRows));
        CaseCount = result.residualCount;
    }
    AddChartPages(result.charts);
}

void regressionPage()
{
    const ChooserModel &chooser = TheChooser();
    RegressionInput input;
    input.options = AnalysisOptions(kRegressionType);
    input.cases = CaseData.get();
    input.caseCount = CaseCount;
    input.missingCount = MissingCaseCount;
    // Needs a third column beside X and Y, which is there only if the reader kept the record
    // numbers. CaseData is tested before its columns are asked for.
    input.withRecordNumbers = !CaseLabelVar.isEmpty() && CaseData && CaseData->Cols() >= 3;
    input.xName = chooser.IndepList.value(CurrentXIndex - 1);
    input.yName = chooser.DepList.value(CurrentYIndex - 1);
    input.xField = ChosenField(chooser.PosListX, CurrentXIndex);
    input.yField = ChosenField(chooser.PosListY, CurrentYIndex);
    input.xCaption = GetVarCaption(input.xField);
    input.yCaption = GetVarCaption(input.yField);
    input.pairListwise = PairListwise;
    fillCommon(input);
    // Lives to the end of the function, so it covers the calculation and the handing over of the
    // result.
    const ScopedBusyIndicator busy;
    RegressionResult result = RunRegression(input);
    takeResult(result);
}

void multipleRegressionPage()
{
    const ChooserModel &chooser = TheChooser();
    RegressionInput input;
    input.multiple = true;
    input.options = AnalysisOptions(kMultipleType);
    input.xFields = chooser.PosListX.values();
    input.xNames = chooser.IndepList;
    input.yField = ChosenField(chooser.PosListY, CurrentYIndex);
    input.yName = chooser.DepList.value(CurrentYIndex - 1);
    input.yDescription = IndentedVarDescription(3, input.yField);
    input.yCaption = GetVarCaption(input.yField);
    // The stored order is read from element 1; variables beyond its end get 0. With a size of 4
    // and five variables, elements 1 to 3 are copied and two zeros follow. If no entry is
    // positive, the order becomes 1, 2, 3 and so on, but a single positive entry keeps the stored
    // order, zeros included.
    for (int i = 1; i <= int(input.xFields.size()); ++i)
        input.entryOrder.push_back(i < int(MultRegEntryOrder.size()) ? MultRegEntryOrder[std::size_t(i)] : 0);
    // No order given yet (the grid never confirmed): the grid's own first
    // order, one step per variable in the order chosen.
    if (std::all_of(input.entryOrder.begin(), input.entryOrder.end(), [](int b) { return b <= 0; }))
        for (std::size_t i = 0; i < input.entryOrder.size(); ++i)
            input.entryOrder[i] = int(i + 1);
    // Only the multiple regression page passes on a weight variable.
    input.weightField = WeightVarIndex;
    input.weightName = chooser.WeightVarName;
    fillCommon(input);
    const ScopedBusyIndicator busy;
    RegressionResult result = RunRegression(input);
    takeResult(result);
}

} // namespace

void Regression1Click()
{
    RunAnalysisWithOptions(kRegressionType, [](const AnalysisCommand &command) {
        // The third argument supplies this analysis's own way of reading a pair, needed for the
        // record numbers.
        PairLoop(GetIntlString(command.titleText), regressionPage, [](int Nx, int Ny) {
            // The caseplot names cases by their label: the reader keeps each
            // case's record number.
            if (!CaseLabelVar.isEmpty())
                PairWithRecordNumber = true;
            // The flag above must be set before this call, since it affects how the pairs are
            // read.
            ReadVariablePairs(Nx, Ny);
        });
    });
}

void Multipleregression1Click()
{
    RunAnalysisWithOptions(kMultipleType, [](const AnalysisCommand &command) {
        // Steps through the Y list only, as the page function takes all X variables at once.
        YLoop(GetIntlString(command.titleText), multipleRegressionPage, true);
    });
}

namespace {

// The page engines that full-analysis resampling reruns.
const bool pagesRegistered = RegisterAnalysisPage(8, regressionPage) && RegisterAnalysisPage(9, multipleRegressionPage);

} // namespace
