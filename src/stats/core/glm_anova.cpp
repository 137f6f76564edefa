#include "stats/core/glm_anova.h"

#include "analysis/analysis_data.h"
#include "analysis/option_order_grids.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "math/math_library.h"
#include "stats/core/chart_pages.h"
#include "stats/core/cross_products.h"
#include "stats/core/resampling_state.h"
#include "stats/core/scatterplot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

constexpr double kBlank = SystemMissingValue;
constexpr int kMaxCategories = 25;
constexpr int kLevels = 7;
constexpr int kDecimals = 4;
// A residual sum of squares at or below this share of the total is a
// perfect fit: what is left is rounding.
constexpr double kPerfectFitShare = 1e-12;
// A column whose sum of squares, adjusted for the columns already swept,
// falls to this share of its own is a combination of them; sweeping it
// would divide by rounding noise.
constexpr double kSingularShare = 1e-8;

bool blank(double x)
{
    return x == kBlank || !std::isfinite(x);
}

QString col(int width, int decimals, double x)
{
    return FormatNumberColumn(width, decimals, blank(x) ? kBlank : x);
}

double probF(double f, double df1, double df2)
{
    if (blank(f) || df1 <= 0 || df2 <= 0)
        return kBlank;
    return FProb(f, df1, df2);
}

QString withNumber(int text, int k)
{
    QString s = GetIntlString(text);
    return s.replace(QStringLiteral("%d"), QString::number(k));
}

struct Factor
{
    QString name;
    QChar letter;
    int field = -1;
    bool nominal = true;
    int level = 6;
    std::vector<double> categories;  // ascending (nominal)
    int categoryCount = 2;
    int first = 0, last = -1;        // design columns (1-based); none when last < first
    double ss = 0;
    int columns() const { return last - first + 1; }
    bool enters() const { return level >= 1 && level <= kLevels; }
};

struct Term
{
    std::vector<int> members;
    QString name;
    int paramCount = 0;
    int emptyCount = 0;
    int first = 0, last = -1;
    double ss = 0;
    int order() const { return int(members.size()); }
};

// The variables a case is tested on (the factors and Y), read together.
struct CaseReader
{
    std::vector<PassVariable> vars;  // factors, then Y
    explicit CaseReader(const GlmInput &in)
    {
        for (int f : in.xFields)
            vars.push_back(PreparePassVariable(f));
        vars.push_back(PreparePassVariable(in.yField));
    }
    bool read(const xbase::Table &table, std::vector<double> &values) const
    {
        bool valid = true;
        for (std::size_t i = 0; i < vars.size(); ++i) {
            values[i] = ReadPassValue(table, vars[i]);
            valid = valid && vars[i].isValid(values[i]);
        }
        return valid;
    }
};

class GlmEngine
{
public:
    explicit GlmEngine(const GlmInput &input) : in(input), opt(*input.options), out(r.lines) {}
    GlmResult run();

private:
    bool checked(const char *name) const { return opt.checked(QLatin1String(name)); }

    // ---- set-up and passes ------------------------------------------------------------
    bool firstPass();
    void buildColumns();
    void codeCase(const double *values, std::vector<double> &v) const;
    void factorCodes(const Factor &f, double x, std::vector<double> &codes) const;
    bool secondPass(CrossProductAccumulator &acc);
    bool checks();

    // ---- levels -------------------------------------------------------------------------
    bool canSweep(const vmatrix &m, int j) const { return m.GetValue(j, j) > kSingularShare * base.GetValue(j, j); }
    void sweepFactor(vmatrix &m, const Factor &f) const;
    void sweepTerm(vmatrix &m, const Term &t) const;
    double rssOf(const vmatrix &m) const { return m.GetValue(Y, Y); }
    void markUsableColumns();
    bool mainEffectsUsable() const;
    void runLevels();
    void interactionLevel();
    double blockShare(int level, bool quantitative) const;

    // ---- printing ----------------------------------------------------------------------
    void showLevel(int L);
    void printEntered(int L);
    void printAnovaTable(int L);
    void anovaLine(const QString &label, double df, double ss, int L);
    void glmIntercept(int L);
    void printEquation(int L);
    void printCellMeans(int L);
    void printHistory();
    bool perfect(double rss) const { return rss <= kPerfectFitShare * sst; }
    double residualMS(int L) const;

    // ---- residuals ----------------------------------------------------------------------
    void residualAnalysis();
    double predict(const std::vector<double> &v) const;
    void caseplotLine(std::int64_t c, const QString &label, double predicted, double y, double e);

    const GlmInput &in;
    OptionSet &opt;
    GlmResult r;
    QStringList &out;

    std::vector<Factor> factors;
    std::vector<Term> terms;
    int columnCount = 0;  // design columns + 1 (Y is the last)
    int Y = 0;
    std::int64_t caseCount = 0;    // valid records
    std::int64_t n = 0;            // units in the fit
    std::int64_t missing = 0;
    vmatrix cp, base;
    std::vector<double> means, sd;  // 1-based
    std::vector<bool> usable, swept;
    bool noVariance = false;
    bool failed = false;
    double sst = 0;
    std::array<double, kLevels + 1> levelSS{}, levelRSS{};
    std::array<std::int64_t, kLevels + 1> levelDF{}, levelResidualDF{};
    std::array<double, 6> kwaySS{}, kwayRSS{};
    std::array<std::int64_t, 6> kwayDF{};
    std::int64_t modelDF = 0, interactionDF = 0;
    int step = 0;
    double intercept = 0;
    bool zeroedFit = false;
};

