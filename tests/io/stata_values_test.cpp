// Storage types, missing codes, dates, labels and the cursor, on files made
// in the test with ReadStat's writer for releases 113, 117 and 118.
#include "dta_builder.h"
#include "stata_test_support.h"

#include "core/shared_state.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The bits are copied with memcpy because reading an integer through a float pointer breaks the
// aliasing rules. A pattern pins a limit exactly: 0x7EFFFFFF has exponent field 253 and a full
// mantissa, so it is the last float below 2^127.
float floatFromBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The same for eight bytes: 0x7FDFFFFFFFFFFFFF has exponent field 2045, that is 2^1022 with a full
// mantissa, the last double below 2^1023.
double doubleFromBits(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// One column's value in a row: a number, Stata's "." or a tagged missing value.
template <typename T>
struct Cell
{
    // The value comes first so that a list can write {-5} for a number and {0, 'a'} for a missing
    // one; with a missing code set, cells() ignores the value.
    T value{};
    char missing = 0;  // 0: the value; '.': system missing; 'a'..'z': tagged
};

// Turns a list with one entry for each observation into the function that fills a column. The
// lambda keeps its own copy, since the lists in the calls are temporaries that are gone before the
// file is written. The row is used as an index without a check, so the list must be at least as
// long as the row count given to write().
template <typename T>
DtaBuilder::Insert cells(std::vector<Cell<T>> v)
{
    return [v](readstat_writer_t *w, const readstat_variable_t *var, int row) -> readstat_error_t {
        const Cell<T> &c = v[static_cast<std::size_t>(row)];
        // "." is tested before the general case, because a nonzero code that gets past this line
        // is inserted as a tag.
        if (c.missing == '.')
            return readstat_insert_missing_value(w, var);
        if (c.missing)
            return readstat_insert_tagged_missing_value(w, var, c.missing);
        // The list made here has a single entry, so the row handed on is 0 and not the real row.
        return values(std::vector<T>{c.value})(w, var, 0);
    };
}

// The parameter is the file release. The StataTest base gives each run an empty message log and
// the MM/DD/CCYY date format.
class StorageTable : public StataTest, public ::testing::WithParamInterface<long>
{
};

} // namespace

