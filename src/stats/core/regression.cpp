/*
 * Fits a least-squares regression, either of Y on several table fields or of Y on one X through a
 * chosen curve, and produces the printed lines, chart pages and residuals. RunRegression builds
 * one RegressionEngine per call. Its run() reads the cases into a cross-product matrix, checks it,
 * then sweeps terms into or out of that matrix, and the printing methods read the fit from the
 * swept matrix. The matrix and the list of terms in the equation must change together, and
 * computeValues() must follow such a change before a statistic is read. A residual pass over the
 * cases comes last, once the coefficients are known.
 */
#include "stats/core/regression.h"

#include "analysis/analysis_data.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/text_format.h"
#include "math/math_library.h"
#include "stats/core/chart_pages.h"
#include "stats/core/cross_products.h"
#include "stats/core/resampling_state.h"
#include "stats/core/scatterplot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

QString RegressionEquationText;
QString RegressionRText;
bool RegressionFailed = false;
int RegressionTermsInEquation = 0;

namespace {

// Stands for "no value" throughout the engine. Statistics that cannot be formed are set to it
// rather than to zero, and the formatting helpers pass it on to the number formatter, so callers
// can compute first and leave blank handling to the printing.
constexpr double kBlank = SystemMissingValue;
// Also sizes the history array, which has one more element: steps are stored from index 1, and
// index 0 stays zeroed as the state before the first step.
constexpr int kMaxSteps = 51;
constexpr int kMaxBlocks = 41;
// A residual sum of squares at or below this share of the total is a
// perfect fit (rounding leaves a few units of the last place, or less than 0).
constexpr double kPerfectFitShare = 1e-12;
// A term whose sum of squares, adjusted for the terms in the equation,
// falls to this share of its own is a combination of them: it is never
// swept (the pivot would be rounding noise).
constexpr double kSingularShare = 1e-8;
constexpr int kDecimals = 4;  // YDecimals during the regression

// Treats NaN and the infinities like the missing value, so a division by zero further up ends as a
// blank column and not as a printed "inf". Use this test and not a plain comparison with kBlank,
// because NaN compares unequal to everything.
bool blank(double x)
{
    return x == kBlank || !std::isfinite(x);
}

QString col(int width, int decimals, double x)
{
    return FormatNumberColumn(width, decimals, blank(x) ? kBlank : x);
}

QString autoNumber(double x, int decimals = kDecimals)
{
    return FormatNumberAuto(11, decimals, blank(x) ? kBlank : x);
}

// The upper F probability; blank without degrees of freedom or without F.
double probF(double f, double df1, double df2)
{
    if (blank(f) || df1 <= 0 || df2 <= 0)
        return kBlank;
    return FProb(f, df1, df2);
}

QString stars()
{
    return QString(35, u'*');
}

// One line of the step history. The sums are kept in single precision, so fillRecord() compares
// and subtracts rounded values, and two steps whose regression sums differ by less than float can
// hold count as equal.
struct StepRecord
{
    float fChange = 0;
    float ssRegression = 0;
    float rss = 0;
    std::int32_t termsIn = 0;
    std::int32_t residualDf = 0;
    int stepTerm = 0;
    int changeCount = 0;
    QString variables;
};

// Holds one regression from reading to printing. An instance serves one run: the lists, the step
// counters and the matrices start empty and are not reset, and run() moves the result out of the
// object at the end.
class RegressionEngine
{
public:
    // The options pointer is dereferenced here, so RunRegression tests it for null first. The
    // output reference is bound to the lines inside r, which works because r is declared, and so
    // constructed, before it.
    explicit RegressionEngine(const RegressionInput &input) : in(input), opt(*input.options), out(r.lines) {}

    RegressionResult run();

private:
    // ---- options --------------------------------------------------------------------
    bool checked(const char *name) const { return opt.checked(QLatin1String(name)); }
    double pToEnter() const { return opt.value(QStringLiteral("PtoEnter")); }
    double pToRemove() const { return opt.value(QStringLiteral("PtoRemove")); }
    double toleranceOption() const { return opt.value(QStringLiteral("Tolerance")); }

    // ---- reading --------------------------------------------------------------------
    void readMultiple(CrossProductAccumulator &acc);
    void readSimple(CrossProductAccumulator &acc);
    bool legalSimpleCases();
    double termValue(double x, double y, int j) const;
    int termCountOf(int curve) const;

    // ---- fitting ----------------------------------------------------------------------
    bool checkMatrix();
    // For a term outside the equation the diagonal holds its sum of squares left after the terms
    // already in. With an own sum of 100 the term must keep more than 0.000001 of it. For a term
    // that is already swept the diagonal is an element of the inverse instead, so this test is
    // meant for terms still outside.
    bool canSweep(int v) const { return cp.GetValue(v, v) > kSingularShare * tolBase.GetValue(v, v); }
    // Sweeping the same index a second time undoes the first sweep. The engine relies on this: one
    // call both enters and removes a term, and the caller must keep inEq in step with it.
    void sweep(int v) { SweepMatrix(cp, v); }
    void removeFromEquation(int v);
    bool inEquation(int v) const { return std::find(inEq.begin(), inEq.end(), v) != inEq.end(); }
    void computeValues();
    double termF(int v) const;
    double enterF(int v) const;
    std::vector<double> tolerances(const std::vector<int> &set) const;
    int lowestToleranceTerm(const std::vector<int> &set, double &lowest) const;
    // The second test is a floor below the user's setting: even with a Tolerance option of 0, a
    // term that is practically a combination of the others fails.
    bool failsTolerance(double tol) const { return tol < toleranceOption() || tol <= kSingularShare; }
    bool failsToleranceWith(int candidate) const;
    int selectEntryVariable();
    int selectRemovalVariable();
    void coefficients();

    // ---- methods ----------------------------------------------------------------------
    void runMethod();
    void hierarchical();
    void forwardOrStepwise();
    void backwardOrAll();
    bool reportSelectionStep();
    bool tooFewCases(std::int64_t k);

    // ---- printing ---------------------------------------------------------------------
    QString termName(int v) const;
    QString termDescription(int v) const;
    void printMultipleHeading();
    void printStepHeader();
    bool recordStep(bool check);
    void fillRecord(StepRecord &rec, int s);
    bool printSummary();
    void printSimpleSummary();
    void printAnova();
    void printEquation();
    void printMultipleTables();
    void printVariablesOut();
    void printSummaryAnova();
    void printHistory();

    // ---- residuals ----------------------------------------------------------------------
    void residualAnalysis();
    double predict(const double *x) const;
    void caseplotLine(std::int64_t c, const QString &label, double predicted, double y, double e);

    const RegressionInput &in;
    OptionSet &opt;
    RegressionResult r;
    QStringList &out;

    int method = MethodAll;
    int curve = CurveLinear;
    bool showStep = false;
    int termCount = 0;
    int p = 0;  // RegVarCount: the terms, then Y
    // Terms are indexes 1 to p - 1 and Y is index p. cp is swept as terms come and go; raw and
    // tolBase keep the cross-products as read, raw for zero-order correlations and tolBase for
    // tolerances and the singularity test. Sweeping either of the copies would spoil those later
    // calculations.
    vmatrix cp, raw, tolBase;
    std::vector<double> means;  // 1-based
    std::vector<double> sd;     // 1-based
    std::int64_t n = 0;
    double totalSS = 0;
    // The terms currently swept into cp, in order of entry. The order matters: the last element
    // names the term of an entry step, and b holds the coefficients in the same order, so any
    // change here makes b stale until coefficients() runs again.
    std::vector<int> inEq;
    std::vector<int> termStep;  // 1-based: the step that entered the term
    int stepNumber = 0;
    bool removedOnStep = false;
    int removedTerm = 0;
    std::array<StepRecord, kMaxSteps + 1> history{};
    double previousR = 0;
    bool failed = false;
    // Set when the residual scatterplot is made. run() then clears the returned intercept and
    // coefficients, after everything that needs the real ones is finished.
    bool zeroedFit = false;

