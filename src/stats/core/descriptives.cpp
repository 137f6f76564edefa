#include "stats/core/descriptives.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "core/shell_services.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "analysis/chooser_model.h"
#include "analysis/page_buffer.h"
#include "platform/xbase/table.h"
#include "analysis/data_readers.h"
#include "core/report_columns.h"
#include "core/shared_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

double SampleSkewness = 0.0;
double SampleKurtosis = 0.0;
double SampleMode = 0.0;
bool SeveralModes = false;
double PairMeanX = 0.0;
double PairMeanY = 0.0;
double PairSxx = 0.0;
double PairSyy = 0.0;
double PairSxy = 0.0;

namespace {

vmatrix &caseMatrix()
{
    if (!CaseData)
        throw std::logic_error("The case matrix does not exist");
    return *CaseData;
}

// Calls f with the values of rows first..last of column col, as GetValue
// gives them; straight from the cells when the range lies in the matrix, as
// it always does for the readers' rows (a call per value costs more than
// the statistics of a million cases).
template <typename F>
void forEachValue(const vmatrix &m, std::int64_t first, std::int64_t last, int col, F f)
{
    if (first >= 1 && last <= m.RowCount() && col >= 1 && col <= m.Cols()) {
        if (last < first)
            return;
        const int cols = m.Cols();
        const double *cell = m.rowData(first) + (col - 1);
        for (std::int64_t i = first; i <= last; ++i, cell += cols)
            f(*cell);
        return;
    }
    for (std::int64_t i = first; i <= last; ++i)
        f(m.GetValue(i, col));
}

// VarSummary with at least `rows` rows of 8 columns (an engine may run
// outside an analysis run, where there is none).
vmatrix &summaryRows(int rows)
{
    if (!VarSummary || VarSummary->RowCount() < rows || VarSummary->Cols() < kSummaryColumns)
        NewMatrix(VarSummary, std::max(rows, 3), kSummaryColumns, 0.0);
    return *VarSummary;
}

// A number too wide for its column (1e200 in exponent form) fills it to
// the edge; one blank still keeps it apart from its left neighbour.
QString fnc(int width, int decimals, double x)
{
    const QString text = FormatNumberColumn(width, decimals, x);
    return text.startsWith(QLatin1Char(' ')) ? text : QLatin1Char(' ') + text;
}

// The running statistics of the DESCRIPTIVES pass. A record's values go
// through RunningStats::add(x, weight) after PassVariable's missing tests,
// the same arithmetic in the same order; where SSE2 is there, two
// variables share each instruction (IEEE operations are exact lane by
// lane and a weight of 1 multiplies exactly, so the results are the same
// to the bit), and a pair holding a missing or non-finite value, or a sum
// switched off, takes the one-at-a-time path.
class DescriptivesLanes
{
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    // System-missing, integer-missing, Missing1, and Missing2/Missing3 when
    // they are single values.
    static constexpr int kMaxPoints = 5;

public:
    // Variables [0, direct) are doubles, read straight from the table.
    DescriptivesLanes(std::vector<PassVariable> variables, std::size_t direct)
        : m_variables(std::move(variables)), m_direct(direct), m_pairs((m_variables.size() + 1) / 2),
          m_values(m_pairs.size() * 2, 0.0)
    {
        for (std::size_t i = 0; i < m_variables.size(); ++i) {
            m_fields.push_back(m_variables[i].index);
            prepareTest(i);
        }
    }

    std::size_t size() const { return m_variables.size(); }

    // Reads the variables of the current record (non-finite doubles are
    // made system-missing where they are tested).
    void read(const xbase::Table &table)
    {
        double *values = m_values.data();
        for (std::size_t i = 0; i < m_direct; ++i)
            if (!table.getNumber(m_fields[i], values[i]))
                values[i] = SystemMissingValue;
        for (std::size_t i = m_direct; i < m_variables.size(); ++i)
            values[i] = ReadFieldValue(table, m_variables[i].index, m_variables[i].type);
    }

