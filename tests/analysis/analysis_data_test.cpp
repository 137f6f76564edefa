/*
 * Tests how table cells become numbers for the statistics: reading, missing-value rules and their
 * counters, weights, tests of whole cases, labels and report guards. The tested functions share
 * global state, such as the text modes, the category list, the counters and the chosen variables,
 * and they read the table's current record. The order of calls therefore matters: StartDataPass
 * goes back to the first record and clears the counters, and a missing-value definition must be
 * loaded before values are tested against it. Globals and the default locale are put back where
 * later tests could notice them.
 */
#include "analysis/analysis_data.h"

#include "test_data_table.h"
#include "core/startup_state.h"
#include "analysis/page_buffer.h"
#include "platform/xbase/expression.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kSys = SystemMissingValue;

// Days from 30 December 1899 to 1 January 2000 (hand count: 100 years of
// 365 days, 24 leap days, plus the 2 days of December 1899).
constexpr double kDay2000 = 36526;

TEST(ReadCaseValue, EveryFieldTypeAndNull)
{
    TestDataTable t("R3C_N0,CHAR,10;NAME,CHAR,10;COUNT,INTEGER,NULL;FLAG,LOGICAL,NULL;AGE,DOUBLE,8,1,NULL;"
                    "BORN,DATE,NULL;STAMP,TIMESTAMP,NULL;NOTES,MEMO");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    t.append({{"NAME", T("  abc ")}, {"COUNT", N(7)}, {"FLAG", L(true)}, {"AGE", N(31.5)}, {"BORN", D(kDay2000)},
              {"STAMP", D(kDay2000 + 0.5)}, {"NOTES", T("12")}});
    t.append({{"NAME", T("ABC")}});  // every other field NULL
    // The engine stores no NaN or infinity; a file from elsewhere may hold them.
    t.append({{"NAME", T("xyz")}, {"COUNT", N(IntegerMissingValue)}, {"FLAG", L(false)}, {"AGE", N(1234.25)}});
    t.append({{"NAME", T("")}, {"AGE", N(4321.75)}});
    // 1234.25 and 4321.75 each occur once in the data, so they serve as marks by which the
    // replacement finds its cell in the file.
    t.replaceDoubleInFile(1234.25, nan);
    t.replaceDoubleInFile(4321.75, std::numeric_limits<double>::infinity());

    // The mode is a global read by ReadCaseValue, so it is set before the pass that builds the
    // category list.
    StringsAsCategories = true;
    const int name = t.field("NAME"), count = t.field("COUNT"), flag = t.field("FLAG"), age = t.field("AGE"),
              born = t.field("BORN"), stamp = t.field("STAMP"), notes = t.field("NOTES");
    struct Row
    {
        double name, count, flag, age, born;
    };
    const Row expected[] = {
        {0, 7, 1, 31.5, kDay2000},   // abc is category 0
        {0, kSys, 0, kSys, kSys},    // ABC shares it; NULL Boolean reads 0
        {1, kSys, 0, kSys, kSys},    // the integer missing code; NaN
        {kSys, kSys, 0, kSys, kSys}, // empty text; infinity
    };
    StartDataPass();
    for (const Row &row : expected) {
        ASSERT_FALSE(t.table.eof());
        EXPECT_EQ(ReadCaseValue(name), row.name);
        // Reading a value also makes its variable the current one. This has to be checked at once,
        // since the next read changes it again.
        EXPECT_EQ(CurVarInfo, &t.var("NAME"));
        EXPECT_EQ(ReadCaseValue(count), row.count);
        EXPECT_EQ(ReadCaseValue(flag), row.flag);
        EXPECT_EQ(ReadCaseValue(age), row.age);
        EXPECT_EQ(ReadCaseValue(born), row.born);
        EXPECT_EQ(ReadCaseValue(stamp), kSys);  // date-time always missing
        EXPECT_EQ(ReadCaseValue(notes), kSys);
        t.table.next();
    }
    // Categories are listed in order of first appearance, trimmed and in their first spelling; ABC
    // added no entry of its own.
    EXPECT_EQ(StringCategoryList, QStringList({"abc", "xyz"}));

    // Text as numbers, and text with neither mode.
    StringsAsCategories = false;
    // A comma is accepted as the decimal separator and blanks are ignored, while 3/4 is no number
    // and reads as system-missing.
    t.append({{"NAME", T(" 3,5")}});
    t.append({{"NAME", T("3/4")}});
    t.table.last();
    // The two rows just added are the last ones, so one step back from the end reaches the text
    // with the comma.
    t.table.prior();
    StringsAsNumbers = true;
    EXPECT_EQ(ReadCaseValue(name), 3.5);
    t.table.next();
    EXPECT_EQ(ReadCaseValue(name), kSys);
    StringsAsNumbers = false;
    t.table.first();
    // With both modes off, text has no numeric value at all.
    EXPECT_EQ(ReadCaseValue(name), kSys);

    // An index beyond the table's fields raises an error instead of giving a missing value.
    EXPECT_THROW(ReadCaseValue(99), AnalysisError);

    // The integer NULL and the integer code both count as system-missing.
    StartDataPass();
    // Record 2 holds the NULL and record 3 the integer code. Each is counted with weight 1, so
    // both counters end at 2.
    t.table.next();
    EXPECT_FALSE(IsValidCountMissing(count, 1, ReadCaseValue(count)));
    t.table.next();
    EXPECT_FALSE(IsValidCountMissing(count, 1, ReadCaseValue(count)));
    EXPECT_EQ(SysMisCount, 2);
    EXPECT_EQ(MissingCaseCount, 2);
}

