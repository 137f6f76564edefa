#pragma once
// Small routines that shape texts and numbers for report lines, chart axes,
// exported markup and table settings.
//
// Conventions: trimming removes space characters only (tabs stay); report
// numbers are padded, never cut; rule lines use the em dash. Numbers are
// read without regard to the locale: "," and "." both stand for the decimal
// point where users may type either, and std::from_chars does the reading.
// Report numbers keep the report columns' separators (the locale's).
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>

// ---- Text -----------------------------------------------------------------

void TrimBlanksInPlace(QString &text);
QString TrimBlanks(const QString &text);
// Count copies of ch (none for a count below 1).
QString RepeatChar(QChar ch, int count);
// The integer right-justified in width characters; a wider number is not cut.
QString IntToStrWidth(std::int64_t value, int width);
void ConcatText(QString &text, const QString &tail);
QString IfThenText(bool flag, const QString &a, const QString &b);
// Replaces every occurrence, with regard to case.
void ReplaceAllIn(QString &text, const QString &oldText, const QString &newText);
inline constexpr std::uint8_t MaxByte(std::uint8_t a, std::uint8_t b) { return a > b ? a : b; }
inline constexpr std::uint8_t MinByte(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }
// Field n (from 1) of a tab-separated line; empty when there are fewer.
QString GetTabField(const QString &line, int n);
// Bit 0..15 of a flag word; other bits are ignored (and read as not set).
void SetFlagBit(std::uint16_t &flags, int bit, bool on);
bool IsFlagBitSet(std::uint16_t flags, int bit);
// A line of em dashes as wide as the report line width preference.
QString MakeRuleLine();
// Text for XML and HTML: & ' " > < escaped, CR LF as "<br/>", every
// character above code 128 as one "&#code;", and the control characters
// XML 1.0 forbids (below 32 except tab, LF and CR, and unpaired surrogates)
// dropped.
QString HtmlEscape(const QString &text);
// Ten characters drawn from the program's random generator, for the hidden
// key of new cases.
QString RandomRecordKey();
// Removes the link spans <LK>...</LK>, turns control characters into
// blanks, counts the words (runs of letters, digits and "$") and gives the
// trimmed rest.
void CountWordsWithoutLinks(const QString &text, int &count, QString &cleaned);
// A spreadsheet range "B3:AA10" as zero-based rows and columns (2, 1, 9,
// 26). False for anything else, and for a last column beyond IV.
bool ParseCellRange(const QString &range, int &firstRow, int &firstCol, int &lastRow, int &lastCol);
// The name a file manager shows for a file or folder: its last component;
// the path itself when it does not exist.
QString ShellDisplayName(const QString &path);
// The path rebuilt from the display names of its components.
QString GetDisplayPath(const QString &path);
// The first line of "info.lnk" in the program folder; empty when there is none.
QString ReadInfoLink();

// ---- Numbers to text (report columns) ------------------------------------

// The report column with the zero before the decimal separator kept.
QString FormatNumberNoZeroStrip(int width, int decimals, double x);
// The number (zero kept) left-justified in width.
QString FormatNumberLeft(int width, int decimals, double x);
// prefix + the number (zero kept), right-justified in width.
QString FormatPrefixedNumberRight(int width, int decimals, const QString &prefix, double x);
// As many decimals as needed (from minDecimals, below width - 2) to show x;
// scientific notation in width characters when even that is not enough.
QString FormatNumberAuto(int width, int minDecimals, double x);
// The shortest plain text of x: 150, 2.5E-3, -2, 1234567.5.
QString CompactNumberText(double x);

// ---- Text to numbers --------------------------------------------------------

// Every "," becomes ".".
QString NormalizeDecimalPoint(const QString &text);
// Reads a decimal number with "." or "," as the point, leading blanks
// allowed, nothing after it. errorPos is 0 on success, else the position
// (from 1) where reading failed.
void ValDecimal(const QString &text, double &value, int &errorPos);
// The same, true on success.
bool ReadDecimal(QStringView text, double &value);
// The same over ASCII bytes (any other byte fails), for parsers of files.
bool ReadDecimal(std::string_view text, double &value);
// An integer: optional blanks, a sign and digits, nothing after them.
bool ReadInteger(QStringView text, int &value);
// The number, or SystemMissingValue when the text is none.
double ParseNumberOrMissing(const QString &text);

// ---- Numbers ------------------------------------------------------------------

// |x| raised to p as exp(p ln|x|); 0 for x = 0.
double AbsPower(double p, double x);
// AbsPower(n, x), negative for a negative x and an odd n.
double IntegerPower(int n, double x);
// The smallest integer not below x / y; std::range_error when that is no int.
int CeilDiv(double x, double y);
// The power of ten of |x|: 5 gives 1, 10 gives 1, 50 gives 2, 1 gives 0,
// 0.5 gives -1; 0 gives 1.
int DecimalExponent(double x);
// The whole part of max - min, divided by 10.
double AxisGap(double min, double max);
// Widens min..max to `steps` steps of 1, 2 or 5 times a power of ten.
void NiceAxisRange(double &min, double &max, int steps);
