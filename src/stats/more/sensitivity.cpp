/*
 * Measures how well a score separates cases in a given state from controls, and prints the
 * outcome. The case matrix holds the score in column 1 and the state in column 2, with rows
 * counted from 1, and it is reworked in place: rows are sorted, cutting points and the trapezoid
 * area are read off, chart pages are built, and only then are the scores ranked for the
 * Mann-Whitney statistic. That order matters because ranking overwrites the score column. Printing
 * works from the stored cutting points and statistics alone. A notice number in the result means
 * the analysis ended early and replaces the whole report.
 */
#include "stats/more/sensitivity.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "math/math_library.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The two tables print their proportions with the zero before the decimal
// separator ("0.4000"); the switch is put back however the printing ends.
class LeadingZerosKept
{
public:
    // The member initializer has already saved the old setting when this body runs, so the switch
    // is cleared only afterwards.
    LeadingZerosKept() { StripLeadingZero = false; }
    ~LeadingZerosKept() { StripLeadingZero = m_saved; }
    // A copy would put the saved setting back a second time, at the end of its own life.
    LeadingZerosKept(const LeadingZerosKept &) = delete;
    LeadingZerosKept &operator=(const LeadingZerosKept &) = delete;

private:
    // The setting in force when the object was created, which the destructor restores.
    bool m_saved = StripLeadingZero;
};

// Builds the curve of sensitivity against 1 - specificity. It needs at least one positive and one
// control, as both counts are divisors; RunSensitivity returns before charting otherwise.
GraphPage rocPage(const SensitivityResult &r)
{
    GraphPage page;
    const auto c = std::int32_t(r.cuts.size());
    page.GraphType = 14;
    page.GType = 8;
    page.GNbX = 2;
    page.GnbY = c + 1;
    page.GXmin = 0;
    page.GXMax = 1;
    page.GXGap = 0.1;
    page.GYmin = 0;
    page.GYmax = 1;
    page.GYgap = 0.1;
    page.DataNbX = 2;
    page.DataNbY = c + 1;
    // One row more than there are cutting points: row 1 keeps its zeros and is the curve's
    // starting point (0, 0).
    NewMatrix(page.Gdata, c + 1, 2, 0.0);
    const double P = double(r.positives);
    const double controls = double(r.caseCount - r.positives);
    std::int64_t row = 1;
    for (const CuttingPoint &cut : r.cuts) {
        // Advanced before use, so the first cutting point goes to row 2. The last one includes all
        // cases and so lands on (1, 1).
        ++row;
        page.Gdata->SetValue(row, 1, double(cut.falsePositives) / controls);
        page.Gdata->SetValue(row, 2, double(cut.truePositives) / P);
    }
    page.GLabels = {GetIntlString(883), QString(), GetIntlString(884) + r.xName,
                    QStringLiteral("1 - ") + GetIntlString(885)};
    return page;
}

// Plots both error rates in percent against the score. The axis limits come from the caller
// because the cutting points may run in either direction.
GraphPage errorRatePage(const SensitivityResult &r, double lowest, double highest)
{
    GraphPage page;
    const auto c = std::int32_t(r.cuts.size());
    page.GraphType = 15;
    page.GType = 8;
    page.GNbX = 3;
    page.GnbY = c;
    page.GXmin = lowest;
    page.GXMax = highest;
    page.GXGap = 10;
    page.GYmin = 0;
    page.GYmax = 100;
    page.GYgap = 10;
    page.DataNbX = 4;
    page.DataNbY = c;
    NewMatrix(page.Gdata, c, 4, 0.0);
    const double P = double(r.positives);
    const double controls = double(r.caseCount - r.positives);
    std::int64_t row = 0;
    for (const CuttingPoint &cut : r.cuts) {
        ++row;
        page.Gdata->SetValue(row, 1, cut.score);
        // Positives not yet reached at this cut: with 40 positives and 30 found, 10 / 40 * 100 =
        // 25.
        page.Gdata->SetValue(row, 2, double(r.positives - cut.truePositives) / P * 100);
        page.Gdata->SetValue(row, 3, double(cut.falsePositives) / controls * 100);
    }
    page.GLabels = {GetIntlString(886), QString(), GetIntlString(887) + r.xName, r.xName};
    return page;
}

} // namespace

