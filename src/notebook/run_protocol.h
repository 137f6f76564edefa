#pragma once
// The protocol every analysis runs through, and its page buffer.
//
//   StartAnalysis();                        opens the run
//   for each page:
//       CurrentXIndex = ...; CurrentYIndex = ...;
//       Entete(title, word, Vx, Nx, Vy, Ny); heading of a new page
//       RunAnalysisPage(read, engine);      reads, runs the engine when cases
//                                           were counted and no stop was
//                                           asked, then FinAnal()
//   EndAnalysisRun();                       closes the run (always; see
//                                           ScopedAnalysisRun)
//
// Engines append their lines to PageLines between Entete and FinAnal;
// FinAnal turns them into a page of the notebook (AddNewPage). The progress
// window "Execute" (TProgress2) shows the page and case counters while a
// run lasts; its Cancel sets StopRequested. The notebook tree and the main
// menu are not redrawn during a run. The windows follow the run through the
// shell services (core/shell_services.h); without them the protocol still
// builds the pages.
#include "analysis/page_buffer.h"

#include <QString>
#include <QStringList>

#include <functional>

class NotebookModel;

// The one notebook of the program (TEditForm shows it).
NotebookModel &TheNotebook();

void StartAnalysis();
// Begins a page. S1 is the analysis title, S2 the word between the two
// variables of a pair ("by ") or empty for one-variable pages. Vx and Vy are
// 1-based positions in the chooser's X and Y lists (for a one-variable page
// Vx is the position in AnalysisVarNames); Nx and Ny the variables' field
// indexes, whose descriptions are shown. With Vx = 0 the heading is the
// title alone and Nx is the number of pages the run makes.
void Entete(const QString &S1, const QString &S2, int Vx, int Nx, int Vy, int Ny);
// Closes the page: "*** NO VALID CASES ***" when CaseCount is 0, the case
// matrix freed, the page added to the notebook.
void FinAnal();
// Turns PageLines into a page titled TempTitle under the selected tab.
void AddNewPage();
// Closes the run and, outside scripts, brings the chart window (when the
// run added charts and PopUpGraph is checked) or the notebook (PopUpStat)
// to the front. Never throws.
void EndAnalysisRun();

// The body of one page as handlers run it, after Entete: readData, then the
// engine when no stop was asked and cases were counted; FinAnal in every
// case, also when readData or the engine throws (the error goes on).
void RunAnalysisPage(const std::function<void()> &readData, const std::function<void()> &engine);

// StartAnalysis now, EndAnalysisRun when it goes out of scope.
class ScopedAnalysisRun
{
public:
    ScopedAnalysisRun() { StartAnalysis(); }
    ~ScopedAnalysisRun() { EndAnalysisRun(); }
    ScopedAnalysisRun(const ScopedAnalysisRun &) = delete;
    ScopedAnalysisRun &operator=(const ScopedAnalysisRun &) = delete;
};

// Whether a run is open (between StartAnalysis and EndAnalysisRun).
bool AnalysisRunOpen();
// Takes away the hourglass the run put up (the run window's Cancel).
void RestoreRunCursor();
