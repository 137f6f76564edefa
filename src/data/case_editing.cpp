/*
 * Guards and carries out the writes to the open table. The DataSet functions check the access
 * right first, then change Table1; where storing or posting a value throws, the pending edit is
 * cancelled and the caller gets an exception. CellTextRefusal judges typed text before the record
 * is touched. The handlers set by InstallTableEvents hang on the table itself, so keys, missing
 * codes and the modified flag do not depend on which function wrote.
 */
#include "data/case_editing.h"

#include "core/message_table.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "data/data_set.h"
#include "data/grid_display.h"
#include "data/variable_info.h"
#include "platform/xbase/number_fit.h"
#include "platform/xbase/table.h"

#include <cmath>

namespace {

bool isDoubleField(const xbase::Field &f)
{
    return f.kind == xbase::FieldKind::Float || f.kind == xbase::FieldKind::Currency;
}

// Runs before every record written, so it compares the bytes: a name that
// folds to "R3C_N0" is plain ASCII.
int keyFieldOf(const xbase::Table &table)
{
    static constexpr char key[] = "R3C_N0";
    for (int i = 0; i < table.fieldCount(); ++i) {
        const std::string &name = table.field(i).name;
        // sizeof counts the terminating zero, so 1 is taken off and only names of exactly six
        // bytes go on to the comparison; the loop below can then index key without a check.
        if (name.size() != sizeof key - 1)
            continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            const char c = name[k];
            same = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == key[k];
        }
        if (same)
            return i;
    }
    return -1;
}

// The record the write is about becomes current; a record that is gone
// (deleted meanwhile, or beyond the table) is an engine error like a
// damaged one.
void goToRecord(xbase::Table &table, std::uint32_t recno)
{
    // Record numbers start at 1: in a table of 10 records 0 and 11 are refused, and 10 is the last
    // one accepted.
    if (recno == 0 || recno > table.physicalCount())
        throw xbase::Error("record " + std::to_string(recno) + " does not exist in " + table.path());
    table.goToRecno(recno);
}

} // namespace

AccessRightError::AccessRightError(DataRight right)
    : std::runtime_error((QStringLiteral("Not allowed by the access rights of this file: ") + RightCaption(right))
                             .toStdString()),
      m_right(right)
{
}

IllegalCellValue::IllegalCellValue(const QString &text) : std::runtime_error((GetIntlString(798) + text).toStdString())
{
}

QString RightCaption(DataRight right)
{
    switch (right) {
    case DataRight::ModifyData:
        return QStringLiteral("Modify data");
    case DataRight::CreateVar:
        return QStringLiteral("Create new variables");
    case DataRight::DeleteVar:
        return QStringLiteral("Delete existing variables");
    case DataRight::CreateRecord:
        return QStringLiteral("Create new cases");
    case DataRight::DeleteRecord:
        return QStringLiteral("Delete existing cases");
    case DataRight::ExportData:
        return QStringLiteral("Print or export data base");
    case DataRight::ModifyStructure:
        return QStringLiteral("Modify variable information");
    }
    return {};
}

void requireRight(DataRight right)
{
    if (!hasRight(right))
        throw AccessRightError(right);
}

void StoreMissingValue(xbase::Table &table, int field)
{
    const xbase::Field &f = table.field(field);
    // Being nullable decides first, so a nullable integer gets NULL and not the integer code. The
    // codes below are for fields that cannot hold NULL.
    if (f.nullable || !f.isNumeric()) {
        table.setNull(field);
    } else if (f.kind == xbase::FieldKind::Integer) {
        table.setNumber(field, IntegerMissingValue);
    } else if (f.type == 'B' || f.kind == xbase::FieldKind::Currency) {
        table.setNumber(field, SystemMissingValue);
    } else {
        // N and F: an empty cell reads as missing.
        table.setNull(field);
    }
}

QString CellTextRefusal(const xbase::Table &table, int field, const QString &text)
{
    const xbase::Field &f = table.field(field);
    const QString trimmed = text.trimmed();
    if (f.isNumeric()) {
        // Clearing a numeric cell is a legal entry, so blank text is accepted before it is read as
        // a number.
        if (trimmed.isEmpty())
            return {};
        double value = 0;
        bool ok = ReadDecimal(trimmed, value) && std::isfinite(value);
        // 2.5 fails because its floor is 2; 2147483648 is whole but one past the largest 32-bit
        // value. The bounds are compared as doubles, so no conversion can overflow.
        if (ok && f.kind == xbase::FieldKind::Integer)
            ok = value == std::floor(value) && value >= -2147483648.0 && value <= 2147483647.0;
        // The engine's own limits: a number too wide for N or F, out of
        // the range of currency.
        ok = ok && xbase::numberFits(f, value);
        // The message quotes the text as typed, outer blanks included, not the trimmed copy that
        // was tested.
        return ok ? QString() : GetIntlString(798) + text;
    }
    if (f.isText() && text.size() > f.length)
        return GetIntlString(798) + text;
    return {};
}