TEST(MissingValues, DefinitionsRangesSeparatorsAndCounters)
{
    TestDataTable t("X,DOUBLE,8,0,NULL;Y,DOUBLE,8,0,NULL");
    VariableInfo &x = t.var("X");
    const int ix = t.field("X");
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char *m1, *m2, *m3;
        bool range2, range3;
        double value;
        bool missing;
    };
    // Missing2 with its range covers values at or below it, Missing3 those at or above it. With
    // Missing2 = 0, -3 is missing only while range2 is set; without the range just 0 itself
    // matches. An empty text sets no value of its own, but the defaults still apply.
    const Case cases[] = {
        {"9", "0", "", true, true, 9, true},
        {"9", "0", "", true, true, 0, true},
        {"9", "0", "", true, true, -3, true},  // "or less"
        {"9", "0", "", true, true, 4, false},
        {"9", "0", "", false, true, -3, false},
        {"9", "0", "", false, true, 0, true},
        {"", "", "10", true, true, 11, true},  // "or more"
        {"", "", "10", true, false, 11, false},
        {"", "", "10", true, false, 10, true},
        {"9,5", "", "", true, true, 9.5, true},  // either decimal separator
        {" 9.5 ", "", "", true, true, 9.5, true},
        // the defaults: system-missing, the integer code, and the far ends
        {"", "", "", true, true, kSys, true},
        {"", "", "", true, true, IntegerMissingValue, true},
        {"", "", "", true, true, -1.7e307, true},
        {"", "", "", true, true, -1.5e307, false},
        {"", "", "", true, true, 1.7e308, true},
        {"", "", "", true, true, 1.0e308, false},
        {"", "", "", true, true, nan, true},
        {"", "", "", true, true, 0, false},
    };
    // A comma locale must not change how the texts are read.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case &c : cases) {
        x.Missing1 = c.m1;
        x.Missing2 = c.m2;
        x.Missing3 = c.m3;
        x.Range2 = c.range2;
        x.Range3 = c.range3;
        // The definition goes into globals, and IsMissingValue tests against those without naming
        // a variable, so each change needs a new load.
        LoadMissingDefinition(ix);
        EXPECT_EQ(IsMissingValue(c.value), c.missing)
            << c.m1 << "|" << c.m2 << "|" << c.m3 << " range2 " << c.range2 << " range3 " << c.range3 << " value "
            << c.value;
    }
    // The default locale belongs to the whole process, so it is set back before other tests run.
    QLocale::setDefault(QLocale::c());

    // A text that is no number stops with the variable and the text named.
    x.Missing1 = "nine";
    try {
        LoadMissingDefinition(ix);
        // Reached only when nothing was thrown, which would otherwise let the test pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const AnalysisError &e) {
        EXPECT_TRUE(e.text().contains("nine")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("X")) << e.text().toStdString();
    }

    // The counters: each kind takes the weight; weights of 0 or less count nothing.
    x.Missing1 = "9";
    x.Missing2 = "0";
    x.Missing3 = "100";
    x.Range2 = x.Range3 = true;
    StartDataPass();
    struct Count
    {
        double value;
        std::int64_t weight;
        bool valid;
    };
    // With Missing1 = 9, Missing2 = 0 and below, and Missing3 = 100 and above, each value falls
    // under one counter at most. The last two rows show that a weight of 0 or less leaves the
    // counters alone although the value is still reported as not valid.
    const Count counts[] = {{kSys, 2, false}, {IntegerMissingValue, 1, false}, {9, 3, false}, {-5, 4, false},
                            {0, 1, false},    {150, 5, false},                 {7, 9, true}, {kSys, 0, false},
                            {9, -2, false}};
    for (const Count &c : counts)
        EXPECT_EQ(IsValidCountMissing(ix, c.weight, c.value), c.valid) << c.value;
    // System-missing gets 2 + 1 = 3 from the two codes.
    EXPECT_EQ(SysMisCount, 3);
    EXPECT_EQ(Missing1Count, 3);
    // -5 with weight 4 and 0 with weight 1 both fall under the lower range, 4 + 1 = 5.
    EXPECT_EQ(Missing2Count, 5);
    EXPECT_EQ(Missing3Count, 5);
    // The total is the sum of the four kinds, 3 + 3 + 5 + 5 = 16; the valid 7 with weight 9 adds
    // nothing.
    EXPECT_EQ(MissingCaseCount, 16);

    // Text variables are always valid for the field test (nothing counted).
    TestDataTable s("NAME,CHAR,5;N,DOUBLE,8,0,NULL");
    StartDataPass();
    // Even the system-missing code passes for a text field, while the numeric field rejects and
    // counts it.
    EXPECT_TRUE(IsValidFieldCountMissing(s.field("NAME"), 1, kSys));
    EXPECT_FALSE(IsValidFieldCountMissing(s.field("N"), 1, kSys));
    EXPECT_EQ(SysMisCount, 1);
}

