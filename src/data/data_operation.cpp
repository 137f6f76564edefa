/*
 * Supplies the frame for operations that compute values into a variable. DataOperationRefusal is
 * asked first, then a DataOperationScope is held during the pass while StoreNumber and StoreText
 * fill the cells. The two store functions call each other when a number goes into a text field or
 * a text into a numeric one, and turn engine errors into false so that the pass can go on. The
 * scope's constructor saves the state that its destructor puts back.
 */
#include "data/data_operation.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "data/case_editing.h"
#include "data/variable_info.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Puts a missing value into a field: NULL, or the code the field's readers
// take for missing where it cannot be NULL.
void storeMissing(xbase::Table &table, int field)
{
    const xbase::Field &f = table.field(field);
    if (f.nullable || f.kind == xbase::FieldKind::Text || f.kind == xbase::FieldKind::WideText
        || f.kind == xbase::FieldKind::Memo) {
        table.setNull(field);
    } else if (f.kind == xbase::FieldKind::Integer) {
        table.setNumber(field, IntegerMissingValue);
    } else if (f.type == 'B') {
        table.setNumber(field, SystemMissingValue);
    } else {
        // N, F, dates, logical: an empty cell reads as missing.
        table.setNull(field);
    }
}

// The first `count` characters of a UTF-8 text.
std::string_view leadingCharacters(std::string_view text, int count)
{
    // i counts bytes and characters counts whole characters, the first byte of each giving its
    // length. For "aéb" and a count of 2, i goes 1, then 3, so the cut falls after the "é" and not
    // inside it.
    std::size_t i = 0;
    int characters = 0;
    while (i < text.size() && characters < count) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        i += length;
        ++characters;
    }
    // A sequence broken off at the end of the text can carry i past it, hence the minimum.
    return text.substr(0, std::min(i, text.size()));
}

} // namespace

QString AccessRightRefusal(DataRight right)
{
    if (hasRight(right))
        return {};
    return QStringLiteral("Not allowed by the access rights of this file: ") + RightCaption(right);
}

bool TargetInActiveFilter(const QString &target)
{
    const DataSet &data = TheDataSet();
    // This is a plain substring search: a target AGE is also found in a filter that names only
    // WAGE, and the operation is refused.
    return data.IsFilterActive && !target.isEmpty() && data.FilterStr.contains(target, Qt::CaseInsensitive);
}

QString DataOperationRefusal(const QString &target, bool createsTarget)
{
    if (!TheDataSet().isOpen())
        return GetIntlString(26);
    QString refusal = AccessRightRefusal(DataRight::ModifyData);
    // The right to create variables is asked only once the right to modify has been granted, so
    // the text names the first right that is withheld.
    if (refusal.isEmpty() && createsTarget)
        refusal = AccessRightRefusal(DataRight::CreateVar);
    if (!refusal.isEmpty())
        return refusal;
    if (TargetInActiveFilter(target))
        return GetIntlString(980);
    if (createsTarget && VarInfoList.count() >= kMaxVariables)
        return GetIntlString(625);
    return {};
}

bool StoreNumber(xbase::Table &table, int field, double value)
{
    const xbase::Field &f = table.field(field);
    try {
        // NaN has to be caught here: each comparison with it is false, so it would slip through
        // the integer range check below.
        if (std::isnan(value) || value == SystemMissingValue) {
            storeMissing(table, field);
            return true;
        }
        switch (f.kind) {
        case xbase::FieldKind::Integer: {
            // The user chose an integer field: values are rounded into it,
            // halves to the even neighbour as everywhere in the program.
            const double r = std::nearbyint(value);
            // The range is tested after rounding, so 2147483647.4 still fits while 2147483647.5
            // rounds to 2147483648 and is refused. Rounding sends 2.5 to 2 and 3.5 to 4.
            if (r < -2147483648.0 || r > 2147483647.0)
                return false;
            table.setNumber(field, r);
            return true;
        }
        case xbase::FieldKind::Float:
        case xbase::FieldKind::Currency:
            table.setNumber(field, value);
            return true;
        case xbase::FieldKind::Logical:
            table.setLogical(field, value != 0);
            return true;
        case xbase::FieldKind::Date:
        case xbase::FieldKind::DateTime:
            table.setDate(field, value);
            return true;
        case xbase::FieldKind::Text:
        case xbase::FieldKind::WideText:
        case xbase::FieldKind::Memo:
            // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is written
            // as "0.3".
            return StoreText(table, field, QString::number(value, 'g', 15).toStdString());
        case xbase::FieldKind::Blob:
            return false;
        }
    } catch (const xbase::Error &) {
        return false;
    }
    return false;
}

