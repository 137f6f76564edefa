// The expression language: one table of cases, the errors, NULL logic.
#include "platform/xbase/expression.h"
#include "platform/xbase/table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace xbase;

namespace {

// Gives each test its own folder with a fresh one-record table, so a test may append, restructure
// or move the cursor without affecting the others. The members are destroyed in reverse order, so
// the table goes before the folder object that its file lives in.
class ExpressionTest : public ::testing::Test
{
protected:
    // Leaves the cursor on record 1. The cases depend on these exact values, so a change here
    // means working out the expected results again.
    void SetUp() override
    {
        path = dir.file("e.dbf");
        Table::create(path, "NAME,C,10;AGE,N,5,1;BORN,DATE;FLAG,LOGICAL;NULLNUM,DOUBLE,8,2,NULL;"
                            "NULLTXT,C,5,0,NULL;NOTE,MEMO;I,INTEGER;X,DOUBLE;EMPTYC,C,3;W,NVARCHAR,5;"
                            "PIC,BINARY;STAMP,TIMESTAMP");
        table.open(path);
        // DATE() and TIME() read this clock, which is why the cases can expect the fixed results
        // 45429 and 13:45:09.
        table.setClock([] { return LocalDateTime{2024, 5, 17, 13, 45, 9}; });
        table.append();
        table.setText(0, "Anna");
        table.setNumber(1, 31.5);
        table.setDate(2, 32907); // 1990-02-03
        table.setLogical(3, true);
        table.setText(6, "memo text");
        // This number and the one for X below are ordinary stored values, yet MISSING() must
        // answer true for both. X also has to lie below -1.6E308 for the comparison case that
        // tests the same thing without MISSING().
        table.setNumber(7, -214748364);
        table.setNumber(8, -1.66e308);
        table.setText(10, "Zoë");
        table.setDate(12, 36526.5); // 2000-01-01 12:00
        table.post();
        // Evaluation reads the current record, so the cursor must stand on the posted one. The
        // RECNO() case expects 1.
        table.first();
    }

    // Compiles and evaluates in one go. A text that doesn't compile adds a non-fatal failure and
    // yields a placeholder string, so the loop over the cases carries on with the next row. In
    // that event *type keeps whatever the caller had put there.
    Value eval(const std::string &text, ExprType *type = nullptr)
    {
        CompileResult r = compile(text, table);
        if (!r.ok()) {
            ADD_FAILURE() << text << ": " << r.error.message << " at " << r.error.position;
            return Value::string("<error>");
        }
        // The type comes from compilation alone and is taken before evaluation, so it is known
        // even when the value turns out to be NULL.
        if (type)
            *type = r.expression->type();
        return r.expression->evaluate();
    }

    xbase_test::TempDir dir;
    std::string path;
    Table table;
};

// Makes a value readable in a failure message. The kind is part of the text, so the number 1 and
// the string "1" can be told apart.
std::string show(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null:
        return "NULL";
    case Value::Type::Logical:
        return v.asLogical() ? ".T." : ".F.";
    case Value::Type::Number:
        return "N " + std::to_string(v.asNumber());
    case Value::Type::Date:
        return "D " + std::to_string(v.asDate());
    case Value::Type::String:
        return "\"" + v.asString() + "\"";
    }
    // The switch has no default branch, so a compiler can warn when a new kind of value isn't
    // handled. This line is reached only by a value outside the listed kinds.
    return "?";
}

const Value T = Value::logical(true);
const Value F = Value::logical(false);
// A default-constructed Value is NULL, and it compares equal to a NULL result whatever the static
// type of the expression is.
const Value Null;
Value N(double x)
{
    return Value::number(x);
}
Value S(const char *s)
{
    return Value::string(s);
}
Value D(double d)
{
    return Value::date(d);
}

} // namespace

