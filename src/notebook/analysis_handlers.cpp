#include "notebook/analysis_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "chartbook/chart_book.h"
#include "core/at_scope_end.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "notebook/analysis_loops.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "notebook/command_table.h"
#include "analysis/option_set.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "platform/xbase/error.h"
#include "stats/core/descriptives.h"
#include "stats/core/ttest.h"

#include <exception>
#include <utility>

namespace {

const AnalysisCommand &commandOfWord(const char *word)
{
    return *FindAnalysisCommand(QLatin1String(word));
}

constexpr int kTtestType = CodeOf(AnalysisType::TTest);

// The engine of a t-test page: the inputs from the page's pair and the
// cases read, the result printed, its chart pages added to the book, and
// the values later code reads written back.
void tTestPage()
{
    const ChooserModel &chooser = TheChooser();
    TTestInput input;
    input.options = AnalysisOptions(kTtestType);
    input.xName = chooser.IndepList.value(CurrentXIndex - 1);
    input.yName = chooser.DepList.value(CurrentYIndex - 1);
    input.xField = ChosenField(chooser.PosListX, CurrentXIndex);
    input.cases = CaseData.get();
    input.caseCount = CaseCount;
    input.xDecimals = XDecimals;
    input.yDecimals = YDecimals;
    TTestResult result = RunTTest(input);

    CaseCount = result.caseCount;
    XDecimals = result.xDecimals;
    YDecimals = result.yDecimals;
    if (result.pooledT)
        PooledT = *result.pooledT;
    if (result.welchDf)
        WelchDf = *result.welchDf;
    PrintTTest(result, MissingCaseCount, PageLines);
    AddChartPages(result.charts);
}

// The engine of the DESCRIPTIVES page: one pass over the chosen variables.
void descriptivesPage()
{
    ChooserModel &chooser = TheChooser();
    if (chooser.PosListXY.count() != NbVarXY())
        ResolveChosenPositions();
    DescriptivesInput input;
    input.names = chooser.IndepList + chooser.DepList;
    for (int k = 1; k <= int(input.names.size()); ++k)
        input.fields.push_back(k <= chooser.PosListXY.count() ? chooser.PosListXY[k] : -1);
    input.weightField = WeightVarIndex;
    input.weightName = chooser.WeightVarName;
    const DescriptivesResult result = RunDescriptives(input);
    if (result.completed)
        PrintDescriptives(result, PageLines);
}

} // namespace

void RunAnalysisHandler(const std::function<void()> &body)
{
    try {
        body();
    } catch (const AnalysisError &e) {
        ReportPassError(e.text());
    } catch (const xbase::Error &e) {
        ReportPassError(QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        ReportPassError(QString::fromLocal8Bit(e.what()));
    }
}

void RunAnalysisWithOptions(int analysisType, const std::function<void(const AnalysisCommand &)> &pages,
                            bool keepTextChoices)
{
    RunAnalysisHandler([&] {
        const AnalysisCommand &command = *FindAnalysisCommandOfType(analysisType);
        const bool ok = ApplyScriptOptions(analysisType);
        const AtScopeEnd record([analysisType] { RecordScriptCommand(analysisType); });
        if (!(ScriptRunsWithoutDialog() || ok) || !AnalysisOptions(analysisType))
            return;
        const ScopedAnalysisRun run;
        if (!keepTextChoices)
            RemoveNonNumericChoices(command.checkX, command.checkY);
        pages(command);
    });
}

void AddChartPages(std::vector<GraphPage> &charts)
{
    ChartBook &book = TheChartBook();
    for (GraphPage &page : charts) {
        book.TempGPage = std::move(page);
        book.AddGpage();
    }
}

int ChosenField(const PositionList &list, int k)
{
    return k >= 1 && k <= list.count() ? list[k] : -1;
}

void Ttest1Click()
{
    RunAnalysisWithOptions(kTtestType, [](const AnalysisCommand &command) {
        const bool independent = AnalysisOptions(kTtestType)->item(QStringLiteral("Design")) == 1;
        PairLoop(GetIntlString(independent ? command.titleText : 512), tTestPage);
    });
}

void Descriptives2Click()
{
    RunAnalysisHandler([] {
        const AnalysisCommand &command = commandOfWord("DESC");
        if (NbVarXY() == 0)
            OpenChooserFromOptions();
        if (NbVarXY() == 0)
            return;
        const AtScopeEnd record([&command] { WriteRecordedCommand(nullptr, command.word, command.listForm); });
        LoadChosenVariables();
        const ScopedAnalysisRun run;
        RemoveNonNumericChoices(command.checkX, command.checkY);
        // the recorded command names the variables that were analysed
        LoadChosenVariables();
        SinglePage(GetIntlString(command.titleText), descriptivesPage, true);
    });
}
