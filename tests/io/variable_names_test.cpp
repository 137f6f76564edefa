#include "io/variable_names.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct NamesCase
{
    QStringList cells;
    QStringList names;
    QStringList descriptions;
};

// Header cells of one file become field names in order; the expected names
// and descriptions are worked out by hand from the naming rules.
TEST(ImportNames, HeaderCellsBecomeUniqueFieldNames)
{
    const NamesCase cases[] = {
        {{"income", "Income", "_merge", "", "2nd"},
         {"INCOME", "INCOME2", "V_MERGE", "VAR4", "V_2ND"},
         {"", "Income", "_merge", "", "2nd"}},
        {{QString::fromUtf8("Âge"), "R3C_N0", "Score (%)", "a very long name here"},
         {"AGE", "R3C_N02", "SCORE_", "A_VERY_LON"},
         {QString::fromUtf8("Âge"), "R3C_N0", "Score (%)", "a very long name here"}},
        {{"x", "x", "x"}, {"X", "X2", "X3"}, {"", "x", "x"}},
        // A counter never pushes a name past 10 characters, and a name that
        // already ends in the counter's digits is not numbered twice.
        {{"abcdefghij", "abcdefghij", "income2", "income", "income"},
         {"ABCDEFGHIJ", "ABCDEFGHI2", "INCOME2", "INCOME", "INCOME3"},
         {"", "abcdefghij", "", "", "income"}},
        // Blanks around a cell do not count; "%" and other signs become one "_".
        {{"  age ", "a%%b", "__", QString::fromUtf8("naïve façade")},
         {"AGE", "A_B", "V_", "NAIVE_FACA"},
         {"", "a%%b", "__", QString::fromUtf8("naïve façade")}},
    };
    for (const NamesCase &c : cases) {
        SCOPED_TRACE(c.cells.join(" | ").toStdString());
        QStringList given;
        for (int i = 0; i < c.cells.size(); ++i) {
            const QString name = MakeImportName(c.cells[i], i + 1, given);
            EXPECT_EQ(name, c.names[i]);
            EXPECT_EQ(ImportNameDescription(c.cells[i].trimmed(), name), c.descriptions[i]);
        }
    }
}

TEST(ImportNames, FoldAccentsKeepsWhatHasNoBaseLetter)
{
    EXPECT_EQ(FoldAccents(QString::fromUtf8("ÀÆÇÈËÌÏÐÑÒÖØÙÜÝŸ")), "AACEEIIDNOOOUUYY");
    EXPECT_EQ(FoldAccents(QString::fromUtf8("àæçèëìïðñòöøùüýÿ")), "aaceeiionooouuyy");
    EXPECT_EQ(FoldAccents(QString::fromUtf8("×Þß÷þ")), QString::fromUtf8("×Þß÷þ"));
    // A base letter with a combining accent folds like the composed letter.
    EXPECT_EQ(FoldAccents(QString::fromUtf8("E\u0301te\u0301")), "Ete");
}

TEST(ImportNames, StataNamesAreNotUpperCasedByTheFixer)
{
    // The Stata import upper-cases a to z itself; what is left is replaced.
    QStringList given;
    EXPECT_EQ(FixStataImportName(QString::fromUtf8("ÉTÉ"), 1, given), "V_T_");
    EXPECT_EQ(FixStataImportName("", 7, given), "VAR7");
    EXPECT_EQ(FixStataImportName("R3C_N0", 3, given), "R3C_N02");
    EXPECT_EQ(given, QStringList({"V_T_", "VAR7", "R3C_N02"}));
}

TEST(IsValidNewVarName, FollowsTheNamingRulesAndTheDictionary)
{
    VariableInfoList vars;
    vars.append(NewVariableInfo("Age", ftFloat, 8, 2));
    const struct
    {
        const char *name;
        bool valid;
    } cases[] = {
        {"age", false},        {"AGE-1", false},      {"Age_1", true},       {"ABCDEFGHIJK", false},
        {"ABCDEFGHIJ", true},  {"", false},           {"_AGE", false},       {"1AGE", false},
        {"AGE", true},         {"Age", false},        {"A", true},           {"A b", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidNewVarName(c.name, vars), c.valid) << c.name;
    vars.append(NewVariableInfo("AGE", ftFloat, 8, 2));
    EXPECT_FALSE(IsValidNewVarName("AGE", vars));
}

} // namespace