// ---- Set-up ---------------------------------------------------------------------------------

void GlmEngine::factorCodes(const Factor &f, double x, std::vector<double> &codes) const
{
    codes.clear();
    if (!f.nominal) {
        codes.push_back(x);
        return;
    }
    const int c = f.categoryCount;
    const auto it = std::lower_bound(f.categories.begin(), f.categories.end(), x);
    const int q = (it != f.categories.end() && *it == x) ? int(it - f.categories.begin()) : -1;
    for (int k = 0; k < c - 1; ++k)
        codes.push_back(q == k ? 1.0 : (q == c - 1 ? -1.0 : 0.0));
}

// The products of the members' codes, the last member varying fastest.
void termColumns(const Term &t, const std::vector<std::vector<double>> &codes, std::vector<double> &v)
{
    const int m = t.order();
    std::vector<int> index(std::size_t(m), 0);
    for (int j = t.first; j <= t.last; ++j) {
        double product = 1;
        for (int i = 0; i < m; ++i)
            product *= codes[std::size_t(t.members[std::size_t(i)])][std::size_t(index[std::size_t(i)])];
        v[std::size_t(j)] = product;
        for (int i = m - 1; i >= 0; --i) {
            const std::size_t mi = std::size_t(t.members[std::size_t(i)]);
            if (++index[std::size_t(i)] < int(codes[mi].size()))
                break;
            index[std::size_t(i)] = 0;
        }
    }
}

void GlmEngine::codeCase(const double *values, std::vector<double> &v) const
{
    std::vector<std::vector<double>> codes(factors.size());
    for (std::size_t f = 0; f < factors.size(); ++f) {
        factorCodes(factors[f], values[f], codes[f]);
        for (int j = factors[f].first; j <= factors[f].last; ++j)
            v[std::size_t(j)] = codes[f][std::size_t(j - factors[f].first)];
    }
    for (const Term &t : terms)
        termColumns(t, codes, v);
    v[std::size_t(Y)] = values[factors.size()];
}

bool GlmEngine::firstPass()
{
    xbase::Table &table = RequireAnalysisTable();
    const CaseReader reader(in);
    const PassWeight weight(in.weightField, in.weightName);
    std::vector<double> values(reader.vars.size(), 0.0);
    std::int64_t unit = 0;
    bool tooMany = false;
    StartDataPass();
    try {
        std::optional<DataPassProgress> progress;
        if (!in.resampling)
            progress.emplace();
        std::int64_t records = 0;
        for (; !table.eof() && !StopRequested; table.next()) {
            if (progress)
                progress->tick(++records);
            const int w = weight.read(table);
            if (w <= 0)
                continue;
            if (!reader.read(table, values)) {
                missing += w;
                continue;
            }
            // Only units that enter the fit bring categories: a category
            // without a case would give a column of nothing but its contrast.
            bool enters = true;
            if (in.resampling) {
                enters = false;
                for (int u = 0; u < w; ++u)
                    enters = CaseReplicationCount(++unit) > 0 || enters;
            }
            if (!enters)
                continue;
            ++caseCount;
            for (std::size_t f = 0; f < factors.size(); ++f) {
                Factor &fa = factors[f];
                if (!fa.nominal)
                    continue;
                const double x = values[f];
                const auto it = std::lower_bound(fa.categories.begin(), fa.categories.end(), x);
                if (it != fa.categories.end() && *it == x)
                    continue;
                if (int(fa.categories.size()) >= kMaxCategories) {
                    tooMany = true;
                    StopRequested = true;
                    break;
                }
                fa.categories.insert(it, x);
            }
        }
        if (progress)
            progress->finish(records);
    } catch (...) {
        EndDataPass();
        throw;
    }
    EndDataPass();
    return !tooMany;
}

void GlmEngine::buildColumns()
{
    int column = 1;
    for (Factor &f : factors) {
        if (f.nominal) {
            f.categoryCount = int(f.categories.size());
            if (f.categoryCount == 1)
                noVariance = true;
        }
        f.first = column;
        f.last = column + std::max(0, f.categoryCount - 1) - 1;
        column = f.last + 1;
    }
    for (const GlmTermSpec &spec : ParseGlmInteractions(GlmInteractionText, int(factors.size()))) {
        Term t;
        t.members = spec.members;
        t.name = spec.name;
        t.paramCount = 1;
        for (int m : t.members)
            t.paramCount *= std::max(0, factors[std::size_t(m)].categoryCount - 1);
        t.first = column;
        t.last = column + t.paramCount - 1;
        column = t.last + 1;
        terms.push_back(t);
    }
    columnCount = column;
    Y = columnCount;
}

bool GlmEngine::secondPass(CrossProductAccumulator &acc)
{
    SetProgressTask(GetIntlString(872));
    xbase::Table &table = RequireAnalysisTable();
    const CaseReader reader(in);
    const PassWeight weight(in.weightField, in.weightName);
    std::vector<double> values(reader.vars.size(), 0.0);
    std::vector<double> v(std::size_t(columnCount + 1), 0.0);
    std::int64_t unit = 0;
    StartDataPass();
    try {
        std::optional<DataPassProgress> progress;
        if (!in.resampling)
            progress.emplace(872);
        for (; !table.eof() && !StopRequested; table.next()) {
            const int w = weight.read(table);
            if (w <= 0 || !reader.read(table, values))
                continue;
            codeCase(values.data(), v);
            if (in.resampling) {
                for (int u = 0; u < w; ++u) {
                    const int times = CaseReplicationCount(++unit);
                    if (times > 0)
                        acc.add(v.data() + 1, times);
                }
            } else {
                acc.add(v.data() + 1, w);
                progress->tick(acc.count(), columnCount);
            }
        }
        if (progress)
            progress->finish(acc.count());
    } catch (...) {
        EndDataPass();
        throw;
    }
    EndDataPass();
    return !StopRequested;
}