    // The values of the current model.
    std::int64_t k = 0;
    // The values on these lines describe the equation as of the last computeValues(). termF() and
    // enterF() read k, rss and perfect from here, so they give answers for the old equation if a
    // sweep has happened since.
    bool perfect = false;
    double rss = 0, msRes = 0, ssReg = 0, msReg = 0, F = 0, R = 0, P = 0, tq = 0;
    double interceptValue = 0;
    std::vector<double> b;  // coefficients of inEq, in order
};

// ---- Reading --------------------------------------------------------------------------

int RegressionEngine::termCountOf(int c) const
{
    // A polynomial of degree d has d terms, and the result is the curve code plus one, which
    // depends on the codes from linear to fifth degree being consecutive. The other curves are
    // linear in one transformed term.
    return c >= CurveLinear && c <= CurveFifth ? c + 1 : 1;
}

double RegressionEngine::termValue(double x, double y, int j) const
{
    // Index termCount + 1 is the dependent variable, which lets readSimple() fill the whole vector
    // in one loop. The exponential curve y = A * EXP(B * x) is fitted as ln(y) = ln(A) + B * x, so
    // Y is the value transformed there and X stays as it is.
    if (j == termCount + 1)
        return curve == CurveExponential ? std::log(y) : y;
    switch (curve) {
    case CurveInverse: return 1.0 / x;
    case CurveLogarithmic: return std::log(x);
    case CurveExponential: return x;
    default: return IntegerPower(j, x);
    }
}

// Tests the transformed curves before any value is computed: the inverse needs x other than 0, the
// logarithmic x above 0 and the exponential y above 0. One case that breaks the rule rejects the
// whole fit; cases are not dropped one by one. Polynomials accept any value and return at once.
bool RegressionEngine::legalSimpleCases()
{
    if (curve < CurveInverse)
        return true;
    for (std::int64_t c = 1; c <= in.caseCount; ++c) {
        const double x = in.cases->GetValue(c, 1);
        const double y = in.cases->GetValue(c, 2);
        const bool legal = curve == CurveInverse ? x != 0 : curve == CurveLogarithmic ? x > 0 : y > 0;
        if (!legal)
            return false;
    }
    return true;
}

void RegressionEngine::readSimple(CrossProductAccumulator &acc)
{
    std::vector<double> v(std::size_t(p), 0.0);
    for (std::int64_t c = 1; c <= in.caseCount; ++c) {
        const double x = in.cases->GetValue(c, 1);
        const double y = in.cases->GetValue(c, 2);
        for (int j = 1; j <= p; ++j)
            v[std::size_t(j - 1)] = termValue(x, y, j);
        acc.add(v.data());
    }
    r.missingCount = in.missingCount;
}

// The variables a case is tested on, with the terms' places among them.
struct CaseTest
{
    std::vector<PassVariable> vars;
    std::vector<int> termSlots;  // terms 1..p (Y last) -> index in vars

