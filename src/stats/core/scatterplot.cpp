/*
 * Turns two columns of cases and a fitted regression into a chart page or a picture made of
 * characters. AddScatterplotPage and PrintTextScatterplot collect the last fit from shared state
 * through sharedFit and hand it, with CaseData, to functions that get cases and fit as parameters.
 * The shared fit must therefore belong to the cases held at that moment. Both forms settle the
 * axes before they place points, and the text picture draws its curve last, into cells that are
 * still blank.
 */
#include "stats/core/scatterplot.h"

#include "analysis/apply_script_options.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "stats/core/regression.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kResidualTitle = 291;
constexpr int kRegressionType = 8;

bool isResidualTitle(const QString &title)
{
    // The test is on the message text itself, so a caller has to pass exactly that message as the
    // title.
    return title == GetIntlString(kResidualTitle);
}

void columnRange(const vmatrix &cases, std::int64_t count, int col, double &lo, double &hi)
{
    lo = hi = 0;
    for (std::int64_t r = 1; r <= count; ++r) {
        const double v = cases.GetValue(r, col);
        // The first row sets both ends; without rows the range stays 0 to 0.
        if (r == 1 || v < lo)
            lo = v;
        if (r == 1 || v > hi)
            hi = v;
    }
}

// The vertical range of a residual plot: at least -3..3, whole numbers
// beyond, the same on both sides of 0.
void residualRange(double &lo, double &hi)
{
    // A residual of exactly -3 or 3 already moves its side out to 4. For -3.4 to 2.1 the sides
    // become -4 and 3, and the larger one then gives -4 to 4.
    lo = lo > -3 ? -3 : std::trunc(lo) - 1;
    hi = hi >= 3 ? std::trunc(hi) + 1 : 3;
    if (std::fabs(hi) >= std::fabs(lo))
        lo = -hi;
    else
        hi = std::fabs(lo);
}

long roundEven(double x)
{
    return std::lrint(x);  // the default rounding mode: halves to the even one
}

// The character of a cell holding `count` cases.
QChar countChar(int count)
{
    if (count <= 0)
        return u' ';
    if (count <= 9)
        return QChar(u'0' + count);
    struct Band { int upTo; char16_t c; };
    static const Band bands[] = {{20, u'A'},    {30, u'B'},    {40, u'C'},    {50, u'D'},    {75, u'E'},
                                 {100, u'F'},   {200, u'G'},   {300, u'H'},   {400, u'I'},   {500, u'J'},
                                 {1000, u'K'},  {2000, u'L'},  {3000, u'M'},  {4000, u'O'},  {5000, u'P'},
                                 {10000, u'Q'}, {30000, u'R'}};
    // The first band whose upper end reaches the count wins: 20 cases print A and 21 print B.
    for (const Band &b : bands)
        if (count <= b.upTo)
            return QChar(b.c);
    return u' ';
}

} // namespace

double FittedCurveValue(const ScatterFit &fit, double x)
{
    const double a = fit.intercept;
    const double b = fit.coefficients[0];
    switch (fit.curveType) {
    case 0: return b * x + a;
    // The inverse and logarithmic curves have no value at 0, nor the latter below it; the
    // intercept stands in there.
    case 5: return x == 0 ? a : a + b / x;
    case 6: return x <= 0 ? a : b * std::log(x) + a;
    case 7: return a * std::exp(b * x);
    default: {
        double y = a;
        // Types 1 to 4 mean degrees 2 to 5, so type 2 adds three terms to the intercept. The cap
        // keeps the index within the five coefficients.
        const int degree = std::min(fit.curveType + 1, 5);
        for (int j = 1; j <= degree; ++j)
            y += fit.coefficients[std::size_t(j - 1)] * IntegerPower(j, x);
        return y;
    }
    }
}