bool GlmEngine::checks()
{
    bool perfectCorrelation = false;
    for (int i = 1; i <= columnCount && !perfectCorrelation; ++i)
        for (int j = i + 1; j <= columnCount; ++j) {
            const double a = cp.GetValue(i, i), b = cp.GetValue(j, j);
            if (!(a > 0) || !(b > 0))
                continue;
            if (std::fabs(cp.GetValue(i, j) / std::sqrt(a * b)) > 0.9999999) {
                perfectCorrelation = true;
                break;
            }
        }
    means.assign(std::size_t(columnCount + 1), 0.0);
    sd.assign(std::size_t(columnCount + 1), 0.0);
    for (int j = 1; j <= columnCount; ++j) {
        const double d = cp.GetValue(j, j);
        if (!(d > 0))
            noVariance = true;
        sd[std::size_t(j)] = n > 1 ? std::sqrt(std::max(0.0, d) / double(n - 1)) : 0.0;
    }
    if (perfectCorrelation) {
        RegressionFailed = true;
        out << GetIntlString(266);
        return false;
    }
    if (noVariance) {
        out << GetIntlString(295) << GetIntlString(296);
        return false;
    }
    if (columnCount >= caseCount - 2) {
        RegressionFailed = true;
        out << GetIntlString(295) << GetIntlString(297);
        return false;
    }
    return true;
}

// ---- Levels ---------------------------------------------------------------------------------

void GlmEngine::sweepFactor(vmatrix &m, const Factor &f) const
{
    for (int j = f.first; j <= f.last; ++j)
        if (usable[std::size_t(j)])
            SweepMatrix(m, j);
}

void GlmEngine::sweepTerm(vmatrix &m, const Term &t) const
{
    for (int j = t.first; j <= t.last; ++j)
        if (usable[std::size_t(j)] && canSweep(m, j))
            SweepMatrix(m, j);
}

// A column is usable when it adds something to the columns swept before it,
// in the order the fit sweeps them: the main effects, then the interactions
// by order. The test compares sums of squares of the column itself, so the
// units of Y do not matter.
void GlmEngine::markUsableColumns()
{
    usable.assign(std::size_t(columnCount + 1), false);
    vmatrix work(base);
    for (const Factor &f : factors) {
        if (!f.enters())
            continue;
        for (int j = f.first; j <= f.last; ++j)
            if (canSweep(work, j)) {
                usable[std::size_t(j)] = true;
                SweepMatrix(work, j);
            }
    }
    for (int k = 2; k <= kGlmFactors; ++k)
        for (const Term &t : terms) {
            if (t.order() != k)
                continue;
            for (int j = t.first; j <= t.last; ++j)
                if (canSweep(work, j)) {
                    usable[std::size_t(j)] = true;
                    SweepMatrix(work, j);
                }
        }
}

bool GlmEngine::mainEffectsUsable() const
{
    for (const Factor &f : factors)
        if (f.enters())
            for (int j = f.first; j <= f.last; ++j)
                if (!usable[std::size_t(j)])
                    return false;
    return true;
}

void GlmEngine::interactionLevel()
{
    for (int k = 2; k <= kGlmFactors; ++k) {
        const vmatrix kept(cp);
        const double before = rssOf(cp);
        bool any = false;
        for (Term &t : terms) {
            if (t.order() != k)
                continue;
            any = true;
            for (int j = t.first; j <= t.last; ++j) {
                if (usable[std::size_t(j)] && canSweep(cp, j)) {
                    SweepMatrix(cp, j);
                    swept[std::size_t(j)] = true;
                } else {
                    // A column the others already give (an empty cell): it
                    // has no coefficient and no degree of freedom.
                    ++t.emptyCount;
                    --kwayDF[std::size_t(k)];
                    --interactionDF;
                }
            }
            kwayDF[std::size_t(k)] += t.paramCount;
            interactionDF += t.paramCount;
        }
        if (!any)
            continue;
        kwaySS[std::size_t(k)] = before - levelSS[kLevels] - rssOf(cp);
        kwayRSS[std::size_t(k)] = rssOf(cp);
        for (Term &t : terms) {
            if (t.order() != k)
                continue;
            vmatrix others(kept);
            for (const Term &o : terms)
                if (o.order() == k && &o != &t)
                    sweepTerm(others, o);
            t.ss = rssOf(others) - rssOf(cp);
        }
    }
}

