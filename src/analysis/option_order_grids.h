#pragma once
// The order grids of the GLM and multiple-regression dialogs: they turn the
// chosen X variables into a model (types and entry order), kept in the
// option set's grid "OrderGrid" and handed to the engines through the
// module-level state below.
#include "analysis/option_table.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>

class OptionSet;

// GLM model state, for X variables 1 to 5 (index 0 is the first X), filled
// by SetOrder and read by the GLM engine.
inline constexpr int kGlmMaxX = 5;
extern std::array<bool, kGlmMaxX> GlmIsNominal;             // the type cell reads "Nominal"
extern std::array<std::uint8_t, kGlmMaxX> GlmTermOrder;     // entry order of each variable
extern QString GlmInteractionText;                           // "AB ABC": letters A-E, terms by blanks
extern bool GlmOrderChanged;                                 // the user changed a type or an order

// Multiple regression: the entry step of each X variable, 1-based (index 1
// is the first X), copied from the order grid on OK.
inline constexpr int kMultRegMaxX = 40;
extern std::array<std::int32_t, kMultRegMaxX + 1> MultRegEntryOrder;

// ---- GLM (opGLMAnova) -------------------------------------------------------------
// Rows "A-NAME" / type / order, one per X variable. Outside a script the
// type comes from the variable's dictionary entry; in a script a row that
// already reads "Quantitative" (set from the command) stays, every other
// reads "Nominal". Then the order column as on a method change, first row
// selected.
void DrawOrder(OptionSet &glm);
// The order column: "(6)" every row under "Regression"; "(1)" quantitative
// and "(2)" nominal under "Non-experimental"; under "Hierarchical", with
// useStored, the variable's stored order when it is 1 to 6, else the row
// number.
void AdjustOrder(OptionSet &glm, bool useStored);
// Every X row's type cell reads "Nominal" (the start of a script run).
void MarkOrderRowsNominal(OptionSet &glm);
// Fills the GLM state and each X variable's dictionary order byte from the
// grid. More than five X variables throw std::out_of_range before anything
// is written (the dialog refuses them on OK).
void SetOrder(OptionSet &glm);
// The interaction edit takes a to e as A to E, A to E, blanks and backspace;
// a null QChar drops the key.
QChar FilterInteractionKey(QChar key);

// ---- Multiple regression (opMultRegress) ----------------------------------------
// Rows "NAME" / step, one per X variable with its step 1, 2, 3, ...
void RedrawOrderMult(OptionSet &multReg);
// Copies the step of each X row into MultRegEntryOrder; false (and a
// message naming the cell) when a step is no integer.
bool CopyMultRegEntryOrder(const OptionSet &multReg);

// The reactions of the two dialogs (used by their tables).
void InstallGlmReactions(DialogTable &table);
void InstallMultRegReactions(DialogTable &table);