// The storage and missing-code table for byte, int, long, float and double.
// Raw codes from the published format: "." of byte 101, .a 102, .z 127; of
// int 32741, 32742, 32767; of long 2147483621, 2147483622, 2147483647; of
// float 2^127 (bits 7F000000) and up; of double 2^1023 (7FE0...) and up.
TEST_P(StorageTable, MissingCodesAndValues)
{
    const long release = GetParam();
    QTemporaryDir dir;
    DtaBuilder b(release);
    // The five columns share one plan: observation 1 an ordinary value, 2 the largest valid value,
    // then ".", .a and .z. For a byte the largest is 100, directly below the code 101 for ".".
    b.add("b", READSTAT_TYPE_INT8, cells<std::int8_t>({{-5}, {100}, {0, '.'}, {0, 'a'}, {0, 'z'}}));
    b.add("i", READSTAT_TYPE_INT16, cells<std::int16_t>({{-32767}, {32740}, {0, '.'}, {0, 'a'}, {0, 'z'}}));
    b.add("l", READSTAT_TYPE_INT32,
          cells<std::int32_t>({{-2147483647}, {2147483620}, {0, '.'}, {0, 'a'}, {0, 'z'}}));
    b.add("f", READSTAT_TYPE_FLOAT,
          cells<float>({{0.1f}, {floatFromBits(0x7EFFFFFF)}, {0, '.'}, {0, 'a'}, {0, 'z'}}));
    b.add("d", READSTAT_TYPE_DOUBLE,
          cells<double>({{-0.5}, {doubleFromBits(0x7FDFFFFFFFFFFFFFull)}, {0, '.'}, {0, 'a'}, {0, 'z'}}));
    const QString path = b.write(dir, "storage.dta", 5);
    ASSERT_FALSE(path.isEmpty());

    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(path));
    EXPECT_EQ(s.varList[0].VarType, vtbyte);
    EXPECT_EQ(s.varList[1].VarType, vtSmallInt);
    EXPECT_EQ(s.varList[2].VarType, vtLongInt);
    EXPECT_EQ(s.varList[3].VarType, vtFloat);
    EXPECT_EQ(s.varList[4].VarType, vtDouble);

    s.First();
    EXPECT_EQ(s.ReadVarAsString(0, false), "-5");
    EXPECT_EQ(s.ReadVarAsString(1, false), "-32767");
    EXPECT_EQ(s.ReadVarAsString(2, false), "-2147483647");
    EXPECT_EQ(s.ReadVarAsString(3, false), "0.100000001490116");  // 0.1f widened, 15 digits
    EXPECT_EQ(s.ReadVarAsFloat(3, false), double(0.1f));
    EXPECT_EQ(s.ReadVarAsString(4, false), "-0.5");
    EXPECT_EQ(s.ReadVarAsInteger(0, false), -5);
    EXPECT_EQ(s.ReadVarAsInteger(3, false), IntegerMissingValue);  // floats are no integers
    // The second argument changes the answer for the same field: 0.1f now comes back as the
    // integer 0 instead of as missing.
    EXPECT_EQ(s.ReadVarAsInteger(3, true), 0);

    s.Next();  // the largest valid value of each storage
    EXPECT_EQ(s.ReadVarAsString(0, false), "100");
    EXPECT_EQ(s.ReadVarAsInteger(1, false), 32740);
    EXPECT_EQ(s.ReadVarAsString(2, false), "2147483620");
    EXPECT_EQ(s.ReadVarAsFloat(3, false), double(floatFromBits(0x7EFFFFFF)));
    EXPECT_EQ(s.ReadVarAsFloat(4, false), doubleFromBits(0x7FDFFFFFFFFFFFFFull));

    // Indexed by storage and then by missing code in the order ".", .a, .z, so raw[1][2] is 32767,
    // the .z of an int.
    const std::int32_t raw[3][3] = {{101, 102, 127}, {32741, 32742, 32767}, {2147483621, 2147483622, 2147483647}};
    for (int row = 0; row < 3; ++row) {
        // The cursor stands on observation 2 when the loop begins, so moving first makes the three
        // passes read 3, 4 and 5. The Next after the loop then steps past the end.
        s.Next();
        SCOPED_TRACE(s.recordNum);
        for (int v = 0; v < 5; ++v) {
            EXPECT_EQ(s.ReadVarAsString(v, false), "");
            EXPECT_EQ(s.ReadVarAsString(v, true), "Missing");
            EXPECT_EQ(s.ReadVarAsFloat(v, false), SystemMissingValue);
        }
        // Only the three integer storages are compared with exact codes. The float and double
        // codes are checked below by their lower bound, since .a and .z lie above ".".
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(s.ReadVarAsInteger(v, false), IntegerMissingValue);
            EXPECT_EQ(s.ReadVarAsInteger(v, true), raw[v][row]);
            EXPECT_EQ(s.ReadVarAsFloat(v, true), raw[v][row]);
        }
        EXPECT_GE(s.ReadVarAsFloat(3, true), 0x1p127);
        EXPECT_GE(s.ReadVarAsFloat(4, true), 0x1p1023);
    }
    s.Next();
    EXPECT_TRUE(s.StataEof);
}

// Each TEST_P of StorageTable runs once for each of these releases; the long-string test skips
// itself for 113.
INSTANTIATE_TEST_SUITE_P(Releases, StorageTable, ::testing::Values(113L, 117L, 118L));