TEST(MissingValues, AnEditedDefinitionIsReadAgain)
{
    TestDataTable t("X,DOUBLE,8,0,NULL");
    t.var("X").Missing1 = "5";
    LoadMissingDefinition(0);
    EXPECT_TRUE(IsMissingValue(5));
    // The text is edited behind the loaded definition. The second load must parse it again, not
    // reuse the earlier result for the same variable.
    t.var("X").Missing1 = "6";
    LoadMissingDefinition(0);
    EXPECT_FALSE(IsMissingValue(5));
    EXPECT_TRUE(IsMissingValue(6));
    EXPECT_EQ(CurMissing1, 6);
}

TEST(CaseWeight, RoundingMissingNoneAndTooLarge)
{
    TestDataTable t("X,DOUBLE,8,0,NULL;WGT,DOUBLE,8,1,NULL");
    struct Case
    {
        xbase::Value weight;
        int expected;
    };
    // halves go to the even neighbour
    const Case cases[] = {{N(2.5), 2}, {N(3.5), 4}, {N(-1), -1}, {NUL, 0}, {N(0.4), 0}, {N(1e6), 1000000}};
    for (const Case &c : cases)
        t.append({{"WGT", c.weight}});
    // 3e9 is above 2147483647, the largest 32-bit integer. It follows six other rows and is
    // therefore record 7 in the message.
    t.append({{"WGT", N(3e9)}});

    StartDataPass();
    // Without a weight variable each case counts once.
    EXPECT_EQ(GetCaseWeight(), 1);  // no weight variable
    TestDataTable::choose({"X"}, {}, "WGT");
    ASSERT_EQ(WeightVarIndex, t.field("WGT"));
    // The loop steps through all six rows, which leaves the table on the oversized weight for the
    // check after it.
    for (const Case &c : cases) {
        EXPECT_EQ(GetCaseWeight(), c.expected);
        t.table.next();
    }
    try {
        GetCaseWeight();
        ADD_FAILURE() << "no error";
    } catch (const AnalysisError &e) {
        EXPECT_TRUE(e.text().contains("WGT")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("record 7")) << e.text().toStdString();
    }
}

