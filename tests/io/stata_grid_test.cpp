// The grid export: a table of column texts in, the storage, format, labels
// and values ReadStat reads out.
#include "dta_reader.h"
#include "stata_test_support.h"

#include <QTemporaryDir>

namespace {

// Columns (name, then cells) into rows.
std::vector<QStringList> gridOf(const std::vector<QStringList> &columns)
{
    // The header counts as a cell, so the longest column sets the row count: a name and six cells
    // give seven rows. Without columns the grid stays empty.
    qsizetype rows = 0;
    for (const QStringList &c : columns)
        rows = std::max(rows, c.size());
    std::vector<QStringList> grid(static_cast<std::size_t>(rows));
    // Going column by column appends one cell to every row per pass, which keeps cells in column
    // order. A column that has run out adds a null text, so all rows end up equally wide.
    for (const QStringList &c : columns)
        for (qsizetype r = 0; r < rows; ++r)
            grid[static_cast<std::size_t>(r)] << (r < c.size() ? c[r] : QString());
    return grid;
}

using Labels = std::vector<std::pair<double, std::string>>;

// GoogleTest builds a new fixture object for each test, so each one writes its files into a
// temporary folder of its own.
class StataGridTest : public StataTest
{
protected:
    QTemporaryDir dir;
};

} // namespace

