/*
 * Turns a formula given as text into a tree of nodes and computes its value for one case of a
 * table. A recursive descent parser fills a TransformExpression with nodes, variables, lists and
 * column uses, which refer to each other by vector index. GatherColumnData then has to scan the
 * table for the column statistics and the LAG and NEXT series before evaluate walks the tree
 * against the current record. Missing is a sentinel number, tested by equality and passed upwards.
 * The case number and random state live in the caller's TransformContext.
 */
#include "analysis/transform_expression.h"

#include "core/message_table.h"
#include "core/shared_state.h"
#include "data/variable_info.h"
#include "platform/xbase/date.h"

#include <charconv>
#include <cstring>
#include <chrono>
#include <cmath>
#include <numbers>

// When set, it supplies the seed for UNIFORM and NORMAL, so a constant return value restarts the
// generator from the same state. When empty, the steady clock is used.
std::function<std::uint64_t()> TransformRandomSeed;

namespace {

constexpr double kMissing = SystemMissingValue;
// Slots are numbered from 1, so entry 0 of the statistics is not assigned by any function and the
// highest slot handed out is 10.
constexpr int kMaxSlots = 10;
// Parentheses and function arguments recurse through factor(), so this bound stops deeply nested
// text from exhausting the stack.
constexpr int kMaxDepth = 200;
// A function's variable list must close within this many characters.
constexpr int kListReach = 255;

// These numbers are what TransformErrorText receives, so renumbering one changes the message
// shown.
enum ErrorCode { kSyntax = 0, kCloseExpected = 2, kUnclosed = 3, kNameExpected = 6, kOpenExpected = 7,
                 kIllegalValue = 8, kColumnText = 11, kRowText = 12, kTooManySlots = 13 };

// The value is stored in a node's fn and is also the index into the names below, so both must keep
// the same order.
enum RowFn : std::uint8_t { rMean, rCount, rSum, rVar, rStdev, rMin, rMax, rWsum };
const char *const kRowNames[] = {"MEAN", "COUNT", "SUM", "VAR", "STDEV", "MIN", "MAX", "WSUM"};

// Paired by position with the names below. GatherColumnData casts the stored number back to this
// type to choose the statistic.
enum ColumnFn : std::uint8_t { cMean, cCount, cSum, cVar, cStdev, cMin, cMax, cZscore, cLag, cNext };
const char *const kColumnNames[] = {"VMEAN", "VCOUNT", "VSUM", "VVAR", "VSTDEV", "VMIN", "VMAX", "ZSCORE", "LAG", "NEXT"};

// In the order names are tried: SQRT before SQR, so SQRT is never SQR and T.
enum ScalarFn : std::uint8_t { fAbs, fSqrt, fSqr, fSin, fCos, fTan, fAsin, fAcos, fSec, fCsc, fAtan, fLn, fLog, fExp,
                               fFact, fTrunc, fRnd, fMod10, fUniform, fYear, fMonth, fDay, fWeekday, fNormal };
// Paired by position with ScalarFn. Names are tried as prefixes in this order, so a new name that
// begins with an existing one must stand before it in both lists.
const char *const kScalarNames[] = {"ABS",  "SQRT",  "SQR",   "SIN", "COS",   "TAN",     "ASIN", "ACOS",
                                    "SEC",  "CSC",   "ATAN",  "LN",  "LOG",   "EXP",     "FACT", "TRUNC",
                                    "RND",  "MOD10", "UNIFORM", "YEAR", "MONTH", "DAY", "WEEKDAY", "NORMAL"};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || isDigit(c) || c == QLatin1Char('$') || c == QLatin1Char('@') || c == QLatin1Char('_');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isTextVariable(TFieldType type)
{
    return type == ftString || type == ftWideString || type == ftMemo;
}

// Overflow and undefined results turn into the sentinel here, so that later steps can test for
// missing with a plain comparison.
double finiteOrMissing(double x)
{
    return std::isfinite(x) ? x : kMissing;
}

double dateOf(double year, double month, double day)
{
    // The size limits come before the casts because converting a double beyond the range of int is
    // undefined.
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(day) || std::fabs(year) > 1e6
        || std::fabs(month) > 1e6 || std::fabs(day) > 1e6)
        return kMissing;
    int y = static_cast<int>(std::trunc(year));
    // Short years count from 1900: 85 gives 1985 and 105 gives 2005, while 1000 and above are
    // taken as written.
    if (y < 1000)
        y += 1900;
    const int m = static_cast<int>(std::trunc(month));
    const int d = static_cast<int>(std::trunc(day));
    if (y > 9999 || !xbase::isValidDate(y, m, d))
        return kMissing;
    return xbase::dayNumber(y, m, d);
}

