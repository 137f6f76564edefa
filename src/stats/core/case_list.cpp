/*
 * Lists the cases of the open data file as text, with as many variables side by side as the page
 * width holds. Further variables go into further blocks, and each block reads the table again from
 * its first record. The shared CaseCount numbers the printed lines and also enforces the limit on
 * them. A stop request ends the current block and the whole listing.
 */
#include "stats/core/case_list.h"

#include "analysis/analysis_data.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "data/grid_display.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include <algorithm>

namespace {

// Each variable takes 11 characters, so a number that fits in the 10 places used by valueText
// keeps a blank before it.
constexpr int kColumn = 11;
constexpr std::int64_t kAllCases = 10000000;

// A missing number, whether absent or one of the two missing codes, gives an empty text, so its
// column stays blank but keeps its width.
QString valueText(const xbase::Table &table, int field)
{
    const xbase::Field &f = table.field(field);
    if (f.isNumeric()) {
        const auto value = table.getNumber(field);
        if (!value || *value == SystemMissingValue || *value == IntegerMissingValue)
            return {};
        // The decimals set for the variable win; a field beyond the end of that list uses the
        // decimals of the file.
        const int decimals = field < VarInfoList.count() ? VarInfoList[field].Decimal : f.decimals;
        return FormatNumberColumn(10, decimals, *value).trimmed();
    }
    if (f.type == 'M') {
        const QString text = QString::fromStdString(table.getText(field));
        // Only the first line of a memo is listed, since a line break would tear the table row
        // apart.
        const QString first = text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r')).trimmed();
        return first.isEmpty() ? QString() : QStringLiteral(" ") + first;
    }
    if (f.kind == xbase::FieldKind::Blob)
        return GridCellText(table, table.recno(), field, GridView::All);
    const QString text = QString::fromStdString(table.getText(field)).trimmed();
    return text.isEmpty() ? QString() : QStringLiteral(" ") + text;
}

} // namespace

ListCasesResult RunListCases(const ListCasesInput &input, QStringList &lines)
{
    ListCasesResult result;
    xbase::Table &table = RequireAnalysisTable();
    const int width = std::clamp(input.width, 80, 2000);
    // Four characters are kept for the case number. A width of 80 gives 76 / 11, so 6 variables to
    // a block; 8 variables then make blocks of 6 and 2.
    const int perBlock = (width - 4) / kColumn;
    const std::int64_t toPrint = input.all ? kAllCases : std::max<std::int64_t>(0, input.nbCases);
    // The shorter of the two lists sets the count, so k is a valid index in both.
    const int count = static_cast<int>(std::min<std::size_t>(input.names.size(), input.fields.size()));
    // All fields are checked before the first line is written, so a bad one leaves no
    // half-finished listing.
    for (int k = 0; k < count; ++k) {
        const int field = input.fields[static_cast<std::size_t>(k)];
        if (field < 0 || field >= table.fieldCount())
            throw AnalysisError(GetIntlString(744) + QStringLiteral(": ") + input.names[k]);
    }
    const QString rule = RepeatChar(QChar(0x2014), width);
    DataPassProgress progress;
    for (int a = 0; a < count && !result.stopped; a += perBlock) {
        const int b = std::min(a + perBlock, count);
        CaseCount = 0;
        lines << QString();
        QString heading = QStringLiteral("CASE");
        for (int k = a; k < b; ++k)
            heading += PadRightJustify(input.names[k], kColumn);
        lines << heading << QString();
        // From here CaseCount is the number of the next line to print, and it starts at 1 again
        // for each block.
        CaseCount = 1;
        table.first();
        for (; !table.eof() && CaseCount <= toPrint; table.next()) {
            if (StopRequested) {
                result.stopped = true;
                break;
            }
            ++result.records;
            const int w = GetCaseWeight();
            if (w > 0) {
                QString values;
                for (int k = a; k < b; ++k)
                    values += PadRightJustify(valueText(table, input.fields[static_cast<std::size_t>(k)]), kColumn);
                for (int i = 0; i < w && CaseCount <= toPrint; ++i) {
                    lines << PadRightJustify(QString::number(CaseCount), 4) + values;
                    ++CaseCount;
                }
            }
            progress.tick(CaseCount);
        }
        lines << rule;
    }
    progress.finish(CaseCount);
    // Leaves the table on its first record rather than at the end of the pass.
    table.first();
    return result;
}
