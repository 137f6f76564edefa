/*
 * Copies one table of an ODBC data source into a new data file in two passes. The first reads
 * every row into memory and gathers facts about each column's values; the second derives the field
 * types from them and writes the rows. Two passes are needed because a field's type and width must
 * be fixed before the first record is written. Column k, variable k, row[k] and writer field k all
 * mean the same column, an alignment the code relies on throughout. The data source list comes
 * straight from the ODBC driver manager, while tables and data go through a Connection.
 */
#include "io/odbc_import.h"

#include "core/message_boxes.h"
#include "data/variable_info.h"
#include "io/import_progress.h"
#include "io/variable_names.h"
#include "platform/xbase/date.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <map>

namespace {

// The limit is used with both signs, so -2147483648 is already outside and makes the column a
// DOUBLE.
constexpr std::int64_t kIntegerLimit = 2147483647;
// A real value equal to this code would read as missing in an integer field, so a single one turns
// the column into a DOUBLE.
constexpr std::int64_t kIntegerMissingCode = -214748364;
constexpr int kMaxDecimals = 15;
constexpr int kMaxTextWidth = 254;

// An attribute value of an ODBC connection string. Braces keep ";" and "="
// inside a user name or password from starting another attribute.
QString connectionValue(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) && !value.contains(QLatin1Char('}'))
        && !value.contains(QLatin1Char('=')))
        return value;
    // Closing braces are doubled because a single one would end the quoted value: "a;b}c" becomes
    // "{a;b}}c}".
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// A data source name is only ever a name: Qt's driver would take one with
// "DRIVER=", "SERVER=" or ".dsn" in it for a connection string or a file.
bool isPlainDataSourceName(const QString &name)
{
    static const QString forbidden = QStringLiteral("[]{}(),;?*=!@\\");
    if (name.trimmed().isEmpty() || name.endsWith(QLatin1String(".dsn"), Qt::CaseInsensitive))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
}

