/*
 * Computes correlations between a set of row variables and a set of column variables, lets row
 * variables be moved in and out of a list of controls, and lays the results out as a text table. A
 * pass over the data, or sums handed in directly, gives the cross products; these become
 * zero-order correlations, from which the partial ones are derived. Moving a variable only repeats
 * that last step, so the data need not be read again. The grid is built from the partial matrix,
 * and the page is the grid joined into lines with a heading and a closing note.
 */
#include "stats/core/partial_correlation.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "math/math_library.h"
#include "stats/core/cross_products.h"

#include <cmath>
#include <limits>

namespace {

// NaN marks an undefined correlation throughout the computation; number() turns it into
// SystemMissingValue only when a cell is formatted.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

QString number(int width, int decimals, double x)
{
    return FormatNumberColumn(width, decimals, std::isfinite(x) ? x : SystemMissingValue);
}

// Rounding can take a correlation a hair past +-1.
double clampUnit(double r)
{
    // NaN passes through unchanged. Without the clamp, a value above 1 would make 1 - r * r
    // negative in computePartial and its square root NaN.
    return std::isfinite(r) ? std::clamp(r, -1.0, 1.0) : r;
}

} // namespace

// Width is the confidence level in percent, not a column width, and the option ValidN switches the
// blank row that closes each block of the grid.
PartialDisplay PartialDisplayOf(const OptionSet &o)
{
    PartialDisplay d;
    d.probability = o.checked(QStringLiteral("Probability"));
    d.twoTails = o.checked(QStringLiteral("Prob_2tails"));
    d.confidence = o.checked(QStringLiteral("Confidence"));
    d.width = int(std::lrint(o.value(QStringLiteral("Width"))));
    d.emptyLine = o.checked(QStringLiteral("ValidN"));
    d.precision = int(std::lrint(o.value(QStringLiteral("Precision"))));
    return d;
}

// m_names keeps the x names followed by the y names for good, and its order gives the 1-based
// matrix indices. Only m_rows and m_controls change later, so the indices stay valid.
PartialCorrelationModel::PartialCorrelationModel(const QStringList &xNames, const QStringList &yNames)
    : m_names(xNames + yNames), m_rows(xNames), m_cols(yNames)
{
    const int k = int(m_names.size());
    m_zero.Init(k, k);
    m_partial.Init(k, k);
}

// The fields must match m_names in number and order, x before y, because the sums are later
// addressed by those positions. Gives false when the user stops the pass; the earlier matrices and
// count are then left as they were.
bool PartialCorrelationModel::readTable(const std::vector<int> &fields, int weightField, const QString &weightName)
{
    xbase::Table &table = RequireAnalysisTable();
    std::vector<PassVariable> vars;
    for (int f : fields)
        vars.push_back(PreparePassVariable(f));
    const PassWeight weight(weightField, weightName);
    const int k = int(vars.size());
    CrossProductAccumulator acc(k);
    std::vector<double> values(std::size_t(k), 0.0);
    bool stopped = false;
    StartDataPass();
    try {
        DataPassProgress progress;
        std::int64_t records = 0;
        for (; !table.eof(); table.next()) {
            if (StopRequested) {
                stopped = true;
                break;
            }
            progress.tick(++records, 1 + std::int64_t(k) * k / 2);
            bool valid = true;
            // The first invalid value ends the reading of the record, which is then left out for
            // every pair, so all correlations rest on the same cases.
            for (int i = 0; i < k && valid; ++i) {
                values[std::size_t(i)] = ReadPassValue(table, vars[std::size_t(i)]);
                valid = vars[std::size_t(i)].isValid(values[std::size_t(i)]);
            }
            if (!valid)
                continue;
            const int w = weight.read(table);
            if (w > 0)
                acc.add(values.data(), w);
        }
        progress.finish(records);
    } catch (...) {
        // The pass is ended on failure too, before the exception goes on; the normal and stopped
        // paths end it below.
        EndDataPass();
        throw;
    }
    EndDataPass();
    if (stopped)
        return false;
    // With no counted case a k by k matrix is still passed, since computeZeroOrder reads its
    // elements before it looks at the count.
    setCrossProducts(acc.count() > 0 ? acc.matrix() : vmatrix(k, k), acc.count());
    return true;
}