    // Adds the values read of a record of weight `weight` (> 0); a missing
    // value counts `weight` in the counter of its kind.
    template <bool Weighted> void add(double weight)
    {
        switch (m_pointCount) {
        case 0: addPairs<Weighted, 0>(weight); break;
        case 1: addPairs<Weighted, 1>(weight); break;
        case 2: addPairs<Weighted, 2>(weight); break;
        case 3: addPairs<Weighted, 3>(weight); break;
        case 4: addPairs<Weighted, 4>(weight); break;
        default: addPairs<Weighted, kMaxPoints>(weight); break;
        }
    }

    RunningStats result(std::size_t i) const
    {
        RunningStats r = stats(m_pairs[i / 2], i % 2);
        if (r.n == 0)
            r.min = r.max = 0;
        return r;
    }

private:
    template <bool Weighted, int Points> void addPairs(double weight)
    {
#ifdef __SSE2__
        const __m128d w = _mm_set1_pd(weight);
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d off = _mm_set1_pd(SystemMissingValue);
        for (std::size_t p = 0; p < m_pairs.size(); ++p) {
            Pair &s = m_pairs[p];
            // two 8-byte loads: one 16-byte load of two values just stored
            // one by one cannot take them from the store buffer and stalls
            const __m128d x = _mm_set_pd(m_values[2 * p + 1], m_values[2 * p]);
            const __m128d sum = _mm_load_pd(s.sum);
            const __m128d deviations = _mm_load_pd(s.deviations);
            const __m128d zero = _mm_sub_pd(x, x);  // NaN for NaN and infinities
            __m128d slow = _mm_or_pd(_mm_cmpunord_pd(zero, zero), _mm_cmple_pd(x, _mm_load_pd(s.below)));
            slow = _mm_or_pd(slow, _mm_cmple_pd(_mm_load_pd(s.above), x));
            for (int k = 0; k < Points; ++k)
                slow = _mm_or_pd(slow, _mm_cmpeq_pd(x, _mm_load_pd(s.points[k])));
            slow = _mm_or_pd(slow, _mm_or_pd(_mm_cmpeq_pd(sum, off), _mm_cmpeq_pd(deviations, off)));
            if (_mm_movemask_pd(slow) != 0) {
                addOneByOne(p, weight);
                continue;
            }
            const __m128d wx = Weighted ? _mm_mul_pd(w, x) : x;
            // the sum with its rounding error kept apart (two-sum)
            const __m128d newSum = _mm_add_pd(sum, wx);
            const __m128d bp = _mm_sub_pd(newSum, sum);
            const __m128d error =
                _mm_add_pd(_mm_sub_pd(sum, _mm_sub_pd(newSum, bp)), _mm_sub_pd(wx, bp));
            const __m128d newError = _mm_add_pd(_mm_load_pd(s.sumError), error);
            const __m128d n = _mm_load_pd(s.n);
            const __m128d mean = _mm_load_pd(s.mean);
            const __m128d delta = _mm_sub_pd(x, mean);
            const __m128d total = _mm_add_pd(n, Weighted ? w : one);
            __m128d newMean = _mm_div_pd(_mm_add_pd(newSum, newError), total);
            // x < min ? x : min (min starts at +infinity), and so for max
            const __m128d newMin = _mm_min_pd(x, _mm_load_pd(s.min));
            const __m128d newMax = _mm_max_pd(x, _mm_load_pd(s.max));
            // every value the same: the mean is that value
            const __m128d constant = _mm_cmpeq_pd(newMin, newMax);
            newMean = _mm_or_pd(_mm_and_pd(constant, x), _mm_andnot_pd(constant, newMean));
            const __m128d meanCheck = _mm_sub_pd(newMean, newMean);
            if (_mm_movemask_pd(_mm_cmpunord_pd(meanCheck, meanCheck)) != 0) {
                addOneByOne(p, weight); // the sum has overflowed: the running mean takes over
                continue;
            }
            _mm_store_pd(s.sum, newSum);
            _mm_store_pd(s.sumError, newError);
            _mm_store_pd(s.squares, _mm_add_pd(_mm_load_pd(s.squares), _mm_mul_pd(wx, x)));
            const __m128d wdelta = Weighted ? _mm_mul_pd(w, delta) : delta;
            _mm_store_pd(s.mean, newMean);
            _mm_store_pd(s.deviations, _mm_add_pd(deviations, _mm_mul_pd(wdelta, _mm_sub_pd(x, newMean))));
            _mm_store_pd(s.min, newMin);
            _mm_store_pd(s.max, newMax);
            _mm_store_pd(s.n, total);
        }
#else
        for (std::size_t p = 0; p < m_pairs.size(); ++p)
            addOneByOne(p, weight);
#endif
    }

