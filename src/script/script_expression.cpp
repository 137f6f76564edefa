/*
 * Evaluates an arithmetic text to a double in one pass, without building a tree.
 * EvaluateExpression prepares the text and starts an Evaluator, whose methods call each other from
 * the loosest operator down to numbers, parentheses and functions, all moving one shared position.
 * Errors travel through the global EvalErrorCode, which the methods test before going on, while
 * undefined results travel as the system-missing value. The guarded trigonometry, the factorial
 * and the normal deviates serve the function table and can also be called on their own.
 */
#include "script/script_expression.h"

#include "core/random_generator.h"
#include "core/shared_state.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

std::uint8_t EvalErrorCode = 0;
int EvalErrorPos = 0;
QString EvalUnknownWord;

namespace {

constexpr double kMissing = SystemMissingValue;

bool isMissing(double x)
{
    return x == kMissing;
}

// NaN and infinities are no values of a data file: they become missing.
double finite(double x)
{
    return std::isfinite(x) ? x : kMissing;
}

class Evaluator
{
public:
    explicit Evaluator(const QString &text) : m_text(text) {}

    double run()
    {
        const double value = expression();
        skipBlanks();
        m_end = m_pos;
        return value;
    }
    qsizetype position() const { return m_end; }
    qsizetype size() const { return m_text.size(); }

private:
    QChar peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
            ++m_pos;
    }
    bool stopped() const { return EvalErrorCode != 0; }
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    static bool isPoint(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); }

    // Depth of nested parentheses and function arguments.
    struct Nest
    {
        // The 257th level sets code 2, unless an earlier error is already recorded. A function
        // call with parentheses takes two levels, one in function() and one in factor(), so
        // SQRT(SQRT(2)) is four deep.
        explicit Nest(Evaluator &e) : e(e)
        {
            if (++e.m_depth > kMaxExpressionDepth && EvalErrorCode == 0)
                EvalErrorCode = 2;
        }
        ~Nest() { --e.m_depth; }
        Evaluator &e;
    };

    double expression()
    {
        double value = term();
        if (isMissing(value))
            return value;
        for (;;) {
            if (stopped())
                return value;
            skipBlanks();
            const QChar op = peek();
            if (op != QLatin1Char('+') && op != QLatin1Char('-'))
                return value;
            ++m_pos;
            const double right = term();
            // A missing right operand makes the sum missing, but the loop reads on, so a later
            // syntax error is still found.
            if (isMissing(right))
                value = kMissing;
            else if (!isMissing(value))
                value = finite(op == QLatin1Char('+') ? value + right : value - right);
        }
    }

    double term()
    {
        double value = power();
        if (isMissing(value))
            return value;
        for (;;) {
            if (stopped())
                return value;
            skipBlanks();
            const QChar op = peek();
            if (op != QLatin1Char('*') && op != QLatin1Char('/'))
                return value;
            ++m_pos;
            const double right = power();
            // Division by zero gives the missing value, not an error: 5/0 leaves EvalErrorCode at
            // 0.
            if (isMissing(value) || isMissing(right) || (op == QLatin1Char('/') && right == 0))
                value = kMissing;
            else
                value = finite(op == QLatin1Char('*') ? value * right : value / right);
        }
    }

    // Both operands come from unary(), so a minus sign binds tighter than ^, and the loop groups
    // from the left: -2^2 is 4, 2^-1 is 0.5 and 2^3^2 is 64.
    double power()
    {
        double value = unary();
        for (;;) {
            if (stopped())
                return value;
            skipBlanks();
            if (peek() != QLatin1Char('^'))
                return value;
            ++m_pos;
            const double right = unary();
            // pow, not exp(y ln x): 2^3 is exactly 8 and a negative base
            // with a whole exponent has its value.
            value = isMissing(value) || isMissing(right) ? kMissing : finite(std::pow(value, right));
        }
    }

    double unary()
    {
        skipBlanks();
        if (peek() == QLatin1Char('-')) {
            ++m_pos;
            const double value = factor();
            // Negating the marker would turn it into a number that isMissing no longer recognises.
            return isMissing(value) ? value : -value;
        }
        return factor();
    }

    double factor()
    {
        skipBlanks();
        if (stopped())
            return 0;
        const QChar c = peek();
        if (isDigit(c))
            return number();
        if (c == QLatin1Char('(')) {
            Nest nest(*this);
            if (stopped())
                return 0;
            ++m_pos;
            const double value = expression();
            if (stopped())
                return value;
            skipBlanks();
            if (peek() != QLatin1Char(')')) {
                EvalErrorCode = 3;
                return value;
            }
            ++m_pos;
            return value;
        }
        if (c == QLatin1Char('$') || (c.unicode() >= 64 && c.unicode() <= 90))
            return function();
        // Anything else reads as 0 and stops the reading here.
        return 0;
    }

    // Scans the number's characters first and converts them afterwards. A comma counts as a
    // decimal point, so 1,5 is 1.5, while a second point, as in 1.5.2, gives code 8.
    double number()
    {
        const qsizetype start = m_pos;
        while (isDigit(peek()))
            ++m_pos;
        if (isPoint(peek())) {
            ++m_pos;
            while (isDigit(peek()))
                ++m_pos;
        }
        if (peek() == QLatin1Char('E')) {
            ++m_pos;
            const QChar s = peek();
            if (s != QLatin1Char('+') && s != QLatin1Char('-') && !isDigit(s)) {
                EvalErrorCode = 8;
                return 0;
            }
            // Steps over the sign or the first exponent digit. 1E+ without a digit gets past this
            // scan and is refused with code 8 by the conversion below.
            ++m_pos;
            while (isDigit(peek()))
                ++m_pos;
        }
        if (isPoint(peek()) || peek() == QLatin1Char('E')) {
            EvalErrorCode = 8;
            return 0;
        }
        // The number's characters are all ASCII: read them without making
        // a string. Anything the quick reading does not take as a plain
        // normal value (or a zero written as zeros) goes the general way.
        const qsizetype length = m_pos - start;
        if (length > 0 && length < 64) {
            char buffer[64];
            bool zeroDigits = true;
            bool inExponent = false;
            for (qsizetype i = 0; i < length; ++i) {
                const char c = char(m_text.at(start + i).unicode());
                buffer[i] = c == ',' ? '.' : c;
                if (c == 'E')
                    inExponent = true;
                else if (!inExponent && c >= '1' && c <= '9')
                    zeroDigits = false;
            }
            double quick = 0;
            const auto [end, error] = std::from_chars(buffer, buffer + length, quick);
            if (error == std::errc() && end == buffer + length
                && (std::fpclassify(quick) == FP_NORMAL || (quick == 0 && zeroDigits)))
                return quick;
        }
        QString text = m_text.mid(start, m_pos - start);
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            EvalErrorCode = 8;
            return 0;
        }
        return value;
    }

    // A name's index in the table is its case number in the switch, so the two must change
    // together. The argument is a single factor: SQRT 9^2 is the square of 3, and a negative
    // argument needs parentheses, as in ABS(-3).
    double function()
    {
        static const char *const names[] = {"ABS",  "SQRT", "SQR",   "SIN",   "COS",     "TAN",  "ASIN",  "ACOS",
                                            "SEC",  "CSC",  "ATAN",  "LN",    "LOG",     "EXP",  "FACT",  "TRUNC",
                                            "RND",  "MOD10", "UNIFORM", "YEAR", "MONTH", "DAY", "NORMAL"};
        int found = -1;
        for (int i = 0; i < int(std::size(names)) && found < 0; ++i) {
            const QLatin1String name(names[i]);
            if (QStringView(m_text).mid(m_pos).startsWith(name)) {
                // Asking for a blank or "(" after the name keeps SQR from matching the start of
                // SQRT.
                const QChar after = m_pos + name.size() < m_text.size() ? m_text.at(m_pos + name.size()) : QChar();
                if (after == QLatin1Char(' ') || after == QLatin1Char('('))
                    found = i;
            }
        }
        if (found < 0) {
            qsizetype end = m_pos;
            if (end < m_text.size() && m_text.at(end) == QLatin1Char('$'))
                ++end;
            while (end < m_text.size()
                   && ((m_text.at(end) >= QLatin1Char('A') && m_text.at(end) <= QLatin1Char('Z'))
                       || (m_text.at(end) >= QLatin1Char('a') && m_text.at(end) <= QLatin1Char('z'))))
                ++end;
            EvalUnknownWord = m_text.mid(m_pos, end - m_pos);
            EvalErrorCode = 1;
            return 0;
        }
        m_pos += qsizetype(std::strlen(names[found]));
        Nest nest(*this);
        if (stopped())
            return 0;
        const double x = factor();
        // A missing argument leaves here, because the Safe functions below do not test for it
        // themselves.
        if (stopped() || isMissing(x))
            return x;
        switch (found) {
        case 0: return std::fabs(x);
        case 1: return x < 0 ? kMissing : std::sqrt(x);
        case 2: return finite(x * x);
        case 3: return finite(std::sin(x));
        case 4: return finite(std::cos(x));
        case 5: return SafeTan(x);
        case 6: return SafeArcSin(x);
        case 7: return SafeArcCos(x);
        case 8: return SafeSec(x);
        case 9: return SafeCsc(x);
        case 10: return std::atan(x);
        case 11: return x <= 0 ? kMissing : finite(std::log(x));
        case 12: return x <= 0 ? kMissing : finite(std::log(x) / std::log(10.0));
        case 13: return finite(std::exp(x));
        // The size test comes before the cast because a huge double does not fit into 64 bits. It
        // gives what Factorial would: 1 for a negative number, missing for a large one. The
        // fraction is dropped, so FACT(4.9) is 24.
        case 14: return std::fabs(x) > 1e6 ? (x < 0 ? 1.0 : kMissing) : Factorial(std::int64_t(std::trunc(x)));
        case 15: return std::trunc(x);
        // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives
        // 4.
        case 16: return std::nearbyint(x);
        case 17: return std::fmod(std::trunc(x), 10.0);
        case 18: {
            const double n = std::nearbyint(x);
            // n + 1 is formed in 32 bits, where 4294967295 would wrap to 0, so that number and
            // larger ones are refused.
            if (n < 0 || n >= double(std::numeric_limits<std::uint32_t>::max()))
                return kMissing;
            return RandomBelow(std::uint32_t(n) + 1u);
        }
        case 19:
        case 20:
        case 21: return x;
        default: return finite(x * NormalRandom());
        }
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    int m_depth = 0;
};

