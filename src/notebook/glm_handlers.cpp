/*
 * Runs two analyses: the GLM analysis of variance, one page per Y variable with all X variables as
 * factors, and the partial correlation window. glmPage takes its input from shared state, which
 * lets resampling rerun it without the handler. Partial correlation repeats the chooser until the
 * lists are usable, reads the data once into a model, lets the window work on that model, and
 * prints a page only after OK.
 */
#include "notebook/glm_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/at_scope_end.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_pages.h"
#include "notebook/analysis_loops.h"
#include "notebook/command_table.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/core/glm_anova.h"
#include "stats/core/partial_correlation.h"
#include "stats/core/resampling_state.h"
#include "stats/core/residual_saving.h"

#include <memory>
#include <utility>

PartialCorrelationHooks PartialCorrelationWindow;

namespace {

constexpr int kGlmType = CodeOf(AnalysisType::GlmAnova);

void glmPage()
{
    const ChooserModel &chooser = TheChooser();
    GlmInput input;
    input.options = AnalysisOptions(kGlmType);
    // The whole X list goes in at once as factors, while only the current Y variable is used.
    input.xFields = chooser.PosListX.values();
    input.xNames = chooser.IndepList;
    input.yField = ChosenField(chooser.PosListY, CurrentYIndex);
    input.yName = chooser.DepList.value(CurrentYIndex - 1);
    input.yDescription = IndentedVarDescription(3, input.yField);
    input.yCaption = GetVarCaption(input.yField);
    input.weightField = WeightVarIndex;
    input.weightName = chooser.WeightVarName;
    input.caseLabelVar = CaseLabelVar;
    input.resampling = FullResamplingActive;
    input.saveResiduals = SaveResidualValues;
    const ScopedBusyIndicator busy;
    GlmResult result = RunGLMAnova(input);

    PageLines << result.lines;
    CaseCount = result.caseCount;
    XDecimals = 4;
    YDecimals = 4;
    // Without a fit the shared Intercept keeps its earlier value.
    if (result.fitted)
        Intercept = result.intercept;
    // Residual rows take the place of the cases read, and CaseCount must change with them. If 50
    // cases were counted and 48 residual rows came back, CaseCount ends as 48, matching the new
    // CaseData.
    if (result.residualCount > 0) {
        CaseData = std::make_unique<vmatrix>(std::move(result.residualRows));
        CaseCount = result.residualCount;
    }
    AddChartPages(result.charts);
}

} // namespace

void GLMAnova1Click()
{
    RunAnalysisWithOptions(kGlmType, [](const AnalysisCommand &command) {
        YLoop(GetIntlString(command.titleText), glmPage, false);
    });
}

QStringList PartialCorrelationPage(const PartialCorrelationModel &model, OptionSet &options)
{
    // Starts from an empty, hidden option, so that controls named by an earlier call do not remain
    // when the model now has none.
    const QString control = QStringLiteral("ControlS");
    options.setText(control, QString());
    options.setVisible(control, false);
    options.confirm();
    if (!model.controls().isEmpty()) {
        // The recorded command names the controls.
        options.setText(control, model.controlOption());
        options.setVisible(control, true);
    }
    return model.pageLines(PartialDisplayOf(options));
}

namespace {

constexpr int kPartialType = CodeOf(AnalysisType::Roverozo);
const QString kPartialInstance = QStringLiteral("OpRoveRozo");

QStringList chosenLists()
{
    // The bar marks where X ends. Moving B from X to Y turns A, B, |, C into A, |, B, C; without
    // the bar both would look the same and the change would be missed.
    return TheChooser().IndepList + QStringList{QStringLiteral("|")} + TheChooser().DepList;
}

// The chooser until both lists hold variables and not too many; false when
// the user leaves it so.
bool choosePartialVariables()
{
    // Every check is repeated after a visit to the chooser, because the new choice may again hold
    // non-numeric variables, be empty or be too long.
    for (;;) {
        RemoveNonNumericChoices(true, true);
        if (StopRequested)
            return false;
        LoadChosenVariables();
        const bool empty = NbVarX() == 0 || NbVarY() == 0;
        // The limit counts both lists together, and exactly kPartialMaxVariables is still
        // accepted.
        const bool tooMany = NbVarXY() > kPartialMaxVariables;
        if (!empty && !tooMany)
            return true;
        if (tooMany)
            ShowMessageText(QStringLiteral("Too many variables - Maximum %1").arg(kPartialMaxVariables));
        // Taken after the non-numeric variables were removed, so a difference can only come from
        // the chooser.
        const QStringList before = chosenLists();
        OpenChooserFromOptions();
        // An unchanged choice would fail the same checks again, so this ends what would otherwise
        // be an endless loop.
        if (chosenLists() == before)
            return false;
    }
}

} // namespace

void RoveRozoelation()
{
    RunAnalysisHandler([] {
        // Leaving here creates no option set and records nothing.
        if (!choosePartialVariables())
            return;
        const AnalysisCommand &command = *FindAnalysisCommandOfType(kPartialType);
        OptionSet &options = CreateOptions(kPartialInstance);
        const AtScopeEnd release([] { FreeOptions(kPartialInstance); });
        // Scope ends run in reverse order: the run is closed, then the command is recorded, then
        // the option set is freed. Declaring this before the release would record from a freed
        // set.
        const AtScopeEnd record([&options, &command] {
            WriteRecordedCommand(&options, command.word, command.listForm);
        });
        const ScopedAnalysisRun run;
        ResolveChosenPositions();
        const ChooserModel &chooser = TheChooser();
        PartialCorrelationModel model(chooser.IndepList, chooser.DepList);
        {
            // The inner block ends the busy indicator before the window opens and waits for the
            // user.
            const ScopedBusyIndicator busy;
            // A stopped pass has read part of the data only: nothing is shown.
            if (!model.readTable(chooser.PosListXY.values(), WeightVarIndex, chooser.WeightVarName))
                return;
        }
        Entete(QStringLiteral("PARTIAL CORRELATION"), QString(), 0, 1, 0, 0);
        options.activate();
        // The hook is tested first because calling an empty std::function throws.
        const bool ok = PartialCorrelationWindow.showWindow && PartialCorrelationWindow.showWindow(model, options);
        // Set before the return below, so the recording at scope end finds the outcome of the
        // window in the option set.
        options.modalResult = ok ? mrOk : mrCancel;
        CaseCount = 1;
        if (!ok)
            return;
        // The lines must be in the page buffer before FinAnal closes the page.
        PageLines << PartialCorrelationPage(model, options);
        FinAnal();
        ShowSelectedNotebookPage();
    });
}

namespace {

// The page engine that full-analysis resampling reruns.
const bool pagesRegistered = RegisterAnalysisPage(6, glmPage);

} // namespace
