/*
 * Reads Access databases through libmdb and turns one table into a new data file. AccessDatabase
 * holds the open handle and the table names found at opening; rowCount, columns and readRows each
 * look the table up afresh through openTable, so they share no table definition. ImportAccessTable
 * drives them in order: columns settles the field kinds, a readRows over the date columns tells
 * dates from date-times, and a last readRows feeds NewDataFileWriter. Until an open has succeeded,
 * columns and readRows fail and rowCount gives 0.
 */
#include "io/access_reader.h"

#include "io/import_progress.h"
#include "io/variable_names.h"
#include "platform/xbase/table.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <mdbtools.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The smallest bind size readRows works with; a long memo raises it for that read, nothing lowers
// it.
constexpr std::size_t kDefaultBindSize = 16384;
// Day zero of Access dates as a day number of the data file. Adding a value's number gives the
// number to write: 1.5 is noon on 1899-12-31.
const double kAccessEpochDay = xbase::dayNumber(1899, 12, 30);

// Decimal alone changes, from libmdb's 0x10 to 20. Other codes pass through, so one that
// AccessTypeCode does not name reaches the default case of ImportAccessTable and is reported as
// skipped.
int importTypeCode(int libmdbCode)
{
    return libmdbCode == MDB_NUMERIC ? AccessDecimal : libmdbCode;
}

