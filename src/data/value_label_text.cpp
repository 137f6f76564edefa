/*
 * Turns a variable's numeric value into the text to show. GetValueLabel searches the label lines
 * and falls back on the variable's type only when there are none; FormatValueOrLabel formats the
 * number when that yields nothing. Both read VarInfoList and change nothing.
 */
#include "data/value_label_text.h"

#include "core/text_format.h"
#include "data/variable_info.h"
#include "core/report_columns.h"
#include "core/shared_state.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace {

const QString kSeparator = QStringLiteral(" = ");
constexpr int kMaxLabelLength = 255;

double lineValue(const QString &line, int separator)
{
    double value = 0;
    // A line whose left side is no number can match only SystemMissingValue.
    if (!ReadDecimal(QStringView(line).left(separator).trimmed(), value))
        return SystemMissingValue;
    return value;
}

QString labelText(const QString &line, int separator)
{
    // The cut comes before the apostrophes go, so the opening one counts towards the limit.
    QString label = line.mid(separator + kSeparator.size()).left(kMaxLabelLength);
    if (label.startsWith(QLatin1Char('\'')))
        label.remove(0, 1);
    if (label.endsWith(QLatin1Char('\'')))
        label.chop(1);
    return label;
}

const QDate kDayZero(1899, 12, 30);

} // namespace

QString GetValueLabel(int Index, double Value)
{
    if (Index < 0 || Index >= VarInfoList.count())
        return {};
    const VariableInfo &info = VarInfoList[Index];
    if (IsTextType(info.VarType))
        return {};
    const QStringList &lines = VarInfoList.labelsOf(Index);
    for (const QString &line : lines) {
        const int separator = line.indexOf(kSeparator);
        if (separator < 0)
            continue;
        if (lineValue(line, separator) == Value)
            return labelText(line, separator);
    }
    // A labelled variable without a matching line gets no type-based text, so a logical one shows
    // its number.
    if (!lines.isEmpty())
        return {};
    switch (info.VarType) {
    case ftBoolean:
        return Value == 1 ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
        // The bound keeps the day count well inside the integer range.
        if (!std::isfinite(Value) || std::fabs(Value) > 3e6)
            return {};
        return QLocale().toString(kDayZero.addDays(static_cast<qint64>(std::floor(Value))), QLocale::ShortFormat);
    case ftTime: {
        if (!std::isfinite(Value))
            return {};
        // Only the part of the day counts: 1.75 gives 0.75, or 64800000 ms, which is 18:00.
        const double fraction = Value - std::floor(Value);
        return QLocale().toString(QTime(0, 0).addMSecs(static_cast<int>(std::lround(fraction * 86400000.0))),
                                  QLocale::ShortFormat);
    }
    default:
        return {};
    }
}

QString FormatValueOrLabel(int Index, double Value)
{
    if (Value == 9999999999.0)
        return {};
    const QString label = GetValueLabel(Index, Value);
    if (!label.isEmpty())
        return label;
    const int decimals = Index >= 0 && Index < VarInfoList.count() ? VarInfoList[Index].Decimal : 0;
    return FormatNumberKeepZero(10, decimals, Value).trimmed();
}
