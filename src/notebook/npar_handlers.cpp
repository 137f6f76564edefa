/*
 * Runs the nonparametric tests. A click handler pairs a test's code with its page function; the
 * shared runner supplies the matching command, and a loop receives the page function as a
 * callback. That function builds its input from shared state (chooser lists, current indexes,
 * CaseData, CaseCount), computes the test and prints into PageLines. Friedman works on whole lists
 * instead of one variable or pair, so its handler carries out the run steps itself and its page is
 * not in the registration table.
 */
#include "notebook/npar_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/page_buffer.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_loops.h"
#include "notebook/analysis_pages.h"
#include "notebook/command_table.h"
#include "core/at_scope_end.h"
#include "core/message_boxes.h"
#include "core/script_options.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/more/npar_group_tests.h"
#include "stats/more/npar_tests.h"

namespace {

// The inputs of a one-variable page: the variable of AnalysisVarNames at
// CurrentXIndex, read into column 1.
NparInput variableInput(int analysisType)
{
    NparInput input;
    input.options = AnalysisOptions(analysisType);
    // CurrentXIndex counts from 1 and the list from 0, so index 3 reads element 2.
    input.xName = AnalysisVarNames.value(CurrentXIndex - 1);
    input.xField = FieldIndexOf(input.xName);
    // Only a borrowed pointer: CaseData keeps ownership, so the input must not outlive a
    // replacement of CaseData.
    input.cases = CaseData.get();
    input.caseCount = CaseCount;
    return input;
}

// The inputs of a pair page: X in column 1, Y in column 2.
NparInput pairInput(int analysisType)
{
    const ChooserModel &chooser = TheChooser();
    NparInput input;
    input.options = AnalysisOptions(analysisType);
    // An index outside the list gives an empty name here, not a failure.
    input.xName = chooser.IndepList.value(CurrentXIndex - 1);
    input.yName = chooser.DepList.value(CurrentYIndex - 1);
    // ChosenField takes the index counted from 1 as it is; subtracting 1 here as for the names
    // would pick the neighbouring variable.
    input.xField = ChosenField(chooser.PosListX, CurrentXIndex);
    input.yField = ChosenField(chooser.PosListY, CurrentYIndex);
    input.cases = CaseData.get();
    input.caseCount = CaseCount;
    return input;
}

void oneVariableTest(int analysisType, void (*page)())
{
    // The page pointer is captured by value; the command, with the number of the title text,
    // arrives only when the runner calls back.
    RunAnalysisWithOptions(analysisType, [page](const AnalysisCommand &command) {
        OneVariableLoop(GetIntlString(command.titleText), page, false);
    });
}

void pairTest(int analysisType, void (*page)())
{
    RunAnalysisWithOptions(analysisType, [page](const AnalysisCommand &command) {
        PairLoop(GetIntlString(command.titleText), page);
    });
}

// Each code is used three times: for the options in the page function, in the registration table
// and in the click handler. The three must agree, or a test would run with another test's options.
constexpr int kBinomial = CodeOf(AnalysisType::Binomial);
constexpr int kChiSquare = CodeOf(AnalysisType::ChiSquare);
constexpr int kRuns = CodeOf(AnalysisType::Runs);
constexpr int kMcNemar = CodeOf(AnalysisType::McNemar);
constexpr int kWilcoxon = CodeOf(AnalysisType::Wilcoxon);
constexpr int kSign = CodeOf(AnalysisType::Sign);
constexpr int kKS1 = CodeOf(AnalysisType::KolmogorovSmirnov1);
constexpr int kMann = CodeOf(AnalysisType::MannWhitney);
constexpr int kKS2 = CodeOf(AnalysisType::KolmogorovSmirnov2);
constexpr int kMedian = CodeOf(AnalysisType::Median);
constexpr int kMoses = CodeOf(AnalysisType::Moses);
constexpr int kKruskal = CodeOf(AnalysisType::KruskalWallis);

// The Friedman page of chooser list 1 (X) or 2 (Y).
void friedmanPage(int list)
{
    const ChooserModel &chooser = TheChooser();
    const QStringList &names = list == 1 ? chooser.IndepList : chooser.DepList;
    const PositionList &positions = list == 1 ? chooser.PosListX : chooser.PosListY;
    FriedmanInput input;
    input.names = names;
    for (int k = 1; k <= int(names.size()); ++k) {
        const int field = ChosenField(positions, k);
        // A negative position means the chooser has no field for this entry; the field is then
        // looked up by name. k counts from 1, hence names[k - 1].
        input.fields.push_back(field >= 0 ? field : RequireFieldIndex(names[k - 1]));
        // Reads the field just appended, so it has to follow the push; fields and captions stay
        // parallel to names.
        input.captions.push_back(IndentedVarDescription(1, input.fields.back()));
    }
    const FriedmanResult result = RunFriedman(input);
    // The shared count becomes the number of cases the test used, set before the page is printed.
    CaseCount = std::int64_t(result.caseCount);
    PrintFriedman(result, PageLines);
}

// The page engines of the tests, by analysis code (full-analysis
// resampling runs them on each resample too).
void binomialPage()
{
    PrintBinomialTest(RunBinomialTest(variableInput(kBinomial)), PageLines);
}

void chiSquarePage()
{
    PrintChiSquareTest(RunChiSquareTest(variableInput(kChiSquare)), PageLines);
}

void runsPage()
{
    PrintRunsTest(RunRunsTest(variableInput(kRuns)), PageLines);
}

void ksOneSamplePage()
{
    const KSOneSampleResult result = RunKSOneSample(variableInput(kKS1));
    // Printed before the stop flag is looked at, so the output for the variable that ends the run
    // still reaches PageLines.
    PrintKSOneSample(result, PageLines);
    // A distribution that cannot be formed for one variable ends the run.
    if (result.stop)
        StopRequested = true;
}

void signPage()
{
    PrintSignTest(RunSignTest(pairInput(kSign)), PageLines);
}

void wilcoxonPage()
{
    const WilcoxonResult result = RunWilcoxon(pairInput(kWilcoxon));
    // Published before printing, so code that reads the shared value sees this pair's correction.
    TieCorrection = result.tieCorrection;
    PrintWilcoxon(result, PageLines);
}

void mcNemarPage()
{
    PrintMcNemar(RunMcNemar(pairInput(kMcNemar)), PageLines);
}

void mannWhitneyPage()
{
    NparInput input = pairInput(kMann);
    const GroupTestResult result = RunMannWhitney(input);
    // The input already holds its own copy of the old count, so this changes what later readers of
    // CaseCount see, not the test just computed.
    CaseCount = std::int64_t(result.caseCount);
    PrintMannWhitney(result, PageLines);
}

void ksTwoSamplesPage()
{
    PrintKSTwoSamples(RunKSTwoSamples(pairInput(kKS2)), PageLines);
}

void medianPage()
{
    const GroupTestResult result = RunMedianTest(pairInput(kMedian));
    // The median leaves through shared state as well as in the result, and is set before the page
    // is printed.
    PooledMedian = result.median;
    PrintMedianTest(result, PageLines);
}

void mosesPage()
{
    PrintMosesTest(RunMosesTest(pairInput(kMoses)), PageLines);
}

void kruskalWallisPage()
{
    PrintKruskalWallis(RunKruskalWallis(pairInput(kKruskal)), PageLines);
}

// Initialising this constant runs the lambda once at program start. The language does not fix its
// order against other files' globals, so RegisterAnalysisPage has to work on its very first call.
// A new test needs an entry here besides its click handler, or its page cannot be found by code.
const bool pagesRegistered = [] {
    const std::pair<int, void (*)()> pages[] = {
        {kBinomial, binomialPage}, {kChiSquare, chiSquarePage}, {kRuns, runsPage},
        {kKS1, ksOneSamplePage},   {kSign, signPage},           {kWilcoxon, wilcoxonPage},
        {kMcNemar, mcNemarPage},   {kMann, mannWhitneyPage},    {kKS2, ksTwoSamplesPage},
        {kMedian, medianPage},     {kMoses, mosesPage},         {kKruskal, kruskalWallisPage},
    };
    for (const auto &[code, page] : pages)
        RegisterAnalysisPage(code, page);
    // The value carries no information; it only gives the constant something to be initialised
    // with.
    return true;
}();

} // namespace

