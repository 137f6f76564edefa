#pragma once
// Import of a delimited text file (.csv, .tab, .tsv, .dat, the sheet the
// spreadsheet form saves, a script's DATA block) into a new data file.
//
// The source is tab-separated when its file name, upper-cased, contains
// ".TAB" or ".TSV", or while ForceTabImport is set; otherwise it is read as
// comma-separated (or ";" or TAB, as its first line shows; see
// io/delimited_text.h for the rules of cells, names and types). The first
// line holds the names; every further line is a case.
//
// The file is read twice from memory: the first pass types the columns and
// checks the file, the second writes the table; the progress window shows
// both and its Stop ends the import with nothing left behind.
#include "io/new_data_file.h"

#include <QString>

#include <cstdint>
#include <vector>

// Every delimited import reads its source as tab-separated while set (the
// new-data chooser sets it around its "Tab Separated Value" import).
extern bool ForceTabImport;

// The source is read as tab-separated.
bool IsTabSeparatedSource(const QString &sourceFile);

struct DelimitedImportResult
{
    bool ok = false;
    bool stopped = false;    // the user stopped it: no message
    QString error;           // why it failed ("line 4 has 3 fields, the first line 2")
    std::vector<NewVariable> variables;
    std::int64_t cases = 0;
};

// The import itself: shows nothing but the progress window; on failure or
// stop nothing is left under the target name.
DelimitedImportResult ImportDelimitedText(const QString &sourceFile, const QString &targetName, bool tabSeparated);

// Imports the file into target + ".dbf" with its ".str" (and ".vlb").
// Failure shows "Cannot import <file>: <reason>" once; a stop shows
// nothing. True on success.
bool ImportDelimitedTextFile(const QString &sourceFile, const QString &targetName);