    struct Pair
    {
        alignas(16) double n[2] = {0, 0};
        alignas(16) double sumError[2] = {0, 0};
        alignas(16) double mean[2] = {0, 0};
        alignas(16) double deviations[2] = {0, 0};
        alignas(16) double sum[2] = {0, 0};
        alignas(16) double squares[2] = {0, 0};
        alignas(16) double min[2] = {kInfinity, kInfinity};
        alignas(16) double max[2] = {-kInfinity, -kInfinity};
        // x is missing when it is NaN, x <= below, x >= above or x equals
        // one of the points; NaN (which compares false) where there is no test
        alignas(16) double below[2] = {kNone, kNone};
        alignas(16) double above[2] = {kNone, kNone};
        alignas(16) double points[kMaxPoints][2] = {{kNone, kNone}, {kNone, kNone}, {kNone, kNone},
                                                    {kNone, kNone}, {kNone, kNone}};
    };

    static RunningStats stats(const Pair &s, std::size_t l)
    {
        RunningStats r;
        r.n = s.n[l];
        r.sumError = s.sumError[l];
        r.mean = s.mean[l];
        r.deviations = s.deviations[l];
        r.sum = s.sum[l];
        r.squares = s.squares[l];
        r.min = s.min[l];
        r.max = s.max[l];
        return r;
    }

    // The tests of isValid as one range on each side and the single values
    // the ranges do not cover already.
    void prepareTest(std::size_t i)
    {
        const PassVariable &v = m_variables[i];
        Pair &s = m_pairs[i / 2];
        const std::size_t l = i % 2;
        if (v.range2)
            s.below[l] = v.missing2;
        if (v.range3)
            s.above[l] = v.missing3;
        double candidates[kMaxPoints] = {SystemMissingValue, double(IntegerMissingValue), v.missing1};
        int count = 3;
        if (!v.range2)
            candidates[count++] = v.missing2;
        if (!v.range3)
            candidates[count++] = v.missing3;
        int kept = 0;
        for (int c = 0; c < count; ++c) {
            const double p = candidates[c];
            if (!((v.range2 && p <= v.missing2) || (v.range3 && p >= v.missing3)))
                s.points[kept++][l] = p;
        }
        m_pointCount = std::max(m_pointCount, kept);
    }

    // Pair p, one value at a time.
    void addOneByOne(std::size_t p, double weight)
    {
        Pair &s = m_pairs[p];
        for (std::size_t l = 0; l < 2 && 2 * p + l < m_variables.size(); ++l) {
            const PassVariable &v = m_variables[2 * p + l];
            double x = m_values[2 * p + l];
            if (2 * p + l < m_direct && !std::isfinite(x))
                x = SystemMissingValue;
            if (!v.isValid(x)) {
                CountMissing(v.classify(x), std::int64_t(weight));
                continue;
            }
            RunningStats r = stats(s, l);
            r.add(x, weight);
            s.n[l] = r.n;
            s.sumError[l] = r.sumError;
            s.mean[l] = r.mean;
            s.deviations[l] = r.deviations;
            s.sum[l] = r.sum;
            s.squares[l] = r.squares;
            s.min[l] = r.min;
            s.max[l] = r.max;
        }
    }

    std::vector<PassVariable> m_variables;
    std::vector<int> m_fields;
    std::size_t m_direct;
    std::vector<Pair> m_pairs;
    std::vector<double> m_values;
    int m_pointCount = 0;
};

template <bool Weighted>
std::int64_t descriptivesPass(xbase::Table &table, const PassWeight &weight, DescriptivesLanes &lanes,
                              DataPassProgress &progress)
{
    std::int64_t records = 0;
    for (; !table.eof() && !StopRequested; table.next()) {
        ++records;
        // a record of weight w counts as w equal values at once
        const int w = Weighted ? weight.read(table) : 1;
        if (w > 0) {
            lanes.read(table);
            lanes.add<Weighted>(double(w));
        }
        progress.tick(records);
    }
    return records;
}

} // namespace