void GlmEngine::runLevels()
{
    sst = cp.GetValue(Y, Y);
    swept.assign(std::size_t(columnCount + 1), false);
    for (int L = 1; L <= kLevels; ++L) {
        const double before = rssOf(cp);
        bool entered = false;
        for (const Factor &f : factors) {
            if (f.level != L)
                continue;
            sweepFactor(cp, f);
            for (int j = f.first; j <= f.last; ++j)
                swept[std::size_t(j)] = true;
            levelDF[std::size_t(L)] += f.categoryCount - 1;
            modelDF += f.categoryCount - 1;
            entered = true;
        }
        levelSS[std::size_t(L)] = std::fabs(before - rssOf(cp));
        for (Factor &f : factors) {
            if (f.level != L)
                continue;
            if (L != 6) {
                vmatrix out(cp);
                sweepFactor(out, f);
                f.ss = std::fabs(rssOf(out) - rssOf(cp));
            } else {
                // Each factor adjusted for all other main effects and every
                // interaction.
                vmatrix w(base);
                for (const Factor &o : factors)
                    if (&o != &f && o.enters())
                        sweepFactor(w, o);
                for (const Term &t : terms)
                    sweepTerm(w, t);
                const double without = rssOf(w);
                sweepFactor(w, f);
                f.ss = std::fabs(without - rssOf(w));
            }
        }
        if (L == 6 && entered) {
            vmatrix w(base);
            for (const Factor &f : factors)
                if (f.level >= 1 && f.level < 6)
                    sweepFactor(w, f);
            for (const Term &t : terms)
                sweepTerm(w, t);
            const double without = rssOf(w);
            for (const Factor &f : factors)
                if (f.level == 6)
                    sweepFactor(w, f);
            levelSS[6] = std::fabs(without - rssOf(w));
        }
        if (L == kLevels)
            interactionLevel();
        levelRSS[std::size_t(L)] = rssOf(cp);
        if (perfect(levelRSS[std::size_t(L)]))
            levelRSS[std::size_t(L)] = 0;
        levelResidualDF[std::size_t(L)] = n - modelDF - interactionDF - 1;
        const bool shown = modelDF >= 1
                           && (L == kLevels || (L <= 5 && checked("ShowStep") && entered));
        if (shown)
            showLevel(L);
    }
}

// The gain of a mixed block's quantitative (or nominal) factors over
// everything entered before the block and the block's other kind.
double GlmEngine::blockShare(int level, bool quantitative) const
{
    vmatrix w(base);
    for (const Factor &f : factors)
        if (f.enters() && (f.level < level || (f.level == level && f.nominal == quantitative)))
            sweepFactor(w, f);
    if (level > 5)
        for (const Term &t : terms)
            sweepTerm(w, t);
    const double without = rssOf(w);
    for (const Factor &f : factors)
        if (f.level == level && f.nominal != quantitative)
            sweepFactor(w, f);
    return std::fabs(without - rssOf(w));
}

// ---- Printing ------------------------------------------------------------------------------

double GlmEngine::residualMS(int L) const
{
    const double rss = levelRSS[std::size_t(L)];
    const std::int64_t df = levelResidualDF[std::size_t(L)];
    if (df <= 0 || !(rss > 0))
        return kBlank;
    return rss / double(df);
}

void GlmEngine::printEntered(int L)
{
    QStringList names;
    for (const Factor &f : factors)
        if (f.level == L || (L == kLevels && f.level == 6))
            names << f.name;
    for (int i = 0; i < names.size(); ++i) {
        if (i == 0)
            out << GetIntlString(298) + QString::number(step) + QStringLiteral(":  ") + PadRightJustify(names[i], 9)
                       + QStringLiteral("  ");
        else
            out << QString(33, u' ') + PadRightJustify(names[i], 9) + QStringLiteral("  ");
    }
    if (L != kLevels)
        return;
    bool first = true;
    for (const Term &t : terms) {
        QString members;
        for (int m : t.members)
            members += PadRightJustify(factors[std::size_t(m)].name, 9);
        if (first)
            out << GetIntlString(299) + QString::number(step) + QStringLiteral(": ") + members;
        else
            out << QString(33, u' ') + members;
        first = false;
    }
}

void GlmEngine::anovaLine(const QString &label, double df, double ss, int L)
{
    if (!(df > 0))
        return;
    const double ms = ss / df;
    const double msRes = residualMS(L);
    const double F = blank(msRes) ? kBlank : ms / msRes;
    out << QStringLiteral("   ") + PadLeftJustify(label, 21) + col(15, 3, ss) + IntToStrWidth(std::int64_t(df), 7)
               + col(15, 3, ms) + col(10, 3, F) + col(7, 3, probF(F, df, double(levelResidualDF[std::size_t(L)])));
}

void GlmEngine::printAnovaTable(int L)
{
    out << QStringLiteral("\r\n") + GetIntlString(269) + QStringLiteral("\r\n");
    double &rss = levelRSS[std::size_t(L)];
    rss = std::min(rss, sst);
    out << GetIntlString(270);
    int block = 0;
    for (int j = 1; j <= L; ++j) {
        bool holds = false, hasNominal = false, hasQuant = false;
        std::int64_t nominalDF = 0, quantDF = 0;
        for (const Factor &f : factors)
            if (f.level == j) {
                holds = true;
                (f.nominal ? hasNominal : hasQuant) = true;
                (f.nominal ? nominalDF : quantDF) += f.categoryCount - 1;
            }
        if (!holds)
            continue;
        block = j == 6 ? 6 : block + 1;
        anovaLine(GetIntlString(271) + QString::number(block), double(levelDF[std::size_t(j)]),
                  levelSS[std::size_t(j)], L);
        const bool mixed = hasNominal && hasQuant;
        const auto factorLines = [&](bool nominal) {
            for (const Factor &f : factors)
                if (f.level == j && f.nominal == nominal)
                    anovaLine(QString(mixed ? 4 : 2, u' ') + f.name + (f.nominal ? QString() : QStringLiteral(" (Q)")),
                              f.categoryCount - 1, f.ss, L);
        };
        if (mixed) {
            out << QString();
            anovaLine(GetIntlString(272), double(quantDF), blockShare(j, true), L);
            factorLines(false);
            out << QString();
            anovaLine(GetIntlString(273), double(nominalDF), blockShare(j, false), L);
            factorLines(true);
        } else {
            for (const Factor &f : factors)
                if (f.level == j)
                    anovaLine(QStringLiteral("  ") + f.name + (f.nominal ? QString() : QStringLiteral(" (Q)")),
                              f.categoryCount - 1, f.ss, L);
        }
        out << QString();
    }
    if (L == kLevels)
        for (int k = 2; k <= kGlmFactors; ++k) {
            if (kwayDF[std::size_t(k)] == 0)
                continue;
            anovaLine(withNumber(275, k), double(kwayDF[std::size_t(k)]), kwaySS[std::size_t(k)], L);
            for (const Term &t : terms) {
                if (t.order() != k)
                    continue;
                QString label = QStringLiteral(" ");
                for (int m : t.members)
                    label += u' ' + factors[std::size_t(m)].name;
                anovaLine(label, t.paramCount - t.emptyCount, t.ss, L);
            }
            out << QString();
        }
    const std::int64_t resDF = levelResidualDF[std::size_t(L)];
    anovaLine(GetIntlString(276), double(n - resDF - 1), sst - rss, L);
    out << QStringLiteral("\r\n") + GetIntlString(277) + col(28, 3, std::fabs(rss)) + IntToStrWidth(resDF, 7)
               + col(15, 3, resDF > 0 ? std::fabs(rss / double(resDF)) : kBlank) + QStringLiteral("\r\n");
    out << PadLeftJustify(GetIntlString(278), 10) + col(29, 3, sst) + IntToStrWidth(n - 1, 7)
               + col(15, 3, n > 1 ? sst / double(n - 1) : kBlank);
}