    CaseTest(const std::vector<int> &tested, const std::vector<int> &terms)
    {
        std::vector<int> fields = tested;
        for (int f : terms)
            if (std::find(fields.begin(), fields.end(), f) == fields.end())
                fields.push_back(f);
        for (int f : fields)
            vars.push_back(PreparePassVariable(f));
        for (int f : terms)
            termSlots.push_back(int(std::find(fields.begin(), fields.end(), f) - fields.begin()));
    }
    // Reads every tested variable into values; true when all are valid.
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

std::vector<int> termFields(const RegressionInput &in)
{
    std::vector<int> f = in.xFields;
    f.push_back(in.yField);
    return f;
}

// Adds each listwise-valid record to the accumulator and totals the weight of the incomplete ones.
// The pass must be closed however it ends, which is why the exception path also calls
// EndDataPass() before rethrowing. A stop by the user leaves the loop quietly with partial sums;
// run() looks at StopRequested afterwards and discards them.
void RegressionEngine::readMultiple(CrossProductAccumulator &acc)
{
    xbase::Table &table = RequireAnalysisTable();
    const CaseTest test(in.caseTestFields, termFields(in));
    const PassWeight weight(in.weightField, in.weightName);
    std::vector<double> values(test.vars.size(), 0.0);
    std::vector<double> terms(std::size_t(p), 0.0);
    std::int64_t missing = 0;
    std::int64_t unit = 0;
    StartDataPass();
    try {
        std::optional<DataPassProgress> progress;
        if (!in.resampling)
            progress.emplace();
        for (; !table.eof() && !StopRequested; table.next()) {
            const int w = weight.read(table);
            // Records without a positive weight are skipped before the validity test, so they
            // count neither as cases nor as missing.
            if (w <= 0)
                continue;
            if (!test.read(table, values)) {
                missing += w;
                continue;
            }
            for (int j = 0; j < p; ++j)
                terms[std::size_t(j)] = values[std::size_t(test.termSlots[std::size_t(j)])];
            // Under resampling each unit of weight is a case of its own with its own replication
            // count, so a record of weight 3 makes three calls with three consecutive unit
            // numbers. Units are numbered over valid cases only. Without resampling one call
            // carries the whole weight, and the progress object exists exactly in that branch.
            if (in.resampling) {
                for (int u = 0; u < w; ++u)
                    acc.add(terms.data(), CaseReplicationCount(++unit));
            } else {
                acc.add(terms.data(), w);
                progress->tick(acc.count(), p);
            }
        }
        if (progress)
            progress->finish(acc.count());
    } catch (...) {
        EndDataPass();
        throw;
    }
    EndDataPass();
    r.missingCount = missing;
}

// ---- Checks and the model -----------------------------------------------------------

bool RegressionEngine::checkMatrix()
{
    for (int i = 1; i <= p; ++i)
        if (!(cp.GetValue(i, i) > 0)) {
            out << GetIntlString(311);
            return false;
        }
    // Two terms that move together leave nothing to tell their effects
    // apart. A term that gives Y exactly is a perfect fit, no error.
    for (int i = 1; i < p; ++i)
        for (int j = i + 1; j < p; ++j) {
            const double rij = cp.GetValue(i, j) / std::sqrt(cp.GetValue(i, i) * cp.GetValue(j, j));
            if (std::fabs(rij) > 0.9999999) {
                out << GetIntlString(266);
                return false;
            }
        }
    return true;
}

// Changes the list only. The caller must also sweep the term out of cp, before or after this call,
// and until both are done the two disagree.
void RegressionEngine::removeFromEquation(int v)
{
    inEq.erase(std::remove(inEq.begin(), inEq.end(), v), inEq.end());
}

// Derives the fit statistics from the swept matrix: after the sweeps the diagonal element of Y is
// the residual sum of squares. For example, a total of 200 and a residual of 50 with n = 21 and k
// = 4 give ssReg 150, msReg 37.5, msRes 50 / 16 = 3.125, F = 12 and R = sqrt(0.75).
void RegressionEngine::computeValues()
{
    k = std::int64_t(inEq.size());
    const double rawRss = cp.GetValue(p, p);
    perfect = rawRss <= kPerfectFitShare * totalSS;
    // Set to exactly 0 for a perfect fit, which also removes a tiny negative rounding result.
    // printAnova() compares it with 0, and F is left blank because it would divide by zero.
    rss = perfect ? 0.0 : rawRss;
    const double df = double(n - k - 1);
    msRes = df > 0 ? rss / df : kBlank;
    ssReg = totalSS - rss;
    msReg = k > 0 ? ssReg / double(k) : kBlank;
    F = (!perfect && df > 0 && k > 0) ? msReg / msRes : kBlank;
    R = perfect ? 1.0 : std::sqrt(std::max(0.0, ssReg / totalSS));
    P = probF(F, double(k), df);
    const double level = opt.value(QStringLiteral("ConfidenceWidth"));
    // Turns a two-sided confidence width into a one-sided quantile: a width of 95 gives 1 - 0.05 /
    // 2 = 0.975. It stays blank without residual degrees of freedom.
    tq = df > 0 ? StudentTQuantile(n - k - 1, 1 - (1 - level / 100) / 2) : kBlank;
}

// Partial F of a term in the equation. Once swept, the Y column holds the coefficient and the
// diagonal the inverse's element, so b * b / c is what the fit would lose without the term. With b
// = 2, c = 0.1, rss = 10 and 20 degrees of freedom, F is 20 * 4 / (0.1 * 10) = 80. The result is
// blank for a perfect fit.
double RegressionEngine::termF(int v) const
{
    const double bv = cp.GetValue(v, p);
    const double c = cp.GetValue(v, v);
    const double df = double(n - k - 1);
    if (perfect || df <= 0 || !(c > 0) || !(rss > 0))
        return kBlank;
    return df * bv * bv / (c * rss);
}

// F that a term outside the equation would have on entering. Unswept, its elements are sums
// adjusted for the terms already in, so bv * bv / c is the reduction it would bring. With bv = 6,
// c = 4, rss = 27 and 20 degrees of freedom, explained is 9, 18 is left, and F is 9 * 20 / 18 =
// 10.
double RegressionEngine::enterF(int v) const
{
    const double bv = cp.GetValue(p, v);
    const double c = cp.GetValue(v, v);
    // One degree of freedom fewer than for a term in the equation, because the candidate would use
    // one itself. Callers pass the same n - k - 2 to probF().
    const double df = double(n - k - 2);
    if (perfect || df <= 0 || !canSweep(v))
        return kBlank;
    const double explained = bv * bv / c;
    const double left = rss - explained;
    if (!(left > 0))
        return kBlank;
    return explained * df / left;
}

// Tolerance is the share of a term's own variation that the other terms of the set do not explain.
// The set is swept into a fresh copy of the original matrix, so cp is untouched and the set need
// not be the current equation. An own sum of 10 and a swept diagonal of 0.2 give 1 / (0.2 * 10) =
// 0.5.
std::vector<double> RegressionEngine::tolerances(const std::vector<int> &set) const
{
    vmatrix work(tolBase);
    std::vector<double> tol(set.size(), 0.0);
    std::vector<bool> swept(set.size(), false);
    for (std::size_t i = 0; i < set.size(); ++i) {
        const int v = set[i];
        // A term that the earlier ones of the set already determine is left unswept and reported
        // with tolerance 0, which failsTolerance() rejects under any setting.
        if (work.GetValue(v, v) > kSingularShare * tolBase.GetValue(v, v)) {
            SweepMatrix(work, v);
            swept[i] = true;
        }
    }
    for (std::size_t i = 0; i < set.size(); ++i) {
        const int v = set[i];
        // Swept, the diagonal holds the inverse's element: 1 / (ss (1 - R^2)).
        tol[i] = swept[i] ? 1.0 / (work.GetValue(v, v) * tolBase.GetValue(v, v)) : 0.0;
    }
    return tol;
}

// Returns 0 for an empty set, and callers use that to end their loops. Equal tolerances go to the
// earlier term of the set because the comparison is strict.
int RegressionEngine::lowestToleranceTerm(const std::vector<int> &set, double &lowest) const
{
    const std::vector<double> tol = tolerances(set);
    int which = 0;
    lowest = 0;
    for (std::size_t i = 0; i < set.size(); ++i)
        if (which == 0 || tol[i] < lowest) {
            which = set[i];
            lowest = tol[i];
        }
    return which;
}

// Tests the whole set and not just the candidate, because a new term can also push the tolerance
// of a term already in below the limit.
bool RegressionEngine::failsToleranceWith(int candidate) const
{
    std::vector<int> set = inEq;
    set.push_back(candidate);
    double lowest = 0;
    return lowestToleranceTerm(set, lowest) != 0 && failsTolerance(lowest);
}

// Picks the term with the largest F to enter and accepts it when its probability is below
// PtoEnter. It adds the term to inEq but leaves the sweep to the caller, which must do it before
// anything else is computed. Equal F values go to the lower-numbered term, and a perfect fit makes
// every F blank, so nothing more enters.
int RegressionEngine::selectEntryVariable()
{
    computeValues();
    int best = 0;
    double bestF = 0;
    for (int v = 1; v <= termCount; ++v) {
        if (inEquation(v) || !canSweep(v) || failsToleranceWith(v))
            continue;
        const double f = enterF(v);
        if (!blank(f) && f > bestF) {
            best = v;
            bestF = f;
        }
    }
    if (best == 0)
        return 0;
    const double prob = probF(bestF, 1, double(n - k - 2));
    if (blank(prob) || !(prob < pToEnter()))
        return 0;
    inEq.push_back(best);
    removedOnStep = false;
    return best;
}

// The counterpart for removal: the smallest F below 1000 is taken out when its probability is
// above PtoRemove. The term leaves inEq here and cp in the caller. removedTerm is remembered
// because the step header and the history need the name after the term has gone from the list.
int RegressionEngine::selectRemovalVariable()
{
    computeValues();
    int worst = 0;
    double worstF = 1000;
    for (int v : inEq) {
        const double f = termF(v);
        if (!blank(f) && f < worstF) {
            worst = v;
            worstF = f;
        }
    }
    if (worst == 0)
        return 0;
    const double prob = probF(worstF, 1, double(n - k - 1));
    if (blank(prob) || !(prob > pToRemove()))
        return 0;
    removeFromEquation(worst);
    removedOnStep = true;
    removedTerm = worst;
    return worst;
}

// Copies the coefficients from the Y column in the order of inEq and derives the intercept, since
// the matrix is taken about the means. With a Y mean of 10, a coefficient of 2 and an X mean of 3
// the intercept is 4; with no term in the equation it is the mean of Y. The exponential curve's
// intercept is on the log scale here.
void RegressionEngine::coefficients()
{
    b.clear();
    double a = means[std::size_t(p)];
    for (int v : inEq) {
        const double coefficient = cp.GetValue(v, p);
        b.push_back(coefficient);
        a -= coefficient * means[std::size_t(v)];
    }
    interceptValue = a;
}

// ---- Methods ----------------------------------------------------------------------------

bool RegressionEngine::tooFewCases(std::int64_t terms)
{
    if (n - terms - 1 > 0)
        return false;
    out << GetIntlString(16);
    StopRequested = true;
    r.stopRun = true;
    failed = true;
    return true;
}

void RegressionEngine::runMethod()
{
    switch (method) {
    case MethodHierarchical: hierarchical(); break;
    case MethodForward:
    case MethodStepwise: forwardOrStepwise(); break;
    default: backwardOrAll(); break;
    }
    if (failed)
        return;
    // With the steps shown, the last step of these methods has already printed the final equation,
    // so it is not printed twice. An empty equation still gets its message from printSummary(). A
    // step number above the limit marks a selection that was cut off, and its final summary is
    // printed in any case.
    const bool lastShown = showStep && !inEq.empty()
                           && (method == MethodHierarchical || method == MethodForward || method == MethodStepwise);
    if (!lastShown || stepNumber > kMaxSteps)
        printSummary();
}

// Enters the terms block by block, in the blocks given by entryOrder, and stops at the first block
// that fails the tolerance test. That block is taken out as a whole while earlier blocks stay. A
// block number without terms uses up no step number, so steps are consecutive even when blocks are
// not.
void RegressionEngine::hierarchical()
{
    stepNumber = 1;
    for (int block = 1; block <= kMaxBlocks && !failed; ++block) {
        std::vector<int> entered;
        // Undoes the sweeps of the current block. Sweeping the same terms again restores the
        // matrix up to rounding, whatever the order.
        const auto takeOut = [&] {
            for (int v : entered) {
                sweep(v);
                removeFromEquation(v);
            }
            out << GetIntlString(343);
        };
        for (int v = 1; v <= termCount; ++v) {
            if (in.entryOrder.size() < std::size_t(v) || in.entryOrder[std::size_t(v - 1)] != block)
                continue;
            if (!canSweep(v)) {
                // A combination of terms already in: no tolerance could pass.
                takeOut();
                return;
            }
            sweep(v);
            inEq.push_back(v);
            termStep[std::size_t(v)] = stepNumber;
            entered.push_back(v);
            if (entered.size() == 1) {
                removedOnStep = false;
                printStepHeader();
            } else {
                out << PadRightJustify(termName(v), 41) + QStringLiteral("  ") + termDescription(v);
            }
        }
        if (entered.empty())
            continue;
        // Advanced before the step is recorded, so in this method stepNumber is one ahead of the
        // step being reported; recordStep(), printSummary() and printHistory() subtract one to
        // match termStep. A block refused for tolerance steps the number back.
        ++stepNumber;
        double lowest = 0;
        if (lowestToleranceTerm(inEq, lowest) != 0 && failsTolerance(lowest)) {
            takeOut();
            --stepNumber;
            return;
        }
        if (showStep)
            printSummary();
        else
            recordStep(true);
    }
}

// Takes one term per round until none qualifies. Stepwise looks for a removal first and for an
// entry only when nothing leaves; PtoRemove lying above PtoEnter keeps a term from going in and
// out on one criterion. The selection has already changed inEq, and the single sweep then serves
// both directions.
void RegressionEngine::forwardOrStepwise()
{
    while (!failed) {
        int chosen = 0;
        if (method == MethodStepwise)
            chosen = selectRemovalVariable();
        if (chosen == 0)
            chosen = selectEntryVariable();
        if (chosen == 0)
            return;
        sweep(chosen);
        ++stepNumber;
        termStep[std::size_t(chosen)] = stepNumber;
        if (!reportSelectionStep())
            return;
    }
}

// The step just taken by the forward, stepwise or backward selection; false
// when it was the last one allowed.
bool RegressionEngine::reportSelectionStep()
{
    printStepHeader();
    if (showStep)
        printSummary();
    else
        recordStep(true);
    if (stepNumber >= kMaxSteps && !failed) {
        out << QStringLiteral("\r\n *** Variable selection stopped after 51 steps ***");
        // For example, after step 51 the number becomes 52, which runMethod() recognizes. Being
        // outside the history, that number also keeps recordStep() from storing a 52nd entry.
        ++stepNumber;  // marks the stop: the final summary follows
        return false;
    }
    return true;
}

// Starts from the full set of terms, which is why the case count is checked against termCount
// before the first sweep. Terms that fail the singularity test are left out, so of several
// dependent terms the earlier ones stay. Step 1 is recorded with what could be swept, then the
// tolerance limit is applied, and only the backward method goes on to remove terms by probability.
void RegressionEngine::backwardOrAll()
{
    if (tooFewCases(termCount))
        return;
    std::vector<int> singular;
    for (int v = 1; v <= termCount; ++v) {
        if (canSweep(v)) {
            sweep(v);
            inEq.push_back(v);
        } else {
            singular.push_back(v);
        }
    }
    stepNumber = 1;
    removedOnStep = false;
    printStepHeader();
    if (!recordStep(true))
        return;
    const QString removed = GetIntlString(344);
    for (int v : singular)
        out << QStringLiteral("\r\n  ") + termName(v) + removed;
    // Removes one term at a time and measures again, because taking out a term can raise the
    // tolerance of those that remain. Removing every failing term at once could drop more than
    // necessary.
    for (;;) {
        double lowest = 0;
        const int v = lowestToleranceTerm(inEq, lowest);
        if (v == 0 || !failsTolerance(lowest))
            break;
        sweep(v);
        removeFromEquation(v);
        out << QStringLiteral("\r\n  ") + termName(v) + removed;
    }
    if (method != MethodBackward)
        return;
    while (!failed) {
        const int v = selectRemovalVariable();
        if (v == 0)
            return;
        sweep(v);
        ++stepNumber;
        if (!reportSelectionStep())
            return;
    }
}

// ---- Printing ----------------------------------------------------------------------------

QString RegressionEngine::termName(int v) const
{
    if (in.multiple)
        return in.xNames.value(v - 1);
    return in.xName;
}

QString RegressionEngine::termDescription(int v) const
{
    if (!in.multiple || v < 1 || std::size_t(v) > in.xFields.size())
        return {};
    return IndentedVarDescription(0, in.xFields[std::size_t(v - 1)]);
}

void RegressionEngine::printMultipleHeading()
{
    out << GetIntlString(293) + PadRightJustify(in.yName, 11) + in.yDescription;
    out << QStringLiteral("\r\n") + GetIntlString(339) + opt.text(QStringLiteral("Method"));
    if (method == MethodForward || method == MethodStepwise)
        out << GetIntlString(340) + GetIntlString(341) + opt.text(QStringLiteral("PtoEnter"));
    if (method == MethodBackward || method == MethodStepwise)
        out << GetIntlString(342) + opt.text(QStringLiteral("PtoRemove"));
}

void RegressionEngine::printStepHeader()
{
    if (showStep)
        out << QStringLiteral("\r\n ") + stars() + GetIntlString(312) + QString::number(stepNumber) + u' ' + stars()
                   + QStringLiteral("\r\n");
    else if (stepNumber == 1)
        out << QString();
    const QString work = GetIntlString(313) + GetIntlString(removedOnStep ? 314 : 315);
    // The first step of these methods is announced with the full list of terms, including those
    // that could not be swept; the removals are printed after it. Other steps name the one term
    // that moved, or the first term of a hierarchical block.
    if (stepNumber == 1 && (method == MethodBackward || method == MethodAll)) {
        out << work + GetIntlString(316) + PadRightJustify(termName(1), 11) + QStringLiteral("  ") + termDescription(1);
        for (int v = 2; v <= termCount; ++v)
            out << PadRightJustify(termName(v), 41) + QStringLiteral("  ") + termDescription(v);
        return;
    }
    const int named = removedOnStep ? removedTerm : (inEq.empty() ? 0 : inEq.back());
    out << work + GetIntlString(317) + QString::number(stepNumber) + PadRightJustify(termName(named), 11)
               + QStringLiteral("  ") + termDescription(named);
}

// Builds the history entry for step s from the current values and the entry before it, so steps
// must be recorded in ascending order. Recording the same step again just rewrites it:
// printSummary() does this, and so a step 1 recorded before the tolerance removals is brought up
// to date.
void RegressionEngine::fillRecord(StepRecord &rec, int s)
{
    const StepRecord &prev = history[std::size_t(s - 1)];
    rec.termsIn = std::int32_t(k);
    rec.residualDf = std::int32_t(std::llabs(n - k - 1));
    rec.rss = float(rss);
    rec.ssRegression = float(ssReg);
    rec.stepTerm = removedOnStep ? removedTerm : (inEq.empty() ? 0 : inEq.back());
    rec.changeCount = s == 1 ? int(k) : std::abs(int(k) - prev.termsIn);
    double change = 0;
    // True at the first step, whose predecessor is the zeroed entry 0; its change is recorded as
    // 0.
    if (prev.ssRegression == 0) {
        change = 0;
    } else if (rec.ssRegression > prev.ssRegression) {
        // F for the added terms, against the residual of the larger, new equation. A regression
        // sum going from 50 to 60 with a residual of 40, 20 degrees of freedom and one added term
        // gives 10 / 40 * 20 / 1 = 5. Without a residual the quotient is undefined and NaN prints
        // as blank.
        change = rec.rss > 0 && rec.changeCount > 0
                     ? (double(rec.ssRegression) - prev.ssRegression) / rec.rss * double(n - k - 1) / rec.changeCount
                     : std::numeric_limits<double>::quiet_NaN();
    } else {
        // When a term leaves, the larger equation is the previous one, so its residual and degrees
        // of freedom are used. Going from 60 back to 50 with a previous residual of 40 and 20
        // degrees of freedom also gives 5.
        change = prev.rss > 0 ? (double(prev.ssRegression) - rec.ssRegression) / prev.rss * prev.residualDf
                              : std::numeric_limits<double>::quiet_NaN();
    }
    rec.fChange = float(std::fabs(change));

    QStringList names;
    if (method == MethodHierarchical) {
        for (int v : inEq)
            if (termStep[std::size_t(v)] == s)
                names << termName(v);
    } else if (s == 1 && (method == MethodBackward || method == MethodAll)) {
        for (int v = 1; v <= termCount; ++v)
            names << termName(v);
    } else {
        names << termName(rec.stepTerm);
    }
    QString text = names.join(u',');
    // Keeps the text within the 28 characters of its column in the history: 25 characters and
    // three dots.
    if (text.size() > 28)
        text = text.left(25) + QStringLiteral("...");
    rec.variables = text;
}

// The check argument is false when the caller has already tested the number of cases. The result
// is false only for too few cases; a step outside the history is passed over without being an
// error.
bool RegressionEngine::recordStep(bool check)
{
    computeValues();
    if (check && tooFewCases(k))
        return false;
    const int s = stepNumber - (method == MethodHierarchical ? 1 : 0);
    if (s < 1 || s > kMaxSteps)
        return true;
    fillRecord(history[std::size_t(s)], s);
    return true;
}

void RegressionEngine::printAnova()
{
    out << QStringLiteral("\r\n") + GetIntlString(269);
    out << GetIntlString(42);
    out << GetIntlString(43);
    QString regression = PadLeftJustify(GetIntlString(327), 17) + IntToStrWidth(k, 10) + col(16, 4, ssReg)
                         + col(15, 4, msReg);
    if (rss == 0)
        regression += QStringLiteral("          .       .");
    else
        regression += col(13, 3, F) + col(7, 4, P);
    out << regression;
    out << PadLeftJustify(GetIntlString(321), 17) + IntToStrWidth(n - 1 - k, 10) + col(16, 4, rss) + col(15, 4, msRes);
}

// Prints the current equation with the tables that are switched on and leaves its coefficients in
// b. The order inside matters: the step is recorded before the change table reads it, and
// coefficients() runs before the equation is printed. An empty equation prints a message and
// counts as success, but coefficients() is not called then.
bool RegressionEngine::printSummary()
{
    computeValues();
    if (k == 0) {
        out << GetIntlString(308);
        return true;
    }
    if (tooFewCases(k))
        return false;
    recordStep(false);
    const int s = stepNumber - (method == MethodHierarchical ? 1 : 0);
    if (method != MethodAll && s > 1 && s <= kMaxSteps && showStep && checked("TestOfChange")) {
        const StepRecord &rec = history[std::size_t(s)];
        const StepRecord &prev = history[std::size_t(s - 1)];
        out << GetIntlString(323) << GetIntlString(324) << GetIntlString(325);
        const double change = double(rec.ssRegression) - prev.ssRegression;
        const double prevR2 = previousR * previousR;
        out << GetIntlString(326) + IntToStrWidth(rec.changeCount, 5) + col(15, 4, change)
                   + col(12, 4, R * R - prevR2) + col(12, 3, rec.fChange)
                   + col(7, 4, probF(rec.fChange, rec.changeCount, double(n - k - 1)));
        out << QStringLiteral("\r\n") + PadLeftJustify(GetIntlString(327), 17) + IntToStrWidth(k, 10)
                   + col(15, 4, ssReg);
        out << PadLeftJustify(GetIntlString(321), 17) + IntToStrWidth(n - k - 1, 10) + col(15, 4, rss);
    }
    out << GetIntlString(300);
    out << GetIntlString(301) + col(6, 4, R) + GetIntlString(303) + col(6, 4, P);
    out << GetIntlString(302) + col(6, 4, R * R);
    // Corrects R squared for the number of terms. With R squared 0.5, n = 21 and k = 4 it is 1 -
    // 0.5 * 20 / 16 = 0.375; it can fall below 0 when weak terms are many.
    const double adjusted = 1 - (1 - R * R) * double(n - 1) / double(n - 1 - k);
    out << GetIntlString(304) + col(6, 4, adjusted);
    if (checked("AnovaTable"))
        printAnova();
    coefficients();
    if (checked("VariablesIn")) {
        printEquation();
        printMultipleTables();
    }
    if (k < termCount && checked("VariablesOut"))
        printVariablesOut();
    previousR = R;
    return true;
}

void RegressionEngine::printEquation()
{
    // The printed line breaks before a term that would pass the output
    // width; the chart's copy is one line with a decimal less.
    QString line = GetIntlString(330) + in.yName + QStringLiteral(" = ") + autoNumber(interceptValue).trimmed();
    QString chart = in.yName + QStringLiteral(" = ") + autoNumber(interceptValue, kDecimals - 1).trimmed();
    for (std::size_t i = 0; i < inEq.size(); ++i) {
        const QString name = termName(inEq[i]);
        const QString part = QStringLiteral(" + (") + autoNumber(b[i]).trimmed() + QStringLiteral(" * ") + name + u')';
        chart += QStringLiteral(" + (") + autoNumber(b[i], kDecimals - 1).trimmed() + QStringLiteral(" * ") + name
                 + u')';
        if (line.size() + part.size() > in.outputWidth) {
            out << line;
            line = QString(11, u' ');
        }
        line += part;
    }
    out << line;
    RegressionEquationText = chart;
    r.equationText = chart;
}

void RegressionEngine::printMultipleTables()
{
    const double level = opt.value(QStringLiteral("ConfidenceWidth"));
    out << GetIntlString(331);
    out << GetIntlString(332) + GetIntlString(333) + IntToStrWidth(std::int64_t(level), 3) + GetIntlString(334);
    QString intercept = QStringLiteral("\r\n") + GetIntlString(335) + autoNumber(interceptValue);
    // The short formula for the intercept's standard error holds for a single term, where the
    // swept diagonal is 1 over the sum of squares of X. With more terms the intercept is printed
    // without error or limits.
    if (termCount == 1 && k == 1) {
        const double m = means[std::size_t(inEq[0])];
        const double se = std::sqrt(m * m * cp.GetValue(inEq[0], inEq[0]) + 1.0 / double(n)) * std::sqrt(msRes);
        intercept += u' ' + autoNumber(se) + QStringLiteral("  ") + autoNumber(interceptValue - tq * se)
                     + GetIntlString(207) + autoNumber(interceptValue + tq * se);
    }
    out << intercept;
    const std::vector<double> tol = tolerances(inEq);
    std::vector<double> seB(inEq.size());
    for (std::size_t i = 0; i < inEq.size(); ++i) {
        const int v = inEq[i];
        seB[i] = perfect ? 0.0 : std::sqrt(std::fabs(cp.GetValue(v, v) * msRes));
        out << PadRightJustify(termName(v), 15) + u' ' + autoNumber(b[i]) + u' ' + autoNumber(seB[i])
                   + QStringLiteral("  ") + autoNumber(b[i] - tq * seB[i]) + GetIntlString(215)
                   + autoNumber(b[i] + tq * seB[i]) + col(11, 4, tol[i]);
    }
    out << GetIntlString(431);
    out << QString();
    const double sdY = sd[std::size_t(p)];
    for (std::size_t i = 0; i < inEq.size(); ++i) {
        const int v = inEq[i];
        // Rescales a coefficient and its standard error to standard deviation units, so that terms
        // measured in different units can be compared. A coefficient of 2 with deviations of 3 for
        // X and 12 for Y becomes 0.5.
        const double ratio = sd[std::size_t(v)] / sdY;
        const double correl = raw.GetValue(v, p) / std::sqrt(raw.GetValue(v, v) * raw.GetValue(p, p));
        // The term taken out of a copy: what it adds to the explained sum of
        // squares (part) and its correlation with Y with the others held (partial).
        vmatrix work(cp);
        // The copy is swept once more on v, which gives the matrix of the equation without that
        // term while cp keeps the full fit. The other values come from cp and stay valid. The copy
        // is made afresh for each term.
        SweepMatrix(work, v);
        const double yy = work.GetValue(p, p);
        const double vy = work.GetValue(v, p);
        const double vv = work.GetValue(v, v);
        const double sign = b[i] < 0 ? -1.0 : 1.0;
        // The rise of the residual sum when the term is taken out, as a share of the total, with
        // the sign of the coefficient. A rise from 32 to 50 with a total of 200 gives sqrt(18 /
        // 200) = 0.3. The max keeps rounding from putting a negative number under the root.
        const double part = sign * std::sqrt(std::max(0.0, (yy - rss) / totalSS));
        const double partial = (yy > 0 && vv > 0) ? vy / std::sqrt(yy * vv) : kBlank;
        const double f = termF(v);
        out << PadRightJustify(termName(v), 15) + u' ' + col(9, 4, b[i] * ratio) + col(9, 4, seB[i] * ratio)
                   + col(9, 4, correl) + col(9, 4, part) + col(9, 4, partial)
                   + col(9, 3, blank(f) ? kBlank : std::sqrt(f)) + col(7, 4, probF(f, 1, double(n - k - 1)));
    }
}

void RegressionEngine::printVariablesOut()
{
    out << GetIntlString(337) << GetIntlString(338);
    for (int v = 1; v <= termCount; ++v) {
        if (inEquation(v))
            continue;
        const double f = enterF(v);
        out << PadRightJustify(termName(v), 15) + col(11, 3, f) + col(11, 4, probF(f, 1, double(n - k - 2)));
    }
}

// Tests each group of terms with the others held in the equation. A group is an entry block for
// the hierarchical method and a single term otherwise, numbered by the term itself. Since each
// group is adjusted for the rest, the group sums need not add up to the regression sum printed
// below them.
void RegressionEngine::printSummaryAnova()
{
    computeValues();
    out << GetIntlString(318) << GetIntlString(42) << GetIntlString(43);
    const double df = double(n - k - 1);
    for (int block = 1; block <= kMaxBlocks; ++block) {
        std::vector<int> terms;
        for (int v : inEq) {
            const int of = method == MethodHierarchical
                               ? (std::size_t(v) <= in.entryOrder.size() ? in.entryOrder[std::size_t(v - 1)] : 0)
                               : v;
            if (of == block)
                terms.push_back(v);
        }
        if (terms.empty())
            continue;
        // Takes the group out of the matrix itself, reads the rise in the residual sum, and puts
        // the group back with the second loop. Both loops must run over the same terms, or cp
        // would no longer match inEq for the code that follows.
        for (int v : terms)
            SweepMatrix(cp, v);
        const double ssBlock = cp.GetValue(p, p) - rss;
        for (int v : terms)
            SweepMatrix(cp, v);
        const double m = double(terms.size());
        const double f = rss > 0 ? (ssBlock / m) / (rss / df) : kBlank;
        const QString label = terms.size() == 1
                                  ? QString(7, u' ') + PadLeftJustify(termName(terms[0]), 9)
                                  : GetIntlString(319) + PadLeftJustify(QString::number(block), 2);
        out << label + IntToStrWidth(std::int64_t(terms.size()), 11) + col(16, 4, ssBlock) + col(15, 4, ssBlock / m)
                   + col(13, 3, f) + col(7, 4, probF(f, m, df));
    }
    out << QStringLiteral("\r\n") + GetIntlString(320) + IntToStrWidth(k, 11) + col(16, 4, ssReg) + col(15, 4, msReg)
               + col(13, 3, F) + col(7, 4, P);
    out << QStringLiteral("\r\n") + PadLeftJustify(GetIntlString(321), 19) + IntToStrWidth(n - k - 1, 8)
               + col(16, 4, rss) + col(15, 4, msRes);
    out << QStringLiteral("\r\n") + PadLeftJustify(GetIntlString(322), 19) + IntToStrWidth(n - 1, 8)
               + col(16, 4, totalSS) + col(15, 4, totalSS / double(n - 1));
}

// Prints the recorded steps with R squared and its change from the step before. Entry 0 is all
// zeros, so the first step's change is its whole R squared. The last step is capped because a
// selection that was cut off leaves stepNumber one past the history.
void RegressionEngine::printHistory()
{
    out << GetIntlString(345) << GetIntlString(306);
    const int last = std::min(kMaxSteps, stepNumber - (method == MethodHierarchical ? 1 : 0));
    for (int s = 1; s <= last; ++s) {
        const StepRecord &rec = history[std::size_t(s)];
        const StepRecord &prev = history[std::size_t(s - 1)];
        const bool grew = s == 1 || rec.termsIn > prev.termsIn;
        const double r2 = rec.ssRegression / totalSS;
        const double prevR2 = prev.ssRegression / totalSS;
        out << IntToStrWidth(s, 6) + (grew ? QStringLiteral("  + ") : QStringLiteral("  - "))
                   + PadLeftJustify(rec.variables, 28) + col(7, 4, r2) + col(9, 4, r2 - prevR2)
                   + col(9, 3, rec.fChange) + IntToStrWidth(rec.changeCount, 4) + u','
                   + PadLeftJustify(QString::number(rec.residualDf), 4)
                   + col(5, 4, probF(rec.fChange, rec.changeCount, rec.residualDf));
    }
}

// ---- The simple regression's summary ----------------------------------------------------

void RegressionEngine::printSimpleSummary()
{
    computeValues();
    double seIntercept = kBlank;
    if (termCount == 1) {
        const double m = means[1];
        seIntercept = std::sqrt(m * m * cp.GetValue(1, 1) + 1.0 / double(n)) * std::sqrt(rss / double(n - 2));
    }
    coefficients();
    double a = interceptValue;
    double signedR = R;
    // R itself is a root and has no sign. With one term it takes the direction of the slope; with
    // several powers there is no single direction, so it stays positive.
    if (termCount == 1 && b[0] < 0)
        signedR = -R;
    out << GetIntlString(328);
    out << QStringLiteral("\r\n       R = ") + col(6, 4, signedR) + GetIntlString(329) + col(6, 4, R * R)
               + GetIntlString(303) + col(6, 4, P);
    RegressionRText = col(6, 4, signedR);
    r.rText = RegressionRText;
    printAnova();

    // The equation, printed and for the chart.
    const double shown = curve == CurveExponential ? std::exp(a) : a;
    const QString x = in.xName.left(11);
    // Appends the terms of the curve to a line that already holds Y and the intercept. The lines
    // pointer is used only when wrap is set, which is why the chart's copy can pass null. Wrapping
    // concerns the higher powers; the other curves have one short term.
    const auto terms = [&](int decimals, bool wrap, QStringList *lines, QString &line) {
        const auto num = [decimals](double v) { return autoNumber(v, decimals).trimmed(); };
        switch (curve) {
        case CurveLinear: line += QStringLiteral(" + (") + num(b[0]) + QStringLiteral(" * ") + x + u')'; break;
        case CurveInverse: line += QStringLiteral(" + (") + num(b[0]) + QStringLiteral(" / ") + x + u')'; break;
        case CurveLogarithmic:
            line += QStringLiteral(" + (") + num(b[0]) + QStringLiteral(" * LN(") + x + QStringLiteral("))");
            break;
        case CurveExponential:
            line += QStringLiteral(" * EXP(") + num(b[0]) + QStringLiteral(" * ") + x + u')';
            break;
        default:
            line += QStringLiteral(" + (") + num(b[0]) + QStringLiteral(" * ") + x + u')';
            for (int j = 2; j <= termCount; ++j) {
                if (wrap && line.size() > in.outputWidth - 15) {
                    *lines << line;
                    line = QString(11, u' ');
                }
                line += QStringLiteral(" + (") + num(b[std::size_t(j - 1)]) + QStringLiteral(" * ") + x + u'^'
                        + QString::number(j) + u')';
            }
            break;
        }
    };
    QString line = GetIntlString(330) + in.yName + QStringLiteral(" = ") + autoNumber(shown).trimmed();
    terms(kDecimals, true, &out, line);
    out << line + QStringLiteral("\r\n");
    QString chart = in.yName + QStringLiteral(" = ") + autoNumber(shown, kDecimals - 1).trimmed();
    terms(kDecimals - 1, false, nullptr, chart);
    RegressionEquationText = chart;
    r.equationText = chart;

    const double level = opt.value(QStringLiteral("ConfidenceWidth"));
    out << GetIntlString(432) + IntToStrWidth(std::int64_t(level), 3) + GetIntlString(433);
    QString interceptLine = GetIntlString(434) + autoNumber(shown);
    if (termCount == 1) {
        // The exponential curve's intercept is exp of the fitted one: its
        // limits are those of the log scale taken through exp.
        double lower = a - tq * seIntercept, upper = a + tq * seIntercept;
        if (blank(tq) || blank(seIntercept))
            lower = upper = kBlank;
        else if (curve == CurveExponential) {
            lower = std::exp(lower);
            upper = std::exp(upper);
        }
        interceptLine += u' ' + autoNumber(seIntercept) + QStringLiteral("  ") + autoNumber(lower)
                         + GetIntlString(207) + autoNumber(upper);
    }
    out << interceptLine;
    for (int j = 1; j <= termCount; ++j) {
        const double bj = b[std::size_t(j - 1)];
        const double se = perfect ? 0.0 : std::sqrt(std::fabs(cp.GetValue(j, j) * msRes));
        const double f = termF(j);
        const QString label = (curve >= CurveQuadratic && curve <= CurveFifth)
                                  ? GetIntlString(869) + QString::number(j)
                                  : in.xName;
        out << PadRightJustify(label, 11) + u' ' + autoNumber(bj) + u' ' + autoNumber(se) + QStringLiteral("  ")
                   + autoNumber(blank(tq) ? kBlank : bj - tq * se) + GetIntlString(215)
                   + autoNumber(blank(tq) ? kBlank : bj + tq * se) + col(9, 3, blank(f) ? kBlank : std::sqrt(f))
                   + col(7, 4, probF(f, 1, double(n - k - 1)));
    }
    // Changed last, after the limits have used the log-scale value, so that run() hands out the
    // intercept in the form of the printed equation. residualAnalysis() calls coefficients() again
    // and so gets back the log-scale value that predict() needs.
    interceptValue = shown;
}

// ---- Residual analysis ----------------------------------------------------------------

double RegressionEngine::predict(const double *x) const
{
    double y = interceptValue;
    for (std::size_t i = 0; i < inEq.size(); ++i)
        y += b[i] * x[std::size_t(inEq[i] - 1)];
    return y;
}

// Places the standardized residual on a 21-character scale from -3 to 3, three characters to a
// unit: 0 falls at index 10, 1 at 13 and -3 at 1. The end positions 0 and 20 are left for the
// arrows that mark values beyond the scale.
void RegressionEngine::caseplotLine(std::int64_t c, const QString &label, double predicted, double y, double e)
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

// Goes over the cases a second time with the finished equation and collects predicted values and
// standardized residuals for the plots, and raw residuals for saving. Nothing happens under
// resampling or after a failed fit. The Durbin option does not start the pass by itself; its
// statistic is printed beneath the case plot.
void RegressionEngine::residualAnalysis()
{
    const bool caseplot = checked(in.multiple ? "CasePlot" : "Caseplot");
    const bool durbin = checked("Durbin");
    const bool scatter = checked(in.multiple ? "ResScatGraphic" : "ResidualScatterGraph");
    const bool normalPlot = checked(in.multiple ? "ResidualPplot" : "ResidualPPlot");
    const bool save = checked("SaveRes");
    const double outliers = opt.value(QStringLiteral("Outliers"));
    if (!(caseplot || scatter || normalPlot || save) || in.resampling || !r.fitted)
        return;
    SetProgressTask(GetIntlString(871));
    if (inEq.empty())
        return;
    computeValues();
    coefficients();
    // The standard error of the estimate, by which residuals are divided. For a perfect fit it is
    // 0, so the method leaves before the first division.
    const double s = std::sqrt(rss / double(n - k - 1));
    out << QString();
    if (perfect) {
        out << GetIntlString(265);
        return;
    }
    const QString columnHeads = in.caseLabelVar.isEmpty()
                                    ? GetIntlString(120) + GetIntlString(121)
                                    : QStringLiteral("   ") + PadLeftJustify(in.caseLabelVar, 21) + GetIntlString(121);
    const QString scale = PadRightJustify(GetIntlString(263), in.caseLabelVar.isEmpty() ? 80 : 95);
    if (caseplot) {
        out << GetIntlString(119);
        out << columnHeads;
        out << scale;
    }

    // Grows by 100 rows at a time, and rows beyond the last case keep the missing value. Readers
    // must therefore go by residualCount and not by the number of rows.
    vmatrix rows(100, 2, SystemMissingValue);
    std::int64_t c = 0;
    double previous = 0, squaredDifferences = 0, squares = 0;
    std::vector<ResidualValue> saved;
    // Called once per unit of weight, so a record of weight 3 fills three rows and counts as three
    // consecutive cases. It also gathers the two sums of the Durbin-Watson statistic: residuals 1,
    // -1, 1 give squared differences of 8 and squares of 3, so 2.667.
    const auto enter = [&](double predicted, double y, double e, const QString &label) {
        ++c;
        if (c > rows.RowCount())
            rows.AddRows(100, SystemMissingValue);
        rows.SetPair(c, predicted, e);
        if (c > 1)
            squaredDifferences += (previous - e) * (previous - e);
        previous = e;
        squares += e * e;
        // The Outliers option is a threshold on the absolute standardized residual: 0 lists every
        // case, 2 just those at least two standard errors away.
        if (caseplot && std::fabs(e) >= outliers)
            caseplotLine(c, label, predicted, y, e);
    };
    bool complete = true;

    if (in.multiple) {
        xbase::Table &table = RequireAnalysisTable();
        const CaseTest test(in.caseTestFields, termFields(in));
        const PassWeight weight(in.weightField, in.weightName);
        std::vector<double> values(test.vars.size(), 0.0);
        std::vector<double> terms(std::size_t(p), 0.0);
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
                if (w <= 0 || !test.read(table, values))
                    continue;
                for (int j = 0; j < p; ++j)
                    terms[std::size_t(j)] = values[std::size_t(test.termSlots[std::size_t(j)])];
                const double predicted = predict(terms.data());
                const double y = terms[std::size_t(p - 1)];
                // c has not been advanced yet, so the coming case is c + 1. All units of a
                // weighted record share this one label.
                const QString label = in.caseLabelVar.isEmpty() ? QString() : GetCaseLabel(c + 1);
                for (int u = 0; u < w; ++u)
                    enter(predicted, y, (y - predicted) / s, label);
                // Saved once per record whatever its weight, and in the units of Y, because the
                // value goes back to a record of the table.
                if (save)
                    saved.push_back({table.recno(), predicted, y - predicted});
            }
            progress.finish(records);
        } catch (...) {
            EndDataPass();
            throw;
        }
        EndDataPass();
    } else {
        // The simple regression takes its cases from memory, so the table is needed just for
        // labels and for saving, and may be null.
        xbase::Table *table = AnalysisTable();
        for (std::int64_t i = 1; i <= in.caseCount; ++i) {
            const double x = in.cases->GetValue(i, 1);
            const double y = in.cases->GetValue(i, 2);
            std::vector<double> t(static_cast<std::size_t>(termCount));
            for (int j = 1; j <= termCount; ++j)
                t[std::size_t(j - 1)] = termValue(x, y, j);
            double predicted = predict(t.data());
            double e;
            if (curve == CurveExponential) {
                // The fit is on the log scale: so is the residual it standardizes.
                const double logPredicted = predicted;
                predicted = std::exp(logPredicted);
                e = (std::log(y) - logPredicted) / s;
            } else {
                e = (y - predicted) / s;
            }
            QString label;
            if (!in.caseLabelVar.isEmpty() && table && in.withRecordNumbers) {
                try {
                    // Column 3 of the cases holds the record number when withRecordNumbers is set.
                    // A record that cannot be reached falls back to the running number, so one bad
                    // label does not end the analysis.
                    table->goToRecno(std::uint32_t(in.cases->GetValue(i, 3)));
                    label = GetCaseLabel(i);
                } catch (const std::exception &) {
                    label = QString::number(i);
                }
            }
            enter(predicted, y, e, label);
        }
        if (save && table) {
            // The saving pass: every record whose pair is valid, unweighted.
            std::vector<int> tested = in.pairListwise ? in.caseTestFields : std::vector<int>{};
            const CaseTest test(tested, {in.xField, in.yField});
            std::vector<double> values(test.vars.size(), 0.0);
            StartDataPass();
            try {
                DataPassProgress progress;
                std::int64_t records = 0;
                for (; !table->eof(); table->next()) {
                    if (StopRequested) {
                        complete = false;
                        break;
                    }
                    progress.tick(++records);
                    if (!test.read(*table, values))
                        continue;
                    const double x = values[std::size_t(test.termSlots[0])];
                    const double y = values[std::size_t(test.termSlots[1])];
                    std::vector<double> t(static_cast<std::size_t>(termCount));
                    for (int j = 1; j <= termCount; ++j)
                        t[std::size_t(j - 1)] = termValue(x, y, j);
                    double predicted = predict(t.data());
                    if (curve == CurveExponential)
                        predicted = std::exp(predicted);
                    // This pass can meet records that were not among the fitted cases. An x of 0
                    // under the inverse curve, for instance, gives an infinite term, and such a
                    // record gets no saved residual.
                    if (std::isfinite(predicted))
                        saved.push_back({table->recno(), predicted, y - predicted});
                }
                progress.finish(records);
            } catch (...) {
                EndDataPass();
                throw;
            }
            EndDataPass();
        }
    }
    r.residualRows = std::move(rows);
    r.residualCount = c;

