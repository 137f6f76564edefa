#pragma once
// Saving the predicted values and residuals of a regression into the open
// data file as two double variables, PRED0000n and RESID000n (n counting
// the saving pages of the run).
//
// The values come from a complete residual pass; only then is the file
// touched: the rights and names checked, the missing variables added in one
// restructure, and one pass over every record (filter and sort aside)
// writes both fields, empty where the record has no value. A refusal or an
// error is shown and leaves the data as they were before the restructure.
#include "stats/core/regression.h"

#include <QString>

#include <vector>

// The names of saving page `number`: "PRED00001" and "RESID0001" for 1.
QString PredictedVariableName(int number);
QString ResidualVariableName(int number);

// Takes the next number (ResidualSaveCount), then saves; false (after an
// error box) when nothing was written.
bool SaveResidualValues(const std::vector<ResidualValue> &values, QString &predName, QString &residName);