void GlmEngine::showLevel(int L)
{
    ++step;
    if (checked("ShowStep")) {
        const QString stars(35, u'*');
        out << QStringLiteral("\r\n") + QStringLiteral(" ") + stars + GetIntlString(312) + QString::number(step)
                   + u' ' + stars;
        printEntered(L);
    }
    const double rss = levelRSS[std::size_t(L)];
    const std::int64_t resDF = levelResidualDF[std::size_t(L)];
    const double R = std::sqrt(std::max(0.0, (sst - rss) / sst));
    const double msRes = residualMS(L);
    const double dfModel = double(n - resDF - 1);
    const double F = (blank(msRes) || dfModel <= 0) ? kBlank : ((sst - rss) / dfModel) / msRes;
    const double P = probF(F, double(modelDF + interactionDF), double(n - modelDF - interactionDF - 1));
    if (checked("MultipleRegression")) {
        out << GetIntlString(300);
        out << GetIntlString(301) + col(6, 4, R) + GetIntlString(303) + col(6, 4, P);
        out << GetIntlString(302) + col(6, 4, R * R);
        // Every parameter of the model costs a degree of freedom, the
        // interactions' too.
        const double df = double(n - modelDF - interactionDF - 1);
        out << GetIntlString(304) + col(6, 4, df > 0 ? 1 - (1 - R * R) * double(n - 1) / df : kBlank);
    }
    printAnovaTable(L);
    if (checked("Equation")) {
        glmIntercept(L);
        printEquation(L);
    }
    if (checked("AdjustedMean")) {
        glmIntercept(L);
        printCellMeans(L);
    }
}

void GlmEngine::glmIntercept(int L)
{
    double a = means[std::size_t(Y)];
    for (int j = 1; j < Y; ++j)
        if (swept[std::size_t(j)])
            a -= cp.GetValue(j, Y) * means[std::size_t(j)];
    (void)L;
    intercept = a;
}