    if (caseplot) {
        out << scale;
        out << columnHeads;
        if (durbin)
            out << GetIntlString(264) + col(9, 4, squares > 0 ? squaredDifferences / squares : kBlank)
                       + QStringLiteral("\r\n");
    }
    // After a stop the rows collected so far stay in the result, but nothing is saved and no chart
    // is made, since both would cover only part of the data.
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
        // No fitted line through the residuals: the shared fit is zeroed.
        zeroedFit = true;
        ScatterFit fit;
        fit.curveType = in.multiple ? 0 : curve;
        fit.equationText = r.equationText;
        fit.rText = r.rText;
        r.charts.push_back(MakeScatterplotPage(r.residualRows, c, GetIntlString(291), GetIntlString(292), fit));
    }
    if (normalPlot) {
        // The standardized residuals against the normal distribution, titled
        // as the residuals of the dependent variable.
        std::vector<double> residuals(static_cast<std::size_t>(c));
        for (std::int64_t i = 1; i <= c; ++i)
            residuals[std::size_t(i - 1)] = r.residualRows.GetValue(i, 2);
        const QString caption = in.yCaption.isEmpty() ? in.yName : in.yCaption;
        r.charts.push_back(NormalProbabilityPlotPage(std::move(residuals), caption, true));
    }
}