QString CellClipboardText(const xbase::Table &table, std::uint32_t recno, int field)
{
    const xbase::Field &f = table.field(field);
    if (isDoubleField(f) || f.kind == xbase::FieldKind::Integer) {
        const auto value = table.getNumberAt(recno, field);
        // The codes written by StoreMissingValue must not reach the clipboard as numbers. The
        // integer code is compared for integer fields only, so a double cell that really holds
        // this number is still copied.
        if (!value || *value == SystemMissingValue
            || (f.kind == xbase::FieldKind::Integer && *value == IntegerMissingValue))
            return {};
    }
    return GridEditText(table, recno, field);
}

void InstallTableEvents(xbase::Table &table)
{
    table.onNewRecord = [](xbase::Table &t) {
        // A new record's fields are already empty, nullable ones NULL: only
        // the codes of the fields that cannot be NULL are left to store.
        for (int i = 0; i < t.fieldCount(); ++i) {
            const xbase::Field &f = t.field(i);
            // N and F fields are passed over here: StoreMissingValue would only empty cells that
            // are empty already.
            if (!f.nullable && (f.type == 'B' || f.kind == xbase::FieldKind::Currency || f.kind == xbase::FieldKind::Integer))
                StoreMissingValue(t, i);
        }
    };
    table.beforePost = [](xbase::Table &t) {
        // The field is looked up at each post, so the handler keeps no index that a change of the
        // table's structure could make stale.
        const int key = keyFieldOf(t);
        if (key < 0)
            return;
        // A key made of blanks counts as none. A key that is present stays, so editing a case does
        // not change its identity.
        if (t.isNull(key) || QString::fromStdString(t.getText(key)).trimmed().isEmpty())
            t.setText(key, RandomRecordKey().toStdString());
    };
    table.afterPost = [](xbase::Table &) { MarkDataModified(); };
    table.afterDelete = [](xbase::Table &) { MarkDataModified(); };
}

// ---- The data set's write functions -------------------------------------------------

void DataSet::WriteCellText(std::uint32_t recno, int field, const QString &text)
{
    // This comes before the check of the field number, so a caller without the right gets the
    // refusal even for a field that does not exist.
    requireRight(DataRight::ModifyData);
    if (field < 0 || field >= Table1.fieldCount())
        return;
    const QString refusal = CellTextRefusal(Table1, field, text);
    if (!refusal.isEmpty())
        throw IllegalCellValue(text);
    // Kept outside the try block below: a record that does not exist must leave as the engine's
    // error, not as an illegal value.
    goToRecord(Table1, recno);
    try {
        GridSetText(Table1, field, text);
    } catch (const xbase::Error &) {
        // The engine refuses what the checks above cannot know (a number
        // too wide for its N field, a date that does not exist).
        Table1.cancel();
        throw IllegalCellValue(text);
    }
    // Posting has its own block because a failure here need not concern the typed text. The edit
    // is dropped and the original error goes on to the caller.
    try {
        Table1.post();
    } catch (...) {
        Table1.cancel();
        throw;
    }
}

std::uint32_t DataSet::AppendCase()
{
    requireRight(DataRight::CreateRecord);
    try {
        // The table events do their part within these two calls: missing codes when the record is
        // begun, the key just before it is written.
        Table1.append();
        Table1.post();
    } catch (...) {
        Table1.cancel();
        throw;
    }
    return Table1.recno();
}

void DataSet::DeleteCurrentCase()
{
    requireRight(DataRight::DeleteRecord);
    // Having no current record is not an error: nothing is deleted and the caller is not told.
    if (Table1.eof() || Table1.bof())
        return;
    Table1.deleteRecord();
}

bool DataSet::StoreMemoText(std::uint32_t recno, int field, const QString &text)
{
    requireRight(DataRight::ModifyData);
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters, so an "é" counts as two. Too long a text
    // returns false before the cursor has moved; a withheld right or an engine failure throws
    // instead.
    if (bytes.size() > kMaxMemoBytes)
        return false;
    goToRecord(Table1, recno);
    try {
        // The view carries its length, so a zero character inside the text does not end it, and it
        // points into bytes, which lives until the function returns.
        Table1.setText(field, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        Table1.post();
    } catch (...) {
        Table1.cancel();
        throw;
    }
    return true;
}

bool DataSet::StoreBlobBytes(std::uint32_t recno, int field, const std::string &bytes)
{
    requireRight(DataRight::ModifyData);
    // Binary data has the same limit as memo text, and exactly kMaxMemoBytes still passes.
    if (static_cast<qsizetype>(bytes.size()) > kMaxMemoBytes)
        return false;
    goToRecord(Table1, recno);
    try {
        Table1.setBytes(field, bytes);
        Table1.post();
    } catch (...) {
        Table1.cancel();
        throw;
    }
    return true;
}
