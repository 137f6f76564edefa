#pragma once
// The numeric transformation (COMPUTE: formulas of the program's own
// evaluator, analysis/transform_expression.h) and the alphanumeric one
// (XCOMPUTE: text expressions of the table engine) of a variable of the
// open data set, in a plain form or as IF condition THEN value ELSE value
// (the condition always in the engine's language).
//
// The dialogs and the script commands build a TransformRequest; the run
// follows the data operations' shared sequence (data/data_operation.h):
// every check that can refuse comes before anything is created or written,
// then the target is created when it is new, and one pass writes it.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace xbase {
class Table;
}

// The width of a new text variable of XCOMPUTE: the dialog's last size,
// and what SET SLENGTH sets; 10 when the program starts.
extern int StringVarLength;

struct TransformRequest
{
    bool text = false;  // XCOMPUTE
    QString target;     // upper case
    bool conditional = false;
    QString ifText;     // the engine's logical expression
    QString thenText;   // the value (all cases without a condition)
    QString elseText;   // may be empty: those cases keep their values
    int stringSize = 10;  // width of a new text target (1 to 254)
};

// The first part of a request that fails its syntax check, with the
// message to show and the 1-based caret position in that part's text.
struct TransformCheck
{
    enum class Part { None, Then, Else, If, Name };
    Part part = Part::None;
    QString message;
    int position = 0;
    bool failed() const { return part != Part::None; }
};

// Checks THEN, ELSE (conditional), IF (conditional; a logical expression
// of the engine), then the target name (text 808 "Invalid variable name: "
// + name unless it has 1 to 10 characters of A-Z, 0-9 and "_" beginning
// with A-Z). COMPUTE formulas are compiled by the evaluator (its codes and
// positions); XCOMPUTE values must be text expressions of the engine
// ("Syntax error" otherwise). An empty ELSE is no error, nor an empty
// XCOMPUTE THEN. Reads no data.
TransformCheck CheckTransformSyntax(const TransformRequest &request, const xbase::Table &table);

// The lines a request is recorded as: "COMPUTE T = F;", or "COMPUTE T IF c"
// and then "  THEN a;" (empty ELSE), "  THEN a ELSE b;" (THEN and ELSE
// under 80 characters together) or "  THEN a" and "  ELSE b;"; XCOMPUTE the
// same with its own word.
QStringList TransformRecordedLines(const TransformRequest &request);
// The formula a COMPUTE stores in the target's dictionary entry: THEN, or
// "IF c THEN a ELSE b".
QString TransformFormulaText(const TransformRequest &request);

// Splits the text after the command word of a COMPUTE or XCOMPUTE
// statement ("T = f", "T IF c THEN a ELSE b", "T = IF c THEN a ELSE b";
// a final ";" is dropped). IF, THEN and ELSE count as words outside quotes
// and brackets only; THEN runs to ELSE or to the end. Text 695 "Equal sign
// expected" when neither "=" nor IF follows the target, "Syntax error"
// when an IF has no THEN; empty when the statement reads.
QString ParseTransformStatement(const QString &statement, TransformRequest &request);

// What a run did.
struct TransformRunResult
{
    bool ran = false;          // the pass was made
    QString error;             // why it did not run, or why it stopped
    std::int64_t notStored = 0;  // values the target could not hold
};

// Runs a request on the open data set: the refusals (no file, access
// rights, text 980 for a target the active filter names, text 625 for a
// variable beyond the limit) and the syntax check first; then a new target
// is created (COMPUTE: a double "B" with 2 decimals; XCOMPUTE: a text field
// of stringSize characters), a COMPUTE stores its Formula (and Description
// "=" + formula unless it holds another description), and one pass writes
// every case of the current order: missing as NULL (or the field's missing
// code), integers rounded half to even, texts cut to the field's width; a
// value the field cannot hold leaves its cell and is counted. Nothing is
// shown: the caller shows `error`, and StoreFailureText when values were
// not stored. No confirmation, no recording.
TransformRunResult RunTransform(const TransformRequest &request);