// ---- The page ----------------------------------------------------------------------------

RegressionResult RegressionEngine::run()
{
    RegressionFailed = false;
    if (in.multiple) {
        method = std::max(0, opt.item(QStringLiteral("Method")));
        showStep = checked("ShowStep");
        // Writes the correction into the option set itself, so the heading printed afterwards and
        // the selection both use it, and the caller sees the changed value too. A PtoEnter of 0.05
        // gives a PtoRemove of 0.055.
        if (!(pToEnter() < pToRemove())) {
            // A term must not enter and leave on one criterion.
            const double corrected = pToEnter() * 1.1;
            opt.setText(QStringLiteral("PtoRemove"), FormatNumberColumn(5, 4, corrected).trimmed());
        }
        termCount = int(in.xFields.size());
        printMultipleHeading();
    } else {
        // Clamping keeps an unset choice, returned as a negative number, or one out of range
        // within the known curves.
        curve = std::clamp(opt.item(QStringLiteral("TypeRegression")), 0, int(CurveExponential));
        termCount = termCountOf(curve);
    }
    p = termCount + 1;
    termStep.assign(std::size_t(p + 1), 0);

    CrossProductAccumulator acc(p);
    bool illegal = false;
    if (in.multiple) {
        readMultiple(acc);
    } else if (!legalSimpleCases()) {
        illegal = true;
        r.missingCount = in.missingCount;
    } else {
        readSimple(acc);
    }
    n = acc.count();
    // A simple regression reports the number of cases it was given, because after illegal values
    // the accumulator has received none.
    r.caseCount = in.multiple ? n : in.caseCount;

    if (illegal) {
        out << GetIntlString(309) << GetIntlString(310);
        failed = true;
    } else if (StopRequested) {
        out << GetIntlString(18);
        failed = true;
    } else if (!in.multiple) {
        if (n - termCount - 1 <= 0) {
            out << GetIntlString(16);
            failed = true;
        }
    } else if (method == MethodBackward || method == MethodAll) {
        failed = tooFewCases(termCount);
    } else if (n < 1) {
        out << GetIntlString(16);
        failed = true;
    }

    if (!failed) {
        // All three copies are taken before the first sweep. Means and deviations come from the
        // same sums, with n - 1 as the divisor of the variance.
        cp = acc.matrix();
        raw = cp;
        tolBase = cp;
        means.assign(std::size_t(p + 1), 0.0);
        sd.assign(std::size_t(p + 1), 0.0);
        for (int i = 1; i <= p; ++i) {
            means[std::size_t(i)] = acc.mean(i);
            sd[std::size_t(i)] = std::sqrt(cp.GetValue(i, i) / double(n - 1));
        }
        totalSS = cp.GetValue(p, p);
        failed = !checkMatrix();
    }

    if (!failed) {
        if (in.multiple) {
            SetProgressTask(GetIntlString(870));
            runMethod();
            if (!failed && checked("SummaryAnova") && !inEq.empty())
                printSummaryAnova();
            if (!failed && checked("History") && !inEq.empty())
                printHistory();
            // Done again so that the returned coefficients match the final equation even when no
            // summary computed them, as with an equation that stayed empty: the intercept is then
            // the mean of Y.
            if (!failed) {
                computeValues();
                coefficients();
            }
        } else {
            for (int v = 1; v <= termCount && !failed; ++v) {
                if (!canSweep(v)) {
                    // A power that the lower ones already give (too few
                    // distinct X values for the degree).
                    out << GetIntlString(16);
                    failed = true;
                    break;
                }
                sweep(v);
                inEq.push_back(v);
            }
            if (!failed)
                printSimpleSummary();
        }
    }
    r.fitted = !failed;
    RegressionFailed = failed;

    if (r.fitted) {
        r.intercept = interceptValue;
        r.coefficients = b;
        if (!in.multiple) {
            ScatterFit fit;
            fit.intercept = interceptValue;
            // The limit of five guards the fit's coefficient array and is enough for the highest
            // polynomial, which has five terms.
            for (std::size_t j = 0; j < b.size() && j < 5; ++j)
                fit.coefficients[j] = b[j];
            fit.termCount = int(b.size());
            fit.curveType = curve;
            fit.equationText = r.equationText;
            fit.rText = r.rText;
            if (checked("TextScatterplot"))
                out << TextScatterplotLines(*in.cases, in.caseCount, in.yCaption, in.xCaption, fit, false);
            if (checked("GraphicScatterplot"))
                r.charts.push_back(MakeScatterplotPage(*in.cases, in.caseCount, in.yCaption, in.xCaption, fit));
        }
        residualAnalysis();
        // Comes after the charts and the saved residuals, which were made with the real
        // coefficients. The equation text is not cleared, so a caller can still print the equation
        // but should not predict from these numbers.
        if (zeroedFit) {
            r.intercept = 0;
            std::fill(r.coefficients.begin(), r.coefficients.end(), 0.0);
        }
    }
    AddCaseCountLine(out, r.caseCount, r.missingCount);
    // r is a member and not a local variable, so without the move the whole result, charts and
    // residual rows included, would be copied.
    return std::move(r);
}

} // namespace

// The entry point for callers. Missing options, or a simple regression without its case matrix,
// are programming errors and throw before an engine exists. Problems in the data do not throw from
// here: they come back as a result with fitted false and the reason among its lines.
RegressionResult RunRegression(const RegressionInput &input)
{
    if (!input.options)
        throw std::logic_error("RunRegression without options");
    if (!input.multiple && !input.cases)
        throw std::logic_error("RunRegression without cases");
    RegressionEngine engine(input);
    return engine.run();
}