TEST(StataMissing, ThresholdsAreTheFormatsOwn)
{
    EXPECT_FALSE(stata::isMissingFloat(floatFromBits(0x7EFFFFFF)));
    EXPECT_TRUE(stata::isMissingFloat(floatFromBits(0x7F000000)));
    // NaN and minus infinity need their own handling: NaN fails every ordered comparison and minus
    // infinity lies below the threshold, so a plain "at least 2^127" would take both for values.
    EXPECT_TRUE(stata::isMissingFloat(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(stata::isMissingFloat(-std::numeric_limits<float>::infinity()));
    // The limit is not applied to the magnitude: the negative counterpart of the largest valid
    // float is still a value.
    EXPECT_FALSE(stata::isMissingFloat(-floatFromBits(0x7EFFFFFF)));
    EXPECT_FALSE(stata::isMissingDouble(doubleFromBits(0x7FDFFFFFFFFFFFFFull)));
    EXPECT_TRUE(stata::isMissingDouble(doubleFromBits(0x7FE0000000000000ull)));
    EXPECT_TRUE(stata::isMissingDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(stata::isMissingByte(101));
    EXPECT_FALSE(stata::isMissingByte(-127));
    EXPECT_TRUE(stata::isMissingInt(32741));
    EXPECT_TRUE(stata::isMissingLong(2147483621));
}

// "%td" days 0, 365 and missing, in every storage; "%tc" in milliseconds.
TEST_P(StorageTable, DatesDecodedByTheirStorage)
{
    QTemporaryDir dir;
    DtaBuilder b(GetParam());
    // Day 365 does not fit a byte, so this column repeats day 0 and the checks on observation 2
    // start at column 1.
    b.add("db", READSTAT_TYPE_INT8, cells<std::int8_t>({{0}, {0}, {0, '.'}}), "%td");
    b.add("di", READSTAT_TYPE_INT16, cells<std::int16_t>({{0}, {365}, {0, '.'}}), "%td");
    b.add("dl", READSTAT_TYPE_INT32, cells<std::int32_t>({{0}, {365}, {0, '.'}}), "%td");
    // The half day shows how the three reads differ: the text gives the date of day 365, the float
    // keeps 365.5 and the integer is missing.
    b.add("df", READSTAT_TYPE_FLOAT, cells<float>({{0}, {365.5f}, {0, '.'}}), "%td");
    b.add("dd", READSTAT_TYPE_DOUBLE, cells<double>({{0}, {365}, {0, '.'}}), "%td");
    b.add("tc", READSTAT_TYPE_DOUBLE, cells<double>({{86400000.0}, {0}, {0, '.'}}), "%tc");
    b.add("tm", READSTAT_TYPE_INT16, cells<std::int16_t>({{0}, {13}, {0, '.'}}), "%tm");
    const QString path = b.write(dir, "dates.dta", 3);
    ASSERT_FALSE(path.isEmpty());

    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(path));
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(s.varList[v].VarType, vtDate);
    EXPECT_EQ(s.varList[5].VarType, vtDateTime);
    EXPECT_EQ(s.varList[6].VarType, vtDate);

    s.First();
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(s.ReadVarAsString(v, false), "01/01/1960");
    // 86400000 milliseconds are 24 hours, so the moment is midnight one day after 1 January 1960.
    EXPECT_TRUE(s.ReadVarAsString(5, false).startsWith("01/02/1960 00:00"));
    EXPECT_EQ(s.ReadVarAsFloat(5, false), 86400000.0);
    EXPECT_EQ(s.ReadVarAsInteger(5, false), IntegerMissingValue);  // date-times are no integers
    EXPECT_EQ(s.ReadVarAsString(6, false), "0");                   // a monthly date gives its number

    s.Next();
    // 1960 is a leap year with 366 days, so day 365, counted from 0, is 31 December.
    for (int v = 1; v < 5; ++v)
        EXPECT_EQ(s.ReadVarAsString(v, false), "12/31/1960");
    EXPECT_EQ(s.ReadVarAsInteger(2, false), 365);
    EXPECT_EQ(s.ReadVarAsFloat(3, false), 365.5);
    EXPECT_EQ(s.ReadVarAsInteger(3, false), IntegerMissingValue);  // not a whole day
    EXPECT_EQ(s.ReadVarAsInteger(4, false), 365);
    EXPECT_EQ(s.ReadVarAsString(6, false), "13");

    s.Next();
    for (int v = 0; v < 7; ++v) {
        EXPECT_EQ(s.ReadVarAsString(v, false), "");
        // Dates differ from plain numbers here: a missing date stays an empty text with true as
        // well, where a number gives "Missing".
        EXPECT_EQ(s.ReadVarAsString(v, true), "");
        EXPECT_EQ(s.ReadVarAsFloat(v, false), SystemMissingValue);
    }
    EXPECT_EQ(s.ReadVarAsInteger(2, false), IntegerMissingValue);
    EXPECT_EQ(s.ReadVarAsInteger(2, true), 2147483621);
    EXPECT_EQ(s.ReadVarAsWideString(2, false), "Missing");
}

// Labels, names, the cursor and the label lists.
TEST_P(StorageTable, LabelsNamesAndCursor)
{
    QTemporaryDir dir;
    DtaBuilder b(GetParam());
    readstat_label_set_t *yn = readstat_add_label_set(b.writer(), READSTAT_TYPE_INT32, "yn");
    readstat_label_int32_value(yn, 1, "yes");
    readstat_label_int32_value(yn, 2, "no");
    // Observation 2 holds 3, which has no label in the set, so that the fallback to the number can
    // be seen.
    readstat_variable_t *v = b.add("answer", READSTAT_TYPE_INT32, values<std::int32_t>({2, 3, 1, 2, 2, 1}));
    readstat_variable_set_label_set(v, yn);
    b.add("age", READSTAT_TYPE_DOUBLE, values<double>({1, 2, 3, 4, 5, 6}));
    const QString path = b.write(dir, "labels.dta", 6);
    ASSERT_FALSE(path.isEmpty());

    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(path));
    // Variable names are found whatever their case. An unknown name gives -1, and reads through it
    // return an empty text or the missing value of their type.
    EXPECT_EQ(s.IndexOfVar("ANSWER"), 0);
    EXPECT_EQ(s.GetVarNo("Age"), 1);
    EXPECT_EQ(s.IndexOfVar("nothing"), -1);
    EXPECT_EQ(s.ReadVarAsString("nothing", true), "");
    EXPECT_EQ(s.ReadVarAsInteger("nothing", true), IntegerMissingValue);
    EXPECT_EQ(s.ReadVarAsFloat("nothing", true), SystemMissingValue);

    s.First();
    EXPECT_EQ(s.ReadVarAsString(0, true), "no");
    EXPECT_EQ(s.ReadVarAsString(0, false), "2");
    s.Next();
    EXPECT_EQ(s.ReadVarAsString(0, true), "3");
    EXPECT_EQ(s.GetLabel("answer", 1), "yes");
    EXPECT_EQ(s.GetLabel("answer", 9), "9");
    EXPECT_EQ(s.GetLabel("ANSWER", 1), "1");  // exact name only

    // An empty label for a value the list lacks changes nothing; for one it
    // holds, it removes it.
    s.AddLabel("yn", 7, "");
    EXPECT_EQ(s.AllLabelLists.at("yn").size(), 2u);
    // The list name is matched without regard to case: "YN" removes the entry for 1 from "yn" and
    // leaves {2, no}.
    s.AddLabel("YN", 1, "");
    ASSERT_EQ(s.AllLabelLists.at("yn").size(), 1u);
    EXPECT_EQ(s.AllLabelLists.at("yn")[0].vlName, "no");
    s.AddLabel("fresh", 3, "three");
    EXPECT_EQ(s.AllLabelLists.at("fresh")[0].vlName, "three");
    s.AssociateLabelList("age", "fresh");
    // Attaching a list also rewrites the variable's display format; a writer test finds the same
    // "%-8.0g" in the stored bytes.
    EXPECT_EQ(s.varList[1].vformat, "%-8.0g");

    // Cursor: Prior at observation 1 sets StataBof; past the last StataEof.
    s.GoToRecord(6);
    EXPECT_FALSE(s.StataEof);
    EXPECT_EQ(s.ReadVarAsFloat(1, false), 6);
    s.Next();
    EXPECT_TRUE(s.StataEof);
    // Stepping past the end leaves recordNum at 6, which is why the Prior below lands on 5 and not
    // on 6.
    EXPECT_EQ(s.recordNum, 6);
    s.Prior();
    EXPECT_FALSE(s.StataEof);
    EXPECT_EQ(s.ReadVarAsFloat(1, false), 5);
    s.GoToRecord(1);
    s.Prior();
    EXPECT_TRUE(s.StataBof);
    s.GoToRecord(9);
    EXPECT_TRUE(s.StataEof);
    EXPECT_EQ(s.ReadVarAsFloat(1, false), SystemMissingValue);  // on no observation
}

TEST_P(StorageTable, FileWithoutObservations)
{
    QTemporaryDir dir;
    DtaBuilder b(GetParam());
    b.add("x", READSTAT_TYPE_DOUBLE, values<double>({}));
    const QString path = b.write(dir, "empty.dta", 0);
    ASSERT_FALSE(path.isEmpty());
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(path));
    EXPECT_EQ(s.NbRecords, 0);
    EXPECT_TRUE(s.AllLabelLists.empty());
    s.First();
    // With no observations First has nowhere to stand and reports the end at once; the reads then
    // give the empty text and the missing value.
    EXPECT_TRUE(s.StataEof);
    EXPECT_EQ(s.ReadVarAsString(0, false), "");
    EXPECT_EQ(s.ReadVarAsFloat(0, false), SystemMissingValue);
}

