#include "data/grid_display.h"

#include "core/text_format.h"
#include "data/value_label_text.h"
#include "data/restructure.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "core/shared_state.h"

#include <charconv>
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

// fixedTextGeneral()'s characters, written without snprintf, strtod or a
// QString: the search walks format millions of cells. Returns the length,
// or -1 where only the general form gives the same text: exponent form
// (integer parts of ten digits and more), many decimals, and ties, which
// QString::number() rounds away from zero where std::to_chars() rounds to
// even.
int fixedDigits(double value, int decimals, char *out, std::size_t size)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > kFastDecimals || !(std::fabs(value) < 1e9))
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
