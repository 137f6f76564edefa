#pragma once
// Aggregation: a new packed project with one case per group of cases of
// the open data file. The groups are the combinations of the break
// variables' values; each variable to aggregate gets one field per chosen
// statistic over the group's valid values. The open file, its filter,
// sort and current case and the program's text mode stay as they were.
//
// The walk reads the cases of the order in force (so the filter applies)
// with their typed break values and record numbers, sorts them by both,
// and reads each group by record number: FIRST and LAST follow the record
// order. Break values compare by value (numbers), by day (dates) or
// exactly (texts, trailing blanks ignored); NULL and the missing codes
// make one group, sorted first and written as NULL. Break fields take
// their values by typed copy from the group's first case.
#include <QString>
#include <QStringList>

#include <array>

enum AggregateStat { AggSum, AggMean, AggSD, AggCount, AggMin, AggMax, AggFirst, AggLast, AggStatCount };

struct AggregateRequest
{
    QStringList variables;  // to aggregate
    QStringList breaks;
    std::array<bool, AggStatCount> stats{};
    QString fileName;       // the archive to write
    bool legacy = false;    // a ".kpj" with VARCHAR text fields, else ".kprj"
};

// The script words of the statistics, in their fixed order: SUM MEAN
// STDDEV COUNT MIN MAX FIRST LAST; and the suffixes of the new fields:
// SUM MEA SD N MIN MAX 1ST LST.
const char *AggregateStatWord(int stat);
const char *AggregateStatSuffix(int stat);

// The first failure of the dialog's checks, in their order: no break
// variable, no variable to aggregate, no statistic, more than 1000 fields,
// a variable that is not an integer or float field. Empty when none.
QString AggregateValidation(const AggregateRequest &request);
// The names of the new fields of the aggregated variables, in order.
QStringList AggregateFieldNames(const AggregateRequest &request);
// The archive name: fileName with ".kprj", or ".kpj" for a legacy one.
QString AggregateArchiveName(const AggregateRequest &request);
// The recorded command: "AGGREGATE X Y" (wrapped before 79 characters),
// "  /FILE=\"f\"", "  /BREAK=\"G H\"", "  / SUM MEAN COUNT;".
QStringList AggregateRecordedLines(const AggregateRequest &request);

// Writes the aggregated project; true on success. Otherwise `error` says
// why, for the caller to show; it is empty when the packing already showed
// its archive error. TempFolder is empty afterwards in every case.
bool RunAggregate(const AggregateRequest &request, QString &error);
