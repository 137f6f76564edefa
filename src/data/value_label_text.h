#pragma once
// The texts of values of the open data file's variables: their value labels
// and, where a variable has none, the number in its own format. Read by the
// data grid, the reports and the exports.
#include <QString>

// The label of value x of the variable at Index of VarInfoList: from its own
// label lines or those of the variable it links to ("1 = 'Male'": the value
// before " = ", the label after it without its apostrophes, at most 255
// characters); the first line of that value counts. Without label lines a
// logical variable gives "True" for 1 and "False" otherwise, a date the
// locale's short date, a time the locale's time. Otherwise, and for text
// variables, an empty text.
QString GetValueLabel(int Index, double Value);

// The label of x, or x in a column of 10 with the variable's decimals (no
// surrounding blanks, the 0 before the decimal point kept); 9999999999 gives
// an empty text.
QString FormatValueOrLabel(int Index, double Value);
