#pragma once
// Import of one table of an ODBC data source into a new data file, through
// unixODBC and Qt's ODBC driver.
//
// The connection is opened read-only and the only statement sent is
// SELECT * FROM <table>, the table being one the data source lists itself.
// The password lives in the login for the connection only: it is never
// stored, logged or shown, and error texts have it cut out.
//
// Columns by what the driver reports:
//  - integers: integer fields while every value lies within +-2147483647
//    and none is the integer missing code -214748364, else DOUBLE;
//  - other numbers: DOUBLE, decimals from the driver, else the most seen
//    among the values (at most 15);
//  - dates: D; date-times: TIMESTAMP; booleans: L;
//  - texts: text fields as wide as the longest value, memos above 254;
//  - bytes: binary fields;
//  - any other type is left out, with one warning naming those columns.
// Names are made as for the other imports (io/variable_names.h).
#include "io/new_data_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct OdbcLogin
{
    QString dataSource;
    QString user;
    QString password;
};

// The user and system data sources unixODBC knows, sorted, without
// repeats.
QStringList OdbcDataSources();

// "Cannot import from <source>: <reason>", the password (when any) cut out
// of the reason.
QString OdbcErrorText(const OdbcLogin &login, const QString &reason);

// The tables of the data source; on failure empty, with `error` set to
// OdbcErrorText.
QStringList OdbcTables(const OdbcLogin &login, QString &error);

struct OdbcImportResult
{
    bool ok = false;
    bool stopped = false;
    QString error;              // OdbcErrorText, or the writer's reason
    std::vector<NewVariable> variables;
    std::int64_t cases = 0;
    QStringList leftOut;        // columns of types that are not imported
};

// Reads the table into targetBase + ".dbf" with its side files. Shows the
// progress window and the warning about left-out columns, not the error;
// on failure or stop nothing is left under the target name.
OdbcImportResult ImportOdbcTable(const OdbcLogin &login, const QString &table, const QString &targetBase);