void ComputeRangeStats(std::int64_t First, std::int64_t Last, int Col)
{
    const vmatrix &m = caseMatrix();
    vmatrix &s = summaryRows(1);
    RunningStats r;
    forEachValue(m, First, Last, Col, [&r](double x) { r.add(x); });
    r.store(s, 1);
    s.SetValue(1, colSum, r.sum + r.sumError);
    s.SetValue(1, colSumError, 0.0);
    if (r.deviations != 0)
        s.SetValue(1, colDeviations, r.deviations / (r.n - 1));
}

namespace {

// SampleSkewness and SampleKurtosis of n values of the given variance from
// the sums of their cubed and fourth-power deviations.
void setShape(std::int64_t n, double variance, long double m3, long double m4)
{
    const double nd = double(n);
    const double sigma2 = variance * (nd - 1) / nd;
    SampleSkewness = 0;
    SampleKurtosis = 0;
    if (sigma2 != 0) {
        const double sd = std::sqrt(variance);
        const double skewness =
            n >= 3 ? double(nd * m3 / ((nd - 1) * (nd - 2) * sd * sd * sd)) : SystemMissingValue;
        const double kurtosis = double(m4 / nd) / (sigma2 * sigma2) - 3;
        // an arithmetic fault spoils both
        if (std::isfinite(skewness) && std::isfinite(kurtosis)) {
            SampleSkewness = skewness;
            SampleKurtosis = kurtosis;
        } else {
            SampleSkewness = SampleKurtosis = SystemMissingValue;
        }
    }
}

// The mode from the runs of equal values in ascending order: the longest
// run, the lowest of several (SeveralModes); none when no value repeats.
class ModeFinder
{
public:
    void run(double value, std::int64_t length)
    {
        if (length > m_longest) {
            m_longest = length;
            SampleMode = value;
            SeveralModes = false;
        } else if (length == m_longest) {
            SeveralModes = true;
        }
    }
    void finish() const
    {
        if (m_longest <= 1) {
            SampleMode = SystemMissingValue;
            SeveralModes = false;
        }
    }

private:
    std::int64_t m_longest = 0;
};

// The sum of a few thousand terms with the rounding error of every step kept
// apart (two-sum) and added at the end.
class CompensatedSum
{
public:
    void add(double x)
    {
        const double s = m_sum + x;
        const double bp = s - m_sum;
        m_error += (m_sum - (s - bp)) + (x - bp);
        m_sum = s;
    }
    // c * x with the rounding error of the product (exact through fma)
    void addProduct(double c, double x)
    {
        const double p = c * x;
        m_error += std::fma(c, x, -p);
        add(p);
    }
    double sum() const { return m_sum; }
    double error() const { return m_error; }
    double value() const { return m_sum + m_error; }

private:
    double m_sum = 0, m_error = 0;
};

} // namespace

void ComputeShapeStatistics(std::int64_t First, std::int64_t Last, int Col)
{
    ComputeRangeStats(First, Last, Col);
    vmatrix &m = caseMatrix();
    const vmatrix &s = *VarSummary;
    const std::int64_t n = Last - First + 1;
    SeveralModes = false;
    if (n < 1) {
        SampleSkewness = SampleKurtosis = SampleMode = SystemMissingValue;
        return;
    }
    const double mean = s.GetValue(1, colMean);
    const double variance = s.GetValue(1, colDeviations);

    long double m3 = 0;
    long double m4 = 0;
    forEachValue(m, First, Last, Col, [&](double x) {
        const long double d = static_cast<long double>(x) - mean;
        const long double d2 = d * d;
        m3 += d2 * d;
        m4 += d2 * d2;
    });
    setShape(n, variance, m3, m4);

    // The mode: the longest run of equal values, the lowest of several.
    m.SortRows(First, Last, SortDirection::Ascending, Col);
    ModeFinder mode;
    std::int64_t run = 0;
    double previous = 0;
    SampleMode = SystemMissingValue;
    // A run is judged when the next value differs, or at the end.
    forEachValue(m, First, Last, Col, [&](double v) {
        if (run > 0 && v == previous) {
            ++run;
            return;
        }
        if (run > 0)
            mode.run(previous, run);
        previous = v;
        run = 1;
    });
    if (run > 0)
        mode.run(previous, run);
    mode.finish();
}

