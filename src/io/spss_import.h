#pragma once
// Import of an SPSS data file (.sav, or .zsav with compressed blocks) into a
// new data file, read through ReadStat.
//
//  - Names as the delimited import makes them; the description is the
//    variable label, else the original name when the field name is not
//    simply that name in capitals.
//  - String variables: text of their width (above 254 characters a memo).
//    Numeric variables with a date format (DATE, ADATE, EDATE, JDATE,
//    SDATE, QYR, MOYR, WKYR) give dates, DATETIME and YMDHMS date-times
//    (from seconds since 14 October 1582); every other numeric variable a
//    double with its format's decimals.
//  - Labels of numeric variables go to the ".vlb" (the value in its
//    shortest text); labels of string variables are dropped.
//  - User-missing values: discrete values fill Missing1 to Missing3 with
//    the range flags off; LO THRU x is Missing2 = x with Range2; x THRU HI
//    is Missing3 = x with Range3. A closed range lo THRU hi, which the data
//    file cannot hold as such, becomes Missing3 = lo with Range3 when no
//    valid value of the file lies above hi, else Missing2 = hi with Range2
//    when none lies below lo; otherwise it is dropped, and one warning
//    names the variables concerned.
//  - Texts of a file that names no encoding are read as Windows-1252.
#include "io/new_data_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct SpssImportResult
{
    bool ok = false;
    bool stopped = false;
    QString error;               // ReadStat's message, "it is not an SPSS data file", ...
    std::vector<NewVariable> variables;
    std::int64_t cases = 0;
    QStringList droppedRanges;   // field names whose closed range was not kept
};

// The import itself (target without extension): shows the progress window
// and the warnings (dropped ranges, characters stored as "?"), not the
// error; on failure or stop nothing is left under the target name.
SpssImportResult ImportSpssFile(const QString &sourceFile, const QString &targetName);
