#pragma once
// The page the running analysis is building: its lines, its title and
// where the run stands. Readers and engines append to PageLines; the run
// protocol (notebook/run_protocol.h) opens and closes the page and turns
// the lines into a notebook page.
#include <QString>
#include <QStringList>

// The lines of the page being built.
extern QStringList PageLines;
// The title of the page being built; becomes the page's title.
extern QString TempTitle;
// The page just begun in the run (from 1); 0 after StartAnalysis and after
// the run's last page.
extern int AnalysisIndex;
// The pages the run makes, set by every Entete.
extern int AnalysisTotal;
// The chart book's page count when the run started.
extern int GPagesAtStart;
// When the long readers last refreshed the progress window (a day number);
// Entete sets a time long past so that the next refresh comes at once.
extern double LastProgressTime;
// 1-based positions, in the chooser's X and Y lists (or in
// AnalysisVarNames), of the variables of the page being built.
extern int CurrentXIndex;
extern int CurrentYIndex;
// Counter of the regression residual savers; 0 at the start of each run.
extern int ResidualSaveCount;