// In this and the following handlers the code selects the command and options while the function
// does the computing, so both arguments must name the same test.
void Binomial1Click()
{
    oneVariableTest(kBinomial, binomialPage);
}

void Chisquare1Click()
{
    oneVariableTest(kChiSquare, chiSquarePage);
}

void Runstest1Click()
{
    oneVariableTest(kRuns, runsPage);
}

void KS1Click()
{
    oneVariableTest(kKS1, ksOneSamplePage);
}

// From here on the tests go through PairLoop, because their page functions read both CurrentXIndex
// and CurrentYIndex.
void Signtest1Click()
{
    pairTest(kSign, signPage);
}

void Wilcoxon1Click()
{
    pairTest(kWilcoxon, wilcoxonPage);
}

void McNemar1Click()
{
    pairTest(kMcNemar, mcNemarPage);
}

void MannWhithney1Click()
{
    pairTest(kMann, mannWhitneyPage);
}

void KS2Click()
{
    pairTest(kKS2, ksTwoSamplesPage);
}

void Mediantest1Click()
{
    pairTest(kMedian, medianPage);
}

void Mosestest1Click()
{
    pairTest(kMoses, mosesPage);
}

void KruskallWallis1Click()
{
    pairTest(kKruskal, kruskalWallisPage);
}

