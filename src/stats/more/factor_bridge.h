#pragma once
// The bridge to the outside factor-analysis program: the argument list
// built from the factor dialog, the data file "TOL2EFA.DAT" it reads, the
// run in the per-user work folder, its listing appended to the page and the
// scores or memberships it saved read back as variables.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class OptionSet;

// The command text of the dialog's state, piece by piece as the program
// expects it (some switches join the next piece: "-Q-TI", "-RU").
QString EfaCommandText(const OptionSet &options);
// The command text split at blanks: the program's arguments.
QStringList EfaArguments(const OptionSet &options);

struct EfaDataResult
{
    bool ok = false;
    bool stopped = false;        // StopRequested ended the pass
    QString error;               // names the file
    std::int64_t caseCount = 0;  // entries written
    std::size_t replaced = 0;    // characters written as "?"
};

// Writes "TOL2EFA.DAT" (Windows-1252, CR LF) into the file path: the count
// of entries and of variables padded to 10 characters (never cut), the
// names each followed by a blank, then on one line one entry per case unit
// of the cases that pass the listwise test with a weight above 0: the
// record number, a blank and the cell text of each field, and a blank.
// While a resampling runs each unit is written as often as it was drawn.
// The analysis table is read from its first record and left there.
EfaDataResult WriteEfaDataFile(const QString &path, const std::vector<int> &fields, const QStringList &names);

// Every file of a run in the work folder: the data, the listing, the score
// and membership files and the files the program leaves unread.
QStringList EfaWorkFiles();

// What a run did, for the handler's warnings and the tests.
struct EfaRunResult
{
    bool ran = false;            // the program started and ended by itself
    std::size_t replaced = 0;    // characters of TOL2EFA.DAT written as "?"
};

// One run with the chosen variables (X then Y) and the dialog's options:
// the result files of earlier runs deleted, the data written, the program
// run in UserWorkFolder with its output in "TOL2EFA.LIS", the listing
// appended to pageLines (also after a stop), the scores read only after a
// run that ended by itself, and the work files deleted unless "/XTEMP".
EfaRunResult RunEFA(const QString &program, const OptionSet &options, QStringList &pageLines);
