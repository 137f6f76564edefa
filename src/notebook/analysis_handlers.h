#pragma once
// The analysis handlers: what the Statistics menu items and the script's
// analysis commands run (see notebook/command_table.h). GUI-free: the
// option dialog and the chooser are shown through their services, so a
// handler runs headless in tests and scripts alike.
//
// Every handler follows one protocol:
//   the option set applied (dialog shown, or set from ScriptOptions)
//   ... the command recorded at the end, whatever happens
//   stop unless a script runs without its dialog or the dialog ended with OK
//   StartAnalysis ... EndAnalysisRun at the end, whatever happens
//   the non-numeric choices removed (the user is asked once)
//   the pages, in one of the loop shapes of notebook/analysis_loops.h
// An error from a reader or an engine closes the page, the run and the
// recording, and is then shown once; StopRequested is set, so a running
// script stops. The program goes on.
#include "chartbook/graph_page.h"

#include <functional>
#include <vector>

class PositionList;
struct AnalysisCommand;

// The t-test (T-TEST, code 4): one page per X and Y variable.
void Ttest1Click();
// DESCRIPTIVES (DESC): one page for the chosen variables; when none is
// chosen the chooser is shown first.
void Descriptives2Click();

// The association matrix (NPAR, its own dialog opNpar): one page, one
// measure between the X and Y lists or of both lists against themselves.
void Nparmatrix1Click();
// The correlation matrix (CORRELATION, code 7): one page.
void Correlation1Click();
// Reliability analysis (RELIABILITY, code 10): one page for the items of
// both lists.
void Reliability1Click();
// Banner tables (BANNER, code 49): one page per Y variable, or one table
// of every remaining Y variable with multiple responses. Text variables
// stay chosen.
void Banner1Click();

// Runs a handler's body and shows an error that escapes it (after its
// own clean-up has run): the error box, StopRequested set.
void RunAnalysisHandler(const std::function<void()> &body);

// The run of a handler whose options are the option set of its analysis
// code, inside RunAnalysisHandler: the set applied (dialog or script), the
// command recorded at the end whatever happens, nothing more unless a
// script runs without the dialog or the dialog ended with OK (and the set
// exists); then the run opened, the non-numeric choices of the command's
// lists removed (unless `keepTextChoices`: texts are categories there),
// and `pages` given the command.
void RunAnalysisWithOptions(int analysisType, const std::function<void(const AnalysisCommand &)> &pages,
                            bool keepTextChoices = false);

// Adds a result's chart pages to the chart book, in order (each one moved
// out of `charts`).
void AddChartPages(std::vector<GraphPage> &charts);

// The field index of entry k of a chooser position list; -1 outside it.
int ChosenField(const PositionList &list, int k);
