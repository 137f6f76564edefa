/*
 * Turns the chooser's variable lists and an option set into printed analysis pages. A click
 * handler settles the options, opens a run, drops non-numeric choices where the command asks for
 * it and gives a page function to one of the loops. The page function fills an input struct, calls
 * the statistics engine and prints the result to PageLines. The t-test page takes its cases from
 * the shared CaseData that the loop's reader filled, while the matrix, reliability and
 * descriptives pages pass field indexes to their engines. Recording and closing are done by scope
 * guards, so the order in which these are declared decides the order of the clean-up.
 */
#include "notebook/analysis_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "chartbook/chart_book.h"
#include "core/at_scope_end.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "notebook/analysis_loops.h"
#include "notebook/analysis_pages.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "notebook/command_table.h"
#include "analysis/option_set.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "core/shell_services.h"
#include "platform/xbase/error.h"
#include "stats/core/descriptives.h"
#include "stats/core/resampling_state.h"
#include "stats/core/ttest.h"
#include "stats/more/association_matrix.h"
#include "stats/more/banner_table.h"
#include "stats/more/correlation_matrix.h"
#include "stats/more/reliability.h"

#include <exception>
#include <utility>

namespace {

// The word must be in the command table: the lookup gives null for an unknown word, and the result
// is dereferenced at once.
const AnalysisCommand &commandOfWord(const char *word)
{
    return *FindAnalysisCommand(QLatin1String(word));
}

constexpr int kTtestType = CodeOf(AnalysisType::TTest);
constexpr int kCorrelationType = CodeOf(AnalysisType::Correlation);
constexpr int kReliabilityType = CodeOf(AnalysisType::Reliability);
constexpr int kBannerType = CodeOf(AnalysisType::Banner);
const QString kNparDialog = QStringLiteral("opNpar");

// The rows and columns of a matrix page: the X list against the Y list,
// or (square) both lists together against themselves; with every chosen
// variable for the listwise tests.
struct MatrixLists
{
    QStringList rowNames, colNames;
    std::vector<int> rowFields, colFields, chosenFields;
};

// With 2 X and 3 Y variables the square shape gives 5 rows and 5 columns, the other shape 2 rows
// and 3 columns. Names and fields are matched by place, so PosListXY has to follow the order of
// IndepList + DepList.
MatrixLists matrixLists(bool square)
{
    ResolveChosenPositions();
    const ChooserModel &chooser = TheChooser();
    const auto fieldsOf = [](const PositionList &list) {
        std::vector<int> fields;
        // Position lists count from 1 and the vectors from 0, so list[1] becomes fields[0].
        for (int k = 1; k <= list.count(); ++k)
            fields.push_back(list[k]);
        return fields;
    };
    MatrixLists m;
    m.chosenFields = fieldsOf(chooser.PosListXY);
    if (square) {
        m.rowNames = m.colNames = chooser.IndepList + chooser.DepList;
        m.rowFields = m.colFields = m.chosenFields;
    } else {
        m.rowNames = chooser.IndepList;
        m.colNames = chooser.DepList;
        m.rowFields = fieldsOf(chooser.PosListX);
        m.colFields = fieldsOf(chooser.PosListY);
    }
    return m;
}

// The input of a matrix page: its options, the row and column variables of
// the chosen shape and the output width.
template <class Input>
Input matrixInput(const OptionSet *options)
{
    const MatrixLists lists = matrixLists(options->checked(QStringLiteral("TypeOfMatrix_Square")));
    Input input;
    input.options = options;
    input.rowNames = lists.rowNames;
    input.colNames = lists.colNames;
    input.rowFields = lists.rowFields;
    input.colFields = lists.colFields;
    input.chosenFields = lists.chosenFields;
    input.lineWidth = OutputLineWidth();
    return input;
}

// The association matrix page: read once, every cell from memory.
void nparMatrixPage()
{
    const OptionSet *options = OptionsOf(kNparDialog);
    const NparMatrixInput input = matrixInput<NparMatrixInput>(options);
    // A shared flag that outlives the page; Nparmatrix1Click sets it back to false when it ends.
    PairListwise = options->checked(QStringLiteral("Exclude_ListWise"));
    const NparMatrixResult result = RunNparMatrix(input);
    PrintNparMatrix(result, PageLines);
}

void correlationPage()
{
    const OptionSet *options = AnalysisOptions(kCorrelationType);
    CorrelationInput input = matrixInput<CorrelationInput>(options);
    input.resampling = FullResamplingActive;
    const CorrelationResult result = RunCorrelation(input);
    PrintCorrelation(result, PageLines);
}

void reliabilityPage()
{
    const ChooserModel &chooser = TheChooser();
    const MatrixLists lists = matrixLists(true);
    ReliabilityInput input;
    input.options = AnalysisOptions(kReliabilityType);
    input.names = lists.rowNames;
    input.fields = lists.rowFields;
    // The X names come first in the lists, so xCount marks where the Y items begin: 3 X and 2 Y
    // variables give 5 names and an xCount of 3.
    input.xCount = int(chooser.IndepList.size());
    input.lineWidth = OutputLineWidth();
    input.resampling = FullResamplingActive;
    const ReliabilityResult result = RunReliability(input);
    // more items than the tables hold stop the run (a script stops too)
    if (result.tooManyItems)
        StopRequested = true;
    PrintReliability(result, PageLines);
}

// The engine of a t-test page: the inputs from the page's pair and the
// cases read, the result printed, its chart pages added to the book, and
// the values later code reads written back.
void tTestPage()
{
    const ChooserModel &chooser = TheChooser();
    TTestInput input;
    input.options = AnalysisOptions(kTtestType);
    // CurrentXIndex counts from 1 and IndepList from 0. Outside the list value() gives an empty
    // name and ChosenField gives -1.
    input.xName = chooser.IndepList.value(CurrentXIndex - 1);
    input.yName = chooser.DepList.value(CurrentYIndex - 1);
    input.xField = ChosenField(chooser.PosListX, CurrentXIndex);
    input.cases = CaseData.get();
    input.caseCount = CaseCount;
    input.xDecimals = XDecimals;
    input.yDecimals = YDecimals;
    // Not const, because AddChartPages below moves the chart pages out of it.
    TTestResult result = RunTTest(input);

    CaseCount = result.caseCount;
    XDecimals = result.xDecimals;
    YDecimals = result.yDecimals;
    // A result without a pooled t or a Welch df leaves the earlier shared value in place.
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
    // Equal counts are taken to mean that the positions are already resolved.
    if (chooser.PosListXY.count() != NbVarXY())
        ResolveChosenPositions();
    DescriptivesInput input;
    input.names = chooser.IndepList + chooser.DepList;
    // A name without a position gets -1, so names and fields keep the same length: with 4 names
    // and 3 positions the fourth field is -1.
    for (int k = 1; k <= int(input.names.size()); ++k)
        input.fields.push_back(k <= chooser.PosListXY.count() ? chooser.PosListXY[k] : -1);
    input.weightField = WeightVarIndex;
    input.weightName = chooser.WeightVarName;
    const DescriptivesResult result = RunDescriptives(input);
    if (result.completed)
        PrintDescriptives(result, PageLines);
}

} // namespace