// The calendar part of a day number; missing outside the years 1 to 9999.
double datePart(double x, ScalarFn fn)
{
    const double first = xbase::dayNumber(1, 1, 1), last = xbase::dayNumber(9999, 12, 31);
    // Comparing with last + 1 admits a time of day on the final date, since the floor below drops
    // the fraction.
    if (x < first || x >= last + 1)
        return kMissing;
    const int day = static_cast<int>(std::floor(x));
    // C++ remainders are negative for days before 0, hence the extra 7: day -1 gives (-1 + 7 + 6)
    // % 7 + 1 = 6, a Friday, and day 0 gives 7.
    if (fn == fWeekday)
        return ((day % 7) + 7 + 6) % 7 + 1;  // day 0 was a Saturday; 1 = Sunday
    const xbase::CivilDate c = xbase::civilDate(day);
    return fn == fYear ? c.year : fn == fMonth ? c.month : c.day;
}

// Seeding waits for the first draw, so a formula without UNIFORM or NORMAL never asks for a seed.
// evaluate clears the flag at case 1, which makes the next draw seed again.
void seedIfNeeded(TransformContext &context)
{
    if (context.seeded)
        return;
    const std::uint64_t seed = TransformRandomSeed
                                   ? TransformRandomSeed()
                                   : static_cast<std::uint64_t>(
                                         std::chrono::steady_clock::now().time_since_epoch().count());
    context.random.seed(seed);
    context.seeded = true;
}

double uniformUnit(TransformContext &context)
{
    // 53 random bits: [0, 1).
    return static_cast<double>(context.random() >> 11) * 0x1.0p-53;
}

double scalar(ScalarFn fn, double x, TransformContext &context)
{
    // Returning before any draw means that a missing argument to UNIFORM or NORMAL leaves the
    // random sequence where it was.
    if (x == kMissing)
        return kMissing;
    constexpr double tiny = 1e-300;
    constexpr double pi = std::numbers::pi;
    switch (fn) {
    case fAbs:
        return std::fabs(x);
    case fSqrt:
        return x < 0 ? kMissing : std::sqrt(x);
    case fSqr:
        return finiteOrMissing(x * x);
    case fSin:
        return finiteOrMissing(std::sin(x));
    case fCos:
        return finiteOrMissing(std::cos(x));
    case fTan:
        return std::fabs(std::cos(x)) < tiny ? kMissing : finiteOrMissing(std::tan(x));
    case fAsin:
        if (1 - x < tiny)
            return pi / 2;
        if (x + 1 < tiny)
            return -pi / 2;
        return std::atan(x / std::sqrt(1 - x * x));
    case fAcos:
        if (std::fabs(x) > 1)
            return kMissing;
        // The quotient below would divide by zero here, so its limit is returned directly.
        if (std::fabs(x) < tiny)
            return pi / 2;
        // atan yields angles between -pi/2 and pi/2, so a negative x needs pi added: -0.5 gives
        // -1.047 + 3.142 = 2.094.
        return std::atan(std::sqrt(1 - x * x) / x) + (x < 0 ? pi : 0.0);
    case fSec:
        return std::fabs(std::cos(x)) < tiny ? kMissing : finiteOrMissing(1 / std::cos(x));
    case fCsc:
        return std::fabs(std::sin(x)) < tiny ? kMissing : finiteOrMissing(1 / std::sin(x));
    case fAtan:
        return std::atan(x);
    case fLn:
        return x <= 0 ? kMissing : std::log(x);
    case fLog:
        return x <= 0 ? kMissing : std::log10(x);
    case fExp:
        return finiteOrMissing(std::exp(x));
    case fFact: {
        const double n = std::trunc(x);
        // 170! is the largest factorial a double can hold; 171! would overflow.
        if (n > 170)
            return kMissing;
        double f = 1;
        for (double k = 2; k <= n; ++k)
            f *= k;
        return f;
    }
    case fTrunc:
        return std::trunc(x);
    case fRnd:
        // In the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5
        // gives 4.
        return std::nearbyint(x);
    case fMod10:
        // fmod keeps the sign of its first operand: 27.9 gives 7 and -13 gives -3.
        return std::fmod(std::trunc(x), 10.0);
    case fUniform: {
        // The upper bound is inclusive, so UNIFORM(5) draws a whole number from 0 to 5. The
        // standard leaves the algorithm of the integer distribution to the library, so one seed
        // can give different numbers on different platforms.
        const double r = std::nearbyint(x);
        if (r < 0)
            return kMissing;
        seedIfNeeded(context);
        if (r < 9007199254740992.0)  // 2^53: every integer up to r can be drawn
            return static_cast<double>(
                std::uniform_int_distribution<std::uint64_t>(0, static_cast<std::uint64_t>(r))(context.random));
        return finiteOrMissing(std::floor(uniformUnit(context) * (r + 1)));
    }
    case fYear:
    case fMonth:
    case fDay:
    case fWeekday:
        return datePart(x, fn);
    case fNormal: {
        seedIfNeeded(context);
        // The cached deviate is stored unscaled and multiplied by this call's argument, so
        // NORMAL(1) and NORMAL(10) in one formula can share a pair.
        if (context.normalCached) {
            context.normalCached = false;
            return finiteOrMissing(x * context.cachedNormal);
        }
        // The polar method: two deviates per accepted pair, one kept.
        double u, v, s;
        // Points outside the unit circle are redrawn, and so is s = 0, because the formula below
        // takes its logarithm and divides by it.
        do {
            u = 2 * uniformUnit(context) - 1;
            v = 2 * uniformUnit(context) - 1;
            s = u * u + v * v;
        } while (s <= 0 || s >= 1);
        const double f = std::sqrt(-2 * std::log(s) / s);
        context.cachedNormal = u * f;
        context.normalCached = true;
        return finiteOrMissing(x * v * f);
    }
    }
    return kMissing;
}

