/*
 * Prints contingency and agreement tables, plain or over multiple-response groups, on one notebook
 * page per X and Y pair. The four click handlers differ in analysis code and agreement flag and
 * pass a page loop to the shared option protocol. A loop sets CurrentXIndex and CurrentYIndex,
 * writes the heading, has the cases read and then runs crosstabPage. That engine takes its
 * variables, cases and decimals from shared state, so the indexes and the reader must come before
 * it.
 */
#include "notebook/crosstab_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_pages.h"
#include "notebook/command_table.h"
#include "notebook/multiple_response_frame.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/core/crosstab.h"

#include <functional>
#include <utility>

namespace {

constexpr int kCrosstab = CodeOf(AnalysisType::Crosstab);
constexpr int kInterraters = CodeOf(AnalysisType::Interraters);
constexpr int kMultCrosstab = CodeOf(AnalysisType::MultipleResponseCrosstab);
constexpr int kMultInterraters = CodeOf(AnalysisType::MultipleResponseInterraters);

// The field indexes of positions first..last of a chooser list.
std::vector<int> memberFields(const PositionList &list, int first, int last)
{
    // Positions count from 1. Those without a field are left out, so the result can be shorter
    // than the range, and it is empty when first is beyond last.
    std::vector<int> fields;
    for (int k = first; k <= last; ++k)
        if (const int f = ChosenField(list, k); f >= 0)
            fields.push_back(f);
    return fields;
}

// The engine of one page: the table of the cases read, printed, its chart
// added, CaseCount set to the table's total.
void crosstabPage(int analysisType, bool agreement, const MultipleResponseGroups *groups)
{
    // Without case data the page gets no table and CaseCount keeps its value.
    if (!CaseData)
        return;
    const ChooserModel &chooser = TheChooser();
    CrosstabInput in;
    in.options = AnalysisOptions(analysisType);
    in.agreement = agreement;
    in.multipleResponse = groups != nullptr;
    // The current indexes count from 1 but the name lists from 0, hence the - 1. An index outside
    // the list gives an empty name instead of failing.
    in.xName = chooser.IndepList.value(CurrentXIndex - 1);
    in.yName = chooser.DepList.value(CurrentYIndex - 1);
    in.xField = ChosenField(chooser.PosListX, CurrentXIndex);
    in.yField = ChosenField(chooser.PosListY, CurrentYIndex);
    in.yCaption = in.yField >= 0 ? GetVarCaption(in.yField) : in.yName;
    in.xIsText = IsTextVarName(in.xName);
    in.yIsText = IsTextVarName(in.yName);
    in.textCategories = &StringCategoryList;
    // The input only borrows the cases and the category list, so CaseData must not be replaced
    // until RunCrosstab has returned.
    in.cases = CaseData.get();
    in.caseCount = CaseCount;
    in.xDecimals = XDecimals;
    in.yDecimals = YDecimals;
    in.respondingCases = RespondingCaseCount;
    if (groups) {
        // A group runs from the current position to the end of its list, a single variable is a
        // range of one. With four X variables, a group at index 1 takes positions 1 to 4, while an
        // ungrouped index 3 takes 3 to 3.
        in.xMembers = memberFields(chooser.PosListX, CurrentXIndex, groups->multX ? NbVarX() : CurrentXIndex);
        in.yMembers = memberFields(chooser.PosListY, CurrentYIndex, groups->multY ? NbVarY() : CurrentYIndex);
        // For groups the decimals of the heading variable replace those set above.
        if (in.xField >= 0)
            in.xDecimals = VarInfoList.at(in.xField).Decimal;
        if (in.yField >= 0)
            in.yDecimals = VarInfoList.at(in.yField).Decimal;
    }
    in.lineWidth = OutputLineWidth();
    CrosstabResult result = RunCrosstab(in);
    // Taken after the engine has run, so a stop asked for during the computation also reaches the
    // printing.
    result.stopped = StopRequested;
    // Must stay below the engine call, whose input needed the number of cases read, not the
    // table's total.
    CaseCount = result.table.N;
    PrintCrosstab(result, MissingCaseCount, PageLines);
    AddChartPages(result.charts);
}

// One page per X and Y variable (X outer), each with its own text
// categories, which end after the page is closed.
void pairPages(const QString &S1, int analysisType, bool agreement)
{
    ResolveChosenPositions();
    const ChooserModel &chooser = TheChooser();
    const QString by = GetIntlString(538);
    const int nx = NbVarX(), ny = NbVarY();
    for (int i = 1; i <= nx; ++i) {
        for (int j = 1; j <= ny; ++j) {
            // Set before the heading and the engine, because crosstabPage finds its pair through
            // these two. With two X and three Y variables the pages come as 1-1, 1-2, 1-3, 2-1,
            // 2-2, 2-3.
            CurrentXIndex = i;
            CurrentYIndex = j;
            const int Nx = chooser.PosListX[i];
            const int Ny = chooser.PosListY[j];
            Entete(S1, by, i, Nx, j, Ny);
            const TextCategoryScope categories;
            RunAnalysisPage([&] { ReadVariablePairs(Nx, Ny); },
                            [&] { crosstabPage(analysisType, agreement, nullptr); });
        }
    }
}

// One page per X group (or variable) and Y group (or variable), X outer.
// The reader and the engine run whatever the reader counted.
void groupPages(const QString &S1, int analysisType, bool agreement, const MultipleResponseGroups &groups)
{
    const ChooserModel &chooser = TheChooser();
    // A group fills one page whatever its size, and an empty list still gives none. Five grouped X
    // variables and three single Y variables make 1 x 3 = 3 pages.
    const int nx = groups.multX ? std::min(1, NbVarX()) : NbVarX();
    const int ny = groups.multY ? std::min(1, NbVarY()) : NbVarY();
    for (int i = 1; i <= nx; ++i) {
        for (int j = 1; j <= ny; ++j) {
            CurrentXIndex = i;
            CurrentYIndex = j;
            const int Nx = chooser.PosListX[i];
            Entete(S1, QString(), i, Nx, j, 1);
            // The heading has to be written first, since the member lines are inserted below the
            // first line of the page.
            if (groups.multX)
                InsertGroupMemberLines(1, i, NbVarX());
            if (groups.multY)
                InsertGroupMemberLines(2, j, NbVarY());
            const TextCategoryScope categories;
            try {
                ReadMultipleResponsePairs(i, j, groups.multX, groups.multY);
                crosstabPage(analysisType, agreement, &groups);
            } catch (...) {
                // An exception from the reader or the engine still closes the page before it
                // travels on. The text categories are declared outside the try block, so they are
                // in force during both FinAnal calls.
                FinAnal();
                throw;
            }
            FinAnal();
        }
    }
}

void plainHandler(int analysisType, bool agreement)
{
    // No non-numeric check: texts are categories here.
    RunAnalysisWithOptions(
        analysisType,
        [&](const AnalysisCommand &command) { pairPages(GetIntlString(command.titleText), analysisType, agreement); },
        true);
}

void groupHandler(int analysisType, bool agreement)
{
    RunMultipleResponseAnalysis(analysisType, [&](const MultipleResponseGroups &groups) {
        // The lookup gives null for a code without a row, so a code passed to this handler must be
        // in the command table.
        const AnalysisCommand &command = *FindAnalysisCommandOfType(analysisType);
        groupPages(GetIntlString(command.titleText), analysisType, agreement, groups);
    });
}

} // namespace

void Contigency1Click()
{
    plainHandler(kCrosstab, false);
}

void Interraters1Click()
{
    plainHandler(kInterraters, true);
    // the progress window goes away also when the run ended early
    RunEnded();
}

void MultContingency1Click()
{
    groupHandler(kMultCrosstab, false);
}

void MultInterRaters1Click()
{
    groupHandler(kMultInterraters, true);
}

namespace {

// The page engines that full-analysis resampling reruns.
const bool pagesRegistered = RegisterAnalysisPage(1, [] { crosstabPage(1, false, nullptr); })
                             && RegisterAnalysisPage(2, [] { crosstabPage(2, true, nullptr); });

} // namespace