void GlmEngine::printEquation(int L)
{
    const std::int64_t resDF = levelResidualDF[std::size_t(L)];
    const double level = opt.value(QStringLiteral("ConfidenceWidth"));
    const double tq = resDF > 0 ? StudentTQuantile(resDF, 1 - (1 - level / 100) / 2) : kBlank;
    const double msRes = residualMS(L);
    const double rss = rssOf(cp);
    out << QStringLiteral("\r\n") + GetIntlString(279);
    QStringList first, second;
    first << GetIntlString(280) + IntToStrWidth(std::int64_t(std::lrint(level)), 2) + GetIntlString(281) << QString();
    first << GetIntlString(283) + col(29, 4, intercept);
    second << GetIntlString(282) << QString();
    // One parameter column: label and the widths of its kind.
    const auto row = [&](int j, const QString &label, int bWidth, int betaWidth) {
        const bool in = swept[std::size_t(j)];
        const double b = in ? cp.GetValue(j, Y) : 0.0;
        const double c = cp.GetValue(j, j);
        const double se = (in && !blank(msRes)) ? std::sqrt(std::fabs(c) * msRes) : kBlank;
        const double lower = (blank(se) || blank(tq)) ? kBlank : b - tq * se;
        const double upper = (blank(se) || blank(tq)) ? kBlank : b + tq * se;
        first << label + col(bWidth, 4, b) + col(10, 4, se) + col(12, 4, lower) + GetIntlString(284) + col(10, 4, upper);
        const double beta = sd[std::size_t(Y)] > 0 ? b * sd[std::size_t(j)] / sd[std::size_t(Y)] : 0.0;
        double correl = 0;
        if (usable[std::size_t(j)] && base.GetValue(j, j) > 0) {
            vmatrix w(base);
            SweepMatrix(w, j);
            correl = std::sqrt(std::max(0.0, (sst - rssOf(w)) / sst));
            if (base.GetValue(j, Y) < 0)
                correl = -correl;
        }
        double part = 0, partial = 0, t = kBlank, sig = kBlank;
        if (in) {
            vmatrix w(cp);
            SweepMatrixNegated(w, j);
            const double without = rssOf(w);
            const double gain = std::fabs(without - rss);
            part = std::sqrt(gain / sst);
            partial = without < 1e-10 ? 0.0 : std::sqrt(gain / without);
            if (b < 0) {
                part = -part;
                partial = -partial;
            }
            if (!perfect(rss) && c != 0) {
                t = std::sqrt(std::fabs(double(resDF) * (b * b / c) / rss));
                sig = probF(t * t, 1, double(resDF));
            }
        }
        second << label + col(betaWidth, 4, beta) + col(8, 4, correl) + col(8, 4, part) + col(8, 4, partial)
                      + col(9, 3, t) + col(7, 4, sig);
    };
    for (const Factor &f : factors) {
        if (!(f.level > 0 && f.level <= L))
            continue;
        for (int j = f.first; j <= f.last; ++j) {
            const int q = j - f.first;
            if (f.nominal) {
                const QString text = (QString(f.letter) + QString::number(q + 1) + QStringLiteral(" : ") + f.name
                                      + QStringLiteral(" = ")
                                      + FormatValueOrLabel(f.field, f.categories[std::size_t(q)]))
                                         .trimmed();
                row(j, QString(5, u' ') + PadLeftJustify(text, 27), 11, 8);
            } else {
                row(j, QString(5, u' ') + f.letter + QStringLiteral("1 : ") + PadLeftJustify(f.name, 12), 21, 18);
            }
        }
    }
    if (L == kLevels)
        for (int k = 2; k <= kGlmFactors; ++k) {
            if (kwayDF[std::size_t(k)] == 0)
                continue;
            for (const Term &t : terms) {
                if (t.order() != k)
                    continue;
                std::vector<int> index(t.members.size(), 0);
                for (int j = t.first; j <= t.last; ++j) {
                    QStringList parts;
                    for (std::size_t i = 0; i < t.members.size(); ++i)
                        parts << QString(factors[std::size_t(t.members[i])].letter) + QString::number(index[i] + 1);
                    row(j, QString(5, u' ') + PadLeftJustify(parts.join(u'*'), 23), 15, 12);
                    for (int i = int(t.members.size()) - 1; i >= 0; --i) {
                        const Factor &m = factors[std::size_t(t.members[std::size_t(i)])];
                        if (++index[std::size_t(i)] < m.categoryCount - 1)
                            break;
                        index[std::size_t(i)] = 0;
                    }
                }
            }
        }
    out << first << second;
}

void GlmEngine::printCellMeans(int L)
{
    QStringList adjusted;
    for (const Factor &f : factors)
        if (!f.nominal && f.level >= 1 && f.level <= L)
            adjusted << f.name;
    if (L > 5 && !terms.empty())
        adjusted << GetIntlString(285);
    const bool isAdjusted = !adjusted.isEmpty();
    if (isAdjusted)
        out << GetIntlString(286) + adjusted.join(QStringLiteral(" + ")) + QStringLiteral(")") + QStringLiteral("\r\n");
    else
        out << GetIntlString(287);
    std::vector<int> cells;
    for (int f = 0; f < int(factors.size()); ++f)
        if (factors[std::size_t(f)].nominal && factors[std::size_t(f)].level >= 1 && factors[std::size_t(f)].level <= L)
            cells.push_back(f);
    if (cells.empty())
        return;
    out << GetIntlString(isAdjusted ? 288 : 289);
    QString head = QString(5, u' ');
    for (int f : cells)
        head += PadCenter(factors[std::size_t(f)].name, 10);
    out << head << QString();
    std::vector<int> index(cells.size(), 0);
    std::vector<std::vector<double>> codes(factors.size());
    std::vector<double> v(std::size_t(columnCount + 1), 0.0);
    for (;;) {
        QString line = QString(5, u' ');
        std::vector<double> values(factors.size() + 1, 0.0);
        for (std::size_t f = 0; f < factors.size(); ++f)
            values[f] = factors[f].nominal ? factors[f].categories.front() : means[std::size_t(factors[f].first)];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Factor &f = factors[std::size_t(cells[i])];
            const double x = f.categories[std::size_t(index[i])];
            values[std::size_t(cells[i])] = x;
            line += PadCenter(FormatValueOrLabel(f.field, x), 10);
        }
        codeCase(values.data(), v);
        double mean = intercept;
        for (const Factor &f : factors) {
            if (!(f.level >= 1 && f.level <= L))
                continue;
            for (int j = f.first; j <= f.last; ++j)
                if (swept[std::size_t(j)])
                    mean += cp.GetValue(j, Y) * (f.nominal ? v[std::size_t(j)] : means[std::size_t(j)]);
        }
        if (L == kLevels)
            for (const Term &t : terms)
                for (int j = t.first; j <= t.last; ++j)
                    if (swept[std::size_t(j)])
                        mean += cp.GetValue(j, Y) * v[std::size_t(j)];
        out << line + col(10, 4, mean);
        int i = int(cells.size()) - 1;
        for (; i >= 0; --i) {
            if (++index[std::size_t(i)] < factors[std::size_t(cells[std::size_t(i)])].categoryCount)
                break;
            index[std::size_t(i)] = 0;
        }
        if (i < 0)
            break;
    }
}