void PartialCorrelationModel::setCrossProducts(const vmatrix &cssp, std::int64_t n)
{
    // N counts what entered the sums: each replicate of a weighted record.
    m_n = n;
    computeZeroOrder(cssp);
    computePartial();
}

void PartialCorrelationModel::computeZeroOrder(const vmatrix &cssp)
{
    const int k = int(m_names.size());
    for (int i = 1; i <= k; ++i)
        for (int j = 1; j <= k; ++j) {
            double r = 1;
            if (i != j) {
                // The diagonal holds the sums of squares: a cross product of 6 with sums 4 and 16
                // gives 6 / sqrt(64) = 0.75. A constant variable makes d zero and its correlations
                // undefined.
                const double d = cssp.GetValue(i, i) * cssp.GetValue(j, j);
                r = (m_n > 0 && d > 0) ? clampUnit(cssp.GetValue(i, j) / std::sqrt(d)) : kUndefined;
            } else if (m_n == 0) {
                r = kUndefined;
            }
            m_zero.SetValue(i, j, r);
        }
}

// Starts again from the zero-order matrix and takes out one control after another, each step
// working on the result of the previous one. This is why restoring a control needs a full
// recomputation.
void PartialCorrelationModel::computePartial()
{
    m_partial = m_zero;
    const int k = int(m_names.size());
    for (const QString &control : std::as_const(m_controls)) {
        const int e = indexOf(control);
        for (int i = 1; i <= k; ++i)
            for (int j = 1; j <= k; ++j) {
                // Row and column e are left alone, so the correlations with the control stay
                // readable while the other elements are overwritten in place.
                if (i == j || i == e || j == e)
                    continue;
                const double ie = m_partial.GetValue(i, e), je = m_partial.GetValue(j, e);
                // With r(i,j) = 0.72, ie = 0.6 and je = 0.8, d is 0.8 * 0.6 = 0.48 and the partial
                // correlation (0.72 - 0.48) / 0.48 = 0.5. If either input is NaN, d > 0 fails and
                // the result is undefined.
                const double d = std::sqrt(1 - ie * ie) * std::sqrt(1 - je * je);
                // A control that gives a variable entirely leaves nothing to
                // correlate.
                const double r = d > 0 ? clampUnit((m_partial.GetValue(i, j) - ie * je) / d) : kUndefined;
                m_partial.SetValue(i, j, r);
            }
    }
}

double PartialCorrelationModel::partial(const QString &x, const QString &y) const
{
    const int i = indexOf(x), j = indexOf(y);
    return i > 0 && j > 0 ? m_partial.GetValue(i, j) : kUndefined;
}

double PartialCorrelationModel::zeroOrder(const QString &x, const QString &y) const
{
    const int i = indexOf(x), j = indexOf(y);
    return i > 0 && j > 0 ? m_zero.GetValue(i, j) : kUndefined;
}

bool PartialCorrelationModel::controlFor(const QString &name)
{
    if (!m_rows.contains(name))
        return false;
    m_rows.removeOne(name);
    m_controls << name;
    computePartial();
    return true;
}

// The name goes to the end of the rows, so a variable controlled for and then restored can change
// its place in the table.
bool PartialCorrelationModel::restore(const QString &name)
{
    if (!m_controls.contains(name))
        return false;
    m_controls.removeOne(name);
    m_rows << name;
    computePartial();
    return true;
}

std::vector<PartialMenuItem> PartialCorrelationModel::menuItems() const
{
    std::vector<PartialMenuItem> items;
    // The last remaining row is not offered as a control, so the menu cannot empty the table.
    const bool offerControls = m_rows.size() > 1;
    if (offerControls)
        for (const QString &name : m_rows)
            items.push_back({PartialMenuItem::ControlFor, QStringLiteral("Control for ") + name, name});
    if (!m_controls.isEmpty()) {
        if (offerControls)
            items.push_back({PartialMenuItem::Separator, QStringLiteral("-"), QString()});
        for (const QString &name : m_controls)
            items.push_back({PartialMenuItem::Restore, QStringLiteral("Restore ") + name, name});
    }
    return items;
}

QString PartialCorrelationModel::controlText() const
{
    return m_controls.isEmpty() ? QString() : u' ' + m_controls.join(QStringLiteral(" + "));
}

QString PartialCorrelationModel::controlOption() const
{
    return u'"' + m_controls.join(u' ').trimmed() + u'"';
}