bool StoreText(xbase::Table &table, int field, std::string_view text)
{
    const xbase::Field &f = table.field(field);
    try {
        switch (f.kind) {
        case xbase::FieldKind::Text:
        case xbase::FieldKind::WideText:
            table.setText(field, leadingCharacters(text, f.length));
            return true;
        case xbase::FieldKind::Memo:
            table.setText(field, text);
            return true;
        case xbase::FieldKind::Integer:
        case xbase::FieldKind::Float:
        case xbase::FieldKind::Currency: {
            const QString number = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
            if (number.isEmpty())
                return StoreNumber(table, field, SystemMissingValue);
            const double x = ParseNumberOrMissing(number);
            // The parser reports unreadable text by returning the missing value. Empty text was
            // dealt with above, so here that result means a refusal and not a missing cell.
            if (x == SystemMissingValue)
                return false;
            return StoreNumber(table, field, x);
        }
        case xbase::FieldKind::Date:
        case xbase::FieldKind::DateTime:
        case xbase::FieldKind::Logical:
            table.setText(field, text);
            return true;
        case xbase::FieldKind::Blob:
            return false;
        }
    } catch (const xbase::Error &) {
        return false;
    }
    return false;
}

QString StoreFailureText(std::int64_t count, const QString &name)
{
    return QString::number(count) + QStringLiteral(" value(s) could not be stored in ") + name;
}

DataOperationScope::DataOperationScope(const QString &target)
    : m_data(TheDataSet()), m_bulk(BulkUpdateActive), m_lastRepaint(std::chrono::steady_clock::now())
{
    // The earlier value is kept in m_bulk, so a scope opened inside another leaves the flag set
    // when it ends.
    BulkUpdateActive = true;
    xbase::Table &t = m_data.Table1;
    if (t.isOpen()) {
        try {
            // An edit still open is written before the pass starts moving through the records. If
            // that fails the edit is dropped and m_bookmark stays 0, which the destructor takes as
            // no record to return to.
            if (t.state() != xbase::Table::State::Browse)
                t.post();
            if (!t.eof() && !t.bof())
                m_bookmark = t.recno();
        } catch (const std::exception &) {
            t.cancel();
        }
    }
    if (m_data.hooks.currentColumn)
        m_column = m_data.hooks.currentColumn();
    if (m_data.IsSortActive && !target.isEmpty() && m_data.SortExp.contains(target, Qt::CaseInsensitive)) {
        // The flag is changed before SetQueryAndSort is called, here and in the destructor;
        // m_sortSuspended remembers that this scope did it, so a sort that was off already is not
        // switched on at the end.
        m_data.IsSortActive = false;
        m_sortSuspended = true;
        m_data.SetQueryAndSort();
    }
}

DataOperationScope::~DataOperationScope()
{
    xbase::Table &t = m_data.Table1;
    // An exception leaving a destructor would end the program, so a last record that cannot be
    // posted is cancelled quietly.
    try {
        if (t.isOpen() && t.state() != xbase::Table::State::Browse)
            t.post();
    } catch (const std::exception &) {
        t.cancel();
    }
    if (m_sortSuspended) {
        m_data.IsSortActive = true;
        const QString reason = m_data.SetQueryAndSort();
        if (!reason.isEmpty()) {
            // Keep the flags true to the order in force.
            m_data.IsSortActive = false;
            m_data.SetQueryAndSort();
            ShowErrorMessage(QStringLiteral("Cannot create index file.  ") + reason);
        }
    }
    SetMainGauge(0);
    m_busy.restore();
    try {
        // The cursor returns after the sort has been settled, and only if the remembered number
        // still lies within the table.
        if (t.isOpen() && m_bookmark > 0 && m_bookmark <= t.physicalCount())
            t.goToRecno(m_bookmark);
    } catch (const std::exception &) {
    }
    // The flag gets its earlier value back before showCase is called, so the display hook runs
    // with the state from before the pass.
    BulkUpdateActive = m_bulk;
    if (m_data.hooks.showCase)
        m_data.hooks.showCase(m_bookmark, m_column);
    UpdateMainMenus();
}

void DataOperationScope::showProgress(std::int64_t i, std::int64_t count)
{
    // With 20 of 160 records done this is 12.5, which lround takes to 13. A count of 0 is skipped,
    // as it would divide by zero.
    if (count > 0)
        SetMainGauge(static_cast<int>(std::lround(double(i) * 100.0 / double(count))));
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastRepaint >= std::chrono::milliseconds(500)) {
        // The time is noted before events are processed, so a call arriving from within them does
        // not start another repaint at once. Keys and clicks stay queued, which keeps the user
        // from changing the data in the middle of the pass.
        m_lastRepaint = now;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