void GlmEngine::printHistory()
{
    out << GetIntlString(305);
    out << GetIntlString(306);
    int number = 0;
    std::int64_t cumulativeDF = 0;
    for (int j = 1; j <= kLevels; ++j) {
        if (levelSS[std::size_t(j)] == 0)
            continue;
        ++number;
        cumulativeDF += levelDF[std::size_t(j)];
        QString names = QStringLiteral("    ");
        for (const Factor &f : factors)
            if (f.level == j)
                names += f.name + u' ';
        const double msRes = residualMS(j);
        const double F = (blank(msRes) || levelDF[std::size_t(j)] <= 0)
                             ? kBlank
                             : std::fabs((levelSS[std::size_t(j)] / double(levelDF[std::size_t(j)])) / msRes);
        out << IntToStrWidth(number, 6) + PadLeftJustify(names, 30)
                   + col(9, 4, (sst - levelRSS[std::size_t(j)]) / sst) + col(9, 4, levelSS[std::size_t(j)] / sst)
                   + col(9, 3, F) + IntToStrWidth(cumulativeDF, 6)
                   + col(7, 4, probF(F, double(levelDF[std::size_t(j)]), double(levelResidualDF[std::size_t(j)])));
    }
    ++number;
    for (int k = 2; k <= kGlmFactors; ++k) {
        if (kwayDF[std::size_t(k)] == 0)
            continue;
        cumulativeDF += kwayDF[std::size_t(k)];
        const double msRes = residualMS(kLevels);
        const double F = blank(msRes) ? kBlank : (kwaySS[std::size_t(k)] / double(kwayDF[std::size_t(k)])) / msRes;
        const double rss = perfect(kwayRSS[std::size_t(k)]) ? 0.0 : kwayRSS[std::size_t(k)];
        out << IntToStrWidth(number, 6) + withNumber(307, k) + col(17, 4, (sst - rss) / sst)
                   + col(9, 4, kwaySS[std::size_t(k)] / sst) + col(9, 3, F) + IntToStrWidth(cumulativeDF, 6)
                   + col(7, 4, probF(F, double(kwayDF[std::size_t(k)]), double(levelResidualDF[kLevels])));
    }
}

// ---- Residual analysis --------------------------------------------------------------------

double GlmEngine::predict(const std::vector<double> &v) const
{
    double y = intercept;
    for (int j = 1; j < Y; ++j)
        if (swept[std::size_t(j)])
            y += cp.GetValue(j, Y) * v[std::size_t(j)];
    return y;
}

void GlmEngine::caseplotLine(std::int64_t c, const QString &label, double predicted, double y, double e)
{
    QString plot = QStringLiteral(".         .         .");
    if (std::fabs(e) > 3) {
        if (e > 3)
            plot[20] = u'>';
        else
            plot[0] = u'<';
    } else {
        plot[int(10 + std::lrint(3 * e))] = u'*';
    }
    const QString head = in.caseLabelVar.isEmpty() ? IntToStrWidth(c, 9)
                                                   : QStringLiteral("   ") + PadLeftJustify(label, 21);
    out << head + col(12, kDecimals, predicted) + col(12, kDecimals, y) + col(12, kDecimals, y - predicted)
               + col(10, 2, e) + QStringLiteral("    ") + plot;
}

void GlmEngine::residualAnalysis()
{
    const bool caseplot = checked("Caseplot");
    const bool durbin = checked("Durbin");
    const bool scatter = checked("GraphicScatterplot");
    const bool normalPlot = checked("PPlot");
    const bool save = checked("SaveResiduals");
    SetProgressTask(GetIntlString(871));
    glmIntercept(kLevels);
    const double rss = levelRSS[kLevels];
    const std::int64_t resDF = levelResidualDF[kLevels];
    out << QString();
    if (!(rss > 0) || resDF <= 0) {
        out << GetIntlString(265);
        return;
    }
    const double s = std::sqrt(rss / double(resDF));
    const QString columnHeads = in.caseLabelVar.isEmpty()
                                    ? GetIntlString(120) + GetIntlString(121)
                                    : QStringLiteral("   ") + PadLeftJustify(in.caseLabelVar, 21) + GetIntlString(121);
    const QString scale = PadRightJustify(GetIntlString(263), in.caseLabelVar.isEmpty() ? 80 : 95);
    if (caseplot) {
        out << GetIntlString(119);
        out << columnHeads;
        out << scale;
    }
    vmatrix rows(100, 2, SystemMissingValue);
    std::int64_t c = 0;
    double previous = 0, squaredDifferences = 0, squares = 0;
    std::vector<ResidualValue> saved;
    bool complete = true;
    xbase::Table &table = RequireAnalysisTable();
    const CaseReader reader(in);
    const PassWeight weight(in.weightField, in.weightName);
    std::vector<double> values(reader.vars.size(), 0.0);
    std::vector<double> v(std::size_t(columnCount + 1), 0.0);
    StartDataPass();
    try {
        DataPassProgress progress;
        std::int64_t records = 0;
        for (; !table.eof(); table.next()) {
            if (StopRequested) {
                complete = false;
                break;
            }
            progress.tick(++records);
            const int w = weight.read(table);
            if (w <= 0 || !reader.read(table, values))
                continue;
            codeCase(values.data(), v);
            const double predicted = predict(v);
            const double y = v[std::size_t(Y)];
            const double e = (y - predicted) / s;
            const QString label = in.caseLabelVar.isEmpty() ? QString() : GetCaseLabel(c + 1);
            for (int u = 0; u < w; ++u) {
                ++c;
                if (c > rows.RowCount())
                    rows.AddRows(100, SystemMissingValue);
                rows.SetPair(c, predicted, e);
                if (c > 1)
                    squaredDifferences += (previous - e) * (previous - e);
                previous = e;
                squares += e * e;
                if (caseplot && std::fabs(e) >= opt.value(QStringLiteral("Outliers")))
                    caseplotLine(c, label, predicted, y, e);
            }
            if (save)
                saved.push_back({table.recno(), predicted, y - predicted});
        }
        progress.finish(records);
    } catch (...) {
        EndDataPass();
        throw;
    }
    EndDataPass();
    r.residualRows = std::move(rows);
    r.residualCount = c;
    if (caseplot) {
        out << scale;
        out << columnHeads;
        if (durbin)
            out << GetIntlString(264) + col(9, 4, squares > 0 ? squaredDifferences / squares : kBlank)
                       + QStringLiteral("\r\n");
    }
    if (!complete) {
        out << GetIntlString(18);
        return;
    }
    if (save && in.saveResiduals) {
        QString predName, residName;
        if (in.saveResiduals(saved, predName, residName)) {
            out << GetIntlString(425) + predName;
            out << GetIntlString(426) + residName;
        }
    }
    if (scatter) {
        // The residuals have no fitted line of their own.
        zeroedFit = true;
        ScatterFit fit;
        r.charts.push_back(MakeScatterplotPage(r.residualRows, c, GetIntlString(291), GetIntlString(292), fit));
    }
    if (normalPlot) {
        std::vector<double> residuals(static_cast<std::size_t>(c));
        for (std::int64_t i = 1; i <= c; ++i)
            residuals[std::size_t(i - 1)] = r.residualRows.GetValue(i, 2);
        const QString caption = in.yCaption.isEmpty() ? in.yName : in.yCaption;
        r.charts.push_back(NormalProbabilityPlotPage(std::move(residuals), caption, true));
    }
}