// Height of one variable's block: the correlation, then P, two interval rows and a blank one as
// chosen. It must agree with the rows grid() fills; with everything on it is 5, so three variables
// take 16 rows including the header.
int PartialCorrelationModel::blockRows(const PartialDisplay &d)
{
    return 1 + (d.probability ? 1 : 0) + (d.emptyLine ? 1 : 0) + (d.confidence ? 2 : 0);
}

std::vector<QStringList> PartialCorrelationModel::grid(const PartialDisplay &d) const
{
    const int c = blockRows(d);
    const int columns = int(m_cols.size()) + 1;
    std::vector<QStringList> g(std::size_t(int(m_rows.size()) * c + 1), QStringList());
    for (QStringList &row : g)
        for (int j = 0; j < columns; ++j)
            row << QString();
    for (int j = 1; j < columns; ++j)
        g[0][j] = u' ' + m_cols[j - 1];
    const std::int64_t k = m_controls.size();
    const std::int64_t df = m_n - k;  // cases less the controls, as CorrelationProb takes them
    // At 60000 degrees of freedom t is practically normal. A level of 95 gives a tail of 0.025.
    const double q = StudentTQuantile(60000, (1 - d.width / 100.0) / 2);
    // The reciprocal of the standard error of Fisher's z: 30 cases and 2 controls give sqrt(25) =
    // 5. With three or fewer cases beyond the controls there is no interval.
    const double s = m_n - k - 3 > 0 ? std::sqrt(double(m_n - k - 3)) : kUndefined;
    const int p = d.precision;
    for (int i = 0; i < m_rows.size(); ++i) {
        const int top = i * c + 1;
        g[std::size_t(top)][0] = u' ' + m_rows[i];
        for (int j = 1; j < columns; ++j) {
            const double r = partial(m_rows[i], m_cols[j - 1]);
            g[std::size_t(top)][j] = number(11, p, r);
            int at = top + 1;
            if (d.probability) {
                double prob = std::isfinite(r) ? CorrelationProb(df, r) : SystemMissingValue;
                // The missing value is tested before doubling, since twice that value would no
                // longer be recognised below.
                if (prob != SystemMissingValue && d.twoTails)
                    prob = std::min(1.0, 2 * prob);
                g[std::size_t(at)][j] = QStringLiteral(" P=") + number(6, p, prob == SystemMissingValue ? kUndefined : prob);
                ++at;
            }
            if (d.confidence) {
                double lower = kUndefined, upper = kUndefined;
                // Fisher's z is infinite at +-1, so both limits are set to r itself.
                if (std::isfinite(r) && std::fabs(r) == 1) {
                    lower = upper = r;
                } else if (std::isfinite(r) && std::isfinite(s)) {
                    const double z = FisherZ(r);
                    lower = HypTangent(z - q / s);
                    upper = HypTangent(z + q / s);
                }
                g[std::size_t(at)][j] = QStringLiteral("    [") + number(6, p, lower);
                g[std::size_t(at + 1)][j] = QStringLiteral("     ") + number(6, p, upper) + u']';
            }
        }
    }
    return g;
}

QStringList PartialCorrelationModel::pageLines(const PartialDisplay &d) const
{
    QStringList out;
    if (m_controls.isEmpty())
        out << QString();
    else
        out << QStringLiteral("\r\n Controling for ") + controlText() + QStringLiteral("\r\n");
    const std::vector<QStringList> g = grid(d);
    for (std::size_t r = 0; r < g.size(); ++r) {
        QString line;
        for (const QString &cell : g[r])
            line += PadRightJustify(cell, 12);
        // The closing bracket takes the last place of its cell; the extra space moves the row
        // right by one, so the digits of the upper limit stand under those of the lower.
        if (line.contains(u']'))
            line.prepend(u' ');
        out << line;
        if (r == 0)
            out << QString();
    }
    QString closing = QStringLiteral("\r\n(") + GetIntlString(812).toLower() + QString::number(m_n);
    if (d.probability)
        closing += QStringLiteral(" / ") + GetIntlString(d.twoTails ? 964 : 963);
    if (d.confidence)
        closing += QStringLiteral(" / ") + GetIntlString(133) + QString::number(d.width) + GetIntlString(281);
    out << closing + u')';
    return out;
}