// A strL whose observation 5 refers to observation 3's text.
TEST_P(StorageTable, LongStringReferringToAnotherObservation)
{
    if (GetParam() < 117)
        GTEST_SKIP() << "strL exists from release 117";
    QTemporaryDir dir;
    DtaBuilder b(GetParam());
    std::vector<readstat_string_ref_t *> refs;
    for (const char *t : {"one", "two", "three", "four"})
        refs.push_back(readstat_add_string_ref(b.writer(), t));
    // Positions in refs, one for each observation: the last entry is 2, so observation 5 uses the
    // reference made for "three", which observation 3 used first.
    const int use[] = {0, 1, 2, 3, 2};
    b.add("note", READSTAT_TYPE_STRING_REF,
          [&](readstat_writer_t *w, const readstat_variable_t *var, int row) {
              return readstat_insert_string_ref(w, var, refs[static_cast<std::size_t>(use[row])]);
          });
    const QString path = b.write(dir, "refs.dta", 5);
    ASSERT_FALSE(path.isEmpty());
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(path));
    s.GoToRecord(5);
    EXPECT_EQ(s.ReadVarAsString(0, false), "three");
    EXPECT_FALSE(s.isStrlsOriginal(0));
    s.GoToRecord(3);
    EXPECT_EQ(s.ReadVarAsString(0, false), "three");
    EXPECT_TRUE(s.isStrlsOriginal(0));
    // There is one variable, so index 7 names none, and the answer is true rather than an error.
    EXPECT_TRUE(s.isStrlsOriginal(7));  // out of range
}

