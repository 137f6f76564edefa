#include "data/grid_display.h"

#include "core/text_format.h"
#include "data/value_label_text.h"
#include "data/restructure.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "core/shared_state.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>

bool ShowValueLabels = false;

namespace {

constexpr int kSignificantDigits = 10;
// Decimals fixedDigits() writes itself; more take the general form.
constexpr int kFastDecimals = 17;

const VariableInfo *infoAt(int field)
{
    return field >= 0 && field < VarInfoList.count() ? &VarInfoList[field] : nullptr;
}

// Fixed notation with `decimals` decimals of the value rounded to ten
// significant digits; exponent form when the integer part has more. The
// general form, taken whenever fixedDigits() cannot answer.
QString fixedTextGeneral(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    if (value != 0 && std::floor(std::log10(std::fabs(value))) + 1 > kSignificantDigits)
        return QString::number(value, 'E', kSignificantDigits - 1);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, value);
    const double rounded = std::strtod(buffer, nullptr);
    return QString::number(rounded, 'f', decimals);
}

// True when `value` lies exactly halfway between two numbers of `decimals`
// decimals. A double m * 2^e with m odd and e < 0 has exactly -e decimals
// and its last one is 5, so that is the only case.
bool isDecimalTie(double value, int decimals)
{
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    if (mantissa == 0)
        return false;
    exponent -= 53;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        ++exponent;
    }
    return exponent == -(decimals + 1);
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kWholePowersOfTen[] = {1ULL,
                                               10ULL,
                                               100ULL,
                                               1000ULL,
                                               10000ULL,
                                               100000ULL,
                                               1000000ULL,
                                               10000000ULL,
                                               100000000ULL,
                                               1000000000ULL,
                                               10000000000ULL};

// Most cells hold numbers typed or read with few digits. When `magnitude`
// (0 < magnitude < 1e9) is the double nearest to digits / 10^scale with
// digits below 10^10, rounding it to ten significant digits gives it back
// unchanged, and its decimals are those of `digits`.
bool shortDecimal(double magnitude, std::uint64_t &digits, int &scale)
{
    // Every power up to 1e22 is exact, so the quotient below is the
    // double nearest to the decimal.
    int n = 0;
    while (n < 22 && magnitude * kPowersOfTen[n] < 1e9)
        ++n;
    const double whole = std::nearbyint(magnitude * kPowersOfTen[n]);
    if (!(whole < 1e10) || whole / kPowersOfTen[n] != magnitude)
        return false;
    digits = static_cast<std::uint64_t>(whole);
    scale = n;
    return true;
}

// Writes `magnitude` = digits / 10^scale with `decimals` decimals by
// integer arithmetic; -1 at an exact half, left to the general rounding.
// The double differs from the decimal by less than 1.2e-16 of it: with
// decimals >= scale that shows only when magnitude * 10^decimals reaches
// about 4e15; with fewer, only at a half.
int shortDecimalDigits(bool negative, double magnitude, std::uint64_t digits, int scale, int decimals, char *out,
                       char *end)
{
    std::uint64_t shown = digits;
    int zeros = 0;  // decimals written after `shown`
    if (decimals >= scale) {
        if (!(magnitude * kPowersOfTen[decimals] < 1e15))
            return -1;
        zeros = decimals - scale;
    } else if (scale - decimals > 10) {
        shown = 0;  // below half a unit: digits < 10^10
    } else {
        const std::uint64_t unit = kWholePowersOfTen[scale - decimals];
        const std::uint64_t rest = digits % unit;
        shown = digits / unit;
        if (rest * 2 == unit)
            return -1;
        if (rest * 2 > unit)
            ++shown;
    }
    char whole[24];
    const auto written = std::to_chars(whole, whole + sizeof whole, shown);
    const int length = static_cast<int>(written.ptr - whole);
    const int fraction = decimals - zeros;  // decimals taken from `shown`
    char *p = out;
    if (end - p < length + decimals + 3)
        return -1;
    if (negative)
        *p++ = '-';
    if (length <= fraction) {
        *p++ = '0';
        *p++ = '.';
        for (int i = length; i < fraction; ++i)
            *p++ = '0';
        p = std::copy(whole, whole + length, p);
    } else {
        p = std::copy(whole, whole + length - fraction, p);
        if (decimals > 0) {
            *p++ = '.';
            p = std::copy(whole + length - fraction, whole + length, p);
        }
    }
    for (int i = 0; i < zeros; ++i)
        *p++ = '0';
    return static_cast<int>(p - out);
}