// Values added one at a time: a compensated sum (so ten values of 0.1 have
// the mean 0.1) and the deviations about the running mean.
struct Accumulator
{
    // min and max hold no meaning until n is above 0, so callers check n before they read them.
    double n = 0, sum = 0, compensation = 0, mean = 0, deviations = 0, min = 0, max = 0;
    void add(double x)
    {
        const double t = sum + x;
        // The rounding error of sum + x is recovered from whichever operand is larger, and it
        // needs the old sum, so this has to run before sum is replaced. Compiler options that
        // reorder floating-point arithmetic would cancel the correction.
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
        if (n == 0 || x < min)
            min = x;
        if (n == 0 || x > max)
            max = x;
        n += 1;
        const double delta = x - mean;
        mean += delta / n;
        // One factor uses the mean before x and the other the mean after it, which updates the
        // squared deviations without a second pass. For 2, 4, 6 the total grows 0, 2, 8, so the
        // variance is 8 / 2 = 4.
        deviations += delta * (x - mean);
    }
    double total() const { return sum + compensation; }
    double average() const { return n > 0 ? total() / n : kMissing; }
    // A single value has variance 0 rather than missing; the n - 1 divisor applies from two values
    // on.
    double variance() const { return n > 1 ? deviations / (n - 1) : n == 1 ? 0.0 : kMissing; }
};

} // namespace

QString TransformErrorText(int code)
{
    // Codes 1 to 12 map to strings 521 to 532, so 3 reads string 523. Code 13 lies outside that
    // block, and everything else, including the syntax error 0, falls to 534.
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
        return GetIntlString(520 + code);
    case 13:
        return GetIntlString(951);
    default:
        return GetIntlString(534);
    }
}

// ---- Compiling ---------------------------------------------------------------------------

class TransformCompiler
{
public:
    // The output, table and work text are held by reference and must outlive the compiler. One
    // object serves one run, since position, slots and the failure flag are not reset.
    TransformCompiler(TransformExpression &out, const xbase::Table &table, const QString &work)
        : m_out(out), m_table(table), m_work(work), m_end(work.size())
    {
    }

    bool run()
    {
        skipBlanks();
        const int root = expression();
        if (root < 0)
            return false;
        // Text left over after a complete expression is an error, so "A B" fails at B instead of
        // silently yielding A.
        if (m_p < m_end)
            return fail(kSyntax, m_p);
        m_out.m_root = root;
        return true;
    }

    // These describe the first failure and are meaningful after run() has returned false.
    int code = kSyntax;
    int position = 0;  // in the work text, 0-based; -1 none

private:
    using Op = TransformExpression::Op;
    using Node = TransformExpression::Node;

    // Past the end this gives a null character, which matches no operator or name, so callers can
    // compare without checking bounds.
    QChar cur() const { return m_p < m_end ? m_work.at(m_p) : QChar(); }
    bool atEnd() const { return m_p >= m_end; }
    void skipBlanks()
    {
        while (m_p < m_end && isBlank(m_work.at(m_p)))
            ++m_p;
    }
    void advance()
    {
        ++m_p;
        skipBlanks();
    }
    bool fail(int errorCode, qsizetype at)
    {
        // The first error wins: it lies closest to the cause, and outer levels that also fail
        // while unwinding cannot overwrite it.
        if (!m_failed) {
            m_failed = true;
            code = errorCode;
            position = static_cast<int>(at);
        }
        return false;
    }
    int failNode(int errorCode, qsizetype at)
    {
        fail(errorCode, at);
        return -1;
    }
    // Operands are added before the node that uses them, and links are indices because push_back
    // may move the vector's contents. An index of -1 stands for failure throughout the parser.
    int add(Node n)
    {
        m_out.m_nodes.push_back(n);
        return static_cast<int>(m_out.m_nodes.size()) - 1;
    }
    int binary(Op op, int a, int b)
    {
        Node n;
        n.op = op;
        n.a = a;
        n.b = b;
        return add(n);
    }

    // Looping, rather than recursing on the right, makes equal operators group from the left: 8 -
    // 3 - 2 is (8 - 3) - 2 = 3. term() and power() follow the same pattern for tighter operators.
    int expression()
    {
        int left = term();
        while (left >= 0 && (cur() == QLatin1Char('+') || cur() == QLatin1Char('-'))) {
            const Op op = cur() == QLatin1Char('+') ? Op::Add : Op::Sub;
            advance();
            const int right = term();
            if (right < 0)
                return -1;
            left = binary(op, left, right);
        }
        return left;
    }

    int term()
    {
        int left = power();
        while (left >= 0 && (cur() == QLatin1Char('*') || cur() == QLatin1Char('/'))) {
            const Op op = cur() == QLatin1Char('*') ? Op::Mul : Op::Div;
            advance();
            const int right = power();
            if (right < 0)
                return -1;
            left = binary(op, left, right);
        }
        return left;
    }