// Checks the static type and the value of each row against the record from SetUp. The rows also
// pin down how fields of different kinds enter an expression: NAME keeps its declared width, so
// LEN(NAME) is 10, while W has only the characters stored, so LEN(W) + LEN(ALLTRIM(NAME)) is 3 + 4
// = 7.
TEST_F(ExpressionTest, Cases)
{
    // Expected values are worked out by hand from the language's rules.
    const struct
    {
        // Rows that join several calls check several edge cases at once. VAL('12.5abc') + VAL('
        // -3e2') + VAL('abc') + VAL('1,5') is 12.5 - 300 + 0 + 1 = -286.5, because VAL reads as
        // far as a number goes and gives 0 when there is none. LEFT with 2, 10 and -1 gives "ab",
        // "abc" and "", so lengths out of range are clamped.
        const char *text;
        // The type found at compile time, which doesn't depend on the data: 1 / 0 is Numeric
        // although its value is NULL.
        ExprType type;
        // The remainder takes the sign of the divisor, as in a - b * floor(a / b): -7 % 3 is -7 +
        // 9 = 2, and 7 % -3 is 7 - 9 = -2. Arithmetic without a finite real result gives NULL and
        // doesn't throw. Numbers too wide for their text become stars, so STR(123456, 5) and
        // STR(-1234, 4) together give 5 + 4 = 9 of them.
        Value value;
    } cases[] = {
        // precedence and arithmetic
        {"2 + 3 * 4", ExprType::Numeric, N(14)},
        {"(2 + 3) * 4", ExprType::Numeric, N(20)},
        {"2 ^ 3 ^ 2", ExprType::Numeric, N(64)}, // (2^3)^2
        {"2 ** 3", ExprType::Numeric, N(8)},
        {"-2 ^ 2", ExprType::Numeric, N(4)}, // the sign binds tighter
        {"-AGE + +1", ExprType::Numeric, N(-30.5)},
        {"7 % 3", ExprType::Numeric, N(1)},
        {"-7 % 3", ExprType::Numeric, N(2)}, // the sign of the divisor
        {"7 % -3", ExprType::Numeric, N(-2)},
        {"10 / 4 - 1.5E1 * .5", ExprType::Numeric, N(-5)},
        {"1 / 0", ExprType::Numeric, Null},
        {"1e308 * 10", ExprType::Numeric, Null},
        {"(-8) ^ 0.5", ExprType::Numeric, Null},
        {"5 % 0", ExprType::Numeric, Null},
        // strings and dates in + and -
        {"'ab' + \"cd\" + [ef]", ExprType::String, S("abcdef")},
        {"'ab  ' - 'cd'", ExprType::String, S("abcd  ")},
        {"NAME + '|'", ExprType::String, S("Anna      |")},
        {"NAME - '|'", ExprType::String, S("Anna|      ")},
        {"BORN + 1", ExprType::Date, D(32908)},
        {"1 + BORN", ExprType::Date, D(32908)},
        {"BORN - 1", ExprType::Date, D(32906)},
        {"BORN - CTOD('01/01/1990')", ExprType::Numeric, N(33)},
        // comparisons and logic
        {"AGE > 30 .AND. FLAG", ExprType::Logical, T},
        {"AGE > 30 AND NOT FLAG", ExprType::Logical, F},
        {".NOT. .F.", ExprType::Logical, T},
        {"!.T.", ExprType::Logical, F},
        {".T. .OR. .F. .AND. .F.", ExprType::Logical, T}, // AND binds tighter
        {"2 < 3 = .T.", ExprType::Logical, T},
        {"AGE >= 31.5 .and. AGE <= 31.5 .and. AGE # 31", ExprType::Logical, T},
        {"BORN = CTOD('02/03/1990') or .f.", ExprType::Logical, T},
        {".F. < .T.", ExprType::Logical, T},
        {"'abc' = 'ab'", ExprType::Logical, T}, // the right operand begins the left one
        {"'ab' = 'abc'", ExprType::Logical, F},
        {"'abc' = ''", ExprType::Logical, T},
        {"'abc' = 'ab  '", ExprType::Logical, T},
        {"'abc' <> 'ab'", ExprType::Logical, F},
        {"'abc' != 'x'", ExprType::Logical, T},
        {"'abc' == 'abc  '", ExprType::Logical, T},
        {"'abc' == 'ab'", ExprType::Logical, F},
        {"NAME == 'Anna'", ExprType::Logical, T},
        {"NAME = 'An'", ExprType::Logical, T},
        {"'b' $ 'abc'", ExprType::Logical, T},
        {"'' $ 'abc'", ExprType::Logical, F},
        {"'Z' < 'a'", ExprType::Logical, T}, // code points
        {"'é' > 'z'", ExprType::Logical, T},
        // NULL
        {"NULLNUM + 1", ExprType::Numeric, Null},
        {"NULLNUM > 1", ExprType::Logical, Null},
        {"NULLNUM > 1 .AND. .F.", ExprType::Logical, F},
        {"NULLNUM > 1 .AND. .T.", ExprType::Logical, Null},
        {"NULLNUM > 1 .OR. .T.", ExprType::Logical, T},
        {"NULLNUM > 1 .OR. .F.", ExprType::Logical, Null},
        {"NOT (NULLNUM > 1)", ExprType::Logical, Null},
        {"NULLTXT + 'x'", ExprType::String, Null},
        {"IIF(NULLNUM > 1, 1, 2)", ExprType::Numeric, N(2)}, // a NULL condition is false
        {"EMPTY(NULLNUM)", ExprType::Logical, T},
        {"ISNULL(NULLTXT)", ExprType::Logical, T},
        {"ISNULL(AGE)", ExprType::Logical, F},
        // functions
        {"ALLTRIM('  a b  ')", ExprType::String, S("a b")},
        {"LTRIM('  a ')", ExprType::String, S("a ")},
        {"RTRIM('  a ') + TRIM(' b ')", ExprType::String, S("  a b")},
        {"AT('b', 'abcb')", ExprType::Numeric, N(2)},
        {"RAT('b', 'abcb')", ExprType::Numeric, N(4)},
        {"AT('x', 'abc') + AT('', 'abc')", ExprType::Numeric, N(0)},
        {"AT('ë', W)", ExprType::Numeric, N(3)}, // characters, not bytes
        {"CHR(65) + CHR(128)", ExprType::String, S("A€")}, // 0x80 is the euro sign in Windows-1252
        {"CHR(300)", ExprType::String, Null},
        {"CTOD('02/03/1990')", ExprType::Date, D(32907)},
        {"CTOD('2/3/90')", ExprType::Date, D(32907)},
        {"CTOD('13/45/1990')", ExprType::Date, Null},
        {"DATE()", ExprType::Date, D(45429)}, // 2024-05-17: 45292 (2024-01-01) + 31 + 29 + 31 + 30 + 16
        {"TIME()", ExprType::String, S("13:45:09")},
        {"DAY(BORN) * 10000 + MONTH(BORN) * 100 + YEAR(BORN) / 10000", ExprType::Numeric, N(30200.199)},
        {"YEAR(DATE())", ExprType::Numeric, N(2024)},
        {"DELETED()", ExprType::Logical, F},
        {"DESCEND(5)", ExprType::Numeric, N(-5)},
        {"DESCEND('b') < DESCEND('a')", ExprType::Logical, T},
        {"DESCEND('ab') < DESCEND('a')", ExprType::Logical, T},
        {"DTOC(BORN)", ExprType::String, S("02/03/1990")},
        {"DTOS(BORN)", ExprType::String, S("19900203")},
        {"DTOS(STAMP)", ExprType::String, S("20000101")},
        {"STOD('19900203')", ExprType::Date, D(32907)},
        {"STOD('1990023')", ExprType::Date, Null},
        {"EMPTY('   ') .AND. EMPTY(0) .AND. EMPTY(.F.) .AND. EMPTY(PIC)", ExprType::Logical, T},
        {"EMPTY(NAME) .OR. EMPTY(BORN) .OR. EMPTY(AGE)", ExprType::Logical, F},
        {"IF(.T., 'a', 'b')", ExprType::String, S("a")},
        {"IIF(AGE > 40, 'old', 'young')", ExprType::String, S("young")},
        {"IIF(FLAG, BORN, DATE())", ExprType::Date, D(32907)},
        {"LEFT('abc', 2) + LEFT('abc', 10) + LEFT('abc', -1)", ExprType::String, S("ababc")},
        {"RIGHT('abc', 2) + RIGHT(W, 1)", ExprType::String, S("bcë")},
        {"LEN(NAME)", ExprType::Numeric, N(10)},
        {"LEN(W) + LEN(ALLTRIM(NAME))", ExprType::Numeric, N(7)},
        {"LOWER('ÀB') + UPPER(W)", ExprType::String, S("àbZOË")},
        {"LOWERW('ĄĘ')", ExprType::String, S("ąę")},
        {"MISSING(NULLNUM) .AND. MISSING(X) .AND. MISSING(I) .AND. MISSING(EMPTYC)", ExprType::Logical, T},
        {"MISSING(AGE) .OR. MISSING(NAME)", ExprType::Logical, F},
        {"X <= VAL('-1.6E308')", ExprType::Logical, T}, // the older form of the test
        {"ORDER()", ExprType::String, S("")},
        {"PADL('ab', 5) + PADR('ab', 5, '*')", ExprType::String, S("   abab***")},
        {"PADC('ab', 6, '-') + PADC('ab', 5) + PADL('abcdef', 3)", ExprType::String, S("--ab-- ab  abc")},
        {"RECNO()", ExprType::Numeric, N(1)},
        {"SPACE(3) + SPACE(-2) + 'x'", ExprType::String, S("   x")},
        {"STR(3.14159)", ExprType::String, S("         3")},
        {"STR(3.14159, 6, 2)", ExprType::String, S("  3.14")},
        {"STR(2.5, 3) + STR(-2.5, 3)", ExprType::String, S("  3 -3")}, // half away from zero
        {"STR(2.675, 5, 2)", ExprType::String, S(" 2.68")},
        {"STR(123456, 5) + STR(-1234, 4)", ExprType::String, S("*********")},
        {"STRZERO(5, 4) + STRZERO(-5, 4) + STRZERO(3.14159, 6, 2)", ExprType::String, S("0005-005003.14")},
        {"SUBSTR('abcdef', 2, 3) + SUBSTR('abcdef', 5)", ExprType::String, S("bcdef")},
        {"SUBSTR('abc', 0, 2) + SUBSTR('abc', 10) + SUBSTR(W, 3, 1)", ExprType::String, S("abë")},
        {"TRANSFORM(1234.5, '9,999.99')", ExprType::String, S("1,234.50")},
        {"TRANSFORM(5, '9,999')", ExprType::String, S("    5")},
        {"TRANSFORM(-5, '999') + TRANSFORM(12345, '999')", ExprType::String, S(" -5***")},
        {"TRANSFORM('abc', '@!') + TRANSFORM('abcd', 'X!X')", ExprType::String, S("ABCaBc")},
        {"TRANSFORM(BORN, '@!')", ExprType::String, S("02/03/1990")},
        {"UPPER(NAME)", ExprType::String, S("ANNA      ")},
        {"VAL('12.5abc') + VAL(' -3e2') + VAL('abc') + VAL('1,5')", ExprType::Numeric, N(-286.5)},
        {"NOTE = 'memo' .AND. NOTE + '!' == 'memo text!'", ExprType::Logical, T},
        {"W + '!'", ExprType::String, S("Zoë!")},
        {"STAMP > BORN", ExprType::Logical, T},
    };
    for (const auto &c : cases) {
        // No row expects Other, so a text that fails to compile also fails the type check below.
        ExprType type = ExprType::Other;
        const Value v = eval(c.text, &type);
        EXPECT_EQ(static_cast<int>(type), static_cast<int>(c.type)) << c.text;
        // The tolerance applies only when both sides are numbers; it absorbs rounding in sums such
        // as 30000 + 200 + 1990 / 10000 = 30200.199. A number met by NULL or another kind goes to
        // the exact comparison, which fails and prints what came out.
        if (c.value.type() == Value::Type::Number && v.type() == Value::Type::Number)
            EXPECT_NEAR(v.asNumber(), c.value.asNumber(), 1e-9) << c.text;
        else
            EXPECT_EQ(v, c.value) << c.text << " gave " << show(v);
    }
}

