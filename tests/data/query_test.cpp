// The filter and sort of the data set: the texts their lines record, the
// order in force and its flags when the engine refuses, MISSING() on NULL
// cells, and the texts following a renamed or deleted variable.
#include "compute_support.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "data/data_operation.h"
#include "data/query_text.h"
#include "data/restructure.h"
#include "data/variable_info.h"

#include <QLocale>
#include <QTemporaryDir>

#include <clocale>

namespace {

TEST(QueryText, RecordedLinesNamesAndColumnKeys)
{
    // The recorded line puts the filter between double quotes, so double-quoted literals are
    // rewritten: with single quotes where possible, with brackets when the text holds an
    // apostrophe. A single-quoted text with double quotes inside gets brackets too. An unclosed
    // literal is left as typed.
    const struct
    {
        const char *text, *recorded;
    } literals[] = {
        {"NAME = \"Ann\"", "NAME = 'Ann'"},
        {"NAME = \"O'Brien\"", "NAME = [O'Brien]"},
        {"NAME = 'say \"hi\"'", "NAME = [say \"hi\"]"},
        {"NAME = 'Ann' .OR. NAME = [Bo]", "NAME = 'Ann' .OR. NAME = [Bo]"},
        {"AGE > 3", "AGE > 3"},
        {"NAME = \"unclosed", "NAME = \"unclosed"},
    };
    for (const auto &l : literals)
        EXPECT_EQ(RecordedExpressionText(l.text), l.recorded) << l.text;
    EXPECT_EQ(FilterRecordedLine("NAME = \"O'Brien\""), "FILTER \"NAME = [O'Brien]\";");
    EXPECT_EQ(FilterRecordedLine(""), "FILTER \"\";");
    EXPECT_EQ(FilterIgnoredLine(), "FILTER ;");
    EXPECT_EQ(SortRecordedLine("AGE", true), "SORT AGE;");
    EXPECT_EQ(SortRecordedLine("AGE", false), "SORT AGE (D);");
    EXPECT_EQ(SortRecordedLine("", false), "SORT ;");

    // A name counts as a whole word in any case, so AGE is not found in WAGE or AGE_2. Text inside
    // the three kinds of literal is left alone, even when it reads AGE.
    const struct
    {
        const char *text;
        bool names;
        const char *renamed;
    } names[] = {
        {"AGE > 3", true, "YEARS > 3"},
        {"age > 3 .AND. WAGE > 1", true, "YEARS > 3 .AND. WAGE > 1"},
        {"WAGE > AGE_2", false, "WAGE > AGE_2"},
        {"NAME = 'AGE' .OR. NAME = \"AGE\" .OR. NAME = [AGE]", false, "NAME = 'AGE' .OR. NAME = \"AGE\" .OR. NAME = [AGE]"},
        {"STR(AGE,3)+'AGE'", true, "STR(YEARS,3)+'AGE'"},
    };
    for (const auto &n : names) {
        EXPECT_EQ(ExpressionNamesIdentifier(n.text, "AGE"), n.names) << n.text;
        EXPECT_EQ(ReplaceIdentifier(n.text, "AGE", "YEARS"), n.renamed) << n.text;
    }

    // Builds a field from its definition text alone, so no table file is needed to ask for its
    // key.
    const auto key = [](const char *definition) {
        const xbase::FieldDef d = xbase::parseDefinition(definition);
        xbase::Field f;
        f.name = d.name;
        f.type = d.type;
        f.kind = xbase::kindOf(d.type, d.unicode);
        f.length = d.length;
        f.unicode = d.unicode;
        return ColumnSortKey(f);
    };
    // A text column is sorted whole up to 240 bytes and by its first 40 characters beyond that.
    // NVARCHAR takes two bytes a character: 120 make 240 and still fit, 121 make 242 and do not.
    // An empty key marks a type that cannot be sorted.
    EXPECT_EQ(key("NAME,CHAR,240"), "LOWERW(NAME)");
    EXPECT_EQ(key("NAME,CHAR,241"), "LOWERW(SUBSTR(NAME,1,40))");
    EXPECT_EQ(key("NAME,NVARCHAR,120"), "LOWERW(NAME)");
    EXPECT_EQ(key("NAME,NVARCHAR,121"), "LOWERW(SUBSTR(NAME,1,40))");  // two bytes a character
    EXPECT_EQ(key("AGE,DOUBLE,8,1"), "AGE");
    EXPECT_EQ(key("NOTE,MEMO,10"), "");
    EXPECT_EQ(key("PIC,BINARY,10"), "");
}

TEST(StoreRule, WhatEachFieldTakesAndWhatItRefuses)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.dbf").toStdString();
    xbase::Table::create(path, "N,NUMERIC,4,1;I,INTEGER;IN,INTEGER,NULL;B,DOUBLE,8,2;C,CHAR,3;V,VARCHAR,5;"
                               "W,NVARCHAR,3;D,DATE,NULL;L,LOGICAL,NULL;P,BINARY,10");
    xbase::Table t;
    t.open(path);
    t.append();
    // The cases share one row and run in order, so a refused value must show what an earlier case
    // left: 12345 does not fit NUMERIC(4,1) and the cell keeps 12.3. Moving a case can change what
    // the next ones expect. Dates count days from 30 December 1899, which makes 45352 the first of
    // March 2024.
    const struct
    {
        const char *field;
        double number;
        const char *text;  // stored as a text when not null
        bool stored;
        const char *shown;  // the cell's text afterwards ("-" unchanged)
    } cases[] = {
        {"N", 12.34, nullptr, true, "12.3"},
        {"N", 12345, nullptr, false, "12.3"},  // too wide: unchanged
        {"N", SystemMissingValue, nullptr, true, ""},
        {"I", 2.5, nullptr, true, "2"},       // halves to even
        {"I", -3.5, nullptr, true, "-4"},
        {"I", 3e9, nullptr, false, "-4"},
        {"I", SystemMissingValue, nullptr, true, "-214748364"},  // no NULL: the missing code
        {"IN", SystemMissingValue, nullptr, true, ""},
        {"B", SystemMissingValue, nullptr, true, "-1.66e+308"},
        {"N", 0, " 7,5 ", true, "7.5"},
        {"N", 0, "seven", false, "7.5"},
        {"N", 0, "", true, ""},
        {"C", 0, "ABCDEF", true, "ABC"},      // cut to the width
        {"V", 0, "Ωμέγα", false, ""},         // Windows-1252 has no omega
        {"V", 0, "Zoë", true, "Zoë"},
        {"W", 0, "Ωμέγα", true, "Ωμέ"},
        {"C", 42.5, nullptr, true, "42."},
        {"L", 1, nullptr, true, "T"},
        {"D", 45352, nullptr, true, "03/01/2024"},
        {"P", 1, nullptr, false, ""},
    };
    for (const auto &c : cases) {
        const int f = t.fieldIndex(c.field);
        // The text decides which function is tried; when there is one, the number is ignored.
        const bool stored = c.text ? StoreText(t, f, c.text) : StoreNumber(t, f, c.number);
        EXPECT_EQ(stored, c.stored) << c.field << " " << c.number << " " << (c.text ? c.text : "");
        EXPECT_EQ(QString::fromStdString(t.getText(f)), QString::fromUtf8(c.shown)) << c.field << " " << c.number;
    }
}

