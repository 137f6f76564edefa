// Report columns. Numbers are rounded once, half away from zero, judged on
// the exact binary value of the double (so 0.125 gives .13 but 2.675, which
// is stored just below the tie, gives 2.67), at the number of decimals that
// fits the column. printf and std::format round exact ties to even and are
// not used for the digits.
#include "core/report_columns.h"

#include "core/shared_state.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// A non-negative decimal number: digits, most significant first, the last of
// which stands for 10^lowPower.
struct DecimalDigits
{
    std::string digits;
    int lowPower = 0;

    int topPower() const { return lowPower + static_cast<int>(digits.size()) - 1; }

    int digitAt(int power) const
    {
        if (power > topPower() || power < lowPower)
            return 0;
        return digits[static_cast<std::size_t>(topPower() - power)] - '0';
    }

    // Power of the first non-zero digit, INT_MIN for zero.
    int leadingPower() const
    {
        const auto i = digits.find_first_not_of('0');
        return i == std::string::npos ? INT_MIN : topPower() - static_cast<int>(i);
    }
};

// The exact decimal expansion of a finite non-negative double. A double with
// binary exponent e has no bits below 2^(e - 53), so that many decimals are
// exact; subnormals need at most 1074.
DecimalDigits exactDecimal(double value)
{
    int binaryExponent = 0;
    std::frexp(value, &binaryExponent);
    const int precision = std::clamp(53 - binaryExponent, 0, 1074);
    char buffer[1500];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    const std::string text(buffer, result.ptr);
    const auto dot = text.find('.');
    if (dot == std::string::npos)
        return {text, 0};
    const std::string fraction = text.substr(dot + 1);
    return {text.substr(0, dot) + fraction, -static_cast<int>(fraction.size())};
}

// value rounded half away from zero to a multiple of 10^power.
DecimalDigits roundAt(const DecimalDigits &value, int power)
{
    DecimalDigits out;
    out.lowPower = power;
    for (int p = std::max(value.topPower(), power); p >= power; --p)
        out.digits += static_cast<char>('0' + value.digitAt(p));
    if (value.digitAt(power - 1) >= 5) {
        auto i = static_cast<int>(out.digits.size()) - 1;
        while (i >= 0 && out.digits[static_cast<std::size_t>(i)] == '9')
            out.digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            out.digits.insert(out.digits.begin(), '1');
        else
            ++out.digits[static_cast<std::size_t>(i)];
    }
    return out;
}

// "1.234568E+07": significant digits, the decimal separator, E, a sign and
// at least two exponent digits.
QString exponentText(const DecimalDigits &exact, int significant, const QString &point)
{
    const int lead = exact.leadingPower();
    const DecimalDigits rounded = roundAt(exact, lead - significant + 1);
    const int roundedLead = rounded.leadingPower();
    QString mantissa;
    for (int i = 0; i < significant; ++i) {
        mantissa += QChar('0' + rounded.digitAt(roundedLead - i));
        if (i == 0 && significant > 1)
            mantissa += point;
    }
    return mantissa + QStringLiteral("E") + (roundedLead < 0 ? QChar('-') : QChar('+'))
        + QString::number(std::abs(roundedLead)).rightJustified(2, QChar('0'));
}

// Integer digits grouped by three, then exactly `decimals` decimals.
QString fixedText(const DecimalDigits &rounded, int decimals, const QString &point, const QString &group)
{
    const int top = std::max(rounded.leadingPower(), 0);
    QString text;
    for (int p = top; p >= 0; --p) {
        text += QChar('0' + rounded.digitAt(p));
        if (p > 0 && p % 3 == 0)
            text += group;
    }
    if (decimals > 0) {
        text += point;
        for (int p = -1; p >= -decimals; --p)
            text += QChar('0' + rounded.digitAt(p));
    }
    return text;
}

} // namespace

QString FormatNumberColumnExact(int width, int decimals, double x)
{
    const int d = std::max(0, std::min(decimals, width - 2));
    if (!std::isfinite(x) || x == SystemMissingValue)
        return QString(std::max(width, 0), QChar(' '));
    const QLocale locale;
    const QString point = locale.decimalPoint();
    const int significant = std::max(width, 1);
    const DecimalDigits exact = exactDecimal(std::fabs(x));
    const int lead = exact.leadingPower();
    QString text;
    // More integer digits than the column is wide: exponent form, printed
    // whole (cutting characters from its end would drop the exponent).
    const int wholePower = lead == INT_MIN ? -d : std::max(-d, lead - significant + 1);
    const int wholeLead = roundAt(exact, wholePower).leadingPower();
    if (wholeLead != INT_MIN && wholeLead + 1 > significant) {
        text = (x < 0 ? QStringLiteral("-") : QString()) + exponentText(exact, significant, point);
    } else {
        // The most decimals (up to d) whose text leaves one leading blank,
        // each try rounded anew from the exact value: cutting the digits of
        // a text rounded at more decimals would print a wrong last digit.
        for (int k = d; k >= 0; --k) {
            const DecimalDigits rounded = roundAt(exact, -k);
            const bool negative = x < 0 && rounded.leadingPower() != INT_MIN; // no "-" on a value that rounds to 0
            text = (negative ? QStringLiteral("-") : QString()) + fixedText(rounded, k, point, locale.groupSeparator());
            if (StripLeadingZero && std::fabs(x) < 1) {
                const auto at = text.indexOf(QStringLiteral("0") + point);
                if (at >= 0)
                    text.remove(at, 1);
            }
            if (text.size() <= width - 1)
                break;
        }
    }
    // A number that does not fit even without decimals is printed whole,
    // still after one blank, so that it never runs into its neighbour.
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QChar(' ')));
    else
        text.prepend(QChar(' '));
    return text;
}

