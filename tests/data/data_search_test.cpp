// Matching and replacing inside cell texts for Find and Replace Text.
#include "data/data_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DataSearch, WholeWordsCaseAndLiteralTexts)
{
    struct Case
    {
        const char *text, *search;
        bool caseSensitive, wholeWord;
        qsizetype expected;
    } cases[] = {
        {"the cat.", "cat", false, true, 4},
        {"(cat)", "cat", false, true, 1},
        {"cats", "cat", false, true, -1},
        {"cat1", "cat", false, true, -1},
        {"a cat", "cat", false, true, 2},      // at the very end
        {"cats and cat", "cat", false, true, 9},  // the second occurrence counts
        {"cat\tdog", "cat", false, true, -1},     // TAB joins words
        {"CAT", "cat", true, false, -1},
        {"CAT", "cat", false, false, 0},
        {"Straße x", "STRASSE", false, false, -1},  // no folding of ß to SS
        {"aßb", "SSB", false, false, -1},
        {"xaßb", "ß", false, false, 2},
        {"a.b axb", "a.b", false, false, 0},      // literal, not a pattern
        {"axb", "a.b", false, false, -1},
        {"f(x", "(x", false, false, 1},
        {"[", "[", false, false, 0},
        {"a\\b", "\\", false, false, 1},
        {"", "x", false, false, -1},
        {"x", "", false, false, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindInCellText(QString::fromUtf8(c.text), QString::fromUtf8(c.search), {c.caseSensitive, c.wholeWord}),
                  c.expected)
            << c.text << " / " << c.search;
}

TEST(DataSearch, ReplacingTakesEveryOccurrenceOnceLeftToRight)
{
    struct Case
    {
        const char *text, *search, *replacement;
        bool caseSensitive, wholeWord;
        const char *expected;
        int count;
    } cases[] = {
        {"a", "a", "ba", false, false, "ba", 1},
        {"banana", "a", "x", false, false, "bxnxnx", 3},
        {"aa", "a", "ba", false, false, "baba", 2},  // inserted text is not searched again
        {"Cat cat CAT", "cat", "dog", false, false, "dog dog dog", 3},
        {"Cat cat CAT", "cat", "dog", true, false, "Cat dog CAT", 1},
        {"cats and cat", "cat", "dog", false, true, "cats and dog", 1},
        {"price", "i", "$1", false, false, "pr$1ce", 1},  // inserted as it stands
        {"nothing", "z", "y", false, false, "nothing", 0},
    };
    for (const Case &c : cases) {
        int count = -1;
        EXPECT_EQ(ReplaceInCellText(QString::fromUtf8(c.text), QString::fromUtf8(c.search),
                                    QString::fromUtf8(c.replacement), {c.caseSensitive, c.wholeWord}, &count),
                  QString::fromUtf8(c.expected))
            << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST(DataSearch, SearchesNoNumberTextCanHold)
{
    // Numbers are written with the digits, "-", "+", "." and "E": a search
    // with any other character can skip number cells. Without case only
    // "e" folds to one of them (U+212A KELVIN SIGN folds to "k", a letter;
    // fullwidth digits fold to themselves).
    struct Case
    {
        const char *search;
        bool caseSensitive;
        bool canHold;
    } cases[] = {
        {"34.5", true, true},       {"-1.660000000E+308", true, true},
        {"e+10", false, true},      {"e+10", true, false},
        {"no such text", false, false}, {" 12", false, false},  // a blank
        {"12,5", false, false},     {"\xe2\x80\x93" "1", false, false},  // en dash
        {"\xef\xbc\x91", false, false},  // fullwidth 1
        {"\xe2\x84\xaa", false, false},  // Kelvin sign
        {"", false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NumberTextCanContain(QString::fromUtf8(c.search), {c.caseSensitive, false}), c.canHold) << c.search;

    // Whatever it rules out is found in no number text, with or without
    // case and whole words.
    const char *numbers[] = {"0", "-3", "34.5", "1234.50", "-0.13", "1.234567890E+10", "-1.660000000E+308", "2147483647"};
    const char *searches[] = {"x", "e", "E+", "1 ", "(1)", "1e", "\xc3\xa9", "34.5a"};
    for (const char *search : searches)
        for (bool caseSensitive : {false, true})
            for (bool wholeWord : {false, true}) {
                const TextMatchOptions options{caseSensitive, wholeWord};
                if (NumberTextCanContain(QString::fromUtf8(search), options))
                    continue;
                for (const char *number : numbers)
                    EXPECT_LT(FindInCellText(QString::fromLatin1(number), QString::fromUtf8(search), options), 0)
                        << search << " in " << number;
            }
}

// A 3 × 3 grid with "x" at the cells listed; the walk is checked from
// several starting points against positions counted by hand.
TEST(DataSearch, WalksContinueRightAfterTheCurrentCell)
{
    const auto grid = [](std::initializer_list<std::pair<int, int>> list) {
        return [hits = std::vector<std::pair<int, int>>(list)](int row, int column) {
            for (const auto &h : hits)
                if (h.first == row && h.second == column)
                    return true;
            return false;
        };
    };
    const auto at = [](GridCursor c) { return std::make_pair(c.row, c.column); };
    const auto some = grid({{0, 1}, {1, 0}, {1, 2}, {2, 1}});
    using P = std::pair<int, int>;
    // Variable scope from the top finds case 1's current column.
    EXPECT_EQ(at(FindNextCell(3, 3, {2, 1}, SearchScope::Variable, true, some)), P(0, 1));
    // From the cursor the Variable scope goes on with the next case.
    EXPECT_EQ(at(FindNextCell(3, 3, {0, 1}, SearchScope::Variable, false, some)), P(2, 1));
    // Database scope from the cursor continues in the same case.
    EXPECT_EQ(at(FindNextCell(3, 3, {1, 0}, SearchScope::Database, false, some)), P(1, 2));
    // From the last column the next case is searched from its first column.
    EXPECT_EQ(at(FindNextCell(3, 3, {0, 2}, SearchScope::Database, false, some)), P(1, 0));
    // Find Again after a find from the top does not find the same cell.
    const GridCursor first = FindNextCell(3, 3, {2, 2}, SearchScope::Database, true, some);
    EXPECT_EQ(at(first), P(0, 1));
    EXPECT_EQ(at(FindNextCell(3, 3, first, SearchScope::Database, false, some)), P(1, 0));
    // Nothing after the last match; no current cell starts at the top.
    EXPECT_EQ(at(FindNextCell(3, 3, {2, 1}, SearchScope::Database, false, some)), P(-1, -1));
    EXPECT_EQ(at(FindNextCell(3, 3, {-1, -1}, SearchScope::Database, false, grid({{0, 0}}))), P(0, 0));
    EXPECT_EQ(at(FindNextCell(0, 3, {0, 0}, SearchScope::Database, true, some)), P(-1, -1));
}

} // namespace