// One read-only connection, removed again when it goes.
class Connection
{
public:
    // Qt keeps connections in one registry by name, so the random part lets several exist at once.
    // The constructor does not throw on a failed login: callers must check isOpen() and read
    // error().
    explicit Connection(const OdbcLogin &login)
        : m_name(QStringLiteral("odbc-import-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // Returning here leaves nothing registered under m_name. The destructor copes, as Qt gives
        // an invalid handle for an unknown name.
        if (!isPlainDataSourceName(login.dataSource)) {
            m_error = QStringLiteral("not a data source name");
            return;
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
            if (!db.isValid()) {
                m_error = QStringLiteral("the ODBC driver of Qt is not installed");
                return;
            }
            db.setDatabaseName(login.dataSource);
            // Connect options take effect only when set before open().
            db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
            if (!db.open(connectionValue(login.user), connectionValue(login.password)))
                m_error = db.lastError().text();
            else
                m_open = true;
        }
    }
    ~Connection()
    {
        {
            // The inner block destroys this handle before removeDatabase, which needs all handles
            // and queries of the connection gone. The false keeps Qt from opening a closed
            // connection just to look at it.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_open; }
    const QString &error() const { return m_error; }
    // A handle from here must not outlive the Connection. Callers declare theirs after it, so it
    // is destroyed first.
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    QString m_error;
    bool m_open = false;
};

enum class ColumnClass { Integer, Number, Date, DateTime, Logical, Text, Bytes, Other };

// Integers of every size share one class; whether they fit an integer field is decided later from
// the values.
ColumnClass classOf(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return ColumnClass::Integer;
    case QMetaType::Float:
    case QMetaType::Double: return ColumnClass::Number;
    case QMetaType::QDate: return ColumnClass::Date;
    case QMetaType::QDateTime: return ColumnClass::DateTime;
    case QMetaType::Bool: return ColumnClass::Logical;
    case QMetaType::QString: return ColumnClass::Text;
    case QMetaType::QByteArray: return ColumnClass::Bytes;
    default: return ColumnClass::Other;
    }
}

// Decimals of a number as it is shortest written ("2.50" has one).
int decimalsOf(double value)
{
    // The 'f' format never gives an exponent, so 0.0000001 counts 7 decimals, and a whole number
    // such as 3 has no dot and counts 0.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : static_cast<int>(text.size() - dot - 1);
}

struct Column
{
    // Differs from the index in the columns vector as soon as an earlier column has been left out.
    int source = 0;                 // position in the result
    QString name;
    ColumnClass kind = ColumnClass::Other;
    int driverDecimals = -1;
    // Starts true and is only ever cleared, so an integer column holding nothing but nulls stays
    // an integer field.
    bool fitsInteger = true;
    // Maps a number of decimals to how many values have it.
    std::map<int, std::int64_t> decimalsSeen;
    int longest = 0;
};

} // namespace

QStringList OdbcDataSources()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // ODBC requires the version to be set before the environment is used for other calls.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                        sizeof description, &descriptionLength))) {
        const QString n = QString::fromUtf8(reinterpret_cast<const char *>(name));
        // A name can be listed more than once, for instance as a user and a system source. The
        // comparison is case-sensitive, the sort below is not.
        if (!n.isEmpty() && !names.contains(n))
            names << n;
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString OdbcErrorText(const OdbcLogin &login, const QString &reason)
{
    QString text = reason.trimmed();
    // The check is needed because QString::replace with an empty search text would insert the
    // stars between all characters.
    if (!login.password.isEmpty())
        text.replace(login.password, QStringLiteral("****"));
    return QStringLiteral("Cannot import from ") + login.dataSource + QStringLiteral(": ") + text;
}

QStringList OdbcTables(const OdbcLogin &login, QString &error)
{
    error.clear();
    Connection c(login);
    if (!c.isOpen()) {
        error = OdbcErrorText(login, c.error());
        return {};
    }
    QSqlDatabase db = c.database();
    QStringList tables = db.tables(QSql::Tables);
    // An empty list without a driver error is a valid answer: the source simply has no tables.
    if (tables.isEmpty() && db.lastError().isValid())
        error = OdbcErrorText(login, db.lastError().text());
    return tables;
}

OdbcImportResult ImportOdbcTable(const OdbcLogin &login, const QString &table, const QString &targetBase)
{
    OdbcImportResult r;
    Connection c(login);
    if (!c.isOpen()) {
        r.error = OdbcErrorText(login, c.error());
        return r;
    }
    QSqlDatabase db = c.database();
    // Only a table the data source names itself goes into the statement.
    if (!db.tables(QSql::Tables).contains(table) && !db.tables(QSql::Views).contains(table)) {
        r.error = OdbcErrorText(login, QStringLiteral("no table ") + table);
        return r;
    }

    std::vector<std::vector<QVariant>> rows;
    std::vector<Column> columns;
    {
        QSqlQuery query(db);
        // Must be set before exec. The rows are read once and kept in our own vector, so Qt need
        // not cache them for moving back.
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT * FROM ")
                        + db.driver()->escapeIdentifier(table, QSqlDriver::TableName))) {
            r.error = OdbcErrorText(login, query.lastError().text());
            return r;
        }
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField f = record.field(i);
            Column col;
            col.source = i;
            col.name = f.name();
            col.kind = classOf(f.metaType());
            col.driverDecimals = f.precision();
            // Left-out columns never enter the vector, so later loops need no test for them.
            if (col.kind == ColumnClass::Other)
                r.leftOut << f.name();
            else
                columns.push_back(col);
        }
        while (query.next()) {
            std::vector<QVariant> row(columns.size());
            for (std::size_t k = 0; k < columns.size(); ++k) {
                Column &col = columns[k];
                const QVariant v = query.value(col.source);
                row[k] = v;
                // A null stays in the row but takes no part in the statistics.
                if (v.isNull())
                    continue;
                switch (col.kind) {
                case ColumnClass::Integer: {
                    bool ok = false;
                    const qlonglong n = v.toLongLong(&ok);
                    // One value such as 3000000000 is enough to make the whole column a DOUBLE.
                    if (!ok || n > kIntegerLimit || n < -kIntegerLimit || n == kIntegerMissingCode)
                        col.fitsInteger = false;
                    break;
                }
                case ColumnClass::Number: ++col.decimalsSeen[std::min(decimalsOf(v.toDouble()), kMaxDecimals)]; break;
                case ColumnClass::Text: col.longest = std::max(col.longest, static_cast<int>(v.toString().size())); break;
                default: break;
                }
            }
            rows.push_back(std::move(row));
        }
        // next() returns false both at the end and on an error. Without this test a broken read
        // would pass for a shorter table.
        if (query.lastError().isValid()) {
            r.error = OdbcErrorText(login, query.lastError().text());
            return r;
        }
    }

    std::vector<NewVariable> variables;
    QStringList namesInUse;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Column &col = columns[k];
        NewVariable v;
        v.name = MakeImportName(col.name, static_cast<int>(k) + 1, namesInUse);
        v.description = ImportNameDescription(col.name, v.name);
        switch (col.kind) {
        case ColumnClass::Integer:
            v.kind = col.fitsInteger ? NewFieldKind::Integer : NewFieldKind::Double;
            break;
        case ColumnClass::Number: {
            v.kind = NewFieldKind::Double;
            // A positive count from the driver wins; zero or less means the values decide. With
            // 1.5, 2.25 and 3.5 the map is {1: 2, 2: 1}, so 1 is chosen. The map runs upwards and
            // the test is strict, so a tie goes to the fewer decimals; a column of nulls gets 0.
            int decimals = col.driverDecimals > 0 ? col.driverDecimals : 0;
            if (col.driverDecimals <= 0) {
                std::int64_t most = 0;
                for (const auto &[d, count] : col.decimalsSeen)
                    if (count > most) {
                        most = count;
                        decimals = d;
                    }
            }
            v.decimals = std::min(decimals, kMaxDecimals);
            break;
        }
        case ColumnClass::Date: v.kind = NewFieldKind::Date; break;
        case ColumnClass::DateTime: v.kind = NewFieldKind::DateTime; break;
        case ColumnClass::Logical: v.kind = NewFieldKind::Logical; break;
        case ColumnClass::Text:
            v.kind = col.longest > kMaxTextWidth ? NewFieldKind::Memo : NewFieldKind::Text;
            // The lower bound gives a column of empty or null texts a width of 1.
            v.width = std::clamp(col.longest, 1, kMaxTextWidth);
            break;
        case ColumnClass::Bytes: v.kind = NewFieldKind::Blob; break;
        case ColumnClass::Other: break;
        }
        variables.push_back(v);
    }

    if (!r.leftOut.isEmpty())
        ShowInfoMessage(QStringLiteral("These columns of ") + table
                        + QStringLiteral(" are of a type that cannot be imported and were left out: ")
                        + r.leftOut.join(QStringLiteral(", ")));

    try {
        ImportProgress progress;
        // The writer is used in a fixed order: create, then beginRecord, the setters and
        // postRecord for each row, and finish once at the end. Its errors arrive as exceptions and
        // are caught below.
        NewDataFileWriter writer(targetBase);
        writer.create(variables);
        std::int64_t done = 0;
        for (const std::vector<QVariant> &row : rows) {
            writer.beginRecord();
            for (std::size_t k = 0; k < columns.size(); ++k) {
                const QVariant &v = row[k];
                // Skipping the setter leaves the field as beginRecord prepared it.
                if (v.isNull())
                    continue;
                const int field = static_cast<int>(k);
                switch (writer.variables()[k].kind) {
                case NewFieldKind::Integer:
                // Integers pass through a double without loss, since these fields only hold values
                // within 32 bits.
                case NewFieldKind::Double: writer.setNumber(field, v.toDouble()); break;
                case NewFieldKind::Date: {
                    const QDate d = v.toDate();
                    if (d.isValid())
                        writer.setDate(field, xbase::dayNumber(d.year(), d.month(), d.day()));
                    break;
                }
                case NewFieldKind::DateTime: {
                    const QDateTime t = v.toDateTime();
                    if (t.isValid()) {
                        const QDate d = t.date();
                        // The time is added as a fraction of a day: 18:00 is 64800000 ms, divided
                        // by 86400000 gives 0.75.
                        writer.setDate(field, xbase::dayNumber(d.year(), d.month(), d.day())
                                                  + t.time().msecsSinceStartOfDay() / 86400000.0);
                    }
                    break;
                }
                case NewFieldKind::Logical: writer.setLogical(field, v.toBool()); break;
                case NewFieldKind::Blob: {
                    const QByteArray bytes = v.toByteArray();
                    // The length is passed along because binary data may contain zero bytes. The
                    // local array keeps the buffer alive during the call.
                    writer.setText(field, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
                    break;
                }
                default: {
                    const QByteArray text = v.toString().toUtf8();
                    writer.setText(field, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
                    break;
                }
                }
            }
            writer.postRecord();
            ++done;
            // A false from the progress window means stop. Throwing leaves both loops and destroys
            // the writer before finish is reached. The division is sound because the loop body
            // runs only when there are rows.
            if (!progress.update(100.0 * static_cast<double>(done) / static_cast<double>(rows.size())))
                throw ImportStopped{};
        }
        // Also reached for a table without rows, which gives a data file of 0 cases. The result is
        // filled in only after this succeeds.
        writer.finish();
        r.variables = writer.variables();
        r.cases = done;
        r.ok = true;
    } catch (const ImportStopped &) {
        // A stop sets no error text, so callers must test stopped apart from error.
        r.stopped = true;
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}
