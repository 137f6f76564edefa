#include "data/grid_display.h"

#include "core/text_format.h"
#include "data/value_label_text.h"
#include "data/restructure.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "core/shared_state.h"

#include <cmath>
#include <cstdio>

bool ShowValueLabels = false;

namespace {

constexpr int kSignificantDigits = 10;

const VariableInfo *infoAt(int field)
{
    return field >= 0 && field < VarInfoList.count() ? &VarInfoList[field] : nullptr;
}

// Fixed notation with `decimals` decimals of the value rounded to ten
// significant digits; exponent form when the integer part has more.
QString fixedText(double value, int decimals)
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