// Ranks the scores and returns the smaller U. Column 1 of the caller's matrix holds ranks
// afterwards, not scores, so anything that needs the scores has to be read first.
MannWhitneyU ROCMannWhitneyU(vmatrix &m, std::int64_t count, double stateValue)
{
    MannWhitneyU w;
    w.tieCorrection = RankColumn(m, count, 1);
    for (std::int64_t i = 1; i <= count; ++i) {
        const double rank = m.GetValue(i, 1);
        if (m.GetValue(i, 2) == stateValue) {
            w.n1 += 1;
            w.r1 += rank;
        } else {
            w.n2 += 1;
            w.r2 += rank;
        }
    }
    // With one group empty there is nothing to compare, and U is set to missing.
    if (w.n1 * w.n2 == 0) {
        w.u = SystemMissingValue;
        return w;
    }
    // The two U values add up to n1 * n2. With state cases on ranks 4 and 5 of five, r1 = 9 and r2
    // = 6, so u1 = 6 + 3 - 9 = 0, u2 = 6 + 6 - 6 = 6, and U is 0.
    const double u1 = w.n1 * w.n2 + w.n1 * (w.n1 + 1) / 2 - w.r1;
    const double u2 = w.n1 * w.n2 + w.n2 * (w.n2 + 1) / 2 - w.r2;
    w.u = std::min(u1, u2);
    return w;
}

// Throws std::logic_error without options or cases. The caller's matrix is changed: its rows are
// reordered and, unless a notice ends the run early, its scores become ranks.
SensitivityResult RunSensitivity(const SensitivityInput &input)
{
    if (!input.options || !input.cases)
        throw std::logic_error("RunSensitivity needs the sensitivity options and the cases");
    const OptionSet &opt = *input.options;
    vmatrix &m = *input.cases;
    const std::int64_t N = input.caseCount;
    SensitivityResult r;
    r.xName = input.xName;
    r.xDecimals = input.xDecimals;
    r.caseCount = N;
    r.sensitivityTable = opt.checked(QStringLiteral("SensitivityStats"));
    r.errorTable = opt.checked(QStringLiteral("ErrorRateStats"));
    const bool higher = opt.checked(QStringLiteral("Orientation_Higher"));
    // The state is matched by exact equality with this number, here and again in ROCMannWhitneyU.
    const double stateValue = ParseNumberOrMissing(opt.text(QStringLiteral("Value")).trimmed());

    // 1. The rows from the score most indicative of the state to the least.
    m.SortedCol = 0;
    m.SortRows(1, N, SortDirection::Ascending, 1);
    if (higher) {
        // Swaps rows from both ends, whole rows at a time so that score and state stay together.
        // For an odd count the middle row stays where it is.
        for (std::int64_t i = 1; i <= N / 2; ++i)
            for (int c = 1; c <= m.Cols(); ++c) {
                const double a = m.GetValue(i, c);
                m.SetValue(i, c, m.GetValue(N - i + 1, c));
                m.SetValue(N - i + 1, c, a);
            }
        // The rows now run downward, so the mark left by the ascending sort no longer describes
        // them.
        m.SortedCol = 0;
    }

    // 2. Positives; 3. a page without positives or without controls.
    for (std::int64_t i = 1; i <= N; ++i)
        if (m.GetValue(i, 2) == stateValue)
            ++r.positives;
    // An empty matrix ends here as well. Both early returns leave the cutting points, charts and
    // statistics unfilled, and keep zero divisors out of the rates below.
    if (r.positives == 0) {
        r.notice = 462;
        return r;
    }
    if (r.positives == N) {
        r.notice = 19;
        return r;
    }
    const double P = double(r.positives);
    const double controls = double(N - r.positives);

    // 4. The cutting points and the area by trapezoids.
    std::int64_t tp = 0, fp = 0;
    double s0 = 0, f0 = 0;
    for (std::int64_t i = 1; i <= N; ++i) {
        if (m.GetValue(i, 2) == stateValue)
            ++tp;
        else
            ++fp;
        const double score = m.GetValue(i, 1);
        // Tied scores cannot be split by a cut, so a point is stored only at the last row of a run
        // of equal scores. Testing i == N first avoids reading a row past the end.
        if (i == N || m.GetValue(i + 1, 1) != score) {
            r.cuts.push_back({score, i, tp, fp});
            const double s = double(tp) / P;
            const double f = double(fp) / controls;
            // A rectangle at the previous height plus the triangle above it. For the order state,
            // control, state, control the points are (0, 0.5), (0.5, 0.5), (0.5, 1), (1, 1), and
            // the area is 0.25 + 0.5 = 0.75.
            r.area += (f - f0) * s0 + (f - f0) * (s - s0) * 0.5;
            s0 = s;
            f0 = f;
        }
    }
    // After the reversal the lowest score is in the last row. Both ends are read now, while column
    // 1 still holds scores.
    const double lowest = higher ? m.GetValue(N, 1) : m.GetValue(1, 1);
    const double highest = higher ? m.GetValue(1, 1) : m.GetValue(N, 1);

    // 8., 9. The chart pages.
    if (opt.checked(QStringLiteral("ROCCurve")))
        r.charts.push_back(rocPage(r));
    if (opt.checked(QStringLiteral("ErrorRateCurve")))
        r.charts.push_back(errorRatePage(r, lowest, highest));

    // 10. The area statistics.
    r.mannWhitney = ROCMannWhitneyU(m, N, stateValue);
    const MannWhitneyU &w = r.mannWhitney;
    const double n = double(N);
    // U is the smaller of the two, so its distance from the expected n1 * n2 / 2 is zero or
    // negative, and so is z.
    const double k = w.u - w.n1 * w.n2 / 2;
    // The variance under the root is reduced for ties. Equal U values make k 0, and z is then set
    // to 0 without dividing.
    r.z = k != 0 ? k / std::sqrt(w.n1 * w.n2 / (n * (n - 1)) * ((n * n * n - n) / 12 - w.tieCorrection / 12)) : 0.0;
    const double A = r.area;
    const double q1 = A / (2 - A);
    const double q2 = 2 * A * A / (1 + A);
    // The Hanley-McNeil standard error of the area. With A = 0.8 and 10 cases in each group, q1 is
    // 0.6667 and q2 is 0.7111, so the root is of (0.16 + 0.24 + 0.64) / 100, about 0.102.
    r.se = std::sqrt((A * (1 - A) + (w.n1 - 1) * (q1 - A * A) + (w.n2 - 1) * (q2 - A * A)) / (w.n1 * w.n2));
    // The 0.975 quantile leaves 2.5% in each tail, for the two-sided 95% interval printed later.
    r.t = StudentTQuantile(N - 1, 0.975);
    return r;
}