    // Powers also group from the left, so 2^3^2 is 8^2 = 64. A sign binds tighter than the power,
    // so -2^2 is 4 and 2^-1 is accepted.
    int power()
    {
        int left = unary();
        while (left >= 0 && cur() == QLatin1Char('^')) {
            advance();
            const int right = unary();
            if (right < 0)
                return -1;
            left = binary(Op::Pow, left, right);
        }
        return left;
    }

    int unary()
    {
        if (cur() != QLatin1Char('-'))
            return factor();
        // One sign is taken and a factor must follow, so "--A" is a syntax error while "-(-A)" is
        // accepted.
        advance();
        const int f = factor();
        if (f < 0)
            return -1;
        Node n;
        n.op = Op::Neg;
        n.a = f;
        return add(n);
    }

    int factor()
    {
        // The destructor lowers the count on every return path, so the limit measures nesting and
        // not the number of factors read so far.
        struct Depth
        {
            explicit Depth(int &d) : d(d) { ++d; }
            ~Depth() { --d; }
            int &d;
        } depth(m_depth);
        if (m_depth > kMaxDepth)
            return failNode(kSyntax, m_p);
        const QChar c = cur();
        if (isDigit(c))
            return number();
        if (c == QLatin1Char('(')) {
            advance();
            const int e = expression();
            if (e < 0)
                return -1;
            if (cur() != QLatin1Char(')'))
                return failNode(kUnclosed, m_p);
            advance();
            return e;
        }
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('$') || c == QLatin1Char('@'))
            return name();
        return failNode(kSyntax, m_p);
    }

    int number()
    {
        const qsizetype start = m_p;
        qsizetype i = m_p;
        while (i < m_end && isDigit(m_work.at(i)))
            ++i;
        // Either a point or a comma marks decimals, so 2,5 and 2.5 are the same number. The comma
        // is changed to a point below because from_chars accepts no other mark and ignores the
        // locale.
        if (i < m_end && (m_work.at(i) == QLatin1Char('.') || m_work.at(i) == QLatin1Char(','))) {
            ++i;
            while (i < m_end && isDigit(m_work.at(i)))
                ++i;
        }
        if (i < m_end && m_work.at(i) == QLatin1Char('E')) {
            ++i;
            if (i < m_end && (m_work.at(i) == QLatin1Char('+') || m_work.at(i) == QLatin1Char('-')))
                ++i;
            // An E directly after digits must start an exponent, so "2E" and "2EXP(1)" are illegal
            // values and not a number followed by a name.
            if (i >= m_end || !isDigit(m_work.at(i)))
                return failNode(kIllegalValue, i);
            while (i < m_end && isDigit(m_work.at(i)))
                ++i;
        }
        // A second mark such as the last point in 1.2.3 is reported at its own position, whereas a
        // value too large for a double is reported at the start of the number.
        if (i < m_end
            && (m_work.at(i) == QLatin1Char('.') || m_work.at(i) == QLatin1Char(',') || m_work.at(i) == QLatin1Char('E')))
            return failNode(kIllegalValue, i);
        std::string token = m_work.mid(start, i - start).toStdString();
        for (char &ch : token)
            if (ch == ',')
                ch = '.';
        double value = 0;
        const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (ec != std::errc() || ptr != token.data() + token.size() || !std::isfinite(value))
            return failNode(kIllegalValue, start);
        m_p = i;
        skipBlanks();
        Node n;
        n.value = value;
        return add(n);
    }

    QString identifierAt(qsizetype at) const
    {
        qsizetype i = at;
        while (i < m_end && isNameChar(m_work.at(i)))
            ++i;
        return m_work.mid(at, i - at);
    }

    int fieldOf(const QString &name) const
    {
        if (name.isEmpty())
            return -1;
        // Table fields and VarInfoList are addressed by the same index, so the bound check lets
        // callers use the result with VarInfoList.at directly.
        const int f = m_table.fieldIndex(name.toStdString());
        return f >= 0 && f < VarInfoList.count() ? f : -1;
    }

    int variable(int field)
    {
        // A field named several times shares one entry, and nodes and lists store the entry's
        // index here, not the field number.
        for (std::size_t v = 0; v < m_out.m_vars.size(); ++v)
            if (m_out.m_vars[v].pass.index == field)
                return static_cast<int>(v);
        TransformExpression::Var var;
        var.pass = PreparePassVariable(field, true);
        var.text = isTextVariable(var.pass.type);
        m_out.m_vars.push_back(var);
        return static_cast<int>(m_out.m_vars.size()) - 1;
    }

    // The "(" after a function name and the ")" within reach; false (with
    // the error) when either is missing.
    bool parenthesised(qsizetype &open, qsizetype &close)
    {
        // The first ")" closes the list, so it cannot hold nested parentheses. On success the read
        // position still stands on "(", and the caller moves it past the close.
        skipBlanks();
        if (cur() != QLatin1Char('('))
            return fail(kOpenExpected, m_p);
        open = m_p;
        close = m_work.indexOf(QLatin1Char(')'), open);
        if (close < 0 || close >= m_end || close - open >= kListReach)
            return fail(kCloseExpected, std::min<qsizetype>(m_end, open + kListReach));
        return true;
    }

    int name()
    {
        const qsizetype start = m_p;
        const QString ident = identifierAt(start);
        // Row functions must match the whole identifier, so MEANX is not taken for MEAN. They are
        // tested before fields, so a field called MEAN cannot be read by that name.
        for (std::uint8_t f = 0; f < std::size(kRowNames); ++f)
            if (ident == QLatin1String(kRowNames[f])) {
                m_p = start + ident.size();
                return rowFunction(f);
            }
        if (ident == QLatin1String("PI") || ident == QLatin1String("TODAY") || ident == QLatin1String("SYSMIS")) {
            m_p = start + ident.size();
            skipBlanks();
            Node n;
            if (ident == QLatin1String("PI")) {
                n.value = std::numbers::pi;
            } else if (ident == QLatin1String("SYSMIS")) {
                n.value = kMissing;
            } else {
                // The date becomes a constant when the formula is compiled, so all cases see the
                // same day even if a run passes midnight. A clock set on the table takes
                // precedence over the system's.
                const xbase::LocalDateTime now = m_table.clock() ? m_table.clock()() : xbase::systemClock();
                n.value = xbase::dayNumber(now.year, now.month, now.day);
            }
            return add(n);
        }
        // Fields are tried before the prefix matches below; otherwise a field called LAGGED would
        // be read as LAG followed by stray text.
        const int field = fieldOf(ident);
        if (field >= 0) {
            m_p = start + ident.size();
            skipBlanks();
            Node n;
            n.op = Op::Var;
            n.a = variable(field);
            return add(n);
        }
        for (std::uint8_t f = 0; f < std::size(kColumnNames); ++f)
            if (m_work.mid(start).startsWith(QLatin1String(kColumnNames[f]))) {
                m_p = start + qsizetype(std::strlen(kColumnNames[f]));
                return columnFunction(f, start);
            }
        if (m_work.mid(start).startsWith(QLatin1String("YRMODA"))) {
            m_p = start + 6;
            return yrmoda();
        }
        for (std::uint8_t f = 0; f < std::size(kScalarNames); ++f)
            if (m_work.mid(start).startsWith(QLatin1String(kScalarNames[f]))) {
                m_p = start + qsizetype(std::strlen(kScalarNames[f]));
                skipBlanks();
                // The argument is a single factor and parentheses are optional: SQRT 16 + 9 is 4 +
                // 9 = 13. Prefix matching also makes LOG10 the logarithm of 10, which is 1, unless
                // a field has that name.
                const int argument = factor();
                if (argument < 0)
                    return -1;
                Node n;
                n.op = Op::Scalar;
                n.fn = f;
                n.a = argument;
                return add(n);
            }
        return failNode(kSyntax, start);
    }

    int rowFunction(std::uint8_t fn)
    {
        qsizetype open = 0, close = 0;
        if (!parenthesised(open, close))
            return -1;
        std::vector<int> list;
        int previousField = -1;
        bool range = false;
        qsizetype i = open + 1;
        // Repeated fields are kept, so MEAN(A A B) counts A twice. Text fields are refused,
        // including those reached through a range.
        const auto addField = [&](int field, qsizetype at) {
            if (isTextVariable(VarInfoList.at(field).VarType))
                return fail(kRowText, at);
            list.push_back(variable(field));
            return true;
        };
        while (true) {
            while (i < close && isBlank(m_work.at(i)))
                ++i;
            if (i >= close)
                break;
            // A range needs a field before it and cannot follow another unfinished range, so
            // "(..B)" and "(A .. .. B)" both fail here.
            if (m_work.mid(i, 2) == QLatin1String("..")) {
                if (previousField < 0 || range)
                    return failNode(kNameExpected, i);
                range = true;
                i += 2;
                continue;
            }
            qsizetype j = i;
            // Names end at a blank or at "..", so "A..C" and "A .. C" give the same pieces. A
            // comma does not separate names.
            while (j < close && !isBlank(m_work.at(j)) && m_work.mid(j, 2) != QLatin1String(".."))
                ++j;
            const int field = fieldOf(m_work.mid(i, j - i));
            if (field < 0)
                return failNode(kNameExpected, i);
            if (range) {
                if (field <= previousField)
                    return failNode(kNameExpected, i);
                // The first field of the range is already in the list, so the loop starts one
                // after it. Key fields inside a range are skipped, though one named directly is
                // accepted.
                for (int f = previousField + 1; f <= field; ++f)
                    if (!IsKeyFieldName(VarInfoList.at(f).Name) && !addField(f, i))
                        return -1;
                range = false;
            } else if (!addField(field, i)) {
                return -1;
            }
            // The end of a range can start the next, so A..C..E continues from C and adds the
            // fields after it up to E.
            previousField = field;
            i = j;
        }
        // Reaching the close with a pending ".." or without a field leaves nothing to compute.
        if (range || list.empty())
            return failNode(kNameExpected, close);
        m_out.m_lists.push_back(std::move(list));
        m_p = close + 1;
        skipBlanks();
        Node n;
        n.op = Op::Row;
        n.fn = fn;
        n.a = static_cast<int>(m_out.m_lists.size()) - 1;
        return add(n);
    }

    int columnFunction(std::uint8_t fn, qsizetype start)
    {
        qsizetype open = 0, close = 0;
        if (!parenthesised(open, close))
            return -1;
        const qsizetype nameAt = open + 1;
        // Everything between the parentheses is taken as one field name, so an expression such as
        // VMEAN(A + B) is refused.
        const QString inner = m_work.mid(nameAt, close - nameAt).trimmed();
        const int field = fieldOf(inner);
        if (field < 0)
            return failNode(kNameExpected, nameAt);
        if (isTextVariable(VarInfoList.at(field).VarType))
            return failNode(kColumnText, nameAt);
        const int needed = fn == cZscore ? 2 : 1;
        // ZSCORE writes two slots but advances by three. With 8 slots used it still fits, in 9 and
        // 10; after three ZSCOREs the count is 9, which leaves room for one single-slot function.
        if (m_slot + needed > kMaxSlots)
            return failNode(kTooManySlots, start);
        const int slot = m_slot + 1;
        // ZSCORE keeps mean and deviation in two slots and leaves a third.
        m_slot += fn == cZscore ? 3 : 1;
        TransformExpression::ColumnUse use;
        use.fn = fn;
        use.var = variable(field);
        use.slot = slot;
        Node n;
        n.a = use.var;
        n.b = slot;
        n.fn = fn;
        // LAG and NEXT need a value for each record, so each use gets its own series, filled
        // later. They still take a slot and therefore count towards the limit.
        if (fn == cLag || fn == cNext) {
            use.kind = TransformExpression::UseKind::Series;
            use.series = static_cast<int>(m_out.m_series.size());
            m_out.m_series.emplace_back();
            n.op = fn == cLag ? Op::Lag : Op::Next;
            n.c = use.series;
        } else {
            n.op = Op::Column;
        }
        m_out.m_uses.push_back(use);
        m_p = close + 1;
        skipBlanks();
        return add(n);
    }

    // An argument of YRMODA: its own expression over [from, to).
    int argument(qsizetype from, qsizetype to)
    {
        // Narrowing the end keeps the number reader from taking the separating comma as a decimal
        // mark: in YRMODA(1990,5,20) the first argument stops at 1990 instead of becoming 1990.5.
        // The old end is restored on failure too.
        const qsizetype savedEnd = m_end;
        m_p = from;
        m_end = to;
        skipBlanks();
        int e = expression();
        if (e >= 0 && m_p < m_end)
            e = failNode(kSyntax, m_p);
        m_end = savedEnd;
        return e;
    }

    int yrmoda()
    {
        skipBlanks();
        if (cur() != QLatin1Char('('))
            return failNode(kOpenExpected, m_p);
        const qsizetype open = m_p;
        // Separators are found by plain search, so arguments cannot contain commas of their own,
        // and the third cannot contain a ")". The first two may hold parentheses.
        const qsizetype comma1 = m_work.indexOf(QLatin1Char(','), open + 1);
        const qsizetype comma2 = comma1 < 0 ? -1 : m_work.indexOf(QLatin1Char(','), comma1 + 1);
        const qsizetype close = comma2 < 0 ? -1 : m_work.indexOf(QLatin1Char(')'), comma2 + 1);
        if (comma1 < 0 || comma1 >= m_end || comma2 < 0 || comma2 >= m_end || close < 0 || close >= m_end)
            return failNode(kCloseExpected, m_end);
        const int y = argument(open + 1, comma1);
        if (y < 0)
            return -1;
        const int m = argument(comma1 + 1, comma2);
        if (m < 0)
            return -1;
        const int d = argument(comma2 + 1, close);
        if (d < 0)
            return -1;
        m_p = close + 1;
        skipBlanks();
        Node n;
        n.op = Op::Yrmoda;
        n.a = y;
        n.b = m;
        n.c = d;
        return add(n);
    }

    TransformExpression &m_out;
    const xbase::Table &m_table;
    const QString &m_work;
    qsizetype m_p = 0;
    // End of the stretch being parsed: normally the whole text, but a single argument while YRMODA
    // is being read.
    qsizetype m_end;
    int m_depth = 0;
    // Number of slots used up so far, including the spare one after a ZSCORE.
    int m_slot = 0;
    bool m_failed = false;
};