// ---- The page ------------------------------------------------------------------------------

GlmResult GlmEngine::run()
{
    StopRequested = false;
    RegressionFailed = false;
    SetOrder(opt);
    for (std::size_t i = 0; i < in.xFields.size(); ++i) {
        Factor f;
        f.name = in.xNames.value(int(i));
        f.letter = QChar(u'A' + int(i));
        f.field = in.xFields[i];
        f.nominal = GlmIsNominal[i];
        f.level = GlmTermOrder[i];
        f.categoryCount = f.nominal ? 0 : 2;
        factors.push_back(f);
    }

    if (!firstPass()) {
        out << GetIntlString(308);
        r.stopRun = true;
        r.caseCount = caseCount;
        return std::move(r);
    }
    r.caseCount = caseCount;
    if (caseCount < 2) {
        out << QStringLiteral("\r\n") + GetIntlString(875);
        StopRequested = true;
        r.stopRun = true;
        return std::move(r);
    }
    buildColumns();
    out << GetIntlString(293) + PadRightJustify(in.yName, 11) + in.yDescription;
    out << GetIntlString(294) + opt.text(QStringLiteral("Method"));
    if (columnCount > kGlmMaxColumns) {
        out << QStringLiteral("\r\nToo many cells.  Maximum allowed ") + QString::number(kGlmMaxColumns);
        RegressionFailed = true;
        AddCaseCountLine(out, 0, missing);
        return std::move(r);
    }

    CrossProductAccumulator acc(columnCount);
    const bool complete = secondPass(acc);
    n = acc.count();
    r.weightedCount = n;
    if (!complete) {
        out << GetIntlString(18);
        return std::move(r);
    }
    cp = acc.matrix();
    base = cp;
    if (checks()) {
        for (int j = 1; j <= columnCount; ++j)
            means[std::size_t(j)] = acc.mean(j);
        markUsableColumns();
        if (!mainEffectsUsable()) {
            // A factor that the others give entirely (a nested factor).
            RegressionFailed = true;
            out << GetIntlString(266);
        } else {
            runLevels();
        }
    } else {
        failed = true;
    }
    if (modelDF > 0 && !noVariance && !RegressionFailed) {
        glmIntercept(kLevels);
        if (checked("TestOfChange"))
            printHistory();
        if (!in.resampling && !StopRequested) {
            residualAnalysis();
            glmIntercept(kLevels);
        }
        r.fitted = true;
        r.intercept = zeroedFit ? 0.0 : intercept;
    } else if (modelDF == 0 && !RegressionFailed && !noVariance && !failed) {
        out << GetIntlString(308);
    }
    if (!StopRequested)
        AddCaseCountLine(out, n, missing);
    return std::move(r);
}

} // namespace

std::vector<GlmTermSpec> ParseGlmInteractions(const QString &text, int factorCount)
{
    std::vector<GlmTermSpec> terms;
    std::vector<bool> marked(kGlmFactors, false);
    const auto endTerm = [&] {
        GlmTermSpec t;
        for (int f = 0; f < kGlmFactors; ++f)
            if (marked[std::size_t(f)]) {
                t.members.push_back(f);
                t.name += QChar(u'A' + f);
            }
        std::fill(marked.begin(), marked.end(), false);
        if (t.members.size() < 2)
            return;
        for (const GlmTermSpec &o : terms)
            if (o.name == t.name)
                return;
        terms.push_back(t);
    };
    for (const QChar c : text) {
        if (c == u' ' || c == u',') {
            endTerm();
            continue;
        }
        const int f = c.unicode() - u'A';
        if (f >= 0 && f < kGlmFactors && f < factorCount)
            marked[std::size_t(f)] = true;
    }
    endTerm();
    return terms;
}

GlmResult RunGLMAnova(const GlmInput &input)
{
    if (!input.options)
        throw std::logic_error("RunGLMAnova without options");
    if (input.xFields.size() > std::size_t(kGlmFactors))
        throw AnalysisError(QStringLiteral("Too many independent variables - Maximum 5"));
    GlmEngine engine(input);
    return engine.run();
}
