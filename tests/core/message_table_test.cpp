/*
 * Checks the numbered message texts that GetIntlString returns and the conversion of their line
 * breaks. Stored texts mark a break with U+2020; GetIntlString gives it out as CR LF, and
 * EncodeLineBreaks turns it back.
 */
#include "core/message_table.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageTable, ExactTexts)
{
    const QString crlf = "\r\n";
    // Numbers outside the table (-1, 1031) and unused ones inside it (133, 843, 1019) give an
    // empty string.
    const struct
    {
        int number;
        QString text;
    } cases[] = {
        {0, "File not found"},
        {14, crlf + "*** Tolvara cannot calculate this statistic" + crlf + "    because "},
        {63, QString::fromUtf8("                                     ————————  ———————  ———————")},
        {196, QString::fromUtf8(" Scheff\u201A")},
        {555, "\" not found"},
        {592, " already exists. Do you want ot overwrite it?"},
        {625, "Too many variables - maximum 1022"},
        {807, "Invalid option(s): "},
        {813, "     MISSING CASES: "},
        {1012, "Search for \""},
        {1013, "\" and extract value "},
        {1014, " is not a numeric value"},
        {1015, "   The expression \""},
        {1016, "\" on page "},
        {1030, "  * Lowest of several modal values"},
        {-1, ""},
        {1031, ""},
        {133, ""},
        {843, ""},
        {1019, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetIntlString(c.number), c.text) << c.number;
    // Messages are fragments that callers join: text 14 ends in a blank, so text 20 must follow
    // without one of its own.
    EXPECT_EQ(GetIntlString(14) + GetIntlString(20),
              crlf + "*** Tolvara cannot calculate this statistic" + crlf
                  + "    because there are fewer than two groups ***");
}

TEST(MessageTable, EveryUsedNumberHasItsText)
{
    int nonEmpty = 0;
    for (int n = 0; n < kMessageCount; ++n)
        nonEmpty += GetIntlString(n).isEmpty() ? 0 : 1;
    // Filling or emptying an entry changes this total, which catches a lost text that the table
    // above does not list.
    EXPECT_EQ(nonEmpty, 1008);
    EXPECT_FALSE(GetIntlString(889).contains("\u2020"));
}

TEST(MessageTable, EncodeLineBreaksIsTheReverse)
{
    EXPECT_EQ(EncodeLineBreaks(GetIntlString(14)), QString::fromUtf8(messageTextUtf8(14)));
    // Only the pair CR LF is encoded; a lone LF stays as it is.
    EXPECT_EQ(EncodeLineBreaks("a\r\nb\nc"), QString::fromUtf8("a\u2020b\nc"));
}

} // namespace
