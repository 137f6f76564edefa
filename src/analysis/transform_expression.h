#pragma once
// The program's own numeric evaluator: the formulas of COMPUTE (the THEN
// and ELSE of a transformation). It knows numbers only: + - * / ^ (a ^ b ^ c
// is (a ^ b) ^ c, and the minus binds tighter: -2 ^ 2 is 4), parentheses,
// numbers ("." or "," as decimal point), variables, PI, TODAY and SYSMIS,
// row functions over a list of variables (MEAN COUNT SUM VAR STDEV MIN MAX
// WSUM), column functions over a whole variable (VMEAN VCOUNT VSUM VVAR
// VSTDEV VMIN VMAX ZSCORE LAG NEXT), YRMODA(y, m, d) and the scalar
// functions (ABS SQRT SQR SIN COS TAN ASIN ACOS SEC CSC ATAN LN LOG EXP FACT
// TRUNC RND MOD10 UNIFORM YEAR MONTH DAY WEEKDAY NORMAL; their argument is
// the factor after them, so SQRT 4 + 5 is 7). Names are read without regard
// to case. Comparisons, logic and texts belong to the table engine's
// language, which serves the IF of a transformation.
//
// A formula is compiled once against the table: names are resolved to
// fields, column functions get their slots (up to 10; ZSCORE takes two and
// leaves a third empty), and every error is found without reading data.
// A run then gathers the column data of its formulas in one pass over the
// table's current order (GatherColumnData) and evaluates per case:
//
//     TransformError error;
//     auto f = TransformExpression::compile("A * 2 + LN(B)", table, error);
//     if (error.failed()) show(TransformErrorText(error.EvalErrorCode), error.EvalErrorPosition);
//     GatherColumnData(table, {&f});
//     TransformContext c;
//     for (table.first(); !table.eof(); table.next(), ++c.caseNumber) y = f.evaluate(table, c);
//
// Missing values: a variable's missing values (system and user) read as
// SystemMissingValue, which every operator and function passes on; so do
// division by zero, results that are no finite number (0 ^ -1, (-8) ^
// (1/3), EXP(1000)), invalid dates and logarithms of 0 or less. Text
// variables are read as the numbers their texts spell.
#include "analysis/analysis_data.h"
#include "platform/xbase/table.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <vector>

// Where a formula failed: EvalErrorCode (0 syntax, 2 ")" expected, 3 a
// parenthesis not closed, 6 a name that is no variable in a list, 7 "("
// expected, 8 an illegal number, 11 a column function of a text variable,
// 12 a text variable in a row function, 13 more than 10 column slots) and
// EvalErrorPosition, 1-based in the text as the user typed it (one past its
// end for an error at the end); 0 when the formula is sound.
struct TransformError
{
    int EvalErrorCode = 0;
    int EvalErrorPosition = 0;
    bool failed() const { return EvalErrorPosition != 0; }
};

// The message of a code: texts 521 to 532 and 951, "Syntax error" (534)
// for 0 and any other code.
QString TransformErrorText(int code);

// The state of one run: the case being computed (its 1-based position in
// the order walked) and the run's random draws.
struct TransformContext
{
    std::int64_t caseNumber = 1;
    std::int64_t caseCount = 0;  // cases in the order (LAG and NEXT need it)
    std::mt19937_64 random;
    bool seeded = false;
    bool normalCached = false;
    double cachedNormal = 0;
};

// The seed of a run's random draws, taken at its first case; unset: the
// clock. Tests inject a fixed one.
extern std::function<std::uint64_t()> TransformRandomSeed;

class TransformExpression
{
public:
    TransformExpression() = default;

    // Compiles a formula against the table's fields and VarInfoList (field
    // index = variable index). On failure `error` tells the code and
    // position and the result evaluates to SystemMissingValue. Missing-value
    // texts that are no numbers throw AnalysisError.
    static TransformExpression compile(const QString &text, const xbase::Table &table, TransformError &error);

    const QString &text() const { return m_text; }
    bool isCompiled() const { return m_root >= 0; }
    // Column functions need GatherColumnData before the first evaluation.
    bool needsColumnData() const { return !m_uses.empty(); }
    // The value for the table's current record.
    double evaluate(const xbase::Table &table, TransformContext &context) const;

private:
    friend class TransformCompiler;
    friend void GatherColumnData(xbase::Table &table, std::initializer_list<TransformExpression *> expressions);

    enum class Op : std::uint8_t { Const, Var, Neg, Add, Sub, Mul, Div, Pow, Scalar, Row, Column, Lag, Next, Yrmoda };
    struct Node
    {
        Op op = Op::Const;
        std::uint8_t fn = 0;
        int a = -1, b = -1, c = -1;
        double value = 0;
    };
    struct Var
    {
        PassVariable pass;
        bool text = false;
    };
    enum class UseKind : std::uint8_t { Statistic, Series };
    struct ColumnUse
    {
        UseKind kind = UseKind::Statistic;
        std::uint8_t fn = 0;
        int var = -1;
        int slot = 0;
        int series = -1;
    };

    double eval(int node, const xbase::Table &table, TransformContext &context) const;
    double readVar(int var, const xbase::Table &table, bool validOnly) const;

    QString m_text;
    int m_root = -1;
    std::vector<Node> m_nodes;
    std::vector<Var> m_vars;
    std::vector<std::vector<int>> m_lists;
    std::vector<ColumnUse> m_uses;
    // Column statistics by slot (1 to 10, the slot after a ZSCORE pair
    // stays empty) and the neighbour values of LAG and NEXT by position.
    std::array<double, 12> m_stats{};
    std::vector<std::vector<double>> m_series;
};

// Gathers the column statistics and the LAG and NEXT values of the formulas
// in one pass over the table's current order (the filter in force decides
// which cases count), before anything is written; the table is back at the
// record it was on.
void GatherColumnData(xbase::Table &table, std::initializer_list<TransformExpression *> expressions);

// The formula's value for the current record of the table analyses read,
// as the case with this number of the order: compiled, with its column data
// gathered, and evaluated (pass 1); pass 0 only compiles (a syntax check,
// which reads no data) and gives 0. The error of the text comes with it.
struct TransformEvalResult
{
    double value = 0;
    TransformError error;
};
TransformEvalResult EvaluateTransformExpression(const QString &text, std::int64_t caseNumber, int pass);