bool g_hasSpare = false;
double g_spare = 0;

// A uniform number in [0, 1) from the shared generator: its state after the
// update, over 2^32.
double uniformReal()
{
    RandomBelow(1);
    return double(RandomSeed) / 4294967296.0;
}

} // namespace

// The result has to be read together with the error globals. "2 3" returns 2 with code 0 and
// EvalErrorPos 2, whereas "(1" sets code 3 but leaves the position at 0. EvalUnknownWord is not
// cleared here, so it counts only with code 1.
double EvaluateExpression(const QString &text)
{
    EvalErrorCode = 0;
    EvalErrorPos = 0;
    // Counts the characters put in front of the given text, so that a position can be turned back.
    // ".5 )" is read as "0 + 0.5 ) "; reading stops at 8, and 8 - 5 = 3 is the place of the
    // bracket, counted from 0.
    int offset = 4;
    QString prepared;
    prepared.reserve(text.size() + 6);
    for (const QChar c : text)
        prepared += c >= QLatin1Char('a') && c <= QLatin1Char('z') ? c.toUpper() : c;
    if (prepared.startsWith(QLatin1Char('.')) || prepared.startsWith(QLatin1Char(','))) {
        prepared.prepend(QLatin1Char('0'));
        ++offset;
    } else if (prepared.startsWith(QLatin1Char('+'))) {
        prepared.remove(0, 1);
        --offset;
    }
    prepared.prepend(QLatin1String("0 + "));
    // function() accepts a name only when a blank or "(" follows, so a name at the very end needs
    // this blank.
    if (!prepared.endsWith(QLatin1Char(' ')))
        prepared += QLatin1Char(' ');
    Evaluator evaluator(prepared);
    const double value = evaluator.run();
    if (evaluator.position() < evaluator.size())
        EvalErrorPos = int(evaluator.position()) - offset;
    return value;
}