GraphPage MakeScatterplotPage(const vmatrix &cases, std::int64_t count, const QString &leftTitle,
                              const QString &bottomTitle, const ScatterFit &fit)
{
    const bool residual = isResidualTitle(leftTitle);
    double xmin, xmax, ymin, ymax;
    columnRange(cases, count, 1, xmin, xmax);
    columnRange(cases, count, 2, ymin, ymax);
    // Made symmetric before the axis is rounded, so that NiceAxisRange works on the widened range.
    if (residual)
        residualRange(ymin, ymax);
    NiceAxisRange(xmin, xmax, 10);
    NiceAxisRange(ymin, ymax, 10);

    GraphPage page;
    page.GXmin = xmin;
    page.GXMax = xmax;
    page.GXGap = (xmax - xmin) / 10;
    page.GYmin = ymin;
    page.GYmax = ymax;
    page.GYgap = (ymax - ymin) / 10;
    page.GraphType = 12;
    page.GType = 8;
    page.GNbX = 2;
    page.GnbY = std::int32_t(count);
    page.DataNbX = 2;
    page.DataNbY = std::int32_t(count);
    NewMatrix(page.Gdata, count, 2, 0.0);
    for (std::int64_t r = 1; r <= count; ++r)
        page.Gdata->SetPair(r, cases.GetValue(r, 1), cases.GetValue(r, 2));

    page.StatNbX = 1;
    page.StatNbY = 7;
    NewMatrix(page.GStat, 1, 7, 0.0);
    // The row holds the intercept in column 1, the coefficients from column 2 and the curve type
    // in column 7. For a residual plot it stays all 0.
    if (!residual) {
        page.GStat->SetValue(1, 1, fit.intercept);
        for (int j = 1; j <= std::min(fit.termCount, 5); ++j)
            page.GStat->SetValue(1, 1 + j, fit.coefficients[std::size_t(j - 1)]);
        page.GStat->SetValue(1, 7, fit.curveType);
    }

    QString title;
    if (residual)
        title = GetIntlString(760) + QStringLiteral("\r\n") + fit.equationText;
    else
        title = (fit.equationText.isEmpty() ? GetIntlString(761) : fit.equationText) + QStringLiteral("\r\n(r = ")
                + fit.rText + u')';
    page.GLabels = {leftTitle, QString(), title, bottomTitle};
    page.NbDecimals = NbDecimalsFor(page.GXmin, page.GXGap, page.GYmin, page.GYgap);
    return page;
}

namespace {

ScatterFit sharedFit()
{
    ScatterFit fit;
    fit.intercept = Intercept;
    // There is room for five coefficients, so a larger number of terms is cut to 5.
    fit.termCount = std::clamp(RegressionTermsInEquation, 0, 5);
    for (int j = 0; j < 5; ++j)
        fit.coefficients[std::size_t(j)] = ResultValues[std::size_t(j)];
    const OptionSet *opt = AnalysisOptions(kRegressionType);
    // Without stored options, or with a negative item, the fit counts as linear.
    fit.curveType = opt ? std::max(0, opt->item(QStringLiteral("TypeRegression"))) : 0;
    fit.equationText = RegressionEquationText;
    fit.rText = RegressionRText;
    return fit;
}

} // namespace

void AddScatterplotPage(const QString &LeftTitle, const QString &BottomTitle, bool)
{
    if (!CaseData)
        return;
    ChartBook &book = TheChartBook();
    book.TempGPage = MakeScatterplotPage(*CaseData, CaseCount, LeftTitle, BottomTitle, sharedFit());
    book.AddGpage();
}

int DecimalMagnitude(double x)
{
    return DecimalExponent(x);
}

std::uint8_t AxisDecimals(double Min, double Step)
{
    int r = 3;
    const int stepMagnitude = DecimalMagnitude(Step);
    // A step of 0.0005 has magnitude -4 and starts with 6 decimals; with a minimum of 0 the loop
    // below brings them down to 4.
    if (stepMagnitude < -2)
        r = std::abs(stepMagnitude) + 2;
    if (stepMagnitude > 6 || DecimalMagnitude(Min) > 6)
        return 0;
    const auto dropsZero = [](double v, int d) {
        // Decimal d is a zero when rounding to d places gives the same number as rounding to d -
        // 1. For 0.25, 250 equals 10 * 25, so the third decimal goes; 25 differs from 10 * 2, so
        // the second stays.
        return std::nearbyint(v * std::pow(10.0, d)) == 10 * std::nearbyint(v * std::pow(10.0, d - 1));
    };
    while (r > 0 && dropsZero(Step, r) && dropsZero(Min, r))
        --r;
    return std::uint8_t(r);
}

double NiceAxisStep(int steps, double &AxisMin, double lo, double hi)
{
    // Noted before the search, because AxisMin is overwritten on success.
    const bool given = AxisMin != SystemMissingValue;
    if (hi == lo) {
        lo -= 1;
        hi += 1;
    }
    const double raw = (hi - lo) / steps;
    const int m = DecimalMagnitude(raw) + 1;
    // Tries units of 5, 2 and 1 times a falling power of ten, so the coarsest unit that fits wins.
    // For 0 to 61 in 20 steps raw is 3.05; units from 50 down to 0.5 leave the last step empty,
    // and 0.2 gives a step of 3.2 with the top at 64.
    for (int g = m; g >= -8; --g) {
        for (double k : {5.0, 2.0, 1.0}) {
            const double u = k * std::pow(10.0, g - 1);
            double step = std::ceil(raw / u) * u;
            if (!(step > 0))
                continue;
            double b = AxisMin;
            if (!given) {
                // trunc rounds towards 0, so a negative start needs one step more: -3 with step 2
                // gives -2, then -4.
                b = step * std::trunc(lo / step);
                if (lo < 0 && b != lo)
                    b -= step;
            }
            // Whole units at once, then one at a time for what rounding left.
            const double need = (hi - b) / steps;
            // Moving the start down lengthens the range, so the step may have to grow to reach hi
            // again.
            if (need > step)
                step += std::floor((need - step) / u) * u;
            while ((hi - b) / steps > step)
                step += u;
            const double top = b + steps * step;
            // hi has to fall inside the last step and below its end: 60.8 <= 61 < 64 in the
            // example above.
            if (top - step <= hi && hi < top) {
                if (!given)
                    AxisMin = b;
                return step;
            }
        }
    }
    if (!given)
        AxisMin = lo;
    return (hi - lo) / 9;
}

