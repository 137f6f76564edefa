#pragma once
// The arithmetic of the script commands LET and IF: a small
// recursive-descent evaluator over numbers, + - * / ^, parentheses and
// 23 named functions, giving the system-missing value for what is
// undefined; and the guarded trigonometric functions the data editor's
// transformations share.
//
// Grammar (blanks between symbols are skipped):
//   expression = term { ("+" | "-") term }
//   term       = power { ("*" | "/") power }
//   power      = unary { "^" unary }          (read from the left)
//   unary      = [ "-" ] factor
//   factor     = number | "(" expression ")" | function factor
// Only a leading decimal point gets its "0": elsewhere a point where a
// factor should begin reads as 0, and reading stops there without an error.
#include <QString>

#include <cstdint>

// The error of the last evaluation: 0 none, 1 unknown keyword, 2 nesting
// too deep, 3 "')' expected", 8 illegal value.
extern std::uint8_t EvalErrorCode;
// Where reading stopped in the given text (0 when all of it was read).
extern int EvalErrorPos;
// The letters of the unknown keyword of the last error.
extern QString EvalUnknownWord;

// Parentheses and function arguments nested deeper than this stop with
// code 2, so a hostile text cannot exhaust the stack.
inline constexpr int kMaxExpressionDepth = 256;

double EvaluateExpression(const QString &text);

// Guarded trigonometry (radians): a pole gives the system-missing value.
double SafeTan(double x);
double SafeSec(double x);
double SafeCsc(double x);
double SafeArcSin(double x);
double SafeArcCos(double x);

// A standard normal deviate by the polar method, from the program's
// generator; one spare deviate is kept between calls.
double NormalRandom();
// n! in doubles; 1 for n <= 0, the system-missing value above 170 (the
// largest that a double holds).
double Factorial(std::int64_t n);
