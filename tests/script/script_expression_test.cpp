// The script evaluator: precedence, the leading decimal point, the
// system-missing results of undefined arithmetic, error codes and the
// nesting limit.
#include "script/script_expression.h"

#include "core/random_generator.h"
#include "core/shared_state.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double kMissing = SystemMissingValue;

TEST(ScriptExpression, ValuesAndSystemMissingResults)
{
    // Expected values by hand, and from Python 3's math module where noted.
    const struct
    {
        const char *text;
        double value;
    } cases[] = {
        {".5*2", 1},          // a leading point gets its 0
        {"2*.5", 0},          // elsewhere a point reads as 0
        {"2^3^2", 64},        // (2^3)^2
        {"2^3", 8},
        {"2+3*4", 14},
        {"-2^2", 4},          // unary minus binds tighter than ^
        {"(-2)^2", 4},
        {"(-2)^3", -8},
        {"0^0", 1},
        {"+7", 7},
        {"sqrt 4", 2},
        {"SQRT(4)", 2},
        {"MOD10(-27)", -7},
        {"MOD10(27.9)", 7},
        {"RND 2.5", 2},       // halves to even
        {"RND 3.5", 4},
        {"TRUNC(-2.7)", -2},
        {"LOG(1000)", 3},
        {"EXP(0)", 1},
        {"FACT(5)", 120},
        {"FACT(-3)", 1},
        {"1E3/4", 250},
        {"3,5*2", 7},         // a comma is a decimal point too
        {"YEAR(2024)", 2024},
        {"ABS(10/0)", kMissing},
        {"10/0", kMissing},
        {"SQRT(-1)", kMissing},
        {"LN(0)", kMissing},
        {"LOG(-1)", kMissing},
        {"(-8)^(1/3)", kMissing},
        {"FACT(171)", kMissing},
        {"FACT(1E9)", kMissing},
        {"UNIFORM(-3)", kMissing},
        {"ACOS(2)", kMissing},
        {"10^400", kMissing},
        {"(10/0)+5", kMissing},
        {"5-(10/0)", kMissing},
        {"-(10/0)", kMissing},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(EvaluateExpression(QString::fromLatin1(c.text)), c.value) << c.text;
        EXPECT_EQ(EvalErrorCode, 0) << c.text;
    }
    // 170! from Python: float(math.factorial(170))
    EXPECT_NEAR(EvaluateExpression("FACT(170)") / 7.257415615307999e+306, 1.0, 1e-13);
    EXPECT_NEAR(EvaluateExpression("ACOS(-1)"), std::numbers::pi, 1e-15);
    EXPECT_NEAR(EvaluateExpression("ASIN(1)"), std::numbers::pi / 2, 1e-15);
}

TEST(ScriptExpression, ErrorsAndWhereReadingStopped)
{
    const struct
    {
        const char *text;
        int code;
        const char *word;
    } cases[] = {
        {"FOO(2)", 1, "FOO"},
        {"1 + BAR 2", 1, "BAR"},
        {"$X + 1", 1, "$X"},
        {"(1+2", 3, ""},
        {"1.2.3", 8, ""},
        {"2E", 8, ""},
        {"2E+", 8, ""},
    };
    for (const auto &c : cases) {
        EvalUnknownWord.clear();
        EvaluateExpression(QString::fromLatin1(c.text));
        EXPECT_EQ(EvalErrorCode, c.code) << c.text;
        EXPECT_EQ(EvalUnknownWord, QString::fromLatin1(c.word)) << c.text;
    }
    EvaluateExpression("1+2");
    EXPECT_EQ(EvalErrorPos, 0);
    // "2*.5" stops at the point, without an error code
    EvaluateExpression("2*.5");
    EXPECT_EQ(EvalErrorCode, 0);
    EXPECT_GT(EvalErrorPos, 0);
}