bool ComputeShapeStatisticsOfCounts(const std::vector<ValueCount> &counts)
{
    vmatrix &s = summaryRows(1);
    SeveralModes = false;
    SampleMode = SystemMissingValue;
    std::int64_t n = 0;
    for (const ValueCount &c : counts)
        n += std::int64_t(c.count);
    if (n < 1) {
        RunningStats().store(s, 1);
        SampleSkewness = SampleKurtosis = SystemMissingValue;
        return true;
    }
    RunningStats r;
    r.n = double(n);
    r.min = counts.front().value;
    r.max = counts.back().value;
    CompensatedSum sum, squares;
    for (const ValueCount &c : counts) {
        sum.addProduct(c.count, c.value);
        squares.addProduct(c.count * c.value, c.value);
    }
    r.sum = sum.sum();
    r.sumError = sum.error();
    r.squares = squares.value();
    // a constant column's mean is its value, exactly
    r.mean = r.min == r.max ? r.min : sum.value() / r.n;
    // the deviations about the final mean, a few thousand terms, and the
    // higher moments beside them
    CompensatedSum deviations;
    long double m3 = 0;
    long double m4 = 0;
    for (const ValueCount &c : counts) {
        const double d = c.value - r.mean;
        deviations.addProduct(c.count * d, d);
        const long double ld = static_cast<long double>(c.value) - r.mean;
        const long double d2 = ld * ld;
        m3 += c.count * (d2 * ld);
        m4 += c.count * (d2 * d2);
    }
    r.deviations = r.min == r.max ? 0.0 : deviations.value();
    // sums beyond the largest double: the running update of the pass copes
    if (!std::isfinite(r.mean) || !std::isfinite(r.deviations))
        return false;
    r.store(s, 1);
    s.SetValue(1, colSum, r.sum + r.sumError);
    s.SetValue(1, colSumError, 0.0);
    if (r.deviations != 0)
        s.SetValue(1, colDeviations, r.deviations / (r.n - 1));
    setShape(n, s.GetValue(1, colDeviations), m3, m4);

    ModeFinder mode;
    for (const ValueCount &c : counts)
        mode.run(c.value, std::int64_t(c.count));
    mode.finish();
    return true;
}

double ColumnMedian(std::int64_t First, std::int64_t Last, int Col)
{
    vmatrix &m = caseMatrix();
    const std::int64_t n = Last - First + 1;
    if (n < 1)
        return SystemMissingValue;
    m.SortRows(First, Last, SortDirection::Ascending, Col);
    const std::int64_t b = First + n / 2;
    return n % 2 == 1 ? m.GetValue(b, Col) : (m.GetValue(b - 1, Col) + m.GetValue(b, Col)) / 2;
}

void PrintDescriptiveStatistics(std::int64_t First, std::int64_t Last, int Col)
{
    ComputeShapeStatistics(First, Last, Col);
    PrintComputedDescriptiveStatistics(First, Last, Col);
}

void PrintComputedDescriptiveStatistics(std::int64_t First, std::int64_t Last, int Col)
{
    const int d = std::max<int>(XDecimals, 3);
    const double median = ColumnMedian(First, Last, Col);
    const vmatrix &s = *VarSummary;
    const double N = s.GetValue(1, colN);
    const double mean = s.GetValue(1, colMean);
    const double variance = s.GetValue(1, colDeviations);
    const double sd = std::sqrt(variance);
    const double minimum = s.GetValue(1, colMin);
    const double maximum = s.GetValue(1, colMax);
    const double n = double(Last - First + 1);

    QString variance75 = GetIntlString(75);
    if (SeveralModes)
        variance75 = u'*' + variance75.mid(1);
    PageLines << GetIntlString(70) + fnc(12, d, mean) + GetIntlString(71) + fnc(11, d, sd / std::sqrt(n))
                     + GetIntlString(76) + fnc(11, d, SampleKurtosis);
    PageLines << GetIntlString(72) + fnc(12, d, median) + GetIntlString(74) + fnc(12, d, sd) + GetIntlString(77)
                     + fnc(9, d, std::sqrt(24 / N));
    PageLines << GetIntlString(73) + fnc(15, d, SampleMode) + variance75 + fnc(11, d, variance) + GetIntlString(78)
                     + fnc(10, d, SampleSkewness);
    PageLines << GetIntlString(81) + fnc(12, d, minimum) + GetIntlString(83) + fnc(14, d, s.GetValue(1, colSum) + s.GetValue(1, colSumError))
                     + GetIntlString(79) + fnc(9, d, std::sqrt(6 / N));
    PageLines << GetIntlString(82) + fnc(12, d, maximum) + GetIntlString(80) + fnc(12, d, maximum - minimum)
                     + GetIntlString(84) + fnc(13, d, N);
    if (SeveralModes)
        PageLines << QStringLiteral("\r\n") + GetIntlString(1030);
}

