#pragma once
// The input files of an add-on analysis module: "INPUT.TXT" (the chosen
// variables' cells, one line per case unit) and "INPUT.DIC" (their
// dictionary), written into the module's folder before each run.
//
// Both are Windows-1252 with CR LF; a character the code page lacks becomes
// "?" (the caller warns once per run with the count). The first line of
// "INPUT.TXT" is the header: X count, tab, Y count, tab, lines written,
// tab, run number, padded with blanks to 25 characters and never cut, so a
// large run keeps its counts. The files are the module's interface and
// stay in its folder; each is written complete through a temporary file
// and a rename, so a link planted under its name is replaced, not followed.
#include "data/variable_info.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace xbase {
class Table;
}

struct ModuleInputSpec
{
    QString folder;                    // the module's folder
    int runNumber = 0;
    std::vector<int> xFields, yFields;  // field indexes of the run's variables
    bool recordNum = false;            // a RECNO column first
    bool dictionary = false;           // write "INPUT.DIC" too
    bool removeMissing = false;        // leave out cases chosenValuesValid refuses
    // The current record's weight (unset: 1); 0 or less: not written.
    std::function<int()> caseWeight;
    // Every chosen variable of the current record is valid (unset: true).
    std::function<bool()> chosenValuesValid;
    // While a resampling runs: how often case unit k (from 1) is written.
    // Unset: once.
    std::function<int(std::int64_t unit)> replicationCount;
};

struct ModuleInputResult
{
    bool ok = false;
    bool stopped = false;         // StopRequested ended the pass (the file is still written)
    QString error;                // names the file and the folder
    std::int64_t caseCount = 0;   // lines of cases written
    std::size_t replaced = 0;     // characters written as "?"
};

// Passes over the table from its first record and goes back to it.
ModuleInputResult WriteModuleInput(xbase::Table &table, const VariableInfoList &variables,
                                   const ModuleInputSpec &spec);

// One variable's section of "INPUT.DIC", each line ended by CR LF: the name
// cut to 10, Description, Decimals, the missing values (Missing.1; the
// second under Missing.Less when Range2, else Missing.2; the third under
// Missing.More when Range3, else Missing.3; empty ones left out), then
// "Label.<code>=<label>" per value label (the linked variable's when it
// links). CR and LF inside a value become blanks.
QString WriteVariableDictionary(const VariableInfoList &variables, int index);

// Part 1 (the code) or 2 (the label, at most 255 characters) of a label
// line "code = 'label'": trimmed, then one leading and one trailing "'"
// dropped.
QString LabelLinePart(const QString &line, int part);
