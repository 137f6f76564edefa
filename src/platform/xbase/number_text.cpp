/*
 * Converts doubles to decimal text and back. Formatting takes the shortest digits that
 * std::to_chars yields and rounds them as characters. Field text passes down a ladder:
 * parseWindow() where SSE2 is there, then parseScalar(), then parseSlowly() around parseNumber();
 * a step that returns false leaves the text to the next one. parseLeadingNumber() stands apart,
 * since it finds the end of the number itself and answers 0 when there is no digit.
 */
#include "platform/xbase/number_text.h"

#include "platform/xbase/number_window.h"

#include "platform/xbase/text_util.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>


namespace xbase::detail {

// Works on the digits alone: 2.675 with 2 decimals gives digits "2675" and exponent 0, so 3 digits
// are kept, the next one is 5, and "267" becomes "268", split as "2.68".
std::string formatFixed(double x, int decimals)
{
    if (!std::isfinite(x))
        return {};
    if (decimals < 0)
        decimals = 0;
    const bool negative = std::signbit(x);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    // sci is "d.ddde+XX" or "de+XX"
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    int exponent = 0;
    {
        std::string_view e = sci.substr(ePos + 1);
        if (!e.empty() && e.front() == '+')
            e.remove_prefix(1);
        std::from_chars(e.data(), e.data() + e.size(), exponent);
    }
    // value = 0.digits * 10^(exponent + 1); keep the digits down to 10^-decimals.
    const long keep = static_cast<long>(exponent) + 1 + decimals;
    std::string kept;
    // A negative count means that x is below a tenth of the last decimal place, so nothing is kept
    // and the result is zero. At exactly 0 the first digit still decides: 0.06 with 1 decimal
    // keeps no digit, rounds on the 6 and ends as "0.1".
    if (keep >= 0) {
        kept = digits.substr(0, static_cast<std::size_t>(std::min<long>(keep, static_cast<long>(digits.size()))));
        while (static_cast<long>(kept.size()) < keep)
            kept += '0';
        const char roundDigit = keep < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(keep)] : '0';
        if (roundDigit >= '5') {
            int i = static_cast<int>(kept.size()) - 1;
            for (; i >= 0; --i) {
                if (kept[static_cast<std::size_t>(i)] == '9') {
                    kept[static_cast<std::size_t>(i)] = '0';
                } else {
                    ++kept[static_cast<std::size_t>(i)];
                    break;
                }
            }
            // The carry ran through nines only: 9.99 with 1 decimal turns "99" into "00" and needs
            // the new leading 1 for "10.0".
            if (i < 0)
                kept.insert(kept.begin(), '1');
        }
    }
    // kept is round(|x| * 10^decimals) as decimal digits.
    while (static_cast<int>(kept.size()) < decimals + 1)
        kept.insert(kept.begin(), '0');
    std::string intPart = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
    const std::string fracPart = kept.substr(kept.size() - static_cast<std::size_t>(decimals));
    const std::size_t firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
    // The sign is dropped when rounding leaves only zeros, so -0.001 with 2 decimals gives "0.00".
    const bool allZero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (negative && !allZero)
        out += '-';
    out += intPart;
    if (decimals > 0) {
        out += '.';
        out += fracPart;
    }
    return out;
}

std::string formatShortest(double x)
{
    if (!std::isfinite(x))
        return {};
    if (x == 0)
        x = 0; // no "-0"
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, res.ptr);
}