void Friedman1Click()
{
    RunAnalysisHandler([] {
        // The result is dereferenced at once, so the command table must contain this word.
        const AnalysisCommand &command = *FindAnalysisCommand(QStringLiteral("FRIEDMAN"));
        const ChooserModel &chooser = TheChooser();
        // Holds the chooser by reference, so each call judges the lists as they are then. One X
        // and one Y variable are too few; two X and no Y are enough.
        const auto tooFew = [&chooser] { return chooser.IndepList.size() < 2 && chooser.DepList.size() < 2; };
        // A script cannot answer the chooser, so it is turned away before the run starts and
        // before anything can be recorded.
        if (tooFew() && ScriptRunning) {
            ScriptError(GetIntlString(664));
            return;
        }
        // what ran is recorded, after the run, also when a page ends in an error
        bool ran = false;
        // Declared before the run object and therefore destroyed after it: the command is written
        // once the run has ended, also when an exception leaves the handler. With ran still false
        // nothing is written.
        const AtScopeEnd record([&command, &ran] {
            if (ran)
                WriteRecordedCommand(nullptr, command.word, command.listForm);
        });
        const ScopedAnalysisRun run;
        // Choices can drop out here, so the lists are counted again below even if they were long
        // enough before.
        RemoveNonNumericChoices(command.checkX, command.checkY);
        LoadChosenVariables();
        while (tooFew() && !ScriptRunning) {
            // Copies taken after the removal. The comparison comes before the next removal, so
            // adding just a non-numeric variable counts as a change and the chooser opens once
            // more.
            const QStringList x = chooser.IndepList, y = chooser.DepList;
            OpenChooserFromOptions();
            if (chooser.IndepList == x && chooser.DepList == y)
                break;  // cancelled (or nothing changed)
            RemoveNonNumericChoices(command.checkX, command.checkY);
            LoadChosenVariables();
        }
        // Reached with too few variables after a cancelled chooser, or in a script whose choices
        // were dropped above; both leave without a page or a record.
        if (tooFew())
            return;
        ran = true;
        const QString title = GetIntlString(command.titleText);
        // The lists are judged separately: three X and two Y variables give two pages, three X and
        // one Y only the X page.
        if (chooser.IndepList.size() >= 2)
            SinglePage(title, [] { friedmanPage(1); }, false);
        if (chooser.DepList.size() >= 2)
            SinglePage(title, [] { friedmanPage(2); }, false);
    });
}