// Version 13, MaxStrLen 100: one column per case.
TEST_F(StataGridTest, ColumnTypesFormatsLabelsAndValues)
{
    // At 150 characters this exceeds the MaxStrLen of 100 passed below, which is what makes "big"
    // a strL; "mixed" with its 10 characters stays a fixed-width string.
    const QString text150 = QString(150, QLatin1Char('t'));
    const QString file = dir.filePath("grid.dta");
    // The columns differ in length on purpose: "ab" and the two "x" columns have six cells, so
    // gridOf fills up the others with blanks, which must come back as missing numbers or empty
    // texts.
    const auto grid = gridOf({
        {"bytes", "1", "2", "3"},
        {"ints", "1", "200"},
        {"longs", "1", "40000"},
        {"dec", "1.25", "3"},
        {"neg", "-2.5"},
        {"pct", "50%", "7"},
        {"huge", "3000000000", "1"},
        {"ab", "a", "b", "a", "b", "a", "b"},
        {"abc", "a", "b", "c"},
        {"day", "01/01/1960", "12/31/1959", ""},
        {"stamp", "01/02/1960 00:00:01", "01/01/1960"},
        {"big", text150, "short"},
        {"", "", ""},
        {"", "unnamed", "x"},
        {"x", "p", "q", "p", "q", "p", "q"},
        {"x", "m", "n", "m", "N", "m", "n"},
        {"mixed", "1", "01/01/1960"},
    });
    TStataObj s;
    ASSERT_TRUE(s.GridToStataFile(grid, file, 13, 100));
    EXPECT_TRUE(shownErrors().empty());
    // Release 13 holds date-times and long texts as they are, so no conversion notice is due here,
    // unlike the version 8 export in ReleaseLimits.
    EXPECT_TRUE(shownInfos().empty());

    const RsFile rs = readWithReadStat(file);
    ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
    // Seven grid rows less the row of names.
    EXPECT_EQ(rs.rows, 6);
    struct Expected
    {
        const char *name;
        readstat_type_t type;
        const char *format;
    };
    // In the order of the file: 17 columns go in and 16 variables come out, because the column
    // with neither name nor text is dropped. The unnamed column with texts becomes Var13, the 13th
    // variable kept, and the second "x" becomes "x2". The decimals follow the cells: 1.25 gives
    // %10.2g, -2.5 gives %10.1g.
    const Expected vars[] = {
        {"bytes", READSTAT_TYPE_INT8, "%8.0g"},   {"ints", READSTAT_TYPE_INT16, "%8.0g"},
        {"longs", READSTAT_TYPE_INT32, "%8.0g"},  {"dec", READSTAT_TYPE_DOUBLE, "%10.2g"},
        {"neg", READSTAT_TYPE_DOUBLE, "%10.1g"},  {"pct", READSTAT_TYPE_INT8, "%8.0g"},
        {"huge", READSTAT_TYPE_DOUBLE, "%10.0g"}, {"ab", READSTAT_TYPE_INT32, "%8.0g"},
        {"abc", READSTAT_TYPE_STRING, "%1s"},     {"day", READSTAT_TYPE_INT32, "%td"},
        {"stamp", READSTAT_TYPE_DOUBLE, "%tc"},   {"big", READSTAT_TYPE_STRING_REF, "%10s"},
        {"Var13", READSTAT_TYPE_STRING, "%7s"},   {"x", READSTAT_TYPE_INT32, "%8.0g"},
        {"x2", READSTAT_TYPE_INT32, "%8.0g"},     {"mixed", READSTAT_TYPE_STRING, "%10s"},
    };
    // Must stop the test on a mismatch, since the loop below indexes rs.vars by the positions of
    // the expected table.
    ASSERT_EQ(rs.vars.size(), std::size(vars));
    for (std::size_t i = 0; i < std::size(vars); ++i) {
        SCOPED_TRACE(vars[i].name);
        EXPECT_EQ(rs.vars[i].name, vars[i].name);
        // For a long string the table's type serves only as a marker; the check itself goes
        // through isStrl().
        if (vars[i].type == READSTAT_TYPE_STRING_REF) {
            EXPECT_TRUE(rs.vars[i].isStrl());
        } else {
            EXPECT_EQ(rs.vars[i].type, vars[i].type);
        }
        EXPECT_EQ(rs.vars[i].format, vars[i].format);
    }

    // Turns a column into plain numbers with -999 for a missing cell, so one comparison covers
    // values and gaps. This works only while no test column holds -999 itself, and m below must
    // stay the same number.
    auto numbers = [&](const char *name) {
        std::vector<double> out;
        for (long r = 0; r < rs.rows; ++r)
            out.push_back(rs.at(r, name).missing ? -999 : rs.at(r, name).number);
        return out;
    };
    const double m = -999;  // missing
    EXPECT_EQ(numbers("bytes"), (std::vector<double>{1, 2, 3, m, m, m}));
    EXPECT_EQ(numbers("ints"), (std::vector<double>{1, 200, m, m, m, m}));
    EXPECT_EQ(numbers("longs"), (std::vector<double>{1, 40000, m, m, m, m}));
    EXPECT_EQ(numbers("dec"), (std::vector<double>{1.25, 3, m, m, m, m}));
    // The percent sign is dropped and the number kept unscaled: "50%" is stored as 50, not 0.5.
    EXPECT_EQ(numbers("pct"), (std::vector<double>{50, 7, m, m, m, m}));
    // 3000000000 is above 2147483647, the largest 32-bit integer, hence the double.
    EXPECT_EQ(numbers("huge"), (std::vector<double>{3000000000.0, 1, m, m, m, m}));
    EXPECT_EQ(numbers("ab"), (std::vector<double>{1, 2, 1, 2, 1, 2}));
    // Days count from 1 January 1960, so the last day of 1959 is -1.
    EXPECT_EQ(numbers("day"), (std::vector<double>{0, -1, m, m, m, m}));
    // Milliseconds from the start of 1960: one day and one second are 86,401 s, or 86401000. The
    // cell without a time counts as midnight.
    EXPECT_EQ(numbers("stamp"), (std::vector<double>{86401000, 0, m, m, m, m}));
    EXPECT_EQ(numbers("x2"), (std::vector<double>{1, 2, 1, 2, 1, 2}));  // "N" takes the label "n"
    EXPECT_EQ(rs.at(0, "abc").text, "a");
    EXPECT_EQ(rs.at(2, "abc").text, "c");
    EXPECT_EQ(rs.at(0, "big").text, text150.toStdString());
    EXPECT_EQ(rs.at(1, "big").text, "short");
    EXPECT_EQ(rs.at(2, "big").text, "");
    EXPECT_EQ(rs.at(0, "Var13").text, "unnamed");
    // A number and a date in one column have no common numeric type, so both cells stay texts.
    EXPECT_EQ(rs.at(1, "mixed").text, "01/01/1960");

    // Each labelled column has its own list, under its final name.
    EXPECT_EQ(rs.vars[7].labelSet, "ab");
    EXPECT_EQ(rs.labelSets.at("ab"), (Labels{{1, "a"}, {2, "b"}}));
    EXPECT_EQ(rs.vars[13].labelSet, "x");
    EXPECT_EQ(rs.vars[14].labelSet, "x2");
    EXPECT_EQ(rs.labelSets.at("x"), (Labels{{1, "p"}, {2, "q"}}));
    EXPECT_EQ(rs.labelSets.at("x2"), (Labels{{1, "m"}, {2, "n"}}));

    // Our reader agrees.
    TStataObj back;
    ASSERT_TRUE(back.OpenStataFile(file));
    back.First();
    // The flag true asks for the label text instead of the stored code 1.
    EXPECT_EQ(back.ReadVarAsString("ab", true), "a");
    EXPECT_EQ(back.ReadVarAsString("day", false), "01/01/1960");
    EXPECT_EQ(back.ReadVarAsString("big", false), text150);
}