TEST(CaseTests, ListwisePairAndXY)
{
    TestDataTable t("A,DOUBLE,8,0,NULL;B,DOUBLE,8,0,NULL;C,DOUBLE,8,0,NULL");
    t.append({{"A", N(1)}, {"B", N(2)}, {"C", N(3)}});
    t.append({{"A", N(1)}, {"B", N(2)}});  // C missing
    t.append({{"C", N(3)}});               // only C
    // A and B form the X part of the choice and C the Y part.
    TestDataTable::choose({"A", "B"}, {"C"});

    StartDataPass();
    EXPECT_TRUE(IsCaseValidListwise());
    EXPECT_TRUE(HasValidXAndY());
    t.table.next();
    // Record 2 lacks C. The listwise test looks at all chosen variables, rejects the case and
    // counts it.
    EXPECT_FALSE(IsCaseValidListwise());
    EXPECT_EQ(MissingCaseCount, 1);
    // Pairwise, only the two given values matter: A with B is valid and adds nothing, A with C is
    // not and raises the count to 2.
    EXPECT_TRUE(IsCaseValidPairOrAll(0, 1, true, ReadCaseValue(0), ReadCaseValue(1)));
    EXPECT_FALSE(IsCaseValidPairOrAll(0, 2, true, ReadCaseValue(0), ReadCaseValue(2)));
    // With pairwise off, the whole case is tested again and the two zeros do not help, so the
    // count goes to 3.
    EXPECT_FALSE(IsCaseValidPairOrAll(0, 1, false, 0, 0));  // listwise
    EXPECT_EQ(MissingCaseCount, 3);
    // This test reports the same gap but leaves the counter alone, as the check after record 3
    // confirms.
    EXPECT_FALSE(HasValidXAndY());
    EXPECT_TRUE(IsCaseValidOnX());  // X alone
    t.table.next();
    // Record 3 has a valid Y but no X, so it fails from the other side.
    EXPECT_FALSE(HasValidXAndY());
    EXPECT_EQ(MissingCaseCount, 3);  // nothing counted

    // The slot behind the X part takes an engine's dependent variable.
    TheChooser().PosListX.append(t.field("C"));
    t.table.first();
    // Back on record 2, which passed the X test a moment ago. With C appended to the X list it
    // fails, because C is missing there.
    t.table.next();
    EXPECT_FALSE(IsCaseValidOnX());

    // A chosen name the table no longer has ends the test with its name.
    TestDataTable::choose({"A", "GONE"});
    try {
        IsCaseValidListwise();
        ADD_FAILURE() << "no error";
    } catch (const AnalysisError &e) {
        EXPECT_EQ(e.text(), "Variable not found: GONE");
    }
}