TransformExpression TransformExpression::compile(const QString &text, const xbase::Table &table,
                                                 TransformError &error)
{
    TransformExpression out;
    out.m_text = text;
    // A column statistic read before GatherColumnData has run is therefore missing and not zero.
    out.m_stats.fill(kMissing);
    error = TransformError{};

    // Names read without regard to case; ".5" is 0.5 and "+A" is A. The
    // parser reads "0 + " and the text, so positions shift back by `shift`.
    QString prepared = text;
    for (QChar &c : prepared)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    // Shift is the number of characters by which the parsed text leads the typed one: 4 normally,
    // 5 when a 0 is put in front and 3 when a plus is dropped. In "+A" the parser sees A at 4, and
    // 4 + 1 - 3 reports position 2.
    int shift = 4;
    if (prepared.startsWith(QLatin1Char(',')) || prepared.startsWith(QLatin1Char('.'))) {
        prepared.prepend(QLatin1Char('0'));
        shift += 1;
    } else if (prepared.startsWith(QLatin1Char('+'))) {
        prepared.remove(0, 1);
        shift -= 1;
    }
    const QString work = QStringLiteral("0 + ") + prepared;
    TransformCompiler compiler(out, table, work);
    if (!compiler.run()) {
        error.EvalErrorCode = compiler.code;
        // The lower bound of 1 covers errors that fall on an added character, and empty text is
        // reported at position 1.
        error.EvalErrorPosition = std::max(1, compiler.position + 1 - shift);
        // Nodes built before the error stay in place; the root of -1 is what makes evaluate return
        // missing.
        out.m_root = -1;
    }
    return out;
}

