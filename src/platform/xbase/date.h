#pragma once
// Dates of the table engine.
//
// A date is a day number: days since 30 December 1899 (day 0), the
// convention of the program's data layer; a date-time adds the time as a
// fraction of a day. The date format is the text form that date fields show
// and accept and that DTOC and CTOD use.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace xbase {

struct CivilDate
{
    int year = 0;
    int month = 0;
    int day = 0;
};

// Day number of a calendar date (proleptic Gregorian); no range check.
int dayNumber(int year, int month, int day);
CivilDate civilDate(int dayNumber);
bool isValidDate(int year, int month, int day);

// The compact form "CCYYMMDD" of D fields and DTOS; parsing gives nothing
// for anything but eight digits of a valid date.
std::string compactDate(int dayNumber);
std::optional<int> parseCompactDate(std::string_view text);

// Two-digit years fall in 1930 ... 2029.
constexpr int kTwoDigitYearFirst = 1930;
int expandTwoDigitYear(int yy);

// The engine's date format: the tokens MM, DD and CCYY or YY, joined by one
// separator "/", "-" or ".", in one of the orders month-day-year,
// year-month-day or day-month-year. The default is "MM/DD/CCYY".
class DateFormat
{
public:
    DateFormat();
    // The format for a text, or nothing when the text is no valid format.
    static std::optional<DateFormat> fromText(std::string_view text);

    const std::string &text() const { return m_text; }
    std::string format(int dayNumber) const;
    // The day of a text in this format; nothing for an invalid date. Day and
    // month may have one digit; a two-digit year is expanded with the window
    // above, a four-digit year is taken as it stands.
    std::optional<int> parse(std::string_view text) const;

private:
    enum class Order { MonthDayYear, YearMonthDay, DayMonthYear };
    Order m_order = Order::MonthDayYear;
    char m_separator = '/';
    bool m_century = true;
    std::string m_text = "MM/DD/CCYY";
};

// Local date and time, as DATE() and TIME() read them.
struct LocalDateTime
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

using Clock = std::function<LocalDateTime()>;
LocalDateTime systemClock();

} // namespace xbase
