#pragma once
// Numbers to text and back, always with "." and never by the locale.
// Internal to the table engine.
#include <optional>
#include <string>
#include <string_view>

namespace xbase::detail {

// x with exactly `decimals` digits after the point. Rounding is half away
// from zero on the shortest decimal form of x, so 2.675 gives "2.68" as a
// person expects. Empty for infinities and NaN.
std::string formatFixed(double x, int decimals);

// The shortest text that reads back as x ("0.1", "1234.5", "1e+300").
std::string formatShortest(double x);

// The whole text (surrounding blanks allowed) as a number: optional sign,
// digits with an optional ".", an optional exponent.
std::optional<double> parseNumber(std::string_view text);

// The text of an N or F field: blanks around a plain decimal number. Short
// numbers take an exact fast path; anything else goes to parseNumber().
bool parseFieldNumber(std::string_view text, double &value);
// The same for a field inside a record, faster: the 16 bytes before the
// field's end must be readable (a field ending 16 or more bytes into its
// record, or any field of a record in the mapped file, which the header or
// the previous record precedes).
bool parseFieldNumberInRecord(const char *field, std::size_t width, double &value);

// The longest number at the start of the text after leading blanks; 0 when
// there is none (the xBase VAL rule).
double parseLeadingNumber(std::string_view text);

} // namespace xbase::detail
