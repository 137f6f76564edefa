#pragma once
// The model clauses of the GLM (GLMANOVA) and hierarchical multiple
// regression (MULTREG) commands: what no single control of their dialogs
// holds. The writers turn the dialogs' order grids and interaction edit into
// recorded option items; the readers set them back from a script statement
// (ScriptOptions), consuming what they read.
//
//   COVAR(X2 X3)                       X variables that are quantitative
//   INTERACTION ( X1*X2 X1*X3)         interaction terms of the X variables
//   ORDER((X1 X2)(X3) > (X4))          GLM entry groups 1 to 5, ">" group 6
//   ORDER (X1 X2) (X3)                 multiple-regression entry groups
//
// A name that is not an X variable stops the script ("Variable not found: "
// for an interaction, "Invalid keyword or variable: " for an order).
#include <QStringList>

class OptionSet;

// ---- Writers (recording) ----------------------------------------------------------
// "ORDER" then "(names)" for each of the entry groups 1 to 22 that holds a
// variable (multiple regression, method "Hierarchical entry").
void AddMultRegOrderClause(const OptionSet &multReg, QStringList &recorded);
// "COVAR(names)" for the X rows typed Quantitative, when any.
void AddGlmCovariatesClause(const OptionSet &glm, QStringList &recorded);
// "INTERACTION (", then one item per term ("X1*X2"), the last with ")".
void AddGlmInteractionsClause(const OptionSet &glm, QStringList &recorded);
// "ORDER((group 1)(group 2) > (group 6))" as one item (method "Hierarchical").
void AddGlmOrderClause(const OptionSet &glm, QStringList &recorded);
// What the recorder writes for code 6 (covariates, interactions and, for the
// hierarchical method, the order) and code 9 (the order, for the
// hierarchical-entry method); nothing for other codes.
void AddModelClauses(int analysisType, const OptionSet &set, QStringList &recorded);

// ---- Readers (script runs) ----------------------------------------------------------
// Every X row "Nominal", then the X variables named by COVAR "Quantitative".
void ReadGlmCovariatesClause(OptionSet &glm);
// The INTERACTION clause into the Interaction edit (letters A to E).
void ReadGlmInteractionsClause(OptionSet &glm);
// The ORDER clause into the order column of the grid: mode 1 the multiple
// regression's (then MultRegEntryOrder), mode 2 the GLM's (then SetOrder).
void ReadOrderClause(OptionSet &set, int mode);
// What the option application reads for code 6 (covariates, interactions
// and, for the hierarchical method, the order) and code 9 (the order, for
// the hierarchical-entry method).
void ReadModelClauses(int analysisType, OptionSet &set);
