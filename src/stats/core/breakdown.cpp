/*
 * Describes one variable separately for each group of another and can add a box plot of the
 * groups. The rows of the shared case matrix are first cut to the requested range and tallied into
 * groups, which are then put in code order and stored in the shared summary matrix. The report
 * reads that matrix for the brief form, or describes consecutive row blocks of the sorted case
 * matrix for the detailed one. The box plot comes last and sorts the rows again for itself. Fewer
 * than two groups, or too many, end the page with a message instead.
 */
#include "stats/core/breakdown.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "stats/core/chart_pages.h"
#include "stats/core/descriptives.h"
#include "stats/core/oneway.h"

#include <algorithm>
#include <stdexcept>

namespace {

QString labelOf(int field, double code)
{
    QString label;
    GetValueLabel(field, label, code);
    return label;
}

// Needs the codes in ascending order, as the caller builds them: the rows are walked once, and the
// row index never goes back to look for a smaller code.
GraphPage boxPlot(const BreakdownInput &input, const std::vector<double> &codes, const RunningStats &total)
{
    vmatrix &m = *CaseData;
    // Sorting by code and then by value makes each group one block of rows with its values
    // ascending.
    m.SortRowsByFirstTwo(CaseCount);
    // the values of each group side by side, in code order
    std::vector<double> values(static_cast<std::size_t>(CaseCount));
    std::vector<BoxGroup> groups;
    std::int64_t i = 1;
    for (const double code : codes) {
        const std::int64_t first = i;
        while (i <= CaseCount && m.GetValue(i, 1) == code) {
            values[std::size_t(i - 1)] = m.GetValue(i, 2);
            ++i;
        }
        // A group is a pointer into values and a length, so that vector has its full size from the
        // start and must outlive the call that builds the page. Rows (1,5), (1,7), (2,3) give the
        // groups 5, 7 at offset 0 and 3 at offset 2. Matrix rows count from 1, the vector from 0.
        groups.push_back({values.data() + (first - 1), i - first});
    }
    GraphPage page = BoxPlotPage(groups, total.min, total.max, false);
    const QString yCaption = input.yField >= 0 ? GetVarCaption(input.yField) : QString();
    const QString xCaption = input.xField >= 0 ? GetVarCaption(input.xField) : input.xName;
    // The four axis and chart titles take the first places; the group labels follow from index 4,
    // in the order of the boxes.
    page.GLabels = {yCaption, QString(), GetIntlString(768) + yCaption, xCaption};
    for (const double code : codes)
        page.GLabels << FormatValueOrLabel(input.xField, code);
    return page;
}

} // namespace

BreakdownResult RunBreakdown(const BreakdownInput &input)
{
    if (!input.options)
        throw std::logic_error("RunBreakdown needs the breakdown options");
    if (!CaseData)
        throw std::logic_error("The case matrix does not exist");
    const OptionSet &opt = *input.options;
    BreakdownResult result;
    const double low = RangeBound(opt.text(QStringLiteral("RangeFrom")), kNoLowerGroupBound);
    const double high = RangeBound(opt.text(QStringLiteral("RangeTo")), kNoUpperGroupBound);
    const int f = std::max<int>(input.yDecimals, 2);
    // CaseCount must follow the dropped rows before the tally, because every later step takes rows
    // 1 to CaseCount as the sample.
    CaseCount = DropRowsOutsideRange(*CaseData, CaseCount, low, high);
    GroupTable table;
    if (!StopRequested)
        table = TallyGroups(*CaseData, CaseCount);
    GroupsFound = table.count();
    TooManyValues = table.tooManyValues;
    // Tables that silently left out the cases of later groups would be
    // wrong, the whole sample included: too many groups end the page too.
    if (table.tooManyValues) {
        PageLines << GetIntlString(14) + GetIntlString(21);
        return result;
    }
    if (table.count() < 2) {
        PageLines << GetIntlString(14) + GetIntlString(20);
        return result;
    }

    // the group table in code order: row 1 the sample, rows 2.. the groups
    const int g = table.count();
    // The table itself stays unsorted; order holds its indexes by ascending code. Codes 3, 1, 2
    // give the order 1, 2, 0, so codes and statistics stay paired without being moved.
    std::vector<int> order(static_cast<std::size_t>(g));
    for (int k = 0; k < g; ++k)
        order[std::size_t(k)] = k;
    std::sort(order.begin(), order.end(),
              [&table](int a, int b) { return table.codes[std::size_t(a)] < table.codes[std::size_t(b)]; });
    std::vector<double> codes;
    NewMatrix(VarSummary, g + 1, kSummaryColumns, 0.0);
    table.total.store(*VarSummary, 1);
    for (int k = 0; k < g; ++k) {
        const int at = order[std::size_t(k)];
        // Group k, counted from 0, goes to row k + 2, since row 1 holds the whole sample. The
        // brief report uses the same offset.
        table.stats[std::size_t(at)].store(*VarSummary, k + 2);
        codes.push_back(table.codes[std::size_t(at)]);
    }

    if (opt.item(QStringLiteral("Statistics")) == 1) {
        // Brings the rows of a group together, so that each block can be described by its first
        // and last row. Groups of 4 and 3 cases become rows 1 to 4 and 5 to 7. This relies on n
        // being the number of rows of the group.
        CaseData->SortRows(1, CaseCount, SortDirection::Ascending, 1);
        PageLines << QString();
        std::int64_t first = 1;
        for (int k = 0; k < g; ++k) {
            const std::int64_t n = std::int64_t(table.stats[std::size_t(order[std::size_t(k)])].n);
            QString label = u' ' + input.xName + QStringLiteral(" = ")
                            + FormatNumberColumn(8, 2, codes[std::size_t(k)]).trimmed();
            const QString valueLabel = labelOf(input.xField, codes[std::size_t(k)]);
            if (!valueLabel.isEmpty())
                label += QStringLiteral(" (") + valueLabel + u')';
            PageLines << QString() << label;
            PrintDescriptiveStatistics(first, first + n - 1, 2);
            first += n;
        }
        PageLines << GetIntlString(213);
        // The detailed form ends with the whole sample, whereas the brief form begins with it.
        PrintDescriptiveStatistics(1, CaseCount, 2);
    } else {
        PageLines << GetIntlString(211);
        PageLines << GetIntlString(212) + FormatSummaryRow(1, f);
        PageLines << QString();
        for (int k = 0; k < g; ++k) {
            const double code = codes[std::size_t(k)];
            QString label = u' ' + input.xName + QStringLiteral(" = ")
                            + FormatNumberKeepZero(8, input.xDecimals, code).trimmed();
            const QString valueLabel = labelOf(input.xField, code);
            if (!valueLabel.isEmpty()) {
                // The text is cut before the bracket is closed, so a long value label loses its
                // end but not the closing bracket.
                label = (label + QStringLiteral(" (") + valueLabel).left(29) + u')';
            }
            PageLines << label.leftJustified(29, u' ') + FormatSummaryRow(k + 2, f);
        }
    }
    AddCaseCountLine(CaseCount);

    // Done after the report because it reorders the case matrix. It sorts for itself, so it works
    // after either form of the report.
    if (opt.checked(QStringLiteral("GraphicBoxPlot")))
        result.charts.push_back(boxPlot(input, codes, table.total));
    return result;
}