class QueryStateTest : public ComputeDataTest
{
protected:
    void SetUp() override
    {
        ComputeDataTest::SetUp();
        // AGE: NULL (a case as the grid adds it), the system-missing code, 5;
        // N: the integer missing code, 1, 2.
        openTable("NAME,CHAR,10;AGE,DOUBLE,8,1,NULL;N,INTEGER,NULL", [](xbase::Table &t) {
            // AGE is left out here, so the cell stays NULL, while the second row holds the missing
            // code. The filters must treat both as missing.
            appendRow(t, {{"NAME", xbase::Value::string("O'Brien")}, {"N", xbase::Value::number(IntegerMissingValue)}});
            appendRow(t, {{"NAME", xbase::Value::string("b")}, {"AGE", xbase::Value::number(SystemMissingValue)},
                          {"N", xbase::Value::number(1)}});
            appendRow(t, {{"NAME", xbase::Value::string("c")}, {"AGE", xbase::Value::number(5)},
                          {"N", xbase::Value::number(2)}});
        });
    }
    static QStringList errorTexts()
    {
        // Boxes pile up until clearShownBoxes is called, so a test that counts errors after an
        // earlier one has to clear them first.
        QStringList texts;
        for (const BoxRecord &b : InteractionService::instance().shownBoxes())
            if (b.kind == BoxKind::Error)
                texts << b.text;
        return texts;
    }
};