// Release 113 and 118 limits: date-times become dates below 13, texts
// beyond 244 bytes are cut below 13, a text beyond 2045 bytes is a strL
// whatever MaxStrLen says, and the text written is the trimmed cell.
TEST_F(StataGridTest, ReleaseLimits)
{
    // The lengths sit just past the limits under test: 300 is above 244, and 2100 is above 2045.
    const QString wide = QString(300, QLatin1Char('w'));
    const QString huge = QString(2100, QLatin1Char('h'));
    {
        const QString file = dir.filePath("v8.dta");
        TStataObj s;
        ASSERT_TRUE(s.GridToStataFile(gridOf({{"when", "01/02/1960 12:00:00"}, {"wide", wide}}), file, 8, 100));
        // Declared in column order: the date-time first.
        EXPECT_EQ(shownInfos(), (std::vector<QString>{"DateTime format is not supported in STATA 8 to 12. "
                                                     "DateTime format is converted to Date format.",
                                                     "size reduced to 244 characters"}));
        const RsFile rs = readWithReadStat(file);
        ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
        EXPECT_EQ(rs.release, 113);
        EXPECT_EQ(rs.vars[0].format, "%td");
        EXPECT_EQ(rs.vars[0].type, READSTAT_TYPE_INT32);
        // The time is cut off, not rounded: noon on 2 January is 1.5 days after the start of 1960
        // and is stored as 1.
        EXPECT_EQ(rs.at(0, "when").number, 1);  // the day of 2 January 1960
        EXPECT_EQ(rs.vars[1].format, "%244s");
        EXPECT_EQ(rs.vars[1].storageWidth, 245u);  // str244 and its NUL
        EXPECT_EQ(rs.at(0, "wide").text, wide.left(244).toStdString());
    }
    {
        // The version 8 export left its two notices in the service; they would make the check for
        // no notices below fail.
        InteractionService::instance().clearShownBoxes();
        const QString file = dir.filePath("v14.dta");
        TStataObj s;
        // MaxStrLen 5000 would let the 2100 characters pass as an ordinary string, so only the
        // limit of the release can turn "huge" into a strL.
        ASSERT_TRUE(s.GridToStataFile(gridOf({{"huge", huge}, {"pad", QString::fromUtf8("  été  "), "ab"}}), file,
                                      14, 5000));
        EXPECT_TRUE(shownInfos().empty());
        const RsFile rs = readWithReadStat(file);
        ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
        EXPECT_TRUE(rs.vars[0].isStrl());
        EXPECT_EQ(rs.at(0, "huge").text, huge.toStdString());
        // The width counts bytes after trimming: three characters, two of them taking two bytes
        // each, make 5.
        EXPECT_EQ(rs.vars[1].storageWidth, 6u);  // str5 ("été" in UTF-8) and its NUL
        EXPECT_EQ(rs.at(0, "pad").text, "\xC3\xA9t\xC3\xA9");
    }
}

// A grid with names and no rows: the variables and no observations.
TEST_F(StataGridTest, NamesWithoutRows)
{
    const QString file = dir.filePath("empty.dta");
    TStataObj s;
    // The grid consists of the name row alone, so there are no cells to derive a type from; the
    // test checks just the names and counts.
    ASSERT_TRUE(s.GridToStataFile({QStringList{"a", "b"}}, file, 14, 100));
    const RsFile rs = readWithReadStat(file);
    ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
    EXPECT_EQ(rs.rows, 0);
    ASSERT_EQ(rs.vars.size(), 2u);
    EXPECT_EQ(rs.vars[1].name, "b");
}