namespace {

QString summaryColumns(vmatrix &s, int row, int decimals, int meanWidth = 11)
{
    const double n = s.GetValue(row, colN);
    if (n <= 0)
        return GetIntlString(23);
    DeviationsToVariance(s, row);
    return fnc(meanWidth, decimals, s.GetValue(row, colMean))
           + fnc(11, decimals, std::sqrt(s.GetValue(row, colDeviations)))
           + fnc(10, decimals, s.GetValue(row, colMin)) + fnc(10, decimals, s.GetValue(row, colMax))
           + fnc(12, decimals, s.GetValue(row, colSum) + s.GetValue(row, colSumError)) + fnc(7, 0, n);
}

// The mean column of the DESCRIPTIVES table: 11 wide, or as wide as the
// widest mean needs to keep its decimals, so that a large mean with a
// small spread (1,000,000.20 beside a deviation of .10) keeps the digits
// that tell it from its neighbours. Beyond 20 characters (a mean of 1e14
// and more) the integer digits alone carry 15 significant digits.
int meanColumnWidth(const DescriptivesResult &result, int decimals)
{
    int width = 11;
    for (const DescriptivesRow &row : result.rows) {
        if (!row.numeric || row.stats.n <= 0)
            continue;
        const int needed = int(FormatNumberColumn(30, decimals, row.stats.mean).trimmed().size()) + 1;
        if (needed <= 20)
            width = std::max(width, needed);
    }
    return width;
}

} // namespace

QString FormatSummaryRow(int Row, int Decimals)
{
    return summaryColumns(summaryRows(Row), Row, Decimals);
}

DescriptivesResult RunDescriptives(const DescriptivesInput &input)
{
    const int count = int(input.names.size());
    DescriptivesResult result;
    result.rows.resize(std::size_t(count));
    for (int k = 0; k < count; ++k)
        result.rows[std::size_t(k)].name = input.names.at(k);

    // The numeric variables, resolved once, the doubles first (rows[i] is
    // the result row of variables[i]); the others print as text.
    std::vector<PassVariable> variables;
    std::vector<int> rows;
    const bool ok = RunGuardedPass([&] {
        DataPassProgress progress;
        std::vector<PassVariable> others;
        std::vector<int> otherRows;
        for (int k = 0; k < count; ++k) {
            const int field = k < int(input.fields.size()) ? input.fields[std::size_t(k)] : -1;
            if (field < 0)
                throw AnalysisError(GetIntlString(744) + QStringLiteral(": ") + input.names.at(k));
            DescriptivesRow &row = result.rows[std::size_t(k)];
            row.field = field;
            row.numeric = IsNumericVar(field);
            if (row.numeric) {
                PassVariable v = PreparePassVariable(field);
                (v.type == ftFloat ? variables : others).push_back(v);
                (v.type == ftFloat ? rows : otherRows).push_back(k);
            }
        }
        const std::size_t direct = variables.size();
        variables.insert(variables.end(), others.begin(), others.end());
        rows.insert(rows.end(), otherRows.begin(), otherRows.end());
        DescriptivesLanes lanes(variables, direct);
        const PassWeight weight(input.weightField, input.weightName);
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        const std::int64_t records = weight.weighted() ? descriptivesPass<true>(table, weight, lanes, progress)
                                                       : descriptivesPass<false>(table, weight, lanes, progress);
        progress.finish(records);
        for (std::size_t i = 0; i < lanes.size(); ++i)
            result.rows[std::size_t(rows[i])].stats = lanes.result(i);
    });
    result.completed = ok && !StopRequested;
    return result;
}

