#pragma once
// The readers that copy the cases an engine needs from the data table into
// the case matrix CaseData, one complete pass per call:
//   column 1 the (X) value, column 2 the Y value of a pair, column 3 the
//   record number when PairWithRecordNumber is set.
// Every reader applies the missing-value rules and the case weights of the
// data access layer alike: a valid case enters as many rows as its weight
// (none for a weight of 0 or less), and CaseCount counts the rows. Rows
// beyond CaseCount hold SystemMissingValue.
//
// A pass shows "Reading data..." and the running case count (at most every
// 0.5 s and once at the end), and stops at the next record once
// StopRequested is set; the rows read so far stay. An error (a variable
// that no longer exists, a missing-value text that is no number, an absurd
// weight, a damaged record, more case entries than memory allows) is shown,
// sets StopRequested and ends the pass; the caller then runs no engine.
//
// The analysis variables are those of the variable chooser: positions are
// 1-based in its X list (IndepList) or Y list (DepList); indexes are field
// indexes of the table.
#include <cstdint>

// Decimals of the variable last read as X and as Y (initially 2).
extern std::uint8_t XDecimals;
extern std::uint8_t YDecimals;
// ReadVariablePairs keeps a case only when every chosen variable is valid
// (listwise); otherwise only the two variables of the pair are tested.
extern bool PairListwise;
// ReadVariablePairs adds the record number as a third column; it clears
// the flag when it ends.
extern bool PairWithRecordNumber;
// The last position of the X list and of the Y list read as a
// multiple-response group (the chooser's counts NbVarX and NbVarY).
extern int MultRespLast;
extern int MultRespLastY;

// Values of one variable (a field index) into column 1.
void ReadVariableValues(int Index);
// The valid answers of a multiple-response group into column 1: the
// variables from Position to the end of the X list (List 1) or Y list
// (List 2) when `multiple` (the dialog's IsMultX / IsMultY), else the
// variable at Position alone. Each valid answer is a row; a record with at
// least one adds its weight to RespondingCaseCount. Missing answers count once per
// record with the record's weight.
void ReadMultipleResponseValues(int Position, int List, bool multiple);
// The (x, y) pairs of two variables (field indexes). A rejected record adds
// 1 to MissingCaseCount, whatever its weight.
void ReadVariablePairs(int IndexX, int IndexY);
// Every pair of an X group member with a Y group member (X outer, Y inner)
// whose two values are valid; the groups run from PositionX / PositionY to
// the end of their lists when groupX / groupY, else they are the one
// variable. Each rejected pair adds 1 to MissingCaseCount per unit of
// weight; a record with a valid pair adds its weight to RespondingCaseCount. Ends
// with "Computing..." as the progress text.
void ReadMultipleResponsePairs(int PositionX, int PositionY, bool groupX, bool groupY);

// Records the numeric readers take from the table at a time (values and
// counts do not depend on it); 0 reads them one by one, as the readers do
// for text, date and other fields, and with PairListwise.
extern std::uint32_t ReaderBlockSize;

// Case entries a pass may make before it stops with "the case weights add
// up to more than N case entries": by default as many rows as fit in half
// the machine's memory, at most 2^31 - 1. A value above 0 replaces it.
extern std::int64_t CaseEntryLimitOverride;
std::int64_t CaseEntryLimit(int columns);
