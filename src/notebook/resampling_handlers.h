#pragma once
// The resampling handlers: the bootstrap of one variable (BOOTSTRAP1), of
// two (BOOTSTRAP2) and random resampling (RANDOM), all with the dialog
// opBootstrap; and full-analysis resampling (FULL <analysis>, dialog
// opFull), which reruns a whole analysis on resamples of its cases, one
// notebook page per resample.
#include <QString>
#include <QStringList>

#include <cstdint>

class NotebookModel;

// BOOTSTRAP1: one page per chosen variable; no page once stopped.
void Bootstrap1Click();
// EXTRACT: one value from each of a run of notebook pages, summarised.
void Extract1Click();
// The plain text of every page (tabs left out), in the notebook's page order.
QStringList NotebookPageTexts(const NotebookModel &notebook);
// BOOTSTRAP2 (realBoot) or RANDOM: one page per X and Y variable.
void Bootstrap2Click(bool realBoot);

// FULL: the analysis chosen in opFull (in a script: FullAnalysisType, set by
// the interpreter from the word after FULL), with its own dialog.
void Fullanalysis1Click();

// The resampler of one heading of a FULL run, for the code in
// FullAnalysisType. Row analyses: CaseData holds the CaseCount observed
// rows. Count analyses: CaseCount is the number of case units the
// analysis' readers will number. Appends the pages (the last one left open
// for the caller's FinAnal). `names` is the names part of the page titles.
// Throws AnalysisError for a seed that is no 32-bit integer.
void RunFullAnalysis(const QString &names);

// Whether the code has its engine in this version.
bool FullAnalysisBuilt(int analysisType);