// A long-string section above 25,000,000 bytes: every GSO is indexed.
TEST_F(StataTest, LargeLongStringSectionIndexesEveryGso)
{
    QTemporaryDir dir;
    DtaBuilder b(118);
    const int rows = 27;
    std::vector<std::string> texts;
    std::vector<readstat_string_ref_t *> refs;
    for (int r = 0; r < rows; ++r) {
        // Each text repeats one character of its own, 'A' for the first observation up to '[' for
        // the 27th, so the first character tells which text a read has found. Together they make
        // 27,000,000 bytes.
        texts.push_back(std::string(1000000, char('A' + r)));
        refs.push_back(readstat_add_string_ref(b.writer(), texts.back().c_str()));
    }
    b.add("blob", READSTAT_TYPE_STRING_REF, [&](readstat_writer_t *w, const readstat_variable_t *var, int row) {
        return readstat_insert_string_ref(w, var, refs[static_cast<std::size_t>(row)]);
    });
    const QString path = b.write(dir, "large.dta", rows);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_GT(QFileInfo(path).size(), 25000000);
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(path));
    // No text is shared between observations, so the index must have as many entries as there are
    // rows.
    EXPECT_EQ(s.varList[0].vStrlsIndex.size(), std::size_t(rows));
    s.First();
    for (int r = 0; r < rows; ++r) {
        const QString t = s.ReadVarAsString(0, false);
        ASSERT_EQ(t.size(), 1000000);
        EXPECT_EQ(t.at(0), QChar('A' + r));
        s.Next();
    }
}