TEST(ExpandMissingTests, FieldTypesAndTheEngineReadsTheResult)
{
    TestDataTable t("AGE,DOUBLE,8,0,NULL;NAME,CHAR,10;COUNT,INTEGER,NULL");
    // The engine's own test, which knows NULL cells.
    EXPECT_EQ(ExpandMissingTests("MISSING (AGE) OR MISSING(NAME)"), "MISSING(AGE) OR MISSING(NAME)");
    EXPECT_EQ(ExpandMissingTests("MISSING( COUNT )"), "MISSING(COUNT)");
    EXPECT_EQ(ExpandMissingTests("AGE > 3"), "AGE > 3");

    // The valid expressions above must not have shown a message; the one below must show exactly
    // one.
    EXPECT_TRUE(TestDataTable::boxes().empty());
    // Without its parenthesis the word MISSING is dropped and the name remains, so the caller
    // still gets a text back.
    EXPECT_EQ(ExpandMissingTests("MISSING AGE"), "AGE");
    ASSERT_EQ(TestDataTable::boxes().size(), 1u);
    EXPECT_EQ(TestDataTable::boxes().back().text, "'('Expected");

    // The rewritten test finds the system-missing code, whatever the locale,
    // and the NULL cells of a case added as the grid adds it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    t.append({{"AGE", N(kSys)}, {"COUNT", N(IntegerMissingValue)}});
    t.append({{"AGE", N(40)}, {"NAME", T("x")}, {"COUNT", N(1)}});
    // A row without any values has NULL in all three fields.
    t.append({});
    const auto compiled = xbase::compile(ExpandMissingTests("MISSING(AGE) .AND. MISSING(COUNT) .AND. "
                                                            "MISSING(NAME)")
                                             .toStdString(),
                                         t.table);
    // The locale is put back before the assertion, since a failing ASSERT leaves the test at once
    // and would skip it.
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(compiled.expression) << compiled.error.message;
    t.table.first();
    // In record 1 AGE and COUNT hold missing codes and NAME was never set, so all three parts are
    // true.
    EXPECT_TRUE(compiled.expression->evalLogical());
    t.table.next();
    // Record 2 has a value in each field; record 3 after it is true again through its NULL cells.
    EXPECT_FALSE(compiled.expression->evalLogical());
    t.table.next();
    EXPECT_TRUE(compiled.expression->evalLogical());
}

TEST(ReportGuards, CaseCountLineAndGroupChecks)
{
    PageLines.clear();
    MissingCaseCount = 4;
    // The valid count is passed in, while the missing count comes from the global set just above.
    AddCaseCountLine(12);
    EXPECT_EQ(PageLines, QStringList({"", "VALID CASES: 12     MISSING CASES: 4"}));

    PageLines.clear();
    GroupsFound = 1;
    TooManyValues = false;
    EXPECT_FALSE(CheckGroupStatistic(2.0));
    // Three groups satisfy the first check, so only the flag for too many values can make this
    // call fail.
    GroupsFound = 3;
    TooManyValues = true;
    EXPECT_FALSE(CheckGroupStatistic(2.0));
    TooManyValues = false;
    // Groups and values are in order now; the statistic itself is system-missing, which gives the
    // third message.
    EXPECT_FALSE(CheckGroupStatistic(kSys));
    EXPECT_TRUE(CheckGroupStatistic(2.0));
    // Zero is a result like any other and is accepted.
    EXPECT_TRUE(CheckComputable(0.0));
    // Each of the three failures wrote one line and the two successes wrote none.
    ASSERT_EQ(PageLines.size(), 3);
    EXPECT_TRUE(PageLines[0].endsWith("because there are fewer than two groups ***"));
    EXPECT_TRUE(PageLines[1].endsWith("because there are too many values in one variable ***"));
    EXPECT_EQ(PageLines[2], "\r\n*** Unable to calculate this statistic ***");
    PageLines.clear();
    GroupsFound = 0;
    MissingCaseCount = 0;
}

