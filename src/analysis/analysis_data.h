#pragma once
// How analyses and data operations read the open data table: a value of
// any field type as a double, the missing-value rules of each variable,
// case weights, whole-case tests with the counters of what they exclude,
// label texts of values, and the rewriting of MISSING(...) tests in table
// expressions.
//
// The variable at index i of VarInfoList is field i of the table. Reading
// goes through the table's current order ("MAIN"), so filter and sort
// apply. No widgets here: the data editor and the run window are reached
// through hooks.
//
// A data pass:
//     StartDataPass();
//     for (; !table.eof() && !StopRequested; table.next()) { ...read, test... }
//     EndDataPass();
// Errors that must end an analysis (a missing-value text that is no
// number, an absurd weight, a variable that no longer exists, a damaged
// record) are thrown as AnalysisError or xbase::Error; the data readers
// catch them, show them and set StopRequested (ReportPassError).
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "core/shared_state.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>

// An error that ends the running analysis; its text is for the user.
class AnalysisError : public std::runtime_error
{
public:
    explicit AnalysisError(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// ---- The table ----------------------------------------------------------------

// The table every analysis reads: the open data set's (TheDataSet().Table1),
// or a table registered in its place (tests); nullptr when it is not open.
void SetAnalysisTable(xbase::Table *table);
xbase::Table *AnalysisTable();
// The table, or AnalysisError "File not open".
xbase::Table &RequireAnalysisTable();

// What the passes take from outside; every member may stay unset.
struct DataAccessServices
{
    // A steady clock in milliseconds for the progress throttle. Unset:
    // std::chrono::steady_clock. Tests inject their own.
    std::function<std::int64_t()> clockMs;
};
extern DataAccessServices DataAccessHooks;

// ---- State of the running analysis -----------------------------------------------

// The missing values of CurVarInfo as loaded by LoadMissingDefinition:
// SystemMissingValue, -1.6e307 and 1.7e308 stand for empty texts.
extern double CurMissing1;
extern double CurMissing2;
extern double CurMissing3;
inline constexpr double kNoMissing2 = -1.6e307;
inline constexpr double kNoMissing3 = 1.7e308;

// Text values are read as category numbers: the position of the text in
// StringCategoryList (appended when new, compared without case). The
// analysis handlers empty the list; it lasts for all variables of one run.
extern bool StringsAsCategories;
extern QStringList StringCategoryList;
// Text values are read as the numbers they hold (the expression evaluator).
extern bool StringsAsNumbers;

// Values excluded in this pass: system-missing (or the integer missing
// code), equal to Missing1, by Missing2, by Missing3; and excluded cases.
extern std::int64_t SysMisCount;
extern std::int64_t Missing1Count;
extern std::int64_t Missing2Count;
extern std::int64_t Missing3Count;
extern std::int64_t MissingCaseCount;
// Records that gave at least one valid value to a multiple-response reader.
extern std::int64_t RespondingCaseCount;

// Groups found by the running engine, and whether a variable had too many
// distinct values for it.
extern int GroupsFound;
extern bool TooManyValues;

// ---- Variables -----------------------------------------------------------------------

// The variable's type is numeric (small integer to time, Boolean, date and
// time included), found by name as the data table's field list finds it
// (without case).
bool IsNumericVarName(const QString &name);
// Text, memo and wide text variables, and blobs that hold no pictures.
bool IsTextVarName(const QString &name);
// The record of that name, compared exactly; nullptr / -1 when none.
VariableInfo *FindVarInfo(const QString &name);
int VarIndexOf(const QString &name);
// False only when the variable has no label lines of its own and links to
// no other variable's.
bool VarHasValueLabels(int index);
// The description, or the name when the description is empty; makes the
// variable CurVarInfo. Empty for an index outside the list.
QString GetVarCaption(int index);
// The table's field names without the hidden key field "R3C_N0".
QStringList GetDataFieldNames(const xbase::Table &table);
// The text of the CaseLabelVar field in the current record; the case
// number when CaseLabelVar is empty, names no field, or cannot be read.
QString GetCaseLabel(std::int64_t caseNumber);

// ---- The data pass ---------------------------------------------------------------------

// Starts a pass over the table: the table goes to its first record,
// CaseCount, RespondingCaseCount and the missing counters become 0. (The
// data grid reads records without moving the table, so the pass needs
// nothing of it.)
void StartDataPass();
// Ends it: the table back at its first record, the data editor showing
// records again.
void EndDataPass();

// The value of field `index` of the current record, by the variable's type:
//   text: trimmed; empty -> SystemMissingValue; with StringsAsCategories its
//         category number, else with StringsAsNumbers StrToValue, else
//         SystemMissingValue;
//   small integer, integer, word, currency, BCD: NULL or -214748364 ->
//         SystemMissingValue, else the value rounded to an integer;
//   Boolean: 1 or 0 (NULL reads 0);
//   float: NULL, NaN or infinity -> SystemMissingValue, else the value;
//   date, time: empty -> SystemMissingValue, else the day number (days
//         since 30 December 1899, fraction for the time);
//   anything else (date-time, memo, blob): SystemMissingValue.
// Makes the variable CurVarInfo. Throws AnalysisError for an index that is
// not a variable of the table.
double ReadCaseValue(int index);
// Stores a value into field `index` of the current record and posts it,
// by the store rule of data operations (data/data_operation.h: StoreNumber):
// SystemMissingValue stores NULL (or the field's missing code), an integer
// field takes the value rounded half to even. False, with the cell and the
// record unchanged, when the field cannot hold the value.
bool WriteCaseValue(int index, double value);

// How often the current case counts: 1 without a weight variable; 0 when
// the weight is missing; else the weight rounded to the nearest integer,
// halves to the even one (2.5 -> 2, 3.5 -> 4). Negative weights are
// returned as they are (the case is entered nowhere). The weight
// variable's own user-missing values are not tested. A rounded weight
// beyond the 32-bit range throws AnalysisError naming the weight
// variable and the record.
int GetCaseWeight();

// Makes variable `index` CurVarInfo and loads its missing values into
// CurMissing1..3. Texts are read with "." or "," as decimal point; a text
// that is no number throws AnalysisError naming the variable and the text.
void LoadMissingDefinition(int index);
// Whether x is missing for CurVarInfo: NaN, SystemMissingValue,
// -214748364, equal to CurMissing1, below CurMissing2 (when Range2) or
// equal to it, above CurMissing3 (when Range3) or equal to it.
bool IsMissingValue(double x);

// Every chosen variable (X then Y) of the current record is valid; at the
// first missing one MissingCaseCount grows by 1 and the result is false.
bool IsCaseValidListwise();
// The same over the X variables and the slot behind them (PosListX entry
// NbVarX + 1, which an engine fills with its dependent variable).
bool IsCaseValidOnX();
// With pair: valueA and valueB tested against the definitions of variables
// a and b (nothing read); without it: IsCaseValidListwise. A rejected case
// adds 1 to MissingCaseCount.
bool IsCaseValidPairOrAll(int a, int b, bool pair, double valueA, double valueB);
// At least one X and at least one Y variable of the current record are
// valid; nothing counted.
bool HasValidXAndY();

// Whether x is valid for variable `index`; a missing value adds `weight`
// to the counter of its kind (nothing for a weight of 0 or less: such a
// record is entered nowhere) and MissingCaseCount becomes the sum of the
// four counters.
bool IsValidCountMissing(int index, std::int64_t weight, double x);
// The same, except that text, memo and wide text variables are always valid.
bool IsValidFieldCountMissing(int index, std::int64_t weight, double x);

// Rewrites each "MISSING (NAME)" of a table expression as the engine's own
// test "MISSING(NAME)", which is true for NULL, the system-missing and
// integer missing codes and empty texts, in any locale. A MISSING not
// followed by "(" shows "'('Expected" and is dropped. The result is only
// for the program's own expression engine.
QString ExpandMissingTests(const QString &expression);
QString ExpandMissingTests(const QString &expression, const xbase::Table &table);

// A text as a number: "." or "," as decimal point, blanks around it
// ignored; SystemMissingValue for an empty text, a text holding "/", or
// anything else that is no number.
double StrToValue(const QString &text);

// ---- Texts of values ---------------------------------------------------------------

// The label of x for variable `index`: for a text variable with
// StringsAsCategories the category's text, otherwise GetValueLabel(Index,
// Value) of data/value_label_text.h (which also gives FormatValueOrLabel).
void GetValueLabel(int index, QString &text, double x);
// What the case description form shows for a cell: for small integer,
// integer and float fields the value's label or the value with the
// variable's decimals, empty for a missing value; otherwise the text as it is.
void FieldValueDisplayText(const QString &fieldName, const QString &valueText, QString &text);

// ---- Report guards (append to PageLines) ---------------------------------------------------

// False, with text 19 appended, for SystemMissingValue.
bool CheckComputable(double value);
// False, with the reason appended, when fewer than two groups were found,
// a variable had too many values, or the value is SystemMissingValue.
bool CheckGroupStatistic(double value);
// An empty line, then "VALID CASES: n     MISSING CASES: m".
void AddCaseCountLine(std::int64_t validCount);
// The same line appended to `lines`, with the missing count given.
void AddCaseCountLine(QStringList &lines, std::int64_t validCount, std::int64_t missingCount);

// ---- For the long passes of the readers and engines -------------------------------------

// Kinds of missing values, as the counters split them.
enum class MissingKind : std::uint8_t { None, System, First, Second, Third };

// A variable resolved once for a pass: field, type and missing values.
struct PassVariable
{
    int index = -1;
    TFieldType type = ftUnknown;
    const VariableInfo *info = nullptr;
    double missing1 = 0;
    double missing2 = kNoMissing2;
    double missing3 = kNoMissing3;
    bool range2 = true;
    bool range3 = true;

    // In the order of the tests: system-missing (NaN, SystemMissingValue,
    // -214748364), Missing1, Missing2 (or below it with range2), Missing3
    // (or above it with range3).
    MissingKind classify(double x) const
    {
        if (std::isnan(x) || x == SystemMissingValue || x == IntegerMissingValue)
            return MissingKind::System;
        if (x == missing1)
            return MissingKind::First;
        if ((range2 && x < missing2) || x == missing2)
            return MissingKind::Second;
        if ((range3 && x > missing3) || x == missing3)
            return MissingKind::Third;
        return MissingKind::None;
    }
    bool isMissing(double x) const { return classify(x) != MissingKind::None; }
    // !isMissing(x), every test made at once without branches (long passes).
    bool isValid(double x) const
    {
        const bool missing = (x != x) | (x == SystemMissingValue) | (x == IntegerMissingValue) | (x == missing1)
                             | (range2 & (x < missing2)) | (x == missing2) | (range3 & (x > missing3))
                             | (x == missing3);
        return !missing;
    }
};

// Resolves variable `index` of the table; AnalysisError "Variable not
// found: " + index when the table has no such field, or (withMissing) for
// a missing-value text that is no number.
PassVariable PreparePassVariable(int index, bool withMissing = true);
// The field index of a chosen name; AnalysisError "Variable not found: name".
int RequireFieldIndex(const QString &name);
// ReadCaseValue of a field of the current record by a type, without
// touching CurVarInfo.
double ReadFieldValue(const xbase::Table &table, int field, TFieldType type);
// The same for a resolved variable; doubles are read inline.
[[gnu::always_inline]] inline double ReadPassValue(const xbase::Table &table, const PassVariable &variable)
{
    if (variable.type == ftFloat) {
        double x;
        return table.getNumber(variable.index, x) && std::isfinite(x) ? x : SystemMissingValue;
    }
    return ReadFieldValue(table, variable.index, variable.type);
}
// Adds weight to the counter of `kind` (nothing for None or a weight of 0
// or less) and recomputes MissingCaseCount.
void CountMissing(MissingKind kind, std::int64_t weight);

// The weight variable resolved for a pass (WeightVarIndex; none below 0);
// read() follows GetCaseWeight's rule for the current record. A weight
// name the table no longer has is AnalysisError "Variable not found: name".
class PassWeight
{
public:
    // The chooser's weight variable.
    PassWeight();
    // The weight variable of `field` (-1: none); a `name` without a field
    // is a weight variable the table no longer has, an error.
    PassWeight(int field, const QString &name);
    int read(const xbase::Table &table) const;
    // The same rule for a weight value read already (ReadPassValue's), of
    // record `recno` (named in the error).
    int fromValue(double value, std::uint32_t recno) const;
    bool weighted() const { return m_weighted; }
    const PassVariable &variable() const { return m_variable; }

private:
    PassVariable m_variable;
    bool m_weighted = false;
};

// Shows an error that ended a pass (an error box, or standard error in an
// unattended run) and sets StopRequested, so that the analysis and any
// script stop. Returns normally: the page is closed by the run protocol.
void ReportPassError(const QString &text);
// Runs the body of a pass: an AnalysisError or a table error ends it
// through ReportPassError; EndDataPass follows in every case. True when the
// body ended without an error.
bool RunGuardedPass(const std::function<void()> &body);

// The progress of a pass: shows "Reading data..." when made; tick() reads
// the clock now and then and refreshes the run window's case counter (and
// lets pending events run, so that Cancel is seen) at most every 0.5 s;
// finish() refreshes it once more.
class DataPassProgress
{
public:
    explicit DataPassProgress(int taskText = 762);
    // Call once per record; `work` is a measure of what the record cost
    // (1 + the entries it made), so that heavy records read the clock sooner.
    void tick(std::int64_t count, std::int64_t work = 1)
    {
        m_countdown -= work;
        if (m_countdown <= 0)
            poll(count);
    }
    void finish(std::int64_t count);
    int refreshes() const { return m_refreshes; }

private:
    void poll(std::int64_t count);
    std::int64_t now() const;
    std::int64_t m_last = 0;
    std::int64_t m_countdown = 0;
    int m_refreshes = 0;
};