void PrintDescriptives(const DescriptivesResult &result, QStringList &lines)
{
    const int width = OutputLineWidth();
    const int meanWidth = meanColumnWidth(result, 2);
    QString heading = GetIntlString(51);
    if (meanWidth > 11) {
        // the heading's labels stand right-aligned over their columns: the
        // extra width goes in after the 10 characters of the name column
        int at = 0;
        while (at < heading.size() && (heading[at] == u'\r' || heading[at] == u'\n'))
            ++at;
        heading.insert(std::min<qsizetype>(at + 10, heading.size()), QString(meanWidth - 11, u' '));
    }
    lines << heading;
    vmatrix summary(1, kSummaryColumns);
    for (const DescriptivesRow &row : result.rows) {
        QString line = PadLeftJustify(row.name, 10);
        if (row.numeric) {
            summary.Fill(0.0);
            row.stats.store(summary, 1);
            line += summaryColumns(summary, 1, 2, meanWidth);
        } else {
            line += GetIntlString(52);
        }
        line += IndentedVarDescription(2, row.field);
        if (line.size() > width)
            line.truncate(width);
        lines << line;
    }
}

void PrintPercentiles(int Parts)
{
    static const QString gap(8, u' ');
    const QString heading = GetIntlString(85);
    PageLines << QString();
    QString line = heading + gap + heading + gap + heading + QStringLiteral("\r\n");
    if (Parts < 1)
        Parts = 1;
    const std::int64_t n = CaseCount;
    const vmatrix *m = CaseData.get();
    int onLine = 0;
    for (int c = 1; c <= Parts - 1; ++c) {
        const double share = 100.0 / Parts;
        const double percent = c * share;
        const double h = c * share * double(n + 1) / 100.0;
        const double mt = std::trunc(h);
        QString value;
        if (!m || mt < 1 || mt + 1 > double(n)) {
            value = QStringLiteral("       .    ");
        } else {
            const std::int64_t at = std::int64_t(mt);
            const double low = m->GetValue(at, 1);
            value = fnc(12, XDecimals, low + (h - mt) * (m->GetValue(at + 1, 1) - low));
        }
        if (onLine > 0)
            line += gap;
        line += fnc(7, 2, percent) + value;
        if (++onLine == 3) {
            PageLines << line;
            line.clear();
            onLine = 0;
        }
    }
    if (!line.isEmpty())
        PageLines << line;
}

PairCorrelation ComputePairCorrelation(const vmatrix &m, std::int64_t count)
{
    double mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::int64_t i = 1; i <= count; ++i) {
        double x = 0, y = 0;
        m.GetPair(i, x, y);
        const double k = double(i - 1);
        const double di = double(i);
        const double dx = x - mx;
        const double dy = y - my;
        // moving the means by the difference keeps a constant column exact
        mx += dx / di;
        my += dy / di;
        sxx += k * dx * dx / di;
        syy += k * dy * dy / di;
        sxy += k * dx * dy / di;
    }
    PairCorrelation c;
    c.meanX = mx;
    c.meanY = my;
    c.sxx = sxx;
    c.syy = syy;
    c.sxy = sxy;
    if (!(sxx > 0 && syy > 0))
        return c;
    c.slope = sxy / sxx;
    c.intercept = my - c.slope * mx;
    c.r = sxy / (std::sqrt(sxx) * std::sqrt(syy));
    return c;
}

double RunningPairCorrelation()
{
    const PairCorrelation c = ComputePairCorrelation(caseMatrix(), CaseCount);
    PairMeanX = c.meanX;
    PairMeanY = c.meanY;
    PairSxx = c.sxx;
    PairSyy = c.syy;
    PairSxy = c.sxy;
    if (c.r == SystemMissingValue)
        return SystemMissingValue;
    ResultValues[0] = c.slope;
    Intercept = c.intercept;
    return c.r;
}
