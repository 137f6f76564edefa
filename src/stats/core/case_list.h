#pragma once
// The case list: the values of the chosen variables case by case, in
// blocks of as many columns as fit the output width, each block listing
// the cases again. It reads the data table directly (the analysis table,
// in the order and under the filter in force), not the case matrix.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct ListCasesInput
{
    QStringList names;        // the variables listed, in order
    std::vector<int> fields;  // their field indexes
    int width = 80;           // the output width (Largeur), taken within 80..2000
    std::int64_t nbCases = 0; // case lines to print
    bool all = false;         // every case (up to 10,000,000)
};

struct ListCasesResult
{
    bool stopped = false;       // StopRequested ended the listing
    std::int64_t records = 0;   // records read
};

// Appends the blocks to `lines`. Per block: an empty line, "CASE" and each
// name right-justified in 11, an empty line, the case lines, a rule line of
// the width. A case line is its running number right-justified in 4, then
// each value right-justified in 11: numbers by FormatNumberColumn(10, the
// variable's decimals) trimmed; text, date and logical fields a blank and
// their text; a memo a blank and its first line; a blob the grid's marker;
// empty cells and missing codes 11 blanks. A record of weight w gives w
// lines. StopRequested is tested before every record. A field that no
// longer exists throws AnalysisError (text 744 and the name).
ListCasesResult RunListCases(const ListCasesInput &input, QStringList &lines);
