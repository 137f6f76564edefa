#pragma once
// The bridge to the outside multivariate program MVSP (MVSPW.EXE).
//
// Five analyses (cluster, correspondence, principal coordinates, principal
// components, diversity) share one configuration record: each option
// dialog sets some of its fields, the run writes all 70 lines to
// TOL2MVSP.CNF and the chosen variables of the valid cases to
// TOL2MVSP.MVS in the work folder, then starts MVSP there with a switch
// naming the analysis. MVSP leaves its listing in TOL2MVSP.OUT.
//
// The record lives as long as the program: a field the current dialog does
// not set keeps its start-up default or what an earlier run gave it.
//
// Everything here is free of windows. Finding the program and the work
// folder: core/mvsp_program.h.
#include "core/mvsp_program.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class OptionSet;
namespace xbase {
class Table;
}

enum class MvspAnalysis { Cluster, Correspondence, PrincipalCoordinates, PrincipalComponents, Diversity };

// The fields of TOL2MVSP.CNF that a dialog sets, with their start-up
// defaults; the other lines are fixed.
struct MvspConfig
{
    QString workFolder;             // line 1
    double minEigen = -99997;       // line 6
    double accuracy = 1e-06;        // line 18
    int transformation = 6;         // line 26
    int weighting = 2;              // line 27
    int coefficient = 1;            // line 29
    int clusterMethod = 1;          // line 31
    int diversityIndex = 1;         // line 32
    int diversityLog = 1;           // line 33
    bool center = true;             // line 40
    bool standardize = false;       // line 41
    bool plot = true;               // line 42
    bool graphicPlot = true;        // line 43
    bool transpose = false;         // line 44
    bool randomize = false;         // line 46
    bool outputTree = false;        // line 47
    bool outputOrder = false;       // line 48
    bool constrain = false;         // line 49
    bool reciprocalAveraging = false;  // line 62
    bool detrend = false;           // line 63
    int cycles = 4;                 // line 64
    int segments = 30;              // line 65
    bool downweight = false;        // line 66
};

// The program-wide record (line 1 starts as the current folder).
MvspConfig &MvspRecord();

// A real of the record: 23 characters, a blank or "-", one digit, ".",
// 14 digits, "E", the exponent's sign and 4 digits.
QString MvspRealText(double x);

// The 70 lines of the record, without line ends.
QStringList MvspConfigLines(const MvspConfig &config);

// Sets the fields the analysis' dialog controls, from its option set.
// Empty on success, else why the dialog's values cannot be used (an edit
// that holds no number); the record is then unchanged.
QString SetMvspFields(MvspAnalysis analysis, const OptionSet &options, MvspConfig &config);

struct MvspWriteResult
{
    bool ok = false;
    bool stopped = false;         // StopRequested ended the pass
    QString error;                // names the file
    std::int64_t lineCount = 0;   // case lines written
    std::size_t replaced = 0;     // characters written as "?"
};

// Writes the record to the file (Windows-1252, CR LF), through a temporary
// file so that a failure leaves no half-written record.
MvspWriteResult WriteMvspConfig(const MvspConfig &config, const QString &fileName);

// What TOL2MVSP.MVS holds: the chosen variables (X then Y) and how each
// record of the table is read.
struct MvspDataSpec
{
    QStringList names;
    std::vector<int> fields;
    // The value of a field of the current record.
    std::function<double(int field)> value;
    // Every chosen variable of the current record is valid (unset: true).
    std::function<bool()> valid;
    // The current record's weight (unset: 1); 0 or less: not written.
    std::function<int()> weight;
    // The label of the current record for case line n (from 1); unset: n.
    std::function<QString(std::int64_t line)> label;
    // While a resampling runs: how often case unit k (from 1) is written.
    std::function<int(std::int64_t unit)> replicationCount;
};

// One case line: the label with blanks as "_", a blank, the values in
// their shortest plain text separated by blanks.
QString MvspCaseLine(const QString &label, const std::vector<double> &values);

// Writes the data file: "*L <cases> <variables> Data from TOLVARA file"
// padded to 50 characters, the names each followed by a blank, then one
// line per case unit. Passes over the table from its first record and goes
// back to it.
MvspWriteResult WriteMvspDataFile(xbase::Table &table, const MvspDataSpec &spec, const QString &fileName);

// The program's arguments: "/TOL" and the analysis' switch.
QStringList MvspArguments(MvspAnalysis analysis);

// Deletes the listing an earlier run left, so that a run that writes none
// is never shown an old one.
void DeleteMvspResultFiles();
