// The numeric evaluator of COMPUTE: values, missing results, error codes
// with their positions, row and column functions. Expected values by hand
// unless a comment names another source.
#include "analysis/transform_expression.h"
#include "test_data_table.h"

#include <cmath>

namespace {

constexpr double kSys = SystemMissingValue;

class TransformExpressionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // X: 2 4 4 4 5 5 7 9 (mean 5, squared deviations 32); K constant
        // but for a NULL in the last case; S a text of a number.
        t = std::make_unique<TestDataTable>("A,DOUBLE,8,2,NULL;B,DOUBLE,8,2,NULL;C,DOUBLE,8,2,NULL;X,DOUBLE,8,2,NULL;"
                                            "K,DOUBLE,8,2,NULL;S,CHAR,10;N,INTEGER,NULL;D,DATE,NULL");
        const double x[] = {2, 4, 4, 4, 5, 5, 7, 9};
        for (int i = 0; i < 8; ++i) {
            t->table.append();
            t->table.setValue(t->field("X"), N(x[i]));
            if (i < 7)
                t->table.setValue(t->field("K"), N(5));
            t->table.post();
        }
        t->table.first();
        t->table.setValue(t->field("A"), N(1));
        t->table.setValue(t->field("C"), N(3));
        t->table.setValue(t->field("S"), T("12,5"));
        t->table.setValue(t->field("N"), N(7));
        t->table.post();
        TransformRandomSeed = [] { return std::uint64_t(20240301); };
    }
    void TearDown() override
    {
        TransformRandomSeed = nullptr;
        t.reset();
    }

    // The value for case `number` of the order (the table goes there).
    double valueAt(const QString &text, int number = 1)
    {
        t->table.first();
        for (int i = 1; i < number; ++i)
            t->table.next();
        const TransformEvalResult r = EvaluateTransformExpression(text, number, 1);
        EXPECT_FALSE(r.error.failed()) << qPrintable(text) << " code " << r.error.EvalErrorCode << " at "
                                       << r.error.EvalErrorPosition;
        return r.value;
    }

    std::unique_ptr<TestDataTable> t;
};

