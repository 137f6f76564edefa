/*
 * Defines the shared page state of a running analysis, with starting values.
 */
#include "analysis/page_buffer.h"

QStringList PageLines;
QString TempTitle;
int AnalysisIndex = 0;
int AnalysisTotal = 1;
int GPagesAtStart = 0;
double LastProgressTime = 0.0;
int CurrentXIndex = 0;
int CurrentYIndex = 0;
int ResidualSaveCount = 0;