// std::from_chars reads a point as the decimal sign in every locale, so "12.50" is 12.5 for all
// users. Null or text that is no number leaves the 0.
double parseDigits(const char *text)
{
    double value = 0;
    if (text)
        std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// The table's definition and its columns, freed with it.
struct TableDef
{
    MdbTableDef *table = nullptr;
    // Readers return from several places once openTable has filled the pointer; freeing here
    // covers them all, including a table whose columns could not be read.
    ~TableDef()
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

} // namespace

QString AccessValueText(const AccessValue &value)
{
    switch (value.kind) {
    case AccessValue::Kind::Null:
        return {};
    case AccessValue::Kind::Number: {
        char buffer[64];
        // The shortest digits that read back as the same double, again without the locale. They
        // fit the 64 characters easily, so r.ec is not looked at.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.number);
        return QString::fromLatin1(buffer, r.ptr - buffer);
    }
    case AccessValue::Kind::Date: {
        // The whole part counts days, the fraction is the time: 2.75 is day 2, 1900-01-01, and
        // 0.75 * 86400 = 64800 seconds, shown as "1900-01-01 18:00:00". A whole number shows the
        // date alone.
        const double days = std::floor(value.number);
        const QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
        const auto seconds = static_cast<int>(std::llround((value.number - days) * 86400.0));
        if (seconds == 0)
            return day.toString(QStringLiteral("yyyy-MM-dd"));
        return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
               + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh:mm:ss"));
    }
    case AccessValue::Kind::Text:
        return value.text;
    case AccessValue::Kind::Logical:
        return value.logical ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

// What one opening leaves behind. open and openMemory replace the whole object, so no handle,
// bytes or table names of an earlier database remain.
struct AccessDatabase::Private
{
    MdbHandle *mdb = nullptr;
    QByteArray memory;  // the bytes an in-memory database reads
    QStringList tables;

    ~Private()
    {
        // The destructor's body runs before the members go, so the handle is closed while the
        // bytes in memory still exist.
        if (mdb)
            mdb_close(mdb);
    }
    // Reads through mdb without a test, so call it only after openTable has succeeded. Jet 3 sizes
    // are taken as they are.
    bool halveTextSizes() const { return mdb->f->jet_version != MDB_VER_JET3; }
    // The common end of open and openMemory: a null handle and a missing catalog give the same
    // reason. The tables are listed here once; tableNames returns this list.
    bool load(QString &reason)
    {
        if (!mdb) {
            reason = QStringLiteral("it is not an Access database");
            return false;
        }
        GPtrArray *catalog = mdb_read_catalog(mdb, MDB_TABLE);
        if (!catalog) {
            reason = QStringLiteral("it is not an Access database");
            return false;
        }
        for (guint i = 0; i < mdb->num_catalog; ++i) {
            const auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type != MDB_TABLE)
                continue;
            const QString name = QString::fromUtf8(entry->object_name);
            // Compared without regard to case, so a user's own table named "msysLog" is left out
            // too.
            if (!name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
                tables.append(name);
        }
        return true;
    }
    // Fills def, which the caller owns and which must outlive any use of the columns. Works
    // without a handle as well: that counts as a table that cannot be read.
    bool openTable(const QString &name, TableDef &def, QString &reason)
    {
        // libmdb takes the name as a mutable char pointer, so it needs an array of its own here.
        QByteArray utf8 = name.toUtf8();
        def.table = mdb ? mdb_read_table_by_name(mdb, utf8.data(), MDB_TABLE) : nullptr;
        if (!def.table || !mdb_read_columns(def.table)) {
            reason = QStringLiteral("the table cannot be read");
            return false;
        }
        return true;
    }
};

AccessDatabase::AccessDatabase() : d(std::make_unique<Private>()) {}
AccessDatabase::~AccessDatabase() = default;

bool AccessDatabase::open(const QString &fileName, QString &reason)
{
    // The previous database is closed at this point, even when the new one then fails to open.
    d = std::make_unique<Private>();
    QFile file(fileName);
    // libmdb answers a failure with a null handle alone. Opening the file through Qt first gives
    // the system's reason for a missing or locked file; what fails after that is reported as not
    // being an Access database.
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    file.close();
    d->mdb = mdb_open(QFile::encodeName(fileName).constData(), MDB_NOFLAGS);
    return d->load(reason);
}

bool AccessDatabase::openMemory(const QByteArray &bytes, QString &reason)
{
    d = std::make_unique<Private>();
    d->memory = bytes;
    // The object gets bytes of its own, so the pointer handed to libmdb does not depend on what
    // the caller later does with its array.
    d->memory.detach();
    d->mdb = mdb_open_buffer(d->memory.data(), static_cast<size_t>(d->memory.size()), MDB_NOFLAGS);
    return d->load(reason);
}

// The count kept in the table's definition; no row is read. An unreadable table and an empty one
// both give 0, and the reason is dropped.
std::int64_t AccessDatabase::rowCount(const QString &table)
{
    TableDef def;
    QString reason;
    return d->openTable(table, def, reason) ? static_cast<std::int64_t>(def.table->num_rows) : 0;
}

QStringList AccessDatabase::tableNames() const
{
    return d->tables;
}

// The vector is emptied first, so a failure leaves no columns. An index in it is the same column's
// index in the rows of readRows and in its `only` list.
bool AccessDatabase::columns(const QString &table, std::vector<AccessColumn> &columns, QString &reason)
{
    columns.clear();
    TableDef def;
    if (!d->openTable(table, def, reason))
        return false;
    for (unsigned int i = 0; i < def.table->num_cols; ++i) {
        const auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def.table->columns, i));
        AccessColumn c;
        c.name = QString::fromUtf8(col->name);
        c.typeCode = importTypeCode(col->col_type);
        c.size = col->col_size;
        // A Jet 4 text column stored with size 100 holds 50 characters. Memo and other types keep
        // libmdb's size.
        if (col->col_type == MDB_TEXT && d->halveTextSizes())
            c.size /= 2;
        columns.push_back(c);
    }
    return true;
}

// Makes one or two passes: the first, run when a memo is wanted, finds the bind size, the second
// decodes and calls the sink. The sink gets the same vector for each row, so it must copy what it
// keeps. True means the table could be opened, not that all its rows were found; ImportAccessTable
// compares the counts for that.
bool AccessDatabase::readRows(const QString &table, const RowSink &sink, QString &reason, std::int64_t maxRows,
                              const std::vector<std::size_t> *only)
{
    TableDef def;
    if (!d->openTable(table, def, reason))
        return false;
    MdbHandle *mdb = d->mdb;
    const unsigned int count = def.table->num_cols;
    std::vector<MdbColumn *> cols(count);
    for (unsigned int i = 0; i < count; ++i)
        cols[i] = static_cast<MdbColumn *>(g_ptr_array_index(def.table->columns, i));
    // Without `only` all columns start as wanted; with it none do, and indexes past the last
    // column are passed over.
    std::vector<bool> wanted(count, only == nullptr);
    if (only)
        for (std::size_t i : *only)
            if (i < count)
                wanted[i] = true;

    // The bound texts (text, memo, Boolean) are copied whole only when the
    // bind size fits them: a first pass finds the longest memo (its stored
    // length in bytes; UTF-8 needs at most three bytes per stored byte).
    std::size_t bindSize = kDefaultBindSize;
    bool hasMemo = false;
    for (unsigned int i = 0; i < count; ++i)
        hasMemo = hasMemo || (wanted[i] && cols[i]->col_type == MDB_MEMO);
    if (hasMemo) {
        mdb_rewind_table(def.table);
        while (mdb_fetch_row(def.table)) {
            for (unsigned int i = 0; i < count; ++i) {
                const MdbColumn *col = cols[i];
                if (wanted[i] && col->col_type == MDB_MEMO && col->cur_value_len >= 4) {
                    // A memo's value starts with four bytes whose low 30 bits are the length; the
                    // mask drops the two flag bits. A stored length of 10000 asks for 10000 * 3 +
                    // 16 = 30016 bytes, above the default.
                    const auto stored =
                        static_cast<std::size_t>(mdb_get_int32(mdb->pg_buf, col->cur_value_start)) & 0x3FFFFFFFu;
                    bindSize = std::max(bindSize, stored * 3 + 16);
                }
            }
        }
    }
    // Set before the binding, because libmdb fills the buffers up to this size; they are one byte
    // longer. They must stay alive and unchanged in size until the last fetch.
    mdb_set_bind_size(mdb, bindSize);
    std::vector<QByteArray> buffers(count);
    for (unsigned int i = 0; i < count; ++i) {
        const int type = cols[i]->col_type;
        if (wanted[i] && (type == MDB_TEXT || type == MDB_MEMO || type == MDB_BOOL || type == MDB_REPID)) {
            buffers[i] = QByteArray(static_cast<qsizetype>(bindSize + 1), '\0');
            // libmdb numbers the columns from 1.
            mdb_bind_column(def.table, static_cast<int>(i) + 1, buffers[i].data(), nullptr);
        }
    }

    // The memo pass leaves the table at its end; without the rewind no row would follow.
    mdb_rewind_table(def.table);
    std::vector<AccessValue> row(count);
    std::int64_t read = 0;
    // The limit is tested before the fetch, so maxRows 0 delivers nothing and a negative one sets
    // no limit.
    while ((maxRows < 0 || read < maxRows) && mdb_fetch_row(def.table)) {
        ++read;
        for (unsigned int i = 0; i < count; ++i) {
            if (!wanted[i])
                continue;
            MdbColumn *col = cols[i];
            AccessValue &v = row[i];
            // The row vector is reused; without the reset a NULL would show the value of the row
            // before.
            v = AccessValue();
            const int start = col->cur_value_start;
            const bool isNull = col->cur_value_len == 0;
            switch (col->col_type) {
            case MDB_BOOL:
                v.kind = AccessValue::Kind::Logical;
                // Jet keeps a Boolean in the row's null bits, not in data bytes, so isNull says
                // nothing here. The bound text is "1" for true, and the value is never Null.
                v.logical = buffers[i].at(0) == '1';
                break;
            case MDB_TEXT:
            case MDB_MEMO:
            case MDB_REPID:
                if (!isNull) {
                    v.kind = AccessValue::Kind::Text;
                    v.text = QString::fromUtf8(buffers[i].constData());
                }
                break;
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT:
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_MONEY:
            case MDB_NUMERIC:
            case MDB_DATETIME:
                if (isNull)
                    break;
                v.kind = col->col_type == MDB_DATETIME ? AccessValue::Kind::Date : AccessValue::Kind::Number;
                if (col->col_type == MDB_BYTE) {
                    v.number = static_cast<unsigned char>(mdb->pg_buf[start]);
                } else if (col->col_type == MDB_INT) {
                    // The cast to 16 bits keeps the sign: the bytes FF FF are -1. Long integers
                    // below go the same way with 32 bits; a byte is unsigned, 0 to 255.
                    v.number = static_cast<std::int16_t>(mdb_get_int16(mdb->pg_buf, start));
                } else if (col->col_type == MDB_LONGINT) {
                    v.number = static_cast<std::int32_t>(mdb_get_int32(mdb->pg_buf, start));
                } else if (col->col_type == MDB_FLOAT) {
                    // Through its shortest text, so 0.1f arrives as 0.1.
                    char buffer[32];
                    // Widening the float directly would give 0.10000000149011612.
                    const auto r = std::to_chars(buffer, buffer + sizeof buffer, mdb_get_single(mdb->pg_buf, start));
                    std::from_chars(buffer, r.ptr, v.number);
                } else if (col->col_type == MDB_DOUBLE || col->col_type == MDB_DATETIME) {
                    v.number = mdb_get_double(mdb->pg_buf, start);
                } else {
                    // Both calls return an allocated digit text, which g_free below releases. A
                    // decimal also needs its column's scale and precision.
                    char *digits = col->col_type == MDB_MONEY
                                       ? mdb_money_to_string(mdb, start)
                                       : mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec);
                    v.number = parseDigits(digits);
                    g_free(digits);
                }
                break;
            // Types without a case, such as binary and OLE columns, stay Null.
            default:
                break;
            }
        }
        // A sink that ends the reading is no error: the result is still true and reason is
        // untouched.
        if (!sink(row))
            break;
    }
    return true;
}