// fixedTextGeneral()'s characters, written without snprintf, strtod or a
// QString: the search walks format millions of cells. Returns the length,
// or -1 where only the general form gives the same text: exponent form
// (integer parts of ten digits and more), many decimals, and ties, which
// QString::number() rounds away from zero where std::to_chars() rounds to
// even.
int fixedDigits(double value, int decimals, char *out, std::size_t size)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > kFastDecimals || !(std::fabs(value) < 1e9)
        || size < kNumberTextSize)
        return -1;
    char *const end = out + size;
    if (value == 0) {
        // QString::number() writes no sign on a negative zero.
        char *p = out;
        *p++ = '0';
        if (decimals > 0) {
            *p++ = '.';
            for (int i = 0; i < decimals; ++i)
                *p++ = '0';
        }
        return static_cast<int>(p - out);
    }
    std::uint64_t digits = 0;
    int scale = 0;
    if (shortDecimal(std::fabs(value), digits, scale)) {
        const int length = shortDecimalDigits(value < 0, std::fabs(value), digits, scale, decimals, out, end);
        if (length >= 0)
            return length;
    }
    char scientific[32];
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, value,
                                       std::chars_format::scientific, kSignificantDigits - 1);
    if (written.ec != std::errc())
        return -1;
    double rounded = 0;
    if (std::from_chars(scientific, written.ptr, rounded).ec != std::errc())
        return -1;
    if (isDecimalTie(rounded, decimals))
        return -1;
    const auto fixed = std::to_chars(out, end, rounded, std::chars_format::fixed, decimals);
    if (fixed.ec != std::errc())
        return -1;
    return static_cast<int>(fixed.ptr - out);
}

QString fixedText(double value, int decimals)
{
    char buffer[kNumberTextSize];
    const int length = fixedDigits(value, decimals, buffer, sizeof buffer);
    if (length < 0)
        return fixedTextGeneral(value, decimals);
    return QString::fromLatin1(buffer, length);
}

bool isDouble(const xbase::Field &f)
{
    return f.kind == xbase::FieldKind::Float || f.kind == xbase::FieldKind::Currency;
}

void setNumberText(xbase::Table &table, int field, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        table.setNull(field);
        return;
    }
    double value = 0;
    if (!ReadDecimal(trimmed, value))
        throw xbase::Error("\"" + text.toStdString() + "\" is not a number (field " + table.field(field).name + ")");
    table.setNumber(field, value);
}

} // namespace

QString DoubleGetText(bool isNull, double value, int decimals, bool DisplayText)
{
    if (isNull)
        return {};
    if (DisplayText && value == SystemMissingValue)
        return {};
    return fixedText(value, decimals);
}

QString IntegerGetText(bool isNull, double value, bool DisplayText)
{
    if (isNull)
        return {};
    if (DisplayText && value == IntegerMissingValue)
        return {};
    return QString::number(static_cast<qint64>(value));
}

void DoubleSetText(xbase::Table &table, int field, const QString &Text)
{
    setNumberText(table, field, Text);
}

void IntegerSetText(xbase::Table &table, int field, const QString &Text)
{
    setNumberText(table, field, Text);
}