TEST(ValueTexts, CategoriesLabelsAndCellTexts)
{
    TestDataTable t("SEX,INTEGER,NULL;KIDS,INTEGER,NULL;SCORE,DOUBLE,8,2,NULL;NAME,CHAR,8");
    t.var("SEX").ValueLabel = QStringList({"1 = 'Male'", "2 = 'Female'"});
    // KIDS has no labels of its own and borrows those of SEX, so its value 1 reads as Male.
    t.var("KIDS").LinkToVar = t.field("SEX");
    QString text;
    GetValueLabel(t.field("KIDS"), text, 1);
    EXPECT_EQ(text, "Male");
    // text still holds Male from the call before, so the empty result shows that it is overwritten
    // even when no label exists.
    GetValueLabel(t.field("NAME"), text, 1);
    EXPECT_EQ(text, "");  // no categories
    StringsAsCategories = true;
    StringCategoryList = QStringList({"red", "blue"});
    // For a text variable the value is a position in the category list counted from 0: 1 is blue,
    // and 2 lies past the end and gives an empty label.
    GetValueLabel(t.field("NAME"), text, 1);
    EXPECT_EQ(text, "blue");
    GetValueLabel(t.field("NAME"), text, 2);
    EXPECT_EQ(text, "");
    // The link to SEX counts as having labels.
    EXPECT_TRUE(VarHasValueLabels(t.field("KIDS")));
    EXPECT_FALSE(VarHasValueLabels(t.field("SCORE")));

    FieldValueDisplayText("SEX", "2", text);
    EXPECT_EQ(text, "Female");
    // The field is declared with two decimals, so the text is cut to 3.14.
    FieldValueDisplayText("SCORE", "3.14159", text);
    EXPECT_EQ(text, "3.14");
    FieldValueDisplayText("SCORE", "-214748364", text);
    EXPECT_EQ(text, "");
    // Text that is no number passes through unchanged, even in a numeric field.
    FieldValueDisplayText("SCORE", "abc", text);
    EXPECT_EQ(text, "abc");
    FieldValueDisplayText("NAME", "abc", text);
    EXPECT_EQ(text, "abc");
}

TEST(Variables, NamesCaptionsAndFieldList)
{
    TestDataTable t("R3C_N0,CHAR,10;AGE,DOUBLE,8,0,NULL;NAME,CHAR,8;NOTE,MEMO");
    t.var("AGE").Description = "Age in years";
    // The first field, R3C_N0, is left out of the list of data fields.
    EXPECT_EQ(GetDataFieldNames(t.table), QStringList({"AGE", "NAME", "NOTE"}));
    EXPECT_EQ(GetVarCaption(t.field("AGE")), "Age in years");
    // Without a description the name itself serves as the caption.
    EXPECT_EQ(GetVarCaption(t.field("NAME")), "NAME");
    EXPECT_EQ(CurVarInfo, &t.var("NAME"));
    // The type tests ignore case, while VarIndexOf below finds nothing for the same spelling.
    EXPECT_TRUE(IsNumericVarName("age"));
    EXPECT_FALSE(IsNumericVarName("NAME"));
    // A memo field counts as text too.
    EXPECT_TRUE(IsTextVarName("NOTE"));
    EXPECT_EQ(VarIndexOf("age"), -1);  // exact names
    EXPECT_EQ(FindVarInfo("AGE"), &t.var("AGE"));

    t.append({{"AGE", N(5)}, {"NAME", T("Ann")}});
    t.table.first();
    CaseLabelVar = "NAME";
    EXPECT_EQ(GetCaseLabel(1), "Ann");
    // When the label variable names no field, the label falls back to the number passed in.
    CaseLabelVar = "NOPE";
    EXPECT_EQ(GetCaseLabel(1), "1");
    CaseLabelVar.clear();

    // The system-missing code is stored as a NULL cell, not as the number itself.
    WriteCaseValue(t.field("AGE"), kSys);
    EXPECT_TRUE(t.table.isNull(t.field("AGE")));
    WriteCaseValue(t.field("AGE"), 7.25);
    EXPECT_EQ(ReadCaseValue(t.field("AGE")), 7.25);
}

} // namespace
