#pragma once
// Runs of the Tools menu's analysis modules: the input files of each run,
// the wait for the module, and its answer files read back: "OUTPUT.TXT" as
// notebook pages, "PLOTFILE.TXT" as a chart page, "RESPLOT.TXT" as residual
// charts and "SAVEDATA.TXT" as variables of the data file. The tool being
// run is CurrentAddon (core/addon_tools.h). No windows here: the main
// window disables and enables itself around a run.
#include "chartbook/graph_page.h"
#include "io/module_input.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class VariableInfoList;

// Writes INPUT.TXT (and INPUT.DIC) of one run from the chooser's lists
// (positions from 1, 0 for none), CurrentAddon's flags, the case weights
// and, while a resampling runs, its replication counts. CaseCount becomes
// the number of lines written. A failure is shown (naming INPUT.TXT and the
// folder); false then.
bool WriteModuleInputFile(int XFirst, int XLast, int YFirst, int YLast, int RunNumber, const QString &Folder);

// The answer files of a module, deleted before every run so that a file an
// earlier run left is never read as this run's.
void DeleteModuleAnswerFiles(const QString &folder);

// "OUTPUT.TXT" as pages: a line beginning with a form feed ends a page; the
// last page may be empty.
std::vector<QStringList> SplitModuleOutput(const QByteArray &bytes);
// Adds the pages of the file to the notebook, each titled by its first
// line; deletes the file unless "/XTEMP".
void ReadModuleOutputFile(const QString &fileName);

// "PLOTFILE.TXT": false (nothing built) with 16 lines or fewer.
bool BuildModuleChartPage(const QStringList &lines, GraphPage &page);
// Adds the chart page of the file to the chart book; deletes the file
// unless "/XTEMP".
void ImportModuleResults(const QString &path);

// "RESPLOT.TXT": predicted value, residual, obtained value per line; at
// most `limit` rows (0: all).
struct ResidualRow
{
    double predicted = 0, residual = 0, obtained = 0;
};
std::vector<ResidualRow> ReadResidualRows(const QByteArray &bytes, std::int64_t limit);
// Each residual becomes (r - mean) / s with s^2 = variance x n / (n - 1)
// (the sample variance); 0 when n <= 1 or s^2 is 0.
void StandardiseResiduals(std::vector<ResidualRow> &rows);
// Reads the file and adds the scatter page (residualPlot) and the normal
// probability plot (normalPlot) of field NoV; deletes the file unless
// "/XTEMP". The case plot is not drawn.
void CreateGraphs(const QString &fileName, int NoV, std::int64_t caseLimit, bool residualPlot, bool casePlot,
                  bool normalPlot, double outlierLimit);

// "SAVEDATA.TXT" parsed: the names of the header (RECNO first when sound)
// and the values of each case line, at most 51 columns.
struct SaveDataFile
{
    QStringList names;
    std::vector<QStringList> rows;
};
SaveDataFile ParseSaveData(const QByteArray &bytes);
// What the import would do, checked before the table is touched.
struct SaveDataPlan
{
    QString error;               // "SAVEDATA.TXT, line <n>: <reason>", or the RECNO message
    QStringList newNames;        // new variables, in header order
    std::vector<int> decimals;   // per header column (RECNO's unused)
};
SaveDataPlan PlanSaveData(const SaveDataFile &file, const VariableInfoList &variables, std::uint32_t recordCount);
// Reads the file into the data file (new variables "F", size 8) and
// deletes it unless "/XTEMP". A failed check is shown and changes
// nothing.
void ImportResFile(const QString &fileName);

// One run of CurrentAddon's module in its folder and its answers; NoV is
// the field the run's charts are titled by. False when the module could not
// start (text 742 shown) or did not end (stopped, time limit, signal): then
// no answer file is read.
bool ExecAnalysisModule(int NoV);

// The runs of CurrentAddon's module over the chosen variables. False, with
// text 741 shown, when the variables do not suffice (the caller shows the
// chooser).
bool RunAnalysisModule();