// The general std::exception is caught last so that it cannot take the more specific errors. Its
// text is read as local 8-bit, that of xbase::Error as UTF-8. Something thrown that is none of the
// three passes on to the caller.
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
        // The type must have a command in the table, since the lookup gives null for an unknown
        // one.
        const AnalysisCommand &command = *FindAnalysisCommandOfType(analysisType);
        const bool ok = ApplyScriptOptions(analysisType);
        // Declared before the early return, so RecordScriptCommand is also called after a
        // cancelled dialog; declared before the run, so it is called once the run has closed.
        const AtScopeEnd record([analysisType] { RecordScriptCommand(analysisType); });
        if (!(ScriptRunsWithoutDialog() || ok) || !AnalysisOptions(analysisType))
            return;
        const ScopedAnalysisRun run;
        // Has to come before the pages, which resolve their positions from the lists as they are
        // left here.
        if (!keepTextChoices)
            RemoveNonNumericChoices(command.checkX, command.checkY);
        pages(command);
    });
}

void AddChartPages(std::vector<GraphPage> &charts)
{
    ChartBook &book = TheChartBook();
    for (GraphPage &page : charts) {
        // AddGpage takes no argument, so the page is handed over through TempGPage, filled anew
        // each time. The vector keeps its length, with moved-from pages in it.
        book.TempGPage = std::move(page);
        book.AddGpage();
    }
}