TEST_F(QueryStateTest, MissingTestsNullAndTheMissingCodesInAnyLocale)
{
    DataSet &data = TheDataSet();
    // A German locale writes decimals with a comma, which must not disturb the numbers behind
    // MISSING(). Both locale settings belong to the whole process and are put back at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the text the pointer refers to.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed
    // The values are filter on, filter text, sort on, sort text and ascending. AGE is NULL in
    // record 1 and the missing code in record 2, so both pass and record 3, with 5, does not.
    ASSERT_TRUE(data.ApplyQueryState({true, "MISSING(AGE)", false, {}, true}));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2}));
    ASSERT_TRUE(data.ApplyQueryState({true, "MISSING (N) .OR. NAME = \"O'Brien\"", false, {}, true}));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1}));
    // The text stays as typed, double quotes and all.
    EXPECT_EQ(data.FilterStr, "MISSING (N) .OR. NAME = \"O'Brien\"");
    EXPECT_EQ(data.QueryPanelText(), " FILTER: MISSING (N) .OR. NAME = \"O'Brien\"");
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(QLocale::c());
}

TEST_F(QueryStateTest, AFailedOrderLeavesTheFlagsOfTheOrderInForce)
{
    DataSet &data = TheDataSet();
    ASSERT_TRUE(data.ApplyQueryState({true, "N > 1", true, "NAME", false}));
    const QueryState before = data.queryState();
    // GONE is not a column, so the engine refuses. The direction differs from the state in force
    // as well, so the comparison below would catch a flag taken over in spite of the failure.
    EXPECT_FALSE(data.ApplyQueryState({true, "GONE > 1", true, "NAME", true}));
    EXPECT_EQ(data.queryState(), before);
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts()[0].startsWith("Cannot create index file.  ")) << qPrintable(errorTexts()[0]);
    EXPECT_GT(errorTexts()[0].size(), QString("Cannot create index file.  ").size());
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(table().orderCondition(), "N > 1");

    // Neither a filter nor a sort: the engine's order is dropped.
    ASSERT_TRUE(data.ApplyQueryState({false, "N > 1", false, "NAME", true}));
    EXPECT_EQ(table().orderName(), "");
    EXPECT_EQ(data.QueryPanelText(), "");
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(QueryStateTest, RenamedAndDeletedVariablesInTheFilterAndSort)
{
    DataSet &data = TheDataSet();
    // The literal 'AGE' is there to show that renaming changes the column name and not the text.
    // Record 3 alone has an AGE above 1; the missing code is a large negative number.
    ASSERT_TRUE(data.ApplyQueryState({true, "AGE > 1 .OR. NAME = 'AGE'", true, "N", false}));
    RenameVariable(DataFileName, "AGE", "YEARS");
    ASSERT_TRUE(data.ReOpenDataFile());
    EXPECT_EQ(data.FilterStr, "YEARS > 1 .OR. NAME = 'AGE'");
    EXPECT_TRUE(data.IsFilterActive);
    EXPECT_TRUE(data.IsSortActive);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{3}));

    // Deleting the filter's variable switches the filter off, says why and
    // keeps its text; the sort stays.
    InteractionService::instance().clearShownBoxes();
    // The filter now names a column that is gone. With it off, all three records return, sorted by
    // N.
    DeleteVariableFields(DataFileName, {"YEARS"});
    ASSERT_TRUE(data.ReOpenDataFile());
    EXPECT_FALSE(data.IsFilterActive);
    EXPECT_EQ(data.FilterStr, "YEARS > 1 .OR. NAME = 'AGE'");
    EXPECT_TRUE(data.IsSortActive);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{3, 2, 1}));  // N descending, the missing code lowest
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts()[0].startsWith("Cannot create index file.  "));
}

TEST_F(QueryStateTest, DeleteSortDropsTheOrderAndALeftoverIndexFile)
{
    DataSet &data = TheDataSet();
    ASSERT_TRUE(data.ApplyQueryState({false, {}, true, "NAME", true}));
    // No part of the order in force: the file is planted to show that DeleteSort also removes an
    // index lying beside the data.
    const QString idx = QFileInfo(DataFileName).absolutePath() + "/NtrProj.IDX";
    writeFile(idx, "left by another program");
    data.DeleteSort();
    EXPECT_FALSE(QFileInfo::exists(idx));
    EXPECT_EQ(table().orderName(), "");
}

TEST_F(QueryStateTest, PutBlankEmptiesACellAndMarksTheDataChanged)
{
    // Reset first, so the flag seen at the end comes from PutBlank. Record 3 held 5, and its
    // column allows NULL.
    DataModified = false;
    table().goToRecno(3);
    TheDataSet().PutBlank("AGE");
    EXPECT_FALSE(table().getNumberAt(3, field("AGE")).has_value());
    EXPECT_TRUE(DataModified);
}

} // namespace
