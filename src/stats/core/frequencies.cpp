/*
 * Counts the distinct values in column 1 of the case rows and turns that tally into the frequency
 * table, the summary statistics, the percentiles and the chart pages. RunFrequencies drives it
 * all: tally, put the case rows in order if possible, renumber text categories, sort the tally as
 * the options ask, then print and draw. The steps talk through shared state: CaseData holds the
 * rows, ValueTally and GroupsFound the tally, VarSummary row 1 the statistics, and PageLines
 * collects the text. Order matters, because the statistics must exist before the charts read them,
 * and the Pareto and cumulative charts re-sort the tally they are given.
 */
#include "stats/core/frequencies.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "math/math_library.h"
#include "stats/core/chart_pages.h"
#include "stats/core/descriptives.h"
#include "stats/core/value_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

// Column 1 is a value, column 2 how often it occurs. Only rows 1..GroupsFound are filled; the
// matrix has at least three rows, so its row count is not the number of distinct values.
vmatrixptr ValueTally;

namespace {

QString fnc(int width, int decimals, double x)
{
    return FormatNumberColumn(width, decimals, x);
}

// The label of a value: its value label (or text category), else nothing.
QString labelOf(int field, double x)
{
    QString text;
    GetValueLabel(field, text, x);
    return text;
}

// The label of a value, or the value itself, for charts.
QString labelOrValue(int field, double x)
{
    const QString label = labelOf(field, x);
    return label.isEmpty() ? FormatValueOrLabel(field, x) : label;
}

QString valueText(double x)
{
    return FormatNumberKeepZero(8, XDecimals, x).trimmed();
}

// Text categories in alphabetical order: each row's value becomes its
// category's position in the sorted list, which replaces the list, so
// that value order is alphabetical order and the labels still find
// their texts.
void renumberTextCategories(vmatrix &tally, int rows)
{
    // With the list pear, Apple, fig the sorted order is 1, 2, 0, so position becomes 2, 0, 1 and
    // a tally row holding 0 (pear) now holds 2. Only the tally is rewritten: the case rows keep
    // the earlier numbers.
    const QStringList old = StringCategoryList;
    std::vector<int> order(static_cast<std::size_t>(old.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&old](int a, int b) {
        // Case is ignored first; texts that differ only in case are then compared exactly, so
        // their order does not depend on which was met first in the data.
        const int c = old.at(a).compare(old.at(b), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : old.at(a) < old.at(b);
    });
    std::vector<double> position(static_cast<std::size_t>(old.size()), 0.0);
    QStringList sorted;
    for (std::size_t k = 0; k < order.size(); ++k) {
        position[std::size_t(order[k])] = double(k);
        sorted << old.at(order[k]);
    }
    for (int r = 1; r <= rows; ++r) {
        const double v = tally.GetValue(r, 1);
        // A value that is no index into the list stays as it is. NaN is among them, since its
        // comparison with 0 is false.
        const double i = std::trunc(v);
        if (i >= 0 && i < double(position.size()))
            tally.SetValue(r, 1, position[std::size_t(i)]);
    }
    StringCategoryList = sorted;
}

// Puts the case rows in ascending value order straight from the tally (each
// distinct value as often as it was counted): one pass where a sort of a
// million rows would cost most of the analysis. Rows of equal value cannot
// be told apart when the other columns are the same in every row (as the
// tally found), so the result is the sort's; otherwise, or with uncounted
// values, nothing is done and the rows are sorted where they are needed.
// Gives the distinct values with their counts in ascending order when the
// rows were put in order, else nothing.
std::vector<ValueCount> orderRowsByTally(const vmatrix &tally, int g, bool othersConstant)
{
    vmatrix &m = *CaseData;
    const std::int64_t n = CaseCount;
    // Each test guards the expansion below: uncounted values or differing other columns would make
    // rewriting column 1 alone mix up cases, and a matrix shorter than n would be written past its
    // end.
    if (TooManyValues || !othersConstant || g < 1 || n < 2 || m.RowCount() < n)
        return {};
    const int cols = m.Cols();
    double *cells = m.rowData(1);
    std::vector<ValueCount> rows(static_cast<std::size_t>(g));
    double counted = 0;
    for (int r = 1; r <= g; ++r) {
        rows[std::size_t(r - 1)] = {tally.GetValue(r, 1), tally.GetValue(r, 2)};
        counted += tally.GetValue(r, 2);
    }
    // The counts must add up to exactly n, or the expansion would leave old cells at the end or
    // run beyond the last row. The sum is exact, as the tally adds whole ones.
    if (counted != double(n))
        return {};
    // the values are distinct: ordering them orders the pairs
    std::sort(rows.begin(), rows.end(), [](const ValueCount &a, const ValueCount &b) { return a.value < b.value; });
    // The tally (7, 2), (3, 3) is sorted to (3, 3), (7, 2) and fills five rows with 3, 3, 3, 7, 7.
    // The step of cols touches column 1 only; the other columns need no move because they are
    // alike in every row.
    std::int64_t i = 0;
    for (const ValueCount &row : rows)
        for (std::int64_t k = 0; k < std::int64_t(row.count); ++k)
            cells[(i++) * cols] = row.value;
    // The mark is set after the cells are written, because taking the writable row pointer above
    // drops it. Later sorts and rowsSorted rely on it to know that rows 1..n are ascending on
    // column 1.
    m.SortedCol = 1;
    m.SortAscending = true;
    m.SortFirst = 1;
    m.SortLast = n;
    return rows;
}

// The shape statistics of the case rows (VarSummary row 1 and the shape
// results): from the distinct values when the rows are their ordered
// expansion, a few thousand terms in place of a million cases.
void computeShape(const std::vector<ValueCount> &ordered)
{
    // An empty vector means the rows were not put in order, and a false result means a sum
    // overflowed; both fall back to the full pass over the cases. Callers can therefore read
    // VarSummary row 1 afterwards without knowing which way was taken.
    if (ordered.empty() || !ComputeShapeStatisticsOfCounts(ordered))
        ComputeShapeStatistics(1, CaseCount, 1);
}

struct MissingLine
{
    std::int64_t count;
    QString value;  // empty: system-missing
};

// Gives one line for each kind of missing value that occurred, in the order first, second, third,
// system-missing; a kind with a zero count gets no line. Both tables use it, so they list the same
// missing values.
std::vector<MissingLine> missingLines(int field)
{
    std::vector<MissingLine> lines;
    // These defaults stand when the field is not in VarInfoList or its definition cannot be
    // loaded. The counts are still reported then, with the default values as their text, so a
    // failed load does not stop the table.
    double m1 = SystemMissingValue, m2 = kNoMissing2, m3 = kNoMissing3;
    bool range2 = false, range3 = false;
    if (field >= 0 && field < VarInfoList.count()) {
        try {
            LoadMissingDefinition(field);
            m1 = CurMissing1;
            m2 = CurMissing2;
            m3 = CurMissing3;
        } catch (const AnalysisError &) {
        }
        range2 = VarInfoList.at(field).Range2;
        range3 = VarInfoList.at(field).Range3;
    }
    if (Missing1Count > 0)
        lines.push_back({Missing1Count, valueText(m1)});
    if (Missing2Count > 0)
        lines.push_back({Missing2Count, (range2 ? QStringLiteral("<= ") : QString()) + valueText(m2)});
    if (Missing3Count > 0)
        lines.push_back({Missing3Count, (range3 ? QStringLiteral(">= ") : QString()) + valueText(m3)});
    if (SysMisCount > 0)
        lines.push_back({SysMisCount, QString()});
    return lines;
}

void singleTable(const FrequencyInput &input, const vmatrix &tally, int g)
{
    // Counts of 3 and 5 with 2 missing cases give N = 8 and all = 10. The first row shows 30.0 of
    // all, 37.5 of the valid cases and 37.5 cumulative; the second shows 50.0, 62.5 and 100.0.
    // With no valid case g is 0, so the loop never divides by N.
    const double N = double(CaseCount);
    const double all = N + double(MissingCaseCount);
    PageLines << GetIntlString(56) << GetIntlString(57) << QString();
    double cumulative = 0;
    for (int r = 1; r <= g; ++r) {
        const double value = tally.GetValue(r, 1);
        const double count = tally.GetValue(r, 2);
        cumulative += 100 * count / N;
        PageLines << PadLeftJustify(labelOf(input.field, value), 25) + valueText(value).rightJustified(9)
                         + fnc(10, 0, count) + fnc(9, 1, 100 * count / all) + fnc(9, 1, 100 * count / N)
                         + fnc(9, 1, cumulative);
    }
    for (const MissingLine &m : missingLines(input.field))
        PageLines << m.value.rightJustified(34) + IntToStrWidth(m.count, 10)
                         + fnc(9, 1, 100 * double(m.count) / all) + GetIntlString(62);
    PageLines << GetIntlString(63);
    PageLines << QString(7, u' ') + GetIntlString(61) + IntToStrWidth(std::int64_t(all), 10)
                     + fnc(9, 1, cumulative) + fnc(9, 1, cumulative);
}

void multipleTable(const FrequencyInput &input, const vmatrix &tally, int g)
{
    // Here the case rows (N) and the responding cases (R) are separate bases. Two values counted 8
    // times each with N = 16 and R = 10 show 50.0 and 80.0 in the last two columns, and the total
    // line ends with 160.0, so a sum above 100 is expected. The running sum appears only in that
    // total line.
    const double N = double(CaseCount);
    const double miss = double(MissingCaseCount);
    const double R = double(RespondingCaseCount);
    PageLines << GetIntlString(58) << GetIntlString(59) << GetIntlString(60) << QString();
    double cumulative = 0;
    for (int r = 1; r <= g; ++r) {
        const double value = tally.GetValue(r, 1);
        const double count = tally.GetValue(r, 2);
        cumulative += 100 * count / R;
        PageLines << PadLeftJustify(labelOf(input.field, value), 18) + valueText(value).rightJustified(9)
                         + fnc(10, 0, count) + fnc(10, 1, 100 * count / (N + miss))
                         + fnc(10, 1, 100 * count / (R + miss)) + fnc(10, 1, 100 * count / N)
                         + fnc(10, 1, 100 * count / R);
    }
    for (const MissingLine &m : missingLines(input.field)) {
        // System-missing is shown as a point in the 27th position, where the last character of the
        // other values stands; the single table leaves that place blank.
        const QString value = m.value.isEmpty() ? QString(26, u' ') + u'.' : m.value.rightJustified(27);
        const double c = double(m.count);
        PageLines << value + IntToStrWidth(m.count, 10) + fnc(10, 1, 100 * c / (N + miss))
                         + fnc(10, 1, 100 * c / (R + miss)) + GetIntlString(62) + GetIntlString(62);
    }
    PageLines << GetIntlString(64);
    PageLines << GetIntlString(61) + IntToStrWidth(std::int64_t(N + miss), 10) + fnc(10, 1, 100)
                     + fnc(10, 1, 100.0 * input.groupSize) + fnc(10, 1, 100) + fnc(10, 1, cumulative);
}

// ---- Chart pages ----------------------------------------------------------------------------

// Column 1 of the case rows 1..CaseCount into `target`.
void copyColumn(double *target)
{
    // With no cases there is no first row to point at, and the target may be the null data pointer
    // of an empty vector. Otherwise the target must have room for CaseCount numbers.
    if (CaseCount < 1)
        return;
    // read through a const matrix: a writable row pointer would drop the
    // mark that the rows are sorted, and the box plot would sort them again
    const vmatrix &m = *CaseData;
    const int cols = m.Cols();
    const double *cells = m.rowData(1);
    for (std::int64_t i = 0; i < CaseCount; ++i)
        target[i] = cells[i * cols];
}

GraphPage barChart(const FrequencyInput &input, const vmatrix &tally, int g, const QString &name,
                   const QString &caption)
{
    GraphPage page;
    double largest = 0;
    for (int r = 1; r <= g; ++r)
        largest = std::max(largest, tally.GetValue(r, 2));
    // rounded half to even, like the weights
    const std::int64_t k = (std::int64_t(std::nearbyint(1.1 * largest)) - 1) / 5;
    // The axis top is a multiple of 5 with about a tenth of headroom, and beyond 40 a multiple of
    // 50. A largest count of 30 gives 33, k = 6, s = 7 and a top of 35; 40 gives 44, k = 8, s = 9
    // raised to 10, and a top of 50.
    std::int64_t s = k + 1;
    if (k > 7)
        s = (s + 9) / 10 * 10;
    page.GYmax = double(5 * s);
    page.GYmin = 0;
    // Whole-number division: a top of 35 gives a gap of 3, while a top of 5 gives 0, which is
    // replaced by 1 so that the axis keeps a step.
    const std::int64_t gap = std::int64_t(page.GYmax) / 10;
    page.GYgap = gap == 0 ? 1 : double(gap);
    page.GraphType = 3;
    page.GType = 2;
    page.GNbX = 1;
    page.GnbY = g;
    page.DataNbX = 1;
    page.DataNbY = g;
    page.StatNbX = page.StatNbY = 0;
    NewMatrix(page.Gdata, std::max(g, 1), 1, 0.0);
    // The first four labels are titles, so the label of bar r is entry r + 3 of the list. An
    // unused title must stay as an empty string to keep that offset.
    page.GLabels = {GetIntlString(147), QString(), GetIntlString(766) + name, caption};
    for (int r = 1; r <= g; ++r) {
        page.Gdata->SetValue(r, 1, tally.GetValue(r, 2));
        page.GLabels << labelOrValue(input.field, tally.GetValue(r, 1));
    }
    return page;
}

// Reads the mean, variance and extremes from VarSummary row 1, so the statistics of the same rows
// must have been computed before.
GraphPage histogram(const OptionSet &opt, int g, const QString &name, const QString &caption)
{
    const vmatrix &s = *VarSummary;
    const double mean = s.GetValue(1, colMean), variance = s.GetValue(1, colVariance);
    const double minimum = s.GetValue(1, colMin), maximum = s.GetValue(1, colMax);
    const int bars = std::max(1, int(opt.value(QStringLiteral("NbHisto"))));
    GraphPage page;
    page.Option2 = opt.checked(QStringLiteral("NormalCurve")) ? 1 : 0;
    page.GraphType = 2;
    page.GType = 2;
    page.GNbX = 1;
    page.GYmin = page.GYmax = 0;
    const double range = maximum - minimum;
    // Whole-number data with a small range gets one bar per integer, centred on it: values 1 to 5
    // with 10 bars allowed give an axis from 0.5 to 5.5 and 5 bars. More distinct values than
    // integers in the range proves that some are fractions, and then the general classes are used.
    if (range < bars && std::trunc(minimum) == minimum && std::trunc(maximum) == maximum && g <= range + 1) {
        page.GXmin = minimum - 0.5;
        page.GXMax = maximum + 0.5;
        page.GnbY = std::int32_t(range + 1);
        page.GXGap = 1;
    } else {
        double low = minimum, high = maximum;
        NiceAxisRange(low, high, bars);
        page.GXmin = low;
        page.GXMax = high;
        page.GnbY = bars;
        page.GXGap = (high - low) / bars;
    }
    // Cuts the class width to four decimals, so 0.33333 becomes 0.3333. Widths up to 0.1 are left
    // alone, as the cut would take a larger share of them and turn 0.00004 into 0.
    if (page.GXGap > 0.1)
        page.GXGap = std::trunc(page.GXGap * 10000) / 10000;
    page.StatNbX = 1;
    page.StatNbY = 5;
    NewMatrix(page.GStat, 1, 5, 0.0);
    const double stats[] = {mean, variance, double(CaseCount), minimum, maximum};
    for (int c = 0; c < 5; ++c)
        page.GStat->SetValue(1, c + 1, stats[c]);
    page.DataNbX = 1;
    page.DataNbY = std::int32_t(CaseCount);
    NewMatrix(page.Gdata, std::max<std::int64_t>(CaseCount, 1), 1, 0.0);
    copyColumn(page.Gdata->rowData(1));
    page.GLabels = {GetIntlString(147), QString(), GetIntlString(154) + name, caption};
    return page;
}

// Whether column 1 of the case rows 1..CaseCount is marked as sorted ascending.
bool rowsSorted()
{
    const vmatrix &m = *CaseData;
    return m.SortedCol == 1 && m.SortAscending && m.SortFirst == 1 && m.SortLast == CaseCount;
}

// `sorted`: the column sorted ascending already (the histogram's copy), or
// null, when it is sorted and copied here.
GraphPage boxPlot(const QString &caption, const double *sorted)
{
    // This vector owns the copy that `sorted` may point to, so it is declared at function level
    // and lives until the page is built.
    std::vector<double> values;
    if (!sorted) {
        CaseData->SortRows(1, CaseCount, SortDirection::Ascending, 1);
        values.resize(static_cast<std::size_t>(CaseCount));
        copyColumn(values.data());
        sorted = values.data();
    }
    // Ascending order puts the extremes at the two ends, so at least one case is needed.
    // RunFrequencies calls this only when the variance is above 0.
    const double minimum = sorted[0], maximum = sorted[CaseCount - 1];
    GraphPage page = BoxPlotPage({{sorted, CaseCount}}, minimum, maximum, true);
    page.GLabels = {GetIntlString(767), QString(), GetIntlString(768) + caption, QString()};
    return page;
}

GraphPage pieChart(const FrequencyInput &input, const vmatrix &tally, int g, const QString &caption)
{
    GraphPage page;
    page.GraphType = 1;
    page.GType = 5;
    page.GNbX = 1;
    page.GnbY = g;
    page.DataNbX = 1;
    page.DataNbY = g;
    page.Option1 = 1;
    NewMatrix(page.Gdata, std::max(g, 1), 1, 0.0);
    page.GLabels = {QString(), QString(), GetIntlString(769) + caption, QString()};
    for (int r = 1; r <= g; ++r) {
        page.Gdata->SetValue(r, 1, tally.GetValue(r, 2));
        page.GLabels << labelOrValue(input.field, tally.GetValue(r, 1));
    }
    return page;
}

GraphPage paretoChart(const FrequencyInput &input, vmatrix &tally, int g, const QString &name,
                      const QString &caption)
{
    // Reorders the caller's tally, largest count first, and leaves it so. Charts that should
    // follow the order chosen in the options have to be made before this one.
    tally.SortRows(1, g, SortDirection::Descending, 2);
    GraphPage page;
    page.GraphType = 4;
    page.GType = 7;
    page.GNbX = 1;
    page.GnbY = g;
    page.GYmin = 0;
    page.GYmax = double(CaseCount);
    page.GYgap = double(CaseCount / 10);
    page.DataNbX = 1;
    page.DataNbY = g;
    NewMatrix(page.Gdata, std::max(g, 1), 1, 0.0);
    page.GLabels = {GetIntlString(147), GetIntlString(770), GetIntlString(771) + name, caption};
    for (int r = 1; r <= g; ++r) {
        page.Gdata->SetValue(r, 1, tally.GetValue(r, 2));
        page.GLabels << labelOrValue(input.field, tally.GetValue(r, 1));
    }
    return page;
}

GraphPage cumulativeChart(vmatrix &tally, int g, const QString &name, const QString &caption)
{
    // The running count needs ascending values, whatever order the options or the Pareto chart
    // left; the first and last rows then also give the ends of the x axis. Rows (1, 4), (2, 3),
    // (5, 3) become the points (1, 4), (2, 7), (5, 10).
    tally.SortRows(1, g, SortDirection::Ascending, 1);
    GraphPage page;
    page.GraphType = 5;
    page.GType = 8;
    page.GNbX = 2;
    page.GnbY = g;
    page.GXmin = tally.GetValue(1, 1);
    page.GXMax = tally.GetValue(g, 1);
    page.GXGap = (page.GXMax - page.GXmin) / 10;
    page.GYmin = 0;
    page.GYmax = double(CaseCount);
    page.GYgap = double(CaseCount / 10);
    page.DataNbX = 2;
    page.DataNbY = g;
    NewMatrix(page.Gdata, std::max(g, 1), 2, 0.0);
    double cumulative = 0;
    for (int r = 1; r <= g; ++r) {
        cumulative += tally.GetValue(r, 2);
        page.Gdata->SetValue(r, 1, tally.GetValue(r, 1));
        page.Gdata->SetValue(r, 2, cumulative);
    }
    page.GLabels = {GetIntlString(147), QString(), GetIntlString(773) + name, caption};
    return page;
}

// TallyDistinctValues, telling besides whether every row holds the same
// cells as row 1 outside column 1 (read in the same pass, while the rows
// are in the cache).
bool tallyDistinctValues()
{
    // The tally is reset before CaseData is checked, so a call without a case matrix leaves an
    // empty tally and not the previous one. TooManyValues is only ever raised here; RunFrequencies
    // clears it first.
    GroupsFound = 0;
    NewMatrix(ValueTally, 3, 2, 0.0);
    if (!CaseData)
        return false;
    DistinctValueIndex index(kMaxDistinctValues);
    std::vector<double> counts;
    counts.reserve(64);
    const vmatrix &m = *CaseData;
    // the readers' rows are all in the matrix; GetValue's zero for a row
    // beyond it is kept for a caller that says otherwise
    const std::int64_t inMatrix = std::min<std::int64_t>(CaseCount, m.RowCount());
    const int cols = m.Cols();
    const double *cell = inMatrix > 0 ? m.rowData(1) : nullptr;
    // Starts false when some cases lie beyond the matrix, since those have no cells to compare.
    bool othersConstant = inMatrix == CaseCount;
    // Two NaN cells count as the same, although NaN differs from itself in a plain comparison.
    // With a single column there is nothing to compare and the answer is true.
    const auto sameAsFirst = [cols, cell](const double *row) {
        for (int c = 1; c < cols; ++c)
            if (row[c] != cell[c] && !(std::isnan(row[c]) && std::isnan(cell[c])))
                return false;
        return true;
    };
    for (std::int64_t i = 1; i <= CaseCount; ++i) {
        const bool inside = i <= inMatrix;
        const double *row = inside ? cell + (i - 1) * cols : nullptr;
        if (othersConstant && inside && !sameAsFirst(row))
            othersConstant = false;
        const int at = index.findOrAdd(inside ? row[0] : 0.0);
        // The index is full and this value is new, so the case goes uncounted. The loop goes on so
        // that later cases with a value already in the index are still counted.
        if (at < 0) {
            TooManyValues = true;
            continue;
        }
        // A new value takes the next free position, which equals the current length of counts, so
        // both lists stay in step.
        if (at == int(counts.size()))
            counts.push_back(0);
        counts[std::size_t(at)] += 1;
    }
    GroupsFound = index.size();
    if (GroupsFound > 3)
        ValueTally->AddRows(GroupsFound - 3, 0.0);
    for (int k = 0; k < GroupsFound; ++k)
        ValueTally->SetPair(k + 1, index.values()[std::size_t(k)], counts[std::size_t(k)]);
    return othersConstant;
}

} // namespace

void TallyDistinctValues()
{
    tallyDistinctValues();
}

bool NominalOutputAllowed(const OptionSet &options, int distinct)
{
    // The limit is inclusive: a MaxValue of 20 allows 20 distinct values and refuses 21. With
    // MaxNominal unchecked there is no limit.
    return !options.checked(QStringLiteral("MaxNominal")) || options.value(QStringLiteral("MaxValue")) >= distinct;
}

FrequencyResult RunFrequencies(const FrequencyInput &input)
{
    if (!input.options)
        throw std::logic_error("RunFrequencies needs the frequency options");
    if (!CaseData)
        throw std::logic_error("The case matrix does not exist");
    const OptionSet &opt = *input.options;
    FrequencyResult result;
    const bool isText =
        input.field >= 0 && input.field < VarInfoList.count() && IsTextType(VarInfoList.at(input.field).VarType);
    const QString name = input.field >= 0 && input.field < VarInfoList.count() ? VarInfoList.at(input.field).Name
                                                                                 : QString();
    const QString caption = input.field >= 0 ? GetVarCaption(input.field) : QString();
    TooManyValues = false;
    const bool othersConstant = tallyDistinctValues();
    vmatrix &tally = *ValueTally;
    const int g = GroupsFound;
    // Runs before the renumbering because it writes the tally's values back into the case rows, so
    // they must still be the values those rows hold. The result is a separate copy, unaffected by
    // later sorts of the tally.
    const std::vector<ValueCount> ordered = orderRowsByTally(tally, g, othersConstant);
    if (isText)
        renumberTextCategories(tally, g);
    const bool byCount = opt.item(QStringLiteral("SortBy")) == 1;
    const bool descending = opt.item(QStringLiteral("TypeOfSort")) == 1;
    // Follows the renumbering, so sorting text by value gives alphabetical order. Item 1 of SortBy
    // chooses the counts, anything else the values.
    if (g > 1)
        tally.SortRows(1, g, descending ? SortDirection::Descending : SortDirection::Ascending, byCount ? 2 : 1);
    const bool nominal = NominalOutputAllowed(opt, g);

    if (opt.checked(QStringLiteral("FrequencyTable")) && nominal) {
        if (g > 2500) {
            PageLines << QString() << GetIntlString(764);
        } else if (input.multipleResponse) {
            multipleTable(input, tally, g);
        } else {
            singleTable(input, tally, g);
        }
    }

    const std::int64_t N = CaseCount;
    if (!VarSummary)
        NewMatrix(VarSummary, 3, kSummaryColumns, 0.0);
    if (opt.checked(QStringLiteral("Descriptive"))) {
        if (isText) {
            // A text variable gets a message in place of the block, but the statistics are still
            // computed to fill VarSummary row 1.
            PageLines << QString() << GetIntlString(765) << QString();
            computeShape(ordered);
        } else {
            computeShape(ordered);
            PrintComputedDescriptiveStatistics(1, N, 1);
            const double width = opt.value(QStringLiteral("ConfidenceWidth"));
            if (opt.checked(QStringLiteral("ConfidenceInterval")) && width > 0) {
                // one case has no spread to build an interval from
                double lower = SystemMissingValue, upper = SystemMissingValue;
                if (N >= 2) {
                    // A width of 95 asks for the 0.975 quantile, leaving 2.5 percent in each tail.
                    // With 25 cases and a variance of 100, t is about 2.064 and the standard error
                    // 2, so h is about 4.13.
                    const double t = StudentTQuantile(N - 1, 1 - (1 - width / 100) / 2);
                    const double h = t * std::sqrt(VarSummary->GetValue(1, colVariance) / double(N));
                    lower = VarSummary->GetValue(1, colMean) - h;
                    upper = VarSummary->GetValue(1, colMean) + h;
                }
                // Only the printed width is rounded: 97.5 appears as 98, while the bounds above
                // use 97.5.
                PageLines << QStringLiteral("\r\n") + GetIntlString(133) + IntToStrWidth(std::lround(width), 2)
                                 + GetIntlString(134) + fnc(7, 4, lower) + GetIntlString(135) + fnc(7, 4, upper)
                                 + u']';
            }
        }
    } else {
        // the charts need the statistics all the same
        computeShape(ordered);
    }

    if (opt.checked(QStringLiteral("Percentiles")) && opt.value(QStringLiteral("NbTiles")) > 0) {
        // PrintPercentiles expects its caller to have sorted column 1, and the steps before do not
        // guarantee that on every path.
        CaseData->SortRows(1, N, SortDirection::Ascending, 1);
        PrintPercentiles(int(opt.value(QStringLiteral("NbTiles"))));
    }

    // Gates the histogram, box plot, cumulative chart and normal plot: they need numbers that
    // vary, since a constant column would give an axis of no length.
    const bool numeric = !isText && VarSummary->GetValue(1, colVariance) > 0;
    if (opt.checked(QStringLiteral("GraphicBarchart")) && nominal)
        result.charts.push_back(barChart(input, tally, g, name, caption));
    // the histogram holds a copy of the column: when the rows were in
    // order, the box plot reads that copy rather than making its own
    const double *sortedCopy = nullptr;
    if (opt.checked(QStringLiteral("GraphicHistogram")) && numeric) {
        // Asked before the copy is made, because the copy has the order of the rows at that
        // moment. If they are unsorted, sortedCopy stays null and boxPlot sorts for itself.
        const bool sorted = rowsSorted();
        result.charts.push_back(histogram(opt, g, name, caption));
        if (sorted && CaseCount > 0)
            sortedCopy = result.charts.back().Gdata->rowData(1);
    }
    // The pointer leads into the histogram page's matrix and is last used here; boxPlot has
    // finished reading it before push_back can move the pages.
    if (opt.checked(QStringLiteral("GraphicBoxPlot")) && numeric)
        result.charts.push_back(boxPlot(caption, sortedCopy));
    if (opt.checked(QStringLiteral("PieChart")) && nominal)
        result.charts.push_back(pieChart(input, tally, g, caption));
    // Comes after the bar and pie charts, which keep the order chosen in the options, because it
    // leaves the tally sorted by count.
    if (opt.checked(QStringLiteral("ParetoChart")) && nominal)
        result.charts.push_back(paretoChart(input, tally, g, name, caption));
    if (opt.checked(QStringLiteral("Ogive")) && numeric) {
        if (g >= 3999)
            PageLines << GetIntlString(772);
        else
            result.charts.push_back(cumulativeChart(tally, g, name, caption));
    }
    if (opt.checked(QStringLiteral("NormalPlot")) && numeric) {
        std::vector<double> values(static_cast<std::size_t>(N));
        copyColumn(values.data());
        result.charts.push_back(NormalProbabilityPlotPage(std::move(values), caption, false));
    }
    return result;
}