// Entries count from 1: in a list of 3, k = 3 gives the last field, and k = 0 or k = 4 gives -1.
int ChosenField(const PositionList &list, int k)
{
    return k >= 1 && k <= list.count() ? list[k] : -1;
}

void Ttest1Click()
{
    RunAnalysisWithOptions(kTtestType, [](const AnalysisCommand &command) {
        // Design 1 takes the title from the command table, 511 for independent samples; another
        // value takes 512, for paired samples.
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
        // The chooser can end with nothing chosen. This return comes before the record guard, so
        // no command is written then.
        if (NbVarXY() == 0)
            return;
        // The captured reference stays valid because the command lives in the static command
        // table.
        const AtScopeEnd record([&command] { WriteRecordedCommand(nullptr, command.word, command.listForm); });
        LoadChosenVariables();
        const ScopedAnalysisRun run;
        RemoveNonNumericChoices(command.checkX, command.checkY);
        // the recorded command names the variables that were analysed
        LoadChosenVariables();
        SinglePage(GetIntlString(command.titleText), descriptivesPage, true);
    });
}

void Nparmatrix1Click()
{
    RunAnalysisHandler([] {
        const AnalysisCommand &command = commandOfWord("NPAR");
        // Guards run in reverse order of declaration: the listwise flag is reset, the run closed,
        // the command recorded, and the option set freed last, because recording still reads it.
        const AtScopeEnd freeSet([] { FreeOptions(kNparDialog); });
        const bool ok = ApplyOwnDialogOptions(kNparDialog);
        // Unlike in RunAnalysisWithOptions, a cancelled dialog leaves before the record guard
        // exists, so no command is written.
        if (!(ScriptRunsWithoutDialog() || ok))
            return;
        const OptionSet *options = OptionsOf(kNparDialog);
        if (!options)
            return;
        // Also picks the recorded list form: 1 for one list against itself, 2 for X against Y.
        const bool square = options->checked(QStringLiteral("TypeOfMatrix_Square"));
        const AtScopeEnd record([&command, square] {
            WriteRecordedCommand(OptionsOf(kNparDialog), command.word, square ? 1 : 2);
        });
        const ScopedAnalysisRun run;
        // the pair readers of later analyses read pairwise again, also
        // after an error here
        const AtScopeEnd pairwiseAgain([] { PairListwise = false; });
        RemoveNonNumericChoices(command.checkX, command.checkY);
        LoadChosenVariables();
        SinglePage(GetIntlString(command.titleText) + options->text(QStringLiteral("TypeNpar")), nparMatrixPage, true);
    });
}

void Correlation1Click()
{
    RunAnalysisWithOptions(kCorrelationType, [](const AnalysisCommand &command) {
        LoadChosenVariables();
        SinglePage(GetIntlString(command.titleText), correlationPage, true);
    });
}

void Reliability1Click()
{
    LoadChosenVariables();
    RunAnalysisWithOptions(kReliabilityType, [](const AnalysisCommand &command) {
        // Loaded again because the removal of non-numeric choices may have shortened the lists
        // since the first load.
        LoadChosenVariables();
        SinglePage(GetIntlString(command.titleText), reliabilityPage, true);
    });
}

void Banner1Click()
{
    RunAnalysisWithOptions(
        kBannerType,
        [](const AnalysisCommand &command) { YLoop(GetIntlString(command.titleText), BuildBannerTable, true); },
        true);
}

namespace {

// The page engines that full-analysis resampling reruns.
const bool pagesRegistered = RegisterAnalysisPage(kTtestType, tTestPage)
                             && RegisterAnalysisPage(kCorrelationType, correlationPage)
                             && RegisterAnalysisPage(kReliabilityType, reliabilityPage);

} // namespace