// ---- Evaluating -----------------------------------------------------------------------------

double TransformExpression::readVar(int var, const xbase::Table &table, bool validOnly) const
{
    // Text fields are converted to a number on each read. NaN is folded into the sentinel, and
    // validOnly also drops values the variable declares invalid, which LAG and NEXT ask to keep.
    const Var &v = m_vars[static_cast<std::size_t>(var)];
    double x;
    if (v.text) {
        const std::string text = table.getText(v.pass.index);
        x = StrToValue(QString::fromStdString(text));
    } else {
        x = ReadPassValue(table, v.pass);
    }
    if (x == kMissing || std::isnan(x))
        return kMissing;
    if (validOnly && !v.pass.isValid(x))
        return kMissing;
    return x;
}

// Walks the tree from the given node down, reading variables from the record the table stands on.
// Each operator checks its operands for the sentinel first, because arithmetic on it would produce
// an ordinary-looking number.
double TransformExpression::eval(int index, const xbase::Table &table, TransformContext &context) const
{
    const Node &n = m_nodes[static_cast<std::size_t>(index)];
    switch (n.op) {
    case Op::Const:
        return n.value;
    case Op::Var:
        return readVar(n.a, table, true);
    case Op::Neg: {
        const double a = eval(n.a, table, context);
        return a == kMissing ? kMissing : -a;
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Pow: {
        // Both operands are read whatever the first gives.
        const double a = eval(n.a, table, context);
        const double b = eval(n.b, table, context);
        if (a == kMissing || b == kMissing)
            return kMissing;
        switch (n.op) {
        case Op::Add:
            return finiteOrMissing(a + b);
        case Op::Sub:
            return finiteOrMissing(a - b);
        case Op::Mul:
            return finiteOrMissing(a * b);
        case Op::Div:
            return b == 0 ? kMissing : finiteOrMissing(a / b);
        default:
            // A negative base with a fractional exponent gives NaN, and 0 to a negative power
            // gives infinity; both end as missing.
            return finiteOrMissing(std::pow(a, b));
        }
    }
    case Op::Scalar:
        return scalar(static_cast<ScalarFn>(n.fn), eval(n.a, table, context), context);
    case Op::Row: {
        const std::vector<int> &list = m_lists[static_cast<std::size_t>(n.a)];
        Accumulator acc;
        for (const int var : list) {
            const double x = readVar(var, table, true);
            if (x != kMissing)
                acc.add(x);
        }
        // The count is answered before the empty check, so a row without valid values counts 0
        // while the other functions give missing.
        if (n.fn == rCount)
            return acc.n;
        if (acc.n == 0)
            return kMissing;
        switch (static_cast<RowFn>(n.fn)) {
        case rMean:
            return finiteOrMissing(acc.average());
        case rSum:
            return finiteOrMissing(acc.total());
        case rVar:
            return finiteOrMissing(acc.variance());
        case rStdev:
            return finiteOrMissing(std::sqrt(acc.variance()));
        case rMin:
            return acc.min;
        case rMax:
            return acc.max;
        case rWsum:
            // Scales the mean of the valid values up to the full list: with four variables and
            // valid values 2, 4 and 6 the result is 12 / 3 * 4 = 16.
            return finiteOrMissing(acc.total() / acc.n * double(list.size()));
        default:
            return kMissing;
        }
    }
    case Op::Column: {
        if (n.fn != cZscore)
            return m_stats[static_cast<std::size_t>(n.b)];
        const double x = readVar(n.a, table, true);
        const double mean = m_stats[static_cast<std::size_t>(n.b)];
        const double sd = m_stats[static_cast<std::size_t>(n.b) + 1];
        if (x == kMissing || mean == kMissing || sd == kMissing)
            return kMissing;
        // When the values do not vary, a valid value equals the mean, so its score is 0 and the
        // division is avoided.
        return sd == 0 ? 0.0 : finiteOrMissing((x - mean) / sd);
    }
    case Op::Lag:
    case Op::Next: {
        const std::vector<double> &values = m_series[static_cast<std::size_t>(n.c)];
        // Cases count from 1 and the series from 0. For case 5 LAG reads index 3, the fourth
        // value, and NEXT index 5, the sixth; case 1 gives -1 for LAG and so is missing.
        const std::int64_t at = n.op == Op::Lag ? context.caseNumber - 2 : context.caseNumber;
        return at >= 0 && at < static_cast<std::int64_t>(values.size()) ? values[static_cast<std::size_t>(at)]
                                                                          : kMissing;
    }
    case Op::Yrmoda: {
        const double y = eval(n.a, table, context);
        const double m = eval(n.b, table, context);
        const double d = eval(n.c, table, context);
        if (y == kMissing || m == kMissing || d == kMissing)
            return kMissing;
        return dateOf(y, m, d);
    }
    }
    return kMissing;
}

double TransformExpression::evaluate(const xbase::Table &table, TransformContext &context) const
{
    if (m_root < 0)
        return kMissing;
    // Callers must keep one context through a run and number its cases from 1, or random draws
    // will not start afresh.
    if (context.caseNumber == 1)
        context.seeded = false;  // every run draws from a fresh seed
    return eval(m_root, table, context);
}

// Serves several expressions in one pass over the table. Null entries are skipped, but an
// expression given twice would have each value appended twice to its series.
void GatherColumnData(xbase::Table &table, std::initializer_list<TransformExpression *> expressions)
{
    struct Gathered
    {
        TransformExpression *expression;
        const TransformExpression::ColumnUse *use;
        Accumulator acc;
    };
    // Holds pointers into each expression's list of uses, so those lists must not change while
    // this function runs.
    std::vector<Gathered> uses;
    for (TransformExpression *e : expressions) {
        if (!e)
            continue;
        for (auto &series : e->m_series)
            series.clear();
        for (const auto &use : e->m_uses)
            uses.push_back({e, &use, {}});
    }
    // A formula without column functions costs no scan and leaves the table position alone.
    if (uses.empty())
        return;
    // The scan moves the table's cursor, so the record is remembered here; 0 means there was none
    // to return to.
    const bool atRecord = !table.eof() && !table.bof();
    const std::uint32_t recno = atRecord ? table.recno() : 0;
    // Series take one entry per record in this order, so the case numbers used later must follow
    // the same order.
    for (table.first(); !table.eof(); table.next()) {
        for (Gathered &g : uses) {
            const auto &use = *g.use;
            if (use.kind == TransformExpression::UseKind::Series) {
                // LAG and NEXT see the values as they were before the run,
                // with user-missing values as they stand.
                g.expression->m_series[static_cast<std::size_t>(use.series)].push_back(
                    g.expression->readVar(use.var, table, false));
            } else {
                const double x = g.expression->readVar(use.var, table, true);
                if (x != kMissing)
                    g.acc.add(x);
            }
        }
    }
    for (Gathered &g : uses) {
        const auto &use = *g.use;
        if (use.kind == TransformExpression::UseKind::Series)
            continue;
        auto &stats = g.expression->m_stats;
        const auto slot = static_cast<std::size_t>(use.slot);
        const Accumulator &a = g.acc;
        const bool none = a.n == 0;
        switch (static_cast<ColumnFn>(use.fn)) {
        case cMean:
            stats[slot] = finiteOrMissing(a.average());
            break;
        case cCount:
            stats[slot] = a.n;
            break;
        case cSum:
            // A column without valid values sums to 0, unlike the row SUM, which is missing in
            // that situation.
            stats[slot] = none ? 0.0 : finiteOrMissing(a.total());
            break;
        case cVar:
            stats[slot] = none ? kMissing : finiteOrMissing(a.variance());
            break;
        case cStdev:
            stats[slot] = none ? kMissing : finiteOrMissing(std::sqrt(a.variance()));
            break;
        case cMin:
            stats[slot] = none ? kMissing : a.min;
            break;
        case cMax:
            stats[slot] = none ? kMissing : a.max;
            break;
        case cZscore:
            stats[slot] = none ? kMissing : finiteOrMissing(a.average());
            // The deviation goes into the slot after the mean, where eval looks for it; the
            // compiler has reserved both.
            stats[slot + 1] = none ? kMissing : finiteOrMissing(std::sqrt(a.variance()));
            break;
        default:
            break;
        }
    }
    // Without a record to return to, the table is left on its first record instead of at the end.
    if (recno > 0)
        table.goToRecno(recno);
    else
        table.first();
}

// Evaluates against the record the table stands on; caseNumber does not move the table but steers
// LAG, NEXT and seeding, so the caller must keep the two in step.
TransformEvalResult EvaluateTransformExpression(const QString &text, std::int64_t caseNumber, int pass)
{
    TransformEvalResult result;
    xbase::Table &table = RequireAnalysisTable();
    TransformExpression e = TransformExpression::compile(text, table, result.error);
    // A pass of 0 checks the syntax and stops before the table is scanned, leaving the result's
    // value untouched.
    if (result.error.failed() || pass == 0)
        return result;
    // Runs on every call, so a formula with column functions scans the whole table each time.
    // Callers with many cases do better to compile and gather once and then call evaluate for
    // each.
    GatherColumnData(table, {&e});
    TransformContext context;
    context.caseNumber = caseNumber;
    context.caseCount = static_cast<std::int64_t>(table.recordCount());
    result.value = e.evaluate(table, context);
    return result;
}