// Works in the order fold, cut, turn, replace: "2nd Qtr" becomes "2ND QTR", then "ND QTR2", then
// "ND_QTR2". FixStataImportName settles clashes with namesInUse at the end.
QString AccessFieldName(const QString &name, int position, QStringList &namesInUse)
{
    QString n = FoldAccents(name).toUpper().left(10);
    auto isLetter = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    // An empty name comes here too. The loop below turns the name until a letter leads, so without
    // this test it would never end.
    if (std::none_of(n.begin(), n.end(), isLetter)) {
        n.clear();  // FixStataImportName makes "VAR" and the position
    } else {
        while (!isLetter(n.front()))
            n = n.mid(1) + n.front();
        for (qsizetype i = 1; i < n.size(); ++i)
            if (!isLetter(n[i]) && !(n[i] >= QLatin1Char('0') && n[i] <= QLatin1Char('9')))
                n[i] = QLatin1Char('_');
    }
    return FixStataImportName(n, position, namesInUse);
}

// On failure ok stays false and error holds the reason; after Stop, stopped is set and error stays
// empty. Columns that were skipped do not make the import fail.
AccessImportResult ImportAccessTable(const QString &databaseFile, const QString &table, const QString &targetBase)
{
    AccessImportResult result;
    AccessDatabase db;
    std::vector<AccessColumn> columns;
    if (!db.open(databaseFile, result.error) || !db.columns(table, columns, result.error))
        return result;

    // Columns that make a field, in order; -1 for one left out.
    std::vector<int> fieldOf(columns.size(), -1);
    // Holds the kept columns only, so its indexes differ from those of the table: with text, OLE
    // and date columns, fieldOf is 0, -1, 1.
    std::vector<NewVariable> variables;
    std::vector<std::size_t> dateColumns;
    QStringList names;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const AccessColumn &c = columns[i];
        NewVariable v;
        // The position counts all columns, left out or not, so a "VAR" name points to the column's
        // place in Access.
        v.name = AccessFieldName(c.name, static_cast<int>(i) + 1, names);
        v.description = ImportNameDescription(c.name, v.name);
        switch (c.typeCode) {
        case AccessBoolean:
            v.kind = NewFieldKind::Logical;
            break;
        case AccessByte:
        case AccessInteger:
        case AccessLong:
            v.kind = NewFieldKind::Integer;
            break;
        case AccessCurrency:
        case AccessSingle:
        case AccessDouble:
        case AccessDecimal:
            v.kind = NewFieldKind::Double;
            v.decimals = 2;
            break;
        case AccessDate:
            v.kind = NewFieldKind::Date;
            dateColumns.push_back(i);
            break;
        case AccessText:
            // A size of 255 still makes a text field, 256 a memo. A size of 0 gets width 1.
            if (c.size >= 256) {
                v.kind = NewFieldKind::Memo;
            } else {
                v.kind = NewFieldKind::Text;
                v.width = std::max(1, c.size);
            }
            break;
        case AccessMemo:
            v.kind = NewFieldKind::Memo;
            break;
        case AccessLongBinary:
        case AccessGuid:
            // Left out without an entry in skipped. The continue passes over the lines after the
            // switch, so fieldOf keeps its -1.
            continue;
        default:
            result.skipped.append(c.name + QStringLiteral("  Data type unrecognized: ") + QString::number(c.typeCode));
            continue;
        }
        fieldOf[i] = static_cast<int>(variables.size());
        variables.push_back(v);
    }
    if (variables.empty()) {
        result.error = QStringLiteral("the table has no column a data file can hold");
        return result;
    }

    // A date column holding a time of day becomes a date-time field: a
    // pass over the date columns alone, ended once each has shown one.
    if (!dateColumns.empty()) {
        // With 45000.25 in a column, the fraction marks it as timed. untimed counts the columns
        // not yet marked, and at 0 the sink ends the pass; a column of plain dates makes it run
        // through the whole table.
        std::vector<bool> timed(columns.size(), false);
        std::size_t untimed = dateColumns.size();
        if (!db.readRows(
                table,
                [&](const std::vector<AccessValue> &row) {
                    for (std::size_t i : dateColumns)
                        if (!timed[i] && row[i].kind == AccessValue::Kind::Date
                            && row[i].number != std::floor(row[i].number)) {
                            timed[i] = true;
                            --untimed;
                        }
                    return untimed > 0;
                },
                result.error, -1, &dateColumns))
            return result;
        for (std::size_t i : dateColumns)
            if (timed[i])
                variables[static_cast<std::size_t>(fieldOf[i])].kind = NewFieldKind::DateTime;
    }

    try {
        NewDataFileWriter writer(targetBase);
        try {
            writer.create(variables);
        } catch (const std::exception &) {
            // Tells a failure to make the table from one while filling it; the outer catch then
            // sets the error text.
            result.structureFailed = true;
            throw;
        }
        ImportProgress progress;
        const std::int64_t declared = db.rowCount(table);
        // At least 1, since it divides the progress. The declared count stays apart, because the
        // check for lost rows needs the real 0 of an empty table.
        const std::int64_t total = std::max<std::int64_t>(1, declared);
        const bool read = db.readRows(
            table,
            [&](const std::vector<AccessValue> &row) {
                writer.beginRecord();
                for (std::size_t i = 0; i < row.size(); ++i) {
                    const int f = fieldOf[i];
                    if (f < 0)
                        continue;
                    const AccessValue &v = row[i];
                    switch (v.kind) {
                    case AccessValue::Kind::Null:
                        writer.setNull(f);
                        break;
                    case AccessValue::Kind::Number:
                        writer.setNumber(f, v.number);
                        break;
                    case AccessValue::Kind::Date:
                        writer.setDate(f, kAccessEpochDay + v.number);
                        break;
                    case AccessValue::Kind::Text:
                        writer.setText(f, v.text.toStdString());
                        break;
                    case AccessValue::Kind::Logical:
                        writer.setLogical(f, v.logical);
                        break;
                    }
                }
                writer.postRecord();
                ++result.records;
                // Asked after the record is posted and counted, so records includes the row at
                // which the user stopped.
                if (!progress.update(100.0 * static_cast<double>(result.records) / static_cast<double>(total))) {
                    result.stopped = true;
                    return false;
                }
                return true;
            },
            result.error);
        if (!read || result.stopped)
            return result;  // the writer deletes what it made
        // libmdb passes over a data page that is not the table's (a damaged
        // file) with a warning on stderr only; the count the definition
        // keeps shows the rows lost.
        if (result.records < declared) {
            result.error = QStringLiteral("the table cannot be read (%1 of its %2 rows were found)")
                               .arg(result.records)
                               .arg(declared);
            return result;
        }
        // Reached only with all declared rows written. Any return or exception before it leaves
        // the writer unfinished, and its files go with it.
        writer.finish();
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    result.ok = true;
    return result;
}
