#pragma once
// The program's numbered texts: messages, report headings, column headers and
// labels. Code keeps only the numbers. Inside a stored text the character "†"
// (U+2020) stands for a line break. The table lives in code, so code without
// any window can use it.
#include <QString>

inline constexpr int kMessageCount = 1031;

// Text N with every "†" turned into CR LF; empty for a number outside
// 0..1030 and for the unused numbers.
QString GetIntlString(int number);

// The reverse, for texts kept on one line: every CR LF becomes "†".
QString EncodeLineBreaks(const QString &text);

// Text N as stored (UTF-8, "†" not replaced); "" outside the table.
const char *messageTextUtf8(int number);