// Release 113: "%d" is a date, "%tc" a date-time; 115: a 49-byte "%-9.0g"
// keeps the storage; 117: str5 and a "%td" double; "%-tc" is a date-time.
TEST_F(StataTest, FormatsGiveTheKinds)
{
    struct Case
    {
        long release;
        const char *format;
        readstat_type_t type;
        StataVarType kind;
    };
    const Case cases[] = {
        {113, "%d", READSTAT_TYPE_INT32, vtDate},         {113, "%tc", READSTAT_TYPE_DOUBLE, vtDateTime},
        {115, "%-9.0g", READSTAT_TYPE_INT16, vtSmallInt}, {117, "%td", READSTAT_TYPE_DOUBLE, vtDate},
        {117, "%5s", READSTAT_TYPE_STRING, vtString},     {118, "%-tc", READSTAT_TYPE_DOUBLE, vtDateTime},
        {118, "%tw", READSTAT_TYPE_FLOAT, vtDate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.release) + " " + c.format);
        QTemporaryDir dir;
        DtaBuilder b(c.release);
        // The column's data must have the C++ type that goes with the storage, hence one branch
        // for each. The string case also passes the width 5, which comes back as vsize without a
        // terminating NUL.
        if (c.type == READSTAT_TYPE_STRING)
            b.add("v1", c.type, values<std::string>({"abcde"}), c.format, 5);
        else if (c.type == READSTAT_TYPE_INT16)
            b.add("v1", c.type, values<std::int16_t>({7}), c.format);
        else if (c.type == READSTAT_TYPE_INT32)
            b.add("v1", c.type, values<std::int32_t>({7}), c.format);
        else if (c.type == READSTAT_TYPE_FLOAT)
            b.add("v1", c.type, values<float>({7}), c.format);
        else
            b.add("v1", c.type, values<double>({7}), c.format);
        const QString path = b.write(dir, "kinds.dta", 1);
        ASSERT_FALSE(path.isEmpty());
        TStataObj s;
        ASSERT_TRUE(s.OpenStataFile(path));
        EXPECT_EQ(s.varList[0].vformat, c.format);
        EXPECT_EQ(s.varList[0].VarType, c.kind);
        if (c.type == READSTAT_TYPE_STRING) {
            EXPECT_EQ(s.varList[0].vsize, 5);
            s.First();
            EXPECT_EQ(s.ReadVarAsString(0, false), "abcde");
        }
    }
}

// Expansion fields of type 1 and length 10 before the closing pair are
// skipped: the observations are read from after the closing five bytes.
TEST_F(StataTest, ExpansionFieldsAreSkipped)
{
    DtaBuilder b(114);
    b.add("v1", READSTAT_TYPE_DOUBLE, values<double>({2.5, -1}));
    QByteArray bytes = b.bytes(2);
    ASSERT_FALSE(bytes.isEmpty());
    // Published layout of release 114 with K = 1: 109 header bytes, type list
    // 1, names 33, sort list 4, formats 49, label names 33, labels 81.
    const int expansion = 109 + 1 + 33 + 4 + 49 + 33 + 81;
    // The sum is 310. Finding the five zero bytes there proves the offset before anything is
    // inserted at it.
    ASSERT_EQ(bytes.mid(expansion, 5), QByteArray(5, '\0'));
    // The length 5 is given because the literal holds zero bytes and would otherwise end after the
    // second one. It is the type byte 1 followed by the length 10, low byte first.
    QByteArray field("\x01\x0a\x00\x00\x00", 5);
    field.append(QByteArray(10, 'x'));
    bytes.insert(expansion, field);
    QTemporaryDir dir;
    QFile f(dir.filePath("expansion.dta"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(f.fileName()));
    s.First();
    EXPECT_EQ(s.ReadVarAsFloat(0, false), 2.5);
    s.Next();
    // The inserted field moves the observations by 15 bytes, so both values come out right only if
    // the reader steps over its header and its 10 bytes of content.
    EXPECT_EQ(s.ReadVarAsFloat(0, false), -1);
}