TEST_F(TransformExpressionTest, OperatorsNumbersFunctionsAndTextPreparation)
{
    const struct
    {
        const char *text;
        double value;
    } cases[] = {
        {"2 + 3 * 4", 14},
        {"2 ^ 3 ^ 2", 64},           // (2 ^ 3) ^ 2
        {"2 ^ 3", 8},                // exactly: std::pow, not e^(3 ln 2) = 7.999999999999998
        {"TRUNC(2 ^ 3)", 8},
        {"-2 ^ 2", 4},               // the minus binds tighter
        {"0 ^ 0", 1},
        {"10 - 4 - 3", 3},
        {"12 / 4 / 3", 1},
        {".5 * 2", 1},
        {",5 * 2", 1},
        {"1,5 * 2", 3},
        {"+A", 1},
        {"sqrt(a * 4) + pi - PI", 2},
        {"SQRT 4 + 5", 7},
        {"SQRT 9", 3},
        {"SQRT(4 + 5)", 3},
        {"SQR 3", 9},
        {"ABS(-2.5)", 2.5},
        {"LOG(100)", 2},
        {"LN(1)", 0},
        {"EXP(0)", 1},
        {"FACT(5)", 120},
        {"FACT(-3)", 1},
        {"RND(2.5)", 2},
        {"RND(3.5)", 4},
        {"TRUNC(-2.7)", -2},
        {"MOD10(-13)", -3},
        {"MOD10(27.9)", 7},
        {"ASIN(1)", M_PI / 2},
        {"ASIN(2)", M_PI / 2},       // kept: 1 - x below 1e-300
        {"ACOS(-1)", M_PI},
        {"ACOS(0)", M_PI / 2},
        {"ATAN(1)", M_PI / 4},
        {"YRMODA(95,1,1)", 34700},   // 1 January 1995, counted from 30 December 1899
        {"YRMODA(2024,2,29) - YRMODA(2024,1,1)", 59},
        {"YEAR(YRMODA(2024,2,29)) * 10000 + MONTH(YRMODA(2024,2,29)) * 100 + DAY(YRMODA(2024,2,29))", 20240229},
        {"WEEKDAY(YRMODA(2024,1,1))", 2},  // a Monday; 1 is Sunday
        {"S * 2", 25},               // the text "12,5" read as a number
        {"N + 0.5", 7.5},
        {"MEAN(A B C)", 2},          // B missing: the mean of A and C
        {"WSUM(A B C)", 6},          // that mean times the three listed
        {"SUM(A B C)", 4},
        {"COUNT(A B C)", 2},
        {"MEAN(A ..C)", 2},          // A, B and C in field order
        {"MEAN(A..C)", 2},
        {"MIN(A C) + MAX(A C)", 4},
        {"VAR(A C)", 2},
        {"STDEV(A C)", std::sqrt(2.0)},
        {"VAR(A)", 0},
        {"NORMAL(0)", 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(valueAt(QString::fromUtf8(c.text)), c.value) << c.text;

    // Uniform draws are integers in 0..r, the same for one seed.
    const double u = valueAt("UNIFORM(10)");
    EXPECT_EQ(u, std::trunc(u));
    EXPECT_GE(u, 0);
    EXPECT_LE(u, 10);
    EXPECT_EQ(valueAt("UNIFORM(10)"), u);

    // TODAY reads the table's clock: 1 March 2024 is day 45352 (the
    // spreadsheet serial of that date).
    t->table.setClock([] { return xbase::LocalDateTime{2024, 3, 1, 12, 0, 0}; });
    EXPECT_EQ(valueAt("TODAY"), 45352);
}

TEST_F(TransformExpressionTest, MissingResultsInsteadOfErrors)
{
    for (const char *text : {"SQRT(-1)", "LN(0)", "LOG(-2)", "FACT(171)", "EXP(1000)", "0 ^ -1", "(-8) ^ (1/3)",
                             "YRMODA(1995,2,30)", "(SYSMIS + 1) * 2", "1 / 0", "B", "B * 0", "-B", "ABS(B)",
                             "SUM(B)", "MEAN(B)", "ACOS(2)", "10 ^ 400", "YEAR(D)", "UNIFORM(-1)", "NORMAL(B)",
                             "YRMODA(B,1,1)"})
        EXPECT_EQ(valueAt(QString::fromUtf8(text)), kSys) << text;
    // Both missing: COUNT is 0, SUM missing.
    EXPECT_EQ(valueAt("COUNT(A B)", 2), 0);
    EXPECT_EQ(valueAt("SUM(A B)", 2), kSys);

    // A user-missing value is missing; LAG reads it as it stands.
    t->var("X").Missing1 = "4";
    EXPECT_EQ(valueAt("X", 2), kSys);
    EXPECT_EQ(valueAt("LAG(X)", 3), 4);
    EXPECT_DOUBLE_EQ(valueAt("VMEAN(X)"), 28.0 / 5);  // 2 5 5 7 9
    t->var("X").Missing1.clear();
}

TEST_F(TransformExpressionTest, ErrorCodesAndPositionsInTheUsersText)
{
    QString eleven;
    for (int i = 0; i < 11; ++i)
        eleven += (i ? QStringLiteral(" + ") : QString()) + QStringLiteral("VMEAN(X)");
    const QString deep = QString(201, '(') + "1" + QString(201, ')');
    const struct
    {
        QString text;
        int code;
        int position;
    } cases[] = {
        {"1.2.3", 8, 4},             // the second point
        {"1,2,3", 8, 4},
        {"1E", 8, 3},
        {"1E999", 8, 1},             // does not fit a double
        {"2 * 1E+", 8, 8},
        {"A +", 0, 4},               // one past the end
        {"A + ", 0, 5},
        {"FOO * 2", 0, 1},
        {"2 * FOO", 0, 5},
        {"+FOO", 0, 2},              // the dropped "+" still counts
        {".5 + FOO", 0, 6},          // the added "0" does not
        {"2 3", 0, 3},               // left over
        {"(1 + 2", 3, 7},
        {"(1 + 2))", 0, 8},
        {"MEAN(A, B)", 6, 6},
        {"MEAN(A GONE)", 6, 8},
        {"MEAN()", 6, 6},
        {"MEAN(C..A)", 6, 9},
        {"MEAN A", 7, 6},
        {"VMEAN X", 7, 7},
        {"YRMODA 95", 7, 8},
        {"MEAN(A S)", 12, 8},        // a text variable in a row function
        {"VMEAN(S)", 11, 7},         // and in a column function
        {"VMEAN(GONE)", 6, 7},
        {"MEAN(A" + QString(300, ' ') + ")", 2, 260},
        {eleven, 13, 111},           // the eleventh column function
        {"ZSCORE(X) + ZSCORE(X) + ZSCORE(X) + ZSCORE(X)", 13, 37},  // a fourth ZSCORE
        {"YRMODA(1995,1", 2, 14},
        {"YRMODA(95,FOO,1)", 0, 11},  // the argument's own error
        {"YRMODA(95,1.2.3,1)", 8, 14},
        {"MEAN", 7, 5},
        {"-", 0, 2},
        {"", 0, 1},
        {"#", 0, 1},
        {"2 ^ * 3", 0, 5},
        {deep, 0, 201},               // nested deeper than 200
    };
    for (const auto &c : cases) {
        const TransformEvalResult r = EvaluateTransformExpression(c.text, 1, 0);
        EXPECT_EQ(r.error.EvalErrorCode, c.code) << qPrintable(c.text.left(60));
        EXPECT_EQ(r.error.EvalErrorPosition, c.position) << qPrintable(c.text.left(60));
    }
    // The messages of the codes.
    EXPECT_EQ(TransformErrorText(8), "Illegal value");
    EXPECT_EQ(TransformErrorText(0), "Syntax error");
    EXPECT_EQ(TransformErrorText(2), "')' expected");
    EXPECT_EQ(TransformErrorText(3), "Variable name or value expected");
    EXPECT_EQ(TransformErrorText(6), "Variable name expected");
    EXPECT_EQ(TransformErrorText(7), "'(' expected");
    EXPECT_EQ(TransformErrorText(11), "Cannot compute string variable");
    EXPECT_EQ(TransformErrorText(12), "Variable list includes a string variable");
    EXPECT_EQ(TransformErrorText(13), "Too many variables statistics");
    EXPECT_EQ(TransformErrorText(42), "Syntax error");

    // Ten column functions and three ZSCOREs fit.
    QString ten = eleven.left(eleven.lastIndexOf(" + "));
    EXPECT_FALSE(EvaluateTransformExpression(ten, 1, 0).error.failed());
    EXPECT_FALSE(EvaluateTransformExpression("ZSCORE(X) + ZSCORE(X) + ZSCORE(X) + VMEAN(X)", 1, 0).error.failed());
}

TEST_F(TransformExpressionTest, ColumnFunctionsOverTheOrderInForce)
{
    // By hand over 2 4 4 4 5 5 7 9: mean 5, variance 32/7.
    for (int c = 1; c <= 8; ++c)
        EXPECT_DOUBLE_EQ(valueAt("VMEAN(X)", c), 5);
    EXPECT_EQ(valueAt("VCOUNT(X)"), 8);
    EXPECT_EQ(valueAt("VSUM(X)"), 40);
    EXPECT_DOUBLE_EQ(valueAt("VVAR(X)"), 32.0 / 7);
    EXPECT_DOUBLE_EQ(valueAt("VSTDEV(X)"), std::sqrt(32.0 / 7));
    EXPECT_EQ(valueAt("VMIN(X) * 100 + VMAX(X)"), 209);
    EXPECT_DOUBLE_EQ(valueAt("ZSCORE(X)", 8), 4 / std::sqrt(32.0 / 7));
    EXPECT_EQ(valueAt("VCOUNT(B) + VSUM(B)"), 0);
    EXPECT_EQ(valueAt("VMEAN(B)"), kSys);
    EXPECT_EQ(valueAt("VVAR(A)"), 0);  // one value

    // Neighbours in the order: none before the first case or after the last.
    EXPECT_EQ(valueAt("LAG(X)", 1), kSys);
    EXPECT_EQ(valueAt("LAG(X)", 2), 2);
    EXPECT_EQ(valueAt("NEXT(X)", 7), 9);
    EXPECT_EQ(valueAt("NEXT(X)", 8), kSys);

    // A constant column: ZSCORE 0 for its values, a missing value stays
    // missing.
    EXPECT_EQ(valueAt("ZSCORE(K)", 1), 0);
    EXPECT_EQ(valueAt("ZSCORE(K)", 8), kSys);

    // With a filter the column describes the cases it lets through, and
    // the neighbours are those of the order.
    ASSERT_EQ(t->table.setOrder("RECNO()", "X > 4"), "");
    EXPECT_DOUBLE_EQ(valueAt("VMEAN(X)"), 6.5);  // 5 5 7 9
    EXPECT_EQ(valueAt("VCOUNT(X)"), 4);
    EXPECT_EQ(valueAt("LAG(X)", 3), 5);
    ASSERT_EQ(t->table.setOrder("X", "", true), "");
    EXPECT_EQ(valueAt("NEXT(X)", 1), 7);
}

TEST_F(TransformExpressionTest, JunkGivesACodeNeverACrash)
{
    // Pieces of formulas thrown together: every text compiles or names an
    // error inside or just after itself.
    const char *pieces[] = {"(", ")", "+", "-", "*", "/", "^", " ", "1", ".", ",", "E", "A", "S", "X", "..",
                            "MEAN(", "VMEAN(", "ZSCORE(", "LAG(", "YRMODA(", "SQRT", "'", "\"", "[", "]", "#", "9E9"};
    std::uint64_t seed = 7;
    for (int n = 0; n < 3000; ++n) {
        QString text;
        const int length = int(seed % 40);
        for (int i = 0; i < length; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            text += QString::fromUtf8(pieces[(seed >> 33) % std::size(pieces)]);
        }
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const TransformEvalResult r = EvaluateTransformExpression(text, 1, 1);
        EXPECT_GE(r.error.EvalErrorPosition, 0);
        EXPECT_LE(r.error.EvalErrorPosition, text.size() + 1) << qPrintable(text);
        EXPECT_TRUE(!r.error.failed() || r.value == 0 || r.value == kSys);
    }
}

TEST(TransformColumnStatistics, TenValuesOfATenthHaveTheMeanATenth)
{
    // A compensated sum over the count: (n m + x) / (n + 1) would give
    // 0.09999999999999999.
    TestDataTable tenths("V,DOUBLE,8,2,NULL");
    for (int i = 0; i < 10; ++i)
        tenths.append({{"V", N(0.1)}});
    tenths.table.first();
    EXPECT_EQ(EvaluateTransformExpression("VMEAN(V)", 1, 1).value, 0.1);
    EXPECT_EQ(EvaluateTransformExpression("VVAR(V)", 1, 1).value, 0);
    EXPECT_EQ(EvaluateTransformExpression("ZSCORE(V)", 1, 1).value, 0);
}

} // namespace