// Compiling must find the type from the field definitions and not from a current record.
TEST_F(ExpressionTest, TypesNeedNoRecord)
{
    // The table holds one record, so one step on from record 1 leaves the cursor at the end of the
    // file.
    table.goToRecno(1);
    table.next(); // EOF
    const struct
    {
        const char *text;
        ExprType type;
    } cases[] = {
        {"PIC", ExprType::Other},       {"STAMP", ExprType::Date},       {"NAME", ExprType::String},
        {"NOTE", ExprType::String},     {"I", ExprType::Numeric},         {"FLAG", ExprType::Logical},
        {"DTOC(BORN)", ExprType::String}, {"IIF(FLAG, 1, 2)", ExprType::Numeric},
    };
    for (const auto &c : cases) {
        const CompileResult r = compile(c.text, table);
        // Fatal, unlike the check after it, because the next line uses the expression, which a
        // failed compilation can't be relied on to provide.
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(static_cast<int>(r.expression->type()), static_cast<int>(c.type)) << c.text;
    }
}

// Positions count from 1. Depending on the error they point at the operator, at the argument, at
// the function name or at the opening quote; where something is missing at the end, they point one
// past the last character. "(1 + 2" has six characters, so its missing parenthesis is reported at
// 7.
TEST_F(ExpressionTest, ErrorsWithPositions)
{
    const struct
    {
        // A std::string and not a pointer, because the two TooDeep rows build their text at run
        // time and the row has to own it.
        std::string text;
        CompileError::Code code;
        // In IIF(.T., 1, 'a') the third argument starts at character 13, and that is where the
        // mismatch with the numeric second argument is reported. In 1.2.3 the number goes wrong at
        // its second point, character 4.
        int position;
    } cases[] = {
        {"(1 + 2", CompileError::Parenthesis, 7},
        {"1 + 2)", CompileError::Parenthesis, 6},
        {"SUBSTR('abc', 1", CompileError::Parenthesis, 16},
        {"FOO * 2", CompileError::UnknownName, 1},
        {"1 + foo(1)", CompileError::UnknownFunction, 5},
        {"SUBSTR('a')", CompileError::ArgumentCount, 1},
        {"DATE(1)", CompileError::ArgumentCount, 1},
        {"SUBSTR(1, 2)", CompileError::ArgumentType, 8},
        {"UPPER(AGE)", CompileError::ArgumentType, 7},
        {"'abc", CompileError::UnterminatedString, 1},
        {"NAME = [abc", CompileError::UnterminatedString, 8},
        {"1 + 'a'", CompileError::TypeMismatch, 3},
        {"BORN + BORN", CompileError::TypeMismatch, 6},
        {"NAME > 1", CompileError::TypeMismatch, 6},
        {"IIF(.T., 1, 'a')", CompileError::TypeMismatch, 13},
        {"AGE .AND. FLAG", CompileError::TypeMismatch, 5},
        {"1 +", CompileError::Syntax, 4},
        {"NAME NAME", CompileError::Syntax, 6},
        {"&macro", CompileError::Syntax, 1},
        {"1 @ 2", CompileError::Syntax, 3},
        {"1.2.3", CompileError::InvalidNumber, 4},
        {"TRANSFORM(1, '@Z')", CompileError::InvalidPicture, 14},
        {"TRANSFORM(1, NAME)", CompileError::InvalidPicture, 14},
        {"TRANSFORM(1, '99-99')", CompileError::InvalidPicture, 14},
        {"   ", CompileError::Empty, 1},
        {std::string(201, '(') + "1" + std::string(201, ')'), CompileError::TooDeep, 201},
        {std::string(201, '-') + "1", CompileError::TooDeep, 201},
    };
    for (const auto &c : cases) {
        const CompileResult r = compile(c.text, table);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error.code, c.code) << c.text << ": " << r.error.message;
        EXPECT_EQ(r.error.position, c.position) << c.text << ": " << r.error.message;
        EXPECT_FALSE(r.error.message.empty());
    }
    // The other side of the depth limit: 200 nested parentheses compile, and the 201st is the one
    // refused above, at its own position.
    EXPECT_TRUE(compile(std::string(200, '(') + "1" + std::string(200, ')'), table).ok());
    // The message has to quote the unknown name, as the error code alone doesn't tell the user
    // which one it was.
    EXPECT_NE(compile("FOO * 2", table).error.message.find("FOO"), std::string::npos);
}