QStringList TextScatterplotLines(const vmatrix &cases, std::int64_t count, const QString &VerticalTitle,
                                 const QString &HorizontalTitle, const ScatterFit &fit, bool zeroLine)
{
    constexpr int kRows = 21, kCols = 61;
    double xlo, xhi, ylo, yhi;
    columnRange(cases, count, 1, xlo, xhi);
    columnRange(cases, count, 2, ylo, yhi);
    const bool residual = HorizontalTitle == GetIntlString(157) || HorizontalTitle == GetIntlString(292);
    zeroLine = zeroLine || residual;
    if (residual) {
        ylo = ylo > -3 ? -3 : std::trunc(ylo) - 1;
        yhi = yhi < 3 ? 3 : std::trunc(yhi) + 1;
        const double a = std::max(std::fabs(ylo), std::fabs(yhi));
        ylo = -a;
        yhi = a;
    }
    // Entering as missing asks NiceAxisStep to choose the axis starts too.
    double xmin = SystemMissingValue, ymin = SystemMissingValue;
    // Each of the 20 steps spans three characters, which makes 60 intervals between the 61
    // columns. The 21 rows have one step between neighbours.
    const double h = NiceAxisStep(20, xmin, xlo, xhi) / 3;
    const double k = NiceAxisStep(20, ymin, ylo, yhi);

    std::vector<int> cells(std::size_t(kRows * kCols), 0);
    for (std::int64_t r = 1; r <= count; ++r) {
        const long v = roundEven((cases.GetValue(r, 1) - xmin) / h);
        const long o = roundEven((cases.GetValue(r, 2) - ymin) / k);
        if (v >= 0 && v < kCols && o >= 0 && o < kRows)
            ++cells[std::size_t(o * kCols + v)];
    }

    // Rows 1..23 of 63 characters (index 0 is row 1).
    const QChar dash(u'\u2014');
    std::vector<QString> rows(23);
    rows[0] = u'+' + QString(kCols, dash) + u'+';
    for (int row = 2; row <= 22; ++row) {
        const bool tick = (row - 2) % 5 == 0;
        rows[std::size_t(row - 1)] = (tick ? u'+' : u'|') + QString(kCols, u' ') + u'|';
    }
    QString bottom = QStringLiteral("++");
    for (int t = 0; t < 6; ++t)
        bottom += QString(9, dash) + u'+';
    bottom += u'+';
    rows[22] = bottom;
    // Cell row 0 is the lowest value and belongs at the bottom, index 21, while row 20 goes to
    // index 1. The added 1 in the column skips the left border.
    for (int o = 0; o < kRows; ++o)
        for (int v = 0; v < kCols; ++v)
            rows[std::size_t(22 - o - 1)][v + 1] = countChar(cells[std::size_t(o * kCols + v)]);
    for (int v = 0; v < kCols; ++v) {
        const double x = xmin + v * h;
        const double y = zeroLine ? 0.0 : FittedCurveValue(fit, x);
        // An exponential curve can overflow; such a column gets no curve point.
        if (!std::isfinite(y))
            continue;
        const double o = std::nearbyint((y - ymin) / k);
        if (o >= 0 && o < kRows) {
            QChar &c = rows[std::size_t(22 - int(o) - 1)][v + 1];
            // A case count already in the cell stays visible.
            if (c == u' ')
                c = QChar(u'\u2022');
        }
    }

    QStringList lines;
    lines << QStringLiteral("\r\n") + QString(11, u' ') + PadCenter(HorizontalTitle, 63);
    const QString vertical = PadCenter(VerticalTitle, 23);
    const int yDecimals = AxisDecimals(ymin, k);
    for (int row = 1; row <= 23; ++row) {
        QString line = u' ' + vertical.at(row - 1);
        const bool tick = row >= 2 && row <= 22 && (row - 2) % 5 == 0;
        if (tick)
            line += FormatNumberColumn(11, yDecimals, ymin + k * (22 - row)) + u' ';
        else
            line += QString(12, u' ');
        lines << line + rows[std::size_t(row - 1)];
    }
    const int xDecimals = AxisDecimals(xmin, h);
    StripLeadingZero = false;
    QString labels(9, u' ');
    for (int t = 0; t <= 6; ++t)
        labels += u' ' + FormatNumberColumn(9, xDecimals, xmin + 10 * t * h);
    StripLeadingZero = true;
    lines << labels;
    return lines;
}

void PrintTextScatterplot(const QString &VerticalTitle, const QString &HorizontalTitle)
{
    if (!CaseData)
        return;
    PageLines << TextScatterplotLines(*CaseData, CaseCount, VerticalTitle, HorizontalTitle, sharedFit(), false);
}
