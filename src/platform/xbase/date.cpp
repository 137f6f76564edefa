/*
 * Converts between day numbers, calendar dates and date texts, and reads the local clock. Texts
 * are written by splitting a day number with civilDate and padding the parts; they are read by
 * cutting out digit groups, checking them with isValidDate and only then calling dayNumber, which
 * checks nothing itself. A DateFormat gets its order, separator and year width together in
 * fromText, and format and parse both follow that order and separator.
 */
#include "platform/xbase/date.h"

#include <charconv>
#include <ctime>

namespace xbase {

namespace {
// Days from 1970-01-01 to a civil date and back (the well-known era-based
// algorithm for the proleptic Gregorian calendar).
long daysFromCivil(long y, unsigned m, unsigned d)
{
    // January and February count as months of the year before, which puts the leap day at the end
    // of the shifted year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down first to get the floor and
    // keep yoe within 0 to 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: for 1 January m + 9 is 10, and (153 * 10 + 2) / 5 gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

constexpr long kUnixEpochDay = 25569; // day number of 1970-01-01

// Digits are checked first because from_chars would take a minus sign; a number too large for int
// also returns false.
bool readInt(std::string_view s, int &out)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc();
}

// The width counts digits only: -5 at width 4 becomes "-0005", and longer values are not cut.
void appendPadded(std::string &out, int value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0)
        out += '-';
    for (int i = static_cast<int>(digits.size()); i < width; ++i)
        out += '0';
    out += digits;
}
} // namespace

int dayNumber(int year, int month, int day)
{
    return static_cast<int>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kUnixEpochDay);
}

CivilDate civilDate(int dayNumberValue)
{
    long z = static_cast<long>(dayNumberValue) - kUnixEpochDay + 719468;
    // Floor division again, so that days before the first era still give a doe from 0 to 146096.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. For the last day of an era, 146096 - 100 + 4
    // - 1 = 145999, which gives year 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Undoes the shift: mp 10 and 11 are January and February, which belong to the next calendar
    // year.
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool isValidDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = kDays[month - 1];
    // Century years are leap years only when divisible by 400: 2000 has a 29 February, 1900 has
    // none.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        last = 29;
    return day <= last;
}

std::string compactDate(int day)
{
    const CivilDate c = civilDate(day);
    std::string out;
    appendPadded(out, c.year, 4);
    appendPadded(out, c.month, 2);
    appendPadded(out, c.day, 2);
    return out;
}

std::optional<int> parseCompactDate(std::string_view text)
{
    int y = 0, m = 0, d = 0;
    // The length test comes first, so the substr calls stay inside the text.
    if (text.size() != 8 || !readInt(text.substr(0, 4), y) || !readInt(text.substr(4, 2), m)
        || !readInt(text.substr(6, 2), d) || !isValidDate(y, m, d))
        return std::nullopt;
    return dayNumber(y, m, d);
}

int expandTwoDigitYear(int yy)
{
    const int century = kTwoDigitYearFirst / 100 * 100;       // 1900
    const int year = century + yy;
    // 30 gives 1930 and stays; 29 gives 1929, below the window, and becomes 2029.
    return year < kTwoDigitYearFirst ? year + 100 : year;
}

DateFormat::DateFormat() = default;

// Compares the upper-cased text with each combination of separator, year width and order, so
// "mm-dd-yy" matches and is kept as "MM-DD-YY". Mixed separators match nothing.
std::optional<DateFormat> DateFormat::fromText(std::string_view text)
{
    std::string upper(text);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (char sep : {'/', '-', '.'}) {
        const std::string s(1, sep);
        for (bool century : {true, false}) {
            const std::string year = century ? "CCYY" : "YY";
            const struct {
                Order order;
                std::string text;
            } candidates[] = {
                {Order::MonthDayYear, "MM" + s + "DD" + s + year},
                {Order::YearMonthDay, year + s + "MM" + s + "DD"},
                {Order::DayMonthYear, "DD" + s + "MM" + s + year},
            };
            for (const auto &c : candidates) {
                if (c.text == upper) {
                    DateFormat f;
                    f.m_order = c.order;
                    f.m_separator = sep;
                    f.m_century = century;
                    f.m_text = c.text;
                    return f;
                }
            }
        }
    }
    return std::nullopt;
}

std::string DateFormat::format(int day) const
{
    const CivilDate c = civilDate(day);
    std::string year;
    // With a two-digit year the century is lost: 1925 is written as "25", which parse reads as
    // 2025.
    appendPadded(year, m_century ? c.year : c.year % 100, m_century ? 4 : 2);
    std::string month, dd;
    appendPadded(month, c.month, 2);
    appendPadded(dd, c.day, 2);
    const std::string s(1, m_separator);
    switch (m_order) {
    case Order::MonthDayYear:
        return month + s + dd + s + year;
    case Order::YearMonthDay:
        return year + s + month + s + dd;
    case Order::DayMonthYear:
        return dd + s + month + s + year;
    }
    return {};
}

std::optional<int> DateFormat::parse(std::string_view text) const
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        // The last part takes all the remaining text, so a surplus separator ends up in it and
        // readInt refuses it.
        const std::size_t p = i < 2 ? text.find(m_separator) : text.size();
        if (p == std::string_view::npos)
            return std::nullopt;
        parts[i] = text.substr(0, p);
        text.remove_prefix(i < 2 ? p + 1 : p);
    }
    std::string_view ys, ms, ds;
    switch (m_order) {
    case Order::MonthDayYear:
        ms = parts[0], ds = parts[1], ys = parts[2];
        break;
    case Order::YearMonthDay:
        ys = parts[0], ms = parts[1], ds = parts[2];
        break;
    case Order::DayMonthYear:
        ds = parts[0], ms = parts[1], ys = parts[2];
        break;
    }
    int y = 0, m = 0, d = 0;
    if (ms.size() > 2 || ds.size() > 2 || !readInt(ms, m) || !readInt(ds, d) || !readInt(ys, y))
        return std::nullopt;
    // The length of the year decides, not m_century: "5" becomes 2005 even in a CCYY format, while
    // three digits are refused.
    if (ys.size() <= 2)
        y = expandTwoDigitYear(y);
    else if (ys.size() != 4)
        return std::nullopt;
    if (!isValidDate(y, m, d))
        return std::nullopt;
    return dayNumber(y, m, d);
}

LocalDateTime systemClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace xbase