double SafeTan(double x)
{
    const long double c = std::cos(static_cast<long double>(x));
    if (std::fabs(c) < 1e-300L)
        return SystemMissingValue;
    return double(std::sin(static_cast<long double>(x)) / c);
}

double SafeSec(double x)
{
    const long double c = std::cos(static_cast<long double>(x));
    if (std::fabs(c) < 1e-300L)
        return SystemMissingValue;
    return double(1.0L / c);
}

double SafeCsc(double x)
{
    const long double s = std::sin(static_cast<long double>(x));
    if (std::fabs(s) < 1e-300L)
        return SystemMissingValue;
    return double(1.0L / s);
}

// Arguments of 1 and above give pi/2, those of -1 and below give -pi/2. Past these two tests 1 - v
// * v is positive, so the root and the division are defined.
double SafeArcSin(double x)
{
    const long double v = x;
    if (1.0L - v < 1e-300L)
        return std::numbers::pi / 2;
    if (v + 1.0L < 1e-300L)
        return -std::numbers::pi / 2;
    return double(std::atan(v / std::sqrt(1.0L - v * v)));
}

double SafeArcCos(double x)
{
    const long double v = x;
    if (std::fabs(v) > 1.0L)
        return SystemMissingValue;
    if (std::fabs(v) < 1e-300L)
        return std::numbers::pi / 2;
    // For a negative v the arctangent lies between -pi/2 and 0, and adding pi brings it into the
    // range of the arc cosine: -0.5 gives -1.0472 + 3.1416 = 2.0944.
    long double r = std::atan(std::sqrt(1.0L - v * v) / v);
    if (v < 0)
        r += std::numbers::pi_v<long double>;
    return double(r);
}

// Each accepted pair yields two deviates: one is returned, the other waits for the next call,
// which then draws no random numbers.
double NormalRandom()
{
    if (g_hasSpare) {
        g_hasSpare = false;
        return g_spare;
    }
    double u = 0, v = 0, s = 0;
    do {
        u = 2 * uniformReal() - 1;
        v = 2 * uniformReal() - 1;
        // Points on or outside the unit circle are drawn again, and so is the origin, where the
        // logarithm and the division have no value. With u = v = 0.5, s is 0.5, f about 1.665 and
        // both deviates about 0.833.
        s = u * u + v * v;
    } while (!(s > 0 && s < 1));
    const double f = std::sqrt(-2 * std::log(s) / s);
    g_spare = u * f;
    g_hasSpare = true;
    return v * f;
}

double Factorial(std::int64_t n)
{
    if (n <= 0)
        return 1;
    if (n > 170)
        return SystemMissingValue;
    double r = 1;
    for (std::int64_t i = 2; i <= n; ++i)
        r *= double(i);
    return r;
}
