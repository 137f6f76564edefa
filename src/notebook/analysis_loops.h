#pragma once
// The shapes in which analysis handlers make their pages, inside a run
// (between StartAnalysis and EndAnalysisRun). Each page is closed by
// FinAnal whatever happens; an error from a reader or an engine closes the
// page and then goes on to the caller, which ends the loop.
//
//   PairLoop         one page per X and Y variable, X outer, Y inner:
//                    heading "S1 Y by  X", the pair reader, the engine
//   OneVariableLoop  one page per chosen variable (X, then Y)
//   YLoop            one page per Y variable; the engine reads its own data
//   SinglePage       one page for the whole choice
//
// Engines run only when no stop was asked and the reader counted cases
// (pair and one-variable loops), so a page whose reader counted nothing
// carries "*** NO VALID CASES ***". A loop does not end at a stop: after
// Cancel every remaining page is still made (empty), except where a
// one-variable loop is told to skip them.
#include <QString>

#include <functional>

// Reads the cases of a pair page (field indexes of X and Y); the default is
// ReadVariablePairs.
using PairPageReader = std::function<void(int Nx, int Ny)>;
// Reads the cases of a one-variable page; the default is ReadVariableValues.
using VariablePageReader = std::function<void(int Nx)>;

// CurrentXIndex and CurrentYIndex are set before each page. The chosen
// positions are resolved again first, so they follow the lists as they are
// after RemoveNonNumericChoices.
void PairLoop(const QString &S1, const std::function<void()> &engine, const PairPageReader &read = {});

// LoadChosenVariables first; CurrentXIndex is the position in
// AnalysisVarNames. With skipWhenStopped no page is made once
// StopRequested is set.
void OneVariableLoop(const QString &S1, const std::function<void()> &engine, bool skipWhenStopped,
                     const VariablePageReader &read = {});

// The page title is `title` + the Y name + its description; CurrentYIndex
// is set before each page, and the next page follows the Y variable the
// engine leaves in it. With caseCountOne the page never carries the
// no-valid-cases line (engines that do not count cases through a reader).
void YLoop(const QString &title, const std::function<void()> &engine, bool caseCountOne);

// One page titled S1.
void SinglePage(const QString &S1, const std::function<void()> &engine, bool caseCountOne);