// Covers failures that appear only when a compiled expression is evaluated: a result that grows
// too long, and a table whose structure has changed since compilation.
TEST_F(ExpressionTest, EvaluationLimitsAndStaleExpressions)
{
    // Each SPACE stays below the clamp of 1,000,000 tested below, so it is the joined text of
    // 1,200,000 characters that goes too far. Compilation still succeeds, and the error comes from
    // evaluate().
    const CompileResult big = compile("SPACE(600000) + SPACE(600000)", table);
    ASSERT_TRUE(big.ok());
    EXPECT_THROW(big.expression->evaluate(), Error);
    const CompileResult ok = compile("LEN(SPACE(2000000))", table);
    EXPECT_EQ(*ok.expression->evalNumeric(), 1000000); // SPACE clamps its argument

    const CompileResult e = compile("AGE * 2", table);
    EXPECT_EQ(*e.expression->evalNumeric(), 63);
    // The expression doesn't use NULLTXT, yet it becomes stale: a restructure invalidates every
    // expression tested here, not just those naming the changed field.
    table.restructure("", "NULLTXT", "");
    EXPECT_THROW(e.expression->evalNumeric(), Error); // compile again after a restructure
    // A new compilation gives 31.5 * 2 = 63 again, so the data and the current record survive the
    // restructure.
    EXPECT_EQ(*compile("AGE * 2", table).expression->evalNumeric(), 63);
}

// One compiled expression is evaluated twice, first on an unposted record and then on a stored
// one. It must read the table anew each time and not keep values from compilation.
TEST_F(ExpressionTest, EvaluationFollowsTheCursorAndTheEditBuffer)
{
    // Until post() is called, the new values exist only in the edit buffer. RECNO() already gives
    // the number the record will have, 2.
    table.append();
    table.setText(0, "Bob");
    table.setNumber(1, 12);
    const CompileResult e = compile("ALLTRIM(NAME) + STR(AGE, 3) + STR(RECNO(), 2)", table);
    // The parts are "Bob", " 12" and " 2", since STR pads on the left to the given width.
    EXPECT_EQ(*e.expression->evalString(), "Bob 12 2");
    table.post();
    table.first();
    // AGE is 31.5 here, and STR(AGE, 3) rounds it to " 32".
    EXPECT_EQ(*e.expression->evalString(), "Anna 32 1");
}