namespace {

// Powers of ten a double holds exactly.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kMostFastDecimals = 15;

// Power of two of the lowest set bit of a finite, non-zero, non-negative double.
int lowestBitPower(double value)
{
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent); // value = mantissa 2^exponent
    const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    return exponent - 53 + std::countr_zero(bits);
}

// The common case of FormatNumberColumn without the exact expansion: a value
// whose integer part fits the column (so never the exponent form), at most 15
// decimals, and single-character separators. std::to_chars rounds the exact
// binary value to nearest, which agrees with half away from zero everywhere
// except on an exact tie. A double lies on a tie at k decimals only when its
// lowest set bit is 2^-(k+1) (its exact expansion then has k + 1 decimals,
// the last a 5), so such values are left to the exact path. False when the
// value is not handled here.
bool formatCommonNumber(int width, int d, double x, QString &out)
{
    const double magnitude = std::fabs(x);
    const int significant = std::max(width, 1);
    if (d > kMostFastDecimals || !(magnitude < kPowersOfTen[std::min(significant - 1, kMostFastDecimals)]))
        return false;
    if (magnitude != 0) {
        const int low = lowestBitPower(magnitude);
        if (low <= -1 && low >= -(d + 1))
            return false;
    }
    const QLocale locale;
    const QString pointText = locale.decimalPoint();
    const QString groupText = locale.groupSeparator();
    if (pointText.size() != 1 || groupText.size() != 1)
        return false;
    const char16_t point = pointText.front().unicode();
    const char16_t group = groupText.front().unicode();

    char16_t text[64];
    int length = 0;
    // The most decimals (up to d) whose text leaves one leading blank, each
    // rounded anew from the value, as on the exact path.
    for (int k = d; k >= 0; --k) {
        char digits[48];
        const auto result = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, k);
        const int count = static_cast<int>(result.ptr - digits);
        const int integerCount = k > 0 ? count - k - 1 : count;
        bool zero = true;
        for (int i = 0; i < count; ++i)
            zero = zero && (digits[i] == '0' || digits[i] == '.');
        length = 0;
        if (x < 0 && !zero) // no "-" on a value that rounds to 0
            text[length++] = u'-';
        // StripLeadingZero drops the 0 of "0." (the integer part of |x| < 1
        // is a single digit, and only a 0 is dropped).
        const bool strip = StripLeadingZero && magnitude < 1 && k > 0 && digits[0] == '0';
        if (!strip) {
            for (int i = 0; i < integerCount; ++i) {
                text[length++] = static_cast<char16_t>(digits[i]);
                const int power = integerCount - 1 - i;
                if (power > 0 && power % 3 == 0)
                    text[length++] = group;
            }
        }
        if (k > 0) {
            text[length++] = point;
            for (int i = integerCount + 1; i < count; ++i)
                text[length++] = static_cast<char16_t>(digits[i]);
        }
        if (length <= width - 1)
            break;
    }
    const int blanks = std::max(width - length, 1);
    out.resize(blanks + length);
    QChar *data = out.data();
    std::fill(data, data + blanks, QChar(u' '));
    std::copy(text, text + length, data + blanks);
    return true;
}

} // namespace

QString FormatNumberColumn(int width, int decimals, double x)
{
    const int d = std::max(0, std::min(decimals, width - 2));
    if (!std::isfinite(x) || x == SystemMissingValue)
        return QString(std::max(width, 0), QChar(' '));
    QString text;
    if (formatCommonNumber(width, d, x, text))
        return text;
    return FormatNumberColumnExact(width, decimals, x);
}

QString FormatNumberKeepZero(int width, int decimals, double x)
{
    struct Restore
    {
        bool saved = StripLeadingZero;
        ~Restore() { StripLeadingZero = saved; }
    } restore;
    StripLeadingZero = false;
    return FormatNumberColumn(width, decimals, x);
}

QString PadLeftJustify(const QString &text, int width)
{
    if (width <= 0)
        return {};
    QString s = text;
    if (s.size() < width)
        s.append(QString(width - s.size(), QChar(' ')));
    return s.left(width);
}

QString PadCenter(const QString &text, int width)
{
    if (width <= 0)
        return {};
    QString s = text;
    while (s.size() < width) {
        s.prepend(QChar(' '));
        if (s.size() < width)
            s.append(QChar(' '));
    }
    return s.left(width);
}

QString PadRightJustify(const QString &text, int width)
{
    if (width <= 0)
        return {};
    QString s = text;
    if (s.size() < width)
        s.prepend(QString(width - s.size(), QChar(' ')));
    return s.left(width);
}
