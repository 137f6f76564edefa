#pragma once
// The xBase expression language of filters, sort keys, IF conditions and
// string transformations, compiled once against a table and evaluated on its
// current record.
//
//   auto r = xbase::compile("AGE >= 18 .AND. UPPER(SEX) = 'F'", table);
//   if (!r.ok()) show(r.error.message, r.error.position);
//   for (table.first(); !table.eof(); table.next())
//       if (r.expression->evalLogical()) ...
//
// Lexical rules: names without regard to case, a name followed by "(" is a
// function; numbers with "." and an optional exponent; strings in '...',
// "..." or [...]; .T. and .F.
//
// Operators, from the tightest: calls; unary + -; ^ **; * / %; + - (numbers;
// strings, where - moves the left operand's trailing blanks to the end; date
// + number; date - date); = == <> # != < > <= >= $; NOT .NOT. !; AND .AND.;
// OR .OR. For strings "=" is true when the right operand without trailing
// blanks begins the left one, "==" compares exactly but ignores trailing
// blanks, "$" is "contained in"; strings order by code point and .F. < .T.
//
// NULL: arithmetic and comparison with NULL give NULL, logic is
// three-valued, a NULL condition counts as false, EMPTY(NULL) is .T.
// Division by zero and overflow give NULL. Types are fixed at compile time.
//
// Functions: ALLTRIM AT CHR CTOD DATE DAY DELETED DESCEND DTOC DTOS EMPTY IF
// IIF ISNULL LEFT LEN LOWER LOWERW LTRIM MISSING MONTH ORDER PADC PADL PADR
// RAT RECNO RIGHT RTRIM SPACE STOD STR STRZERO SUBSTR TIME TRANSFORM TRIM
// UPPER VAL YEAR. The language has no macros and no access to files, the
// system or the environment; every function is defined for every argument.
#include "platform/xbase/value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace xbase {

class Table;

namespace detail {
class Node;
}

enum class ExprType { Logical, Numeric, Date, String, Other };

// Why a text does not compile. `position` is 1-based in the text.
struct CompileError
{
    enum Code {
        None = 0,
        Syntax = 1,             // a token no rule takes, or text left over
        Parenthesis = 2,        // unbalanced parentheses
        UnknownName = 3,        // no field of that name
        UnknownFunction = 4,
        ArgumentCount = 5,
        ArgumentType = 6,       // a function argument of the wrong type
        UnterminatedString = 7,
        TooDeep = 8,            // nesting deeper than 200
        InvalidNumber = 9,
        InvalidPicture = 10,    // a TRANSFORM picture other than "@!" and 9 # X ! . ,
        TypeMismatch = 11,      // operands of an operator, or IIF branches
        Empty = 12,
    };
    Code code = None;
    int position = 0;
    std::string message;
};

class Expression
{
public:
    ExprType type() const { return m_type; }
    const std::string &text() const { return m_text; }

    // Evaluation on the current record of the table compiled against. They
    // throw Error when a string result grows beyond 1,000,000 characters or
    // the table's structure has changed since compiling.
    bool evalLogical() const; // NULL counts as false
    std::optional<double> evalNumeric() const;
    std::optional<std::string> evalString() const;
    std::optional<double> evalDate() const; // day number
    Value evaluate() const;

    // Evaluation on a record given by its bytes and number (the order uses
    // this to walk the file without moving the cursor).
    Value evaluateAt(const unsigned char *record, unsigned recno) const;

    // Internal.
    const detail::Node &root() const { return *m_root; }
    const Table &table() const { return *m_table; }
    void checkCurrent() const;

private:
    friend struct CompileResult compile(std::string_view text, const Table &table);
    std::shared_ptr<const detail::Node> m_root;
    const Table *m_table = nullptr;
    ExprType m_type = ExprType::Other;
    unsigned long long m_generation = 0;
    std::string m_text;
};

struct CompileResult
{
    std::optional<Expression> expression;
    CompileError error;
    bool ok() const { return expression.has_value(); }
};

CompileResult compile(std::string_view text, const Table &table);

// Limits of the language.
constexpr int kMaxExpressionDepth = 200;
constexpr std::size_t kMaxStringLength = 1000000;

} // namespace xbase