TEST(ScriptExpression, NumbersReadAsQtReadsTheirText)
{
    // Every number text must give what Qt's own conversion of the same text
    // (comma as point) gives, or error 8 where that conversion fails or
    // overflows: edge cases first, then many random forms.
    QStringList texts = {"0",        "00",      "0.0",     "1.",      "1,",       "0E5",     "0E-999",
                         "1E-310",   "1E-320",  "1E-400",  "1E308",   "1E309",    "1.7976931348623157E308",
                         "2.2250738585072014E-308", "9007199254740993", "0.1",    "123456.789",
                         "3,25",     "1E+2",    "1E-2",    "000123.4500"};
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> digit(0, 9), length(1, 20), exponent(-330, 330), form(0, 3);
    const auto digits = [&] {
        QString d;
        for (int i = length(random); i > 0; --i)
            d += QChar(u'0' + digit(random));
        return d;
    };
    for (int i = 0; i < 20000; ++i) {
        QString text = digits();
        const int f = form(random);
        if (f >= 1)
            text += (f == 3 ? u',' : u'.') + digits();
        if (f >= 2)
            text += QStringLiteral("E%1").arg(exponent(random));
        texts << text;
    }
    for (const QString &text : texts) {
        bool ok = false;
        const double expected = QString(text).replace(u',', u'.').toDouble(&ok);
        const double value = EvaluateExpression(text);
        if (ok && std::isfinite(expected)) {
            EXPECT_EQ(EvalErrorCode, 0) << qPrintable(text);
            EXPECT_EQ(value, expected) << qPrintable(text);
        } else {
            EXPECT_EQ(EvalErrorCode, 8) << qPrintable(text);
        }
    }
}

TEST(ScriptExpression, DeepNestingStopsWithoutExhaustingTheStack)
{
    for (const QString &open : {QStringLiteral("("), QStringLiteral("ABS(")}) {
        const QString text = open.repeated(10000) + QStringLiteral("1") + QStringLiteral(")").repeated(10000);
        EvaluateExpression(text);
        EXPECT_EQ(EvalErrorCode, 2);
    }
    // a depth within the limit reads
    EXPECT_EQ(EvaluateExpression(QStringLiteral("(").repeated(200) + "7" + QStringLiteral(")").repeated(200)), 7);
    EXPECT_EQ(EvalErrorCode, 0);
}

TEST(ScriptExpression, RandomFunctionsDrawFromTheSharedGenerator)
{
    RandomSeed = 12345;
    for (int i = 0; i < 200; ++i) {
        const double u = EvaluateExpression("UNIFORM(3)");
        EXPECT_TRUE(u == 0 || u == 1 || u == 2 || u == 3) << u;
    }
    // UNIFORM(x) is RandomBelow(round(x) + 1)
    RandomSeed = 99;
    const double drawn = EvaluateExpression("UNIFORM(9)");
    RandomSeed = 99;
    EXPECT_EQ(drawn, double(RandomBelow(10)));
    // NORMAL(0) is 0 whatever is drawn; NORMAL(1) gives deviates of mean near
    // 0 and variance near 1
    EXPECT_EQ(EvaluateExpression("NORMAL(0)"), 0);
    double sum = 0, squares = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double x = EvaluateExpression("NORMAL(1)");
        sum += x;
        squares += x * x;
    }
    EXPECT_NEAR(sum / n, 0, 0.05);
    EXPECT_NEAR(squares / n, 1, 0.05);
}

TEST(ScriptExpression, SafeTrigonometry)
{
    EXPECT_EQ(SafeArcSin(2), std::numbers::pi / 2);
    EXPECT_EQ(SafeArcSin(-5), -std::numbers::pi / 2);
    EXPECT_NEAR(SafeArcSin(0.5), std::numbers::pi / 6, 1e-15);
    EXPECT_EQ(SafeArcCos(1.5), kMissing);
    EXPECT_EQ(SafeArcCos(0), std::numbers::pi / 2);
    EXPECT_NEAR(SafeArcCos(-0.5), 2 * std::numbers::pi / 3, 1e-15);
    EXPECT_EQ(SafeCsc(0), kMissing);
    EXPECT_NEAR(SafeSec(0), 1, 1e-15);
    EXPECT_NEAR(SafeTan(std::numbers::pi / 4), 1, 1e-15);
    EXPECT_EQ(Factorial(0), 1);
    EXPECT_EQ(Factorial(171), kMissing);
}

} // namespace
