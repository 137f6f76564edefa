#pragma once
// The recoding operations of the data editor on the open data set: value
// recoding (RECODE), numeric codes for texts (NUMRECODE), dummy and effect
// coding (DUMMY), ranks (RANK) and the eight quick transformations.
//
// Each follows the data operations' shared sequence (data/data_operation.h):
// every check that can refuse comes before anything is created or written,
// one pass writes through the store rule, and the sort, current case and
// display come back afterwards. The dialogs and the script commands build
// the requests; confirmation and recording are theirs (outside a script).
#include "analysis/transformations.h"

#include <QString>
#include <QStringList>

#include <vector>

// ---- Recode rule lists -------------------------------------------------------

// One entry of a rule list: old values from..to (both included) get
// `value`; an ELSE entry takes any value, but only as the last entry.
struct RecodeEntry
{
    double from = 0;
    double to = 0;
    double value = 0;
    bool isElse = false;
};

struct RecodeSpec
{
    std::vector<RecodeEntry> entries;
    // The new value of x and true, by the first entry holding it; false
    // (x stays) when none does.
    bool apply(double x, double &result) const;
};

// Reads "(1 = 2) (3..5, 7 = SYSMIS) (ELSE = 0)": groups of old values
// (numbers, ranges a..b, MISSING, SYSMIS, ELSE; separated by blanks or
// ",") and one new value each. Numbers take "." or "," as the decimal
// point. 0 when it reads, else the 1-based position of the fault.
int ParseRecodeSpec(const QString &text, RecodeSpec &spec);
// The rule list written back with "." decimals and blanks between
// values: "(1 = 2) (3..5 7 = SYSMIS) (ELSE = 0)".
QString RecodeSpecText(const RecodeSpec &spec);
// What a RECODE line records: the text as typed, or, where the locale's
// decimal separator is ",", the parsed rule list in "." form so that
// the line reads the same in every locale.
QString RecordedRecodeSpec(const QString &typed);
// The label lines of a recoded variable: each label moves to the new value
// of its own (first matching entry), unless a line already labels that
// value; a missing new value removes the line.
QStringList RecodeValueLabels(const QStringList &lines, const RecodeSpec &spec);

struct RecodeRequest
{
    QString source;  // upper case
    QString target;  // the source for a recode in place
    QString spec;
};

// The recorded lines: "COMPUTE T = S;" first when the target is another
// variable, then "RECODE T spec;".
QStringList RecodeRecordedLines(const RecodeRequest &request);

// Recodes: refusals (no file, rights, 980, 625), a text source ("Cannot
// recode string variable"), the rule list (624 "Syntax error at " +
// position) and the target's name (808) first; then a new target is made
// (a double with the source's length and decimals) and one pass writes
// the recoded source value into the target; the target's labels follow.
TransformRunResult RunRecode(const RecodeRequest &request);

// ---- Numeric codes of texts ----------------------------------------------------

// "NUMRECODE S INTO T;"
QString NumRecodeRecordedLine(const QString &source, const QString &target);
// The texts of the text variable `source` become codes 0, 1, ... (1, 2,
// ... with startAtOne) in the order of first appearance, compared without
// case; empty texts are not written. The target (a new integer variable,
// or an existing numeric one) gets the labels "code = 'text'" and the
// source's description. In place (target == source) the codes go into a
// new field under a free temporary name that replaces the source only
// once complete; on any failure the source stays as it was.
TransformRunResult RunNumericRecode(const QString &source, const QString &target, bool startAtOne);

// ---- Dummy and effect coding ---------------------------------------------------

struct DummyRequest
{
    QString variable;
    QString prefix;  // upper-cased here
    bool effect = false;
    bool last = false;  // a variable for the last value too (dummy coding only)
};

// The default prefix: the name's first 6 characters.
QString DefaultDummyPrefix(const QString &name);
// Empty when the prefix may name dummy variables (1 to 6 of A-Z, 0-9 and
// "_", starting with a letter), else 808 "Invalid variable name: " + it.
QString DummyPrefixRefusal(const QString &prefix);
// `DUMMY X/PREFIX="D" EFFECT LAST;`, each word only when set.
QString DummyRecordedLine(const DummyRequest &request);

// What a dummy coding would do, for its question: the distinct valid
// values (as texts, sorted as texts without case), the names it writes
// and how many of them exist already. `error` when it cannot run.
struct DummyPlan
{
    QStringList values;
    QStringList names;
    int existing = 0;
    QString error;
};
DummyPlan PlanDummy(const DummyRequest &request);
// 590 "Create " + (k - e) + 581 " and replace " + e + 595 " dummy variables?"
QString DummyQuestion(const DummyPlan &plan);
TransformRunResult RunDummy(const DummyRequest &request);

// ---- Ranks ------------------------------------------------------------------------

// "RANK X;"
QString RankRecordedLine(const QString &variable);
// Replaces the valid values of a numeric variable, over the cases the
// filter lets through, by their ranks (ties get their mean rank); missing
// values stay. Each rank goes back to the record it was read from.
TransformRunResult RunRank(const QString &variable);

// ---- Quick transformations -----------------------------------------------------

enum class QuickKind {
    RemoveMean = 1,
    Studentize,
    AddConstant,
    Logarithm,
    SquareRoot,
    Inverse,
    Exponential,
    Reverse
};
// The COMPUTE line that repeats a quick transformation (the constant as
// typed).
QString QuickTransformRecordedLine(QuickKind kind, const QString &variable, const QString &constantText = {});
// Replaces every valid value x of a numeric variable by f(x); results that
// are no finite number (log of 0, 1/0, exp of 1000) empty the cell;
// missing values stay. The mean, deviation, minimum and maximum are those
// of the valid values over the cases the filter lets through. An empty or
// invalid constant gives 798 "Illegal value: " + the text.
TransformRunResult RunQuickTransform(QuickKind kind, const QString &variable, const QString &constantText = {});

// The refusal of a variable that cannot hold fractions (an integer field,
// an N or F field without decimals): name + " holds whole numbers only:
// the results need decimals".
QString WholeNumberRefusal(const QString &name);

// A failure injected into the next pass of these operations after that
// many records (tests); 0 for none.
extern int RecodeFaultAfterRecords;