std::optional<double> parseNumber(std::string_view text)
{
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    // from_chars also reads "inf" and "nan"; numbers in tables never hold those.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be used up. "1-2" passes the character test above, but from_chars stops
    // at the minus and the text is refused.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {
bool parseSlowly(std::string_view text, double &value)
{
    const auto v = parseNumber(text);
    if (v)
        value = *v;
    return v.has_value();
}

// Blanks, an optional sign, digits with at most one point, blanks: the text
// a number field holds. Exact when there are at most 15 digits (below 2^53)
// and the scale is a power of ten a double holds exactly: one correctly
// rounded division, as the standard parser gives. False sends the text to
// parseNumber().
bool parseScalar(const char *q, const char *const end, double &value)
{
    // Numbers are right-aligned: skip blanks eight at a time first.
    for (uint64_t word; end - q >= 8; q += 8) {
        // The copy through memcpy lets the eight bytes start at an address that is not aligned.
        std::memcpy(&word, q, 8);
        if (word != 0x2020202020202020ull)
            break;
    }
    while (q < end && *q == ' ')
        ++q;
    bool negative = false;
    if (q < end && (*q == '-' || *q == '+'))
        negative = *q++ == '-';
    const char *const first = q;
    uint64_t mantissa = 0;
    while (q < end && static_cast<unsigned>(*q - '0') < 10)
        mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
    long digits = q - first;
    long scale = 0;
    if (q < end && *q == '.') {
        const char *const fraction = ++q;
        while (q < end && static_cast<unsigned>(*q - '0') < 10)
            mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
        scale = q - fraction;
        digits += scale;
    }
    while (q < end && *q == ' ')
        ++q;
    // The digits are counted, not limited, while they are read. A long run may wrap the unsigned
    // mantissa, but it is refused here before the mantissa is used. The limit of 15 also keeps the
    // scale inside kPowersOfTen. A blank field has no digits and leaves here too.
    if (q != end || digits == 0 || digits > 15)
        return false;
    // "-12.50" arrives as mantissa 1250 with scale 2, giving 12.5 before the sign is applied.
    value = static_cast<double>(mantissa) / kPowersOfTen[scale];
    if (negative)
        value = -value;
    return true;
}


} // namespace

bool parseFieldNumber(std::string_view text, double &value)
{
#if defined(__SSE2__)
    if (text.size() < 16) {
        // The window reads 16 bytes: copy a shorter text into one.
        char window[16];
        std::memset(window, ' ', sizeof window);
        // The text is set against the end of the window, so "12.50" fills bytes 11 to 15 with
        // blanks ahead of it.
        std::memcpy(window + 16 - text.size(), text.data(), text.size());
        if (parseWindow(window + 16 - text.size(), window + 16, value))
            return true;
        return parseScalar(text.data(), text.data() + text.size(), value) || parseSlowly(text, value);
    }
#endif
    return parseFieldNumberInRecord(text.data(), text.size(), value);
}

bool parseFieldNumberInRecord(const char *field, std::size_t width, double &value)
{
    const char *const end = field + width;
#if defined(__SSE2__)
    if (width <= 16) {
        if (parseWindow(field, end, value))
            return true;
    } else {
        // Wider fields: blanks ahead of the last 16 bytes.
        const char *q = field;
        while (q < end - 16 && *q == ' ')
            ++q;
        // Stopping earlier means that something other than a blank stands ahead of the last 16
        // bytes; the window would miss it, so the scalar parser takes the whole field.
        if (q == end - 16 && parseWindow(q, end, value))
            return true;
    }
#endif
    return parseScalar(field, end, value) || parseSlowly(std::string_view(field, width), value);
}

// Scans for the longest valid prefix first and converts only that: "12abc" gives 12, "-3.5 kg"
// gives -3.5, and "." gives 0 because it has no digit.
double parseLeadingNumber(std::string_view text)
{
    text = trimLeft(text);
    std::size_t i = 0;
    const auto digit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t mantissaStart = i;
    bool any = false;
    while (digit(i)) {
        ++i;
        any = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digit(i)) {
            ++i;
            any = true;
        }
    }
    if (!any)
        return 0;
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        // An "e" belongs to the number only when a digit follows it, so "5e+" ends after the 5.
        if (digit(j)) {
            while (digit(j))
                ++j;
            end = j;
        }
    }
    std::string_view number = text.substr(0, end);
    const bool negative = number.front() == '-';
    // from_chars accepts no leading plus, so either sign is cut off here and a minus is applied to
    // the result.
    number.remove_prefix(mantissaStart);
    double value = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range)
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (res.ec != std::errc())
        return 0;
    return negative ? -value : value;
}

} // namespace xbase::detail