// Prints the chosen tables, then the area statistics whichever tables were chosen. The
// missing-case count comes from the caller, as the result does not hold it.
void PrintSensitivity(const SensitivityResult &r, std::int64_t missingCases, QStringList &lines)
{
    if (r.notice != 0) {
        lines << GetIntlString(r.notice);
        return;
    }
    const double N = double(r.caseCount);
    const double P = double(r.positives);
    const double controls = N - P;
    const int d = r.xDecimals;
    {
        // Lives only to the end of this block, so the statistics below are printed under the
        // previous setting.
        const LeadingZerosKept zeros;
        if (r.sensitivityTable) {
            lines << GetIntlString(464) << GetIntlString(465);
            for (const CuttingPoint &cut : r.cuts) {
                const double sensitivity = double(cut.truePositives) / P;
                const double specificity = (controls - double(cut.falsePositives)) / controls;
                lines << FormatNumberColumn(10, d, cut.score) + IntToStrWidth(cut.included, 10)
                             + FormatNumberColumn(13, 4, sensitivity) + IntToStrWidth(cut.falsePositives, 11)
                             + FormatNumberColumn(13, 4, specificity) + FormatNumberColumn(13, 4, 1 - specificity);
            }
        }
        if (r.errorTable) {
            lines << GetIntlString(466) << GetIntlString(467);
            for (const CuttingPoint &cut : r.cuts) {
                const double fn = P - double(cut.truePositives);
                const double fp = double(cut.falsePositives);
                // False negative rate over false positive rate. With 40 positives, 60 controls, 30
                // found and 6 false positives it is (10 / 40) / (6 / 60) = 2.5; without false
                // positives a text stands in for the division by zero.
                const QString ratio = cut.falsePositives > 0 ? FormatNumberColumn(10, 1, (fn / P) / (fp / controls))
                                                             : GetIntlString(468);
                lines << FormatNumberColumn(10, d, cut.score) + IntToStrWidth(std::int64_t(fn), 11)
                             + FormatNumberColumn(10, 2, fn / P * 100) + u'%' + IntToStrWidth(cut.falsePositives, 11)
                             + FormatNumberColumn(10, 2, fp / controls * 100) + u'%'
                             + FormatNumberColumn(10, 2, (fn + fp) / N * 100) + u'%' + ratio;
            }
        }
    }
    // The sign of z is dropped before taking the upper tail, and the two-tailed value is twice
    // this one.
    const double pOne = NormalUpperTail(std::fabs(r.z));
    lines << GetIntlString(463) + FormatNumberColumn(9, 4, r.area);
    lines << PadRightJustify(GetIntlString(1029), 25) + FormatNumberColumn(9, 4, r.se);
    // The message holds a literal %d%% placeholder, which is filled in here to match the fixed
    // 0.975 quantile.
    lines << PadRightJustify(GetIntlString(1028).replace(QStringLiteral("%d%%"), QStringLiteral("95%")), 25)
                 + QStringLiteral("   [") + FormatNumberColumn(5, 4, r.area - r.se * r.t) + QStringLiteral(" to")
                 + FormatNumberColumn(7, 4, r.area + r.se * r.t) + u']';
    lines << PadRightJustify(QStringLiteral("Z = "), 25) + FormatNumberColumn(9, 4, r.z);
    lines << PadRightJustify(GetIntlString(877) + QStringLiteral(" P = "), 25) + FormatNumberColumn(9, 4, pOne);
    lines << PadRightJustify(GetIntlString(878) + QStringLiteral(" P = "), 25) + FormatNumberColumn(9, 4, 2 * pOne);
    AddCaseCountLine(lines, r.caseCount, missingCases);
}