QString GridCellText(const xbase::Table &table, std::uint32_t recno, int field, GridView view)
{
    try {
        const xbase::Field &f = table.field(field);
        const VariableInfo *info = infoAt(field);
        if (f.type == 'M')
            return table.isMemoEmptyAt(recno, field) ? QStringLiteral("(Memo)") : QStringLiteral("(MEMO)");
        if (f.kind == xbase::FieldKind::Blob) {
            const bool empty = table.isMemoEmptyAt(recno, field);
            const bool picture = IsImageFieldAt(table, field, recno);
            if (!empty)
                return picture ? QStringLiteral("(IMAGE)") : QStringLiteral("(TEXT)");
            if (view == GridView::All)
                return picture ? QStringLiteral("(Image)") : QStringLiteral("(text)");
            return picture ? QStringLiteral("(image)") : QStringLiteral("(Text)");
        }
        if (isDouble(f)) {
            const auto value = table.getNumberAt(recno, field);
            return DoubleGetText(!value, value.value_or(0), info ? info->Decimal : f.decimals, true);
        }
        if (f.kind == xbase::FieldKind::Integer) {
            const auto value = table.getNumberAt(recno, field);
            if (!value || *value == IntegerMissingValue)
                return {};
            if (view == GridView::All && ShowValueLabels && info && !VarInfoList.labelsOf(field).isEmpty())
                return FormatValueOrLabel(field, *value);
            return IntegerGetText(false, *value, true);
        }
        return QString::fromStdString(table.getTextAt(recno, field));
    } catch (const std::exception &) {
        return {};
    }
}

QString GridEditText(const xbase::Table &table, std::uint32_t recno, int field)
{
    try {
        const xbase::Field &f = table.field(field);
        if (isDouble(f) || f.kind == xbase::FieldKind::Integer) {
            const auto value = table.getNumberAt(recno, field);
            if (f.kind == xbase::FieldKind::Integer)
                return IntegerGetText(!value, value.value_or(0), false);
            const VariableInfo *info = infoAt(field);
            return DoubleGetText(!value, value.value_or(0), info ? info->Decimal : f.decimals, false);
        }
        return QString::fromStdString(table.getTextAt(recno, field));
    } catch (const std::exception &) {
        return {};
    }
}

NumberCellFormat NumberCellFormatOf(const xbase::Table &table, int field)
{
    const xbase::Field &f = table.field(field);
    NumberCellFormat format;
    if (f.kind == xbase::FieldKind::Integer) {
        format.kind = NumberCellFormat::Kind::Integer;
    } else if (isDouble(f)) {
        format.kind = NumberCellFormat::Kind::Double;
        const VariableInfo *info = infoAt(field);
        format.decimals = info ? info->Decimal : f.decimals;
    }
    return format;
}

int NumberEditChars(const NumberCellFormat &format, double value, char *buffer, std::size_t size)
{
    switch (format.kind) {
    case NumberCellFormat::Kind::Double:
        return fixedDigits(value, format.decimals, buffer, size);
    case NumberCellFormat::Kind::Integer: {
        // IntegerGetText() writes the value cut to a whole number.
        if (!(std::fabs(value) < 9e18))
            return -1;
        const auto written = std::to_chars(buffer, buffer + size, static_cast<qint64>(value));
        return written.ec == std::errc() ? static_cast<int>(written.ptr - buffer) : -1;
    }
    case NumberCellFormat::Kind::None:
        break;
    }
    return -1;
}

void GridSetText(xbase::Table &table, int field, const QString &text)
{
    const xbase::Field &f = table.field(field);
    if (isDouble(f))
        DoubleSetText(table, field, text);
    else if (f.kind == xbase::FieldKind::Integer)
        IntegerSetText(table, field, text);
    else
        table.setText(field, text.toStdString());
}

QString FourDigitYears(const QString &format)
{
    QString result = format.toUpper();
    if (result.contains(QLatin1String("CCYY")))
        return result;
    if (result.contains(QLatin1String("YYYY")))
        return result.replace(QLatin1String("YYYY"), QLatin1String("CCYY"));
    return result.replace(QLatin1String("YY"), QLatin1String("CCYY"));
}
