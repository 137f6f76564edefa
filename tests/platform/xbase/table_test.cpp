// Creating, writing and reading tables made by the engine.
#include "platform/xbase/format.h"
#include "platform/xbase/table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace xbase;

namespace {

// Puts together a 32-bit number stored low byte first, as the table header keeps its record count.
// Bytes 01 02 00 00 give 0x0201 = 513. All four bytes from `at` on must exist, since operator[]
// does not check.
uint32_t le32(const std::string &bytes, std::size_t at)
{
    // The byte at the highest offset goes in first and is shifted furthest. The cast to unsigned
    // char matters where char is signed: a byte 0x90 would otherwise widen to 0xFFFFFF90 and
    // overwrite the higher bytes already collected.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}


} // namespace

TEST(Table, NewTableHeaderFollowsTheLayout)
{
    xbase_test::TempDir dir;
    const std::string plain = dir.file("plain.dbf");
    Table::create(plain, "A,N,5,1;B,DATE");
    // The one byte beyond the 360 of the header is the end-of-file mark 0x1A, which directly
    // follows the header because there are no records yet.
    std::string bytes = xbase_test::readFile(plain);
    // 32 + 2 descriptors + 0x0D + 263-byte backlink = 360; no memo, no NULL.
    ASSERT_EQ(bytes.size(), 361u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x30);
    EXPECT_EQ(le32(bytes, 4), 0u);
    // The header length is two bytes, low byte first: 360 = 0x0168, so byte 8 holds 0x68 and byte
    // 9 holds 0x01. The shift binds tighter than the |, so no brackets are needed.
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8, 360);
    // Record length: one byte for the delete flag, five for A and eight for the date B, together
    // 14.
    EXPECT_EQ(static_cast<unsigned char>(bytes[10]), 1 + 5 + 8);
    EXPECT_EQ(bytes[28], 0);    // no memo, no compound index
    EXPECT_EQ(bytes[29], 0x03); // Windows-1252
    // The terminator stands right behind the 32-byte file header and two descriptors of 32 bytes
    // each, at offset 96.
    EXPECT_EQ(bytes[32 + 64], 0x0D);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_FALSE(std::filesystem::exists(dir.file("plain.fpt")));

    const std::string memo = dir.file("memo.dbf");
    Table::create(memo, "T,NVARCHAR,4;M,MEMO,10;P,BINARY,4");
    bytes = xbase_test::readFile(memo);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x32); // NVARCHAR is a V field
    EXPECT_EQ(bytes[28], 0x02);
    // A new memo file is just its 512-byte header. Unlike the numbers in the .dbf header, these
    // are stored high byte first. The expected strings are built with an explicit length because
    // their leading zero byte would otherwise end the literal.
    const std::string fpt = xbase_test::readFile(dir.file("memo.fpt"));
    ASSERT_EQ(fpt.size(), 512u);
    EXPECT_EQ(fpt.substr(0, 4), std::string("\0\0\0\x08", 4)); // next free block 512 / 64
    EXPECT_EQ(fpt.substr(6, 2), std::string("\0\x40", 2));     // block size 64
}

TEST(Table, DefinitionGrammar)
{
    // Expected result of each definition text. The NULL word may follow directly after the length,
    // as in "A,INTEGER,2,NULL", or after the decimals, and it is read in either case.
    const struct
    {
        const char *text;
        char type;
        int length;
        int decimals;
        bool nullable;
        bool unicode;
    } cases[] = {
        {"A,C,12,0,NULL", 'C', 12, 0, true, false},
        {"a,character,3", 'C', 3, 0, false, false},
        {"A,VARCHAR,20", 'V', 20, 0, false, false},
        {"A,nvarchar,7", 'V', 7, 0, false, true},
        {"A,NUMERIC,6,2", 'N', 6, 2, false, false},
        {"A,F,8,3,null", 'F', 8, 3, true, false},
        {"A,DOUBLE,10,2,NULL", 'B', 8, 2, true, false}, // the length of fixed-size types is ignored
        {"A,B,8,0,NULL", 'B', 8, 0, true, false},
        {"A,INTEGER,2,NULL", 'I', 4, 0, true, false},    // VFP has no 2-byte integer
        {"A,LOGICAL,1,NULL", 'L', 1, 0, true, false},
        {"A,DATE,1,NULL", 'D', 8, 0, true, false},
        {"A,D,10,0,NULL", 'D', 8, 0, true, false},
        {"A,MEMO,10", 'M', 4, 0, false, false},
        {"A,M,10,0,NULL", 'M', 4, 0, true, false},
        {"A,BINARY,4", 'W', 4, 0, false, false},
        {"A,T,10", 'W', 4, 0, false, false}, // "T" is a blob in definitions
        {"A,G,10", 'W', 4, 0, false, false},
        {"A,TIMESTAMP", 'T', 8, 0, false, false},
    };
    for (const auto &c : cases) {
        const FieldDef d = parseDefinition(c.text);
        // Holds for the lower-case "a,character,3" too, because parsing turns the name into upper
        // case.
        EXPECT_EQ(d.name, "A") << c.text;
        EXPECT_EQ(d.type, c.type) << c.text;
        EXPECT_EQ(d.length, c.length) << c.text;
        EXPECT_EQ(d.decimals, c.decimals) << c.text;
        EXPECT_EQ(d.nullable, c.nullable) << c.text;
        EXPECT_EQ(d.unicode, c.unicode) << c.text;
    }
    // The empty pieces that the two trailing semicolons leave are skipped instead of being refused
    // as definitions without a name.
    EXPECT_EQ(parseDefinitions("A,C,1;B,I;;").size(), 2u);

    // Each text breaks one rule. ABCDEFGHIJK has 11 characters, one more than a name may have.
    // N,5,4 is refused although 4 is less than 5: the sign or leading digit and the decimal point
    // need room as well.
    const struct
    {
        const char *text;
        const char *message;
    } bad[] = {
        {"1A,C,3", "Invalid field name \"1A\""},
        {"ABCDEFGHIJK,C,3", "Invalid field name \"ABCDEFGHIJK\""},
        {"A-B,C,3", "Invalid field name \"A-B\""},
        {",C,3", "Invalid field name \"\""},
        {"A,WHATEVER,3", "Unknown field type \"WHATEVER\" for field A"},
        {"A,C", "Field A needs a length"},
        {"A,N,30", "Field A needs a length from 1 to 20"},
        {"A,N,5,4", "Invalid decimals 4 for field A"},
        {"A,C,x", "Invalid length \"x\" for field A"},
        {"A", "Field A has no type"},
    };
    for (const auto &b : bad) {
        // The message is searched for as a part of the thrown text, so wording around it may
        // change without breaking the test.
        const std::string what = xbase_test::errorText<Error>([&] { parseDefinition(b.text); });
        EXPECT_NE(what.find(b.message), std::string::npos) << b.text << ": " << what;
    }
}

TEST(Table, TypeLettersByMeaning)
{
    // Several storage types share a letter: N and F both give N, C and V give C, the binary ones
    // W, G and Q give T, and B and Y give B. The letter for a T field is not fixed: it is the
    // second argument of typeLetter(), here "X".
    const struct
    {
        FieldDef def;
        const char *letter;
    } cases[] = {
        {{"A", 'N', 5, 0}, "N"}, {{"A", 'F', 5, 0}, "N"}, {{"A", 'D'}, "D"},        {{"A", 'C', 3}, "C"},
        {{"A", 'V', 3}, "C"},    {{"A", 'V', 3, 0, false, true}, "C"},              {{"A", 'M'}, "M"},
        {{"A", 'W'}, "T"},       {{"A", 'G'}, "T"},       {{"A", 'Q', 3}, "T"},     {{"A", 'B'}, "B"},
        {{"A", 'I'}, "I"},       {{"A", 'L'}, "L"},       {{"A", 'Y'}, "B"},        {{"A", 'T'}, "X"},
    };
    for (const auto &c : cases) {
        // The Field is filled by hand, without a table. The kind has to be derived from type and
        // unicode after both are set.
        Field f;
        f.type = c.def.type;
        f.unicode = c.def.unicode;
        f.kind = kindOf(f.type, f.unicode);
        EXPECT_EQ(typeLetter(f, "X"), c.letter) << c.def.type;
    }
    Field blob;
    blob.type = 'Q';
    EXPECT_TRUE(blob.isBinaryMemo());
    blob.type = 'M';
    EXPECT_FALSE(blob.isBinaryMemo());
}

TEST(Table, NamesAreUpperCasedAndUniqueRegardlessOfCase)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("n.dbf");
    // "age" and "AGE" clash because names are compared after upper-casing, which is also why the
    // message shows AGE. The refused call does not stand in the way of creating the same path
    // below.
    EXPECT_NE(xbase_test::errorText<Error>([&] { Table::create(path, "age,N,3;AGE,N,3"); }).find("AGE occurs twice"),
              std::string::npos);
    Table::create(path, "age,N,3;Name_1,C,4");
    Table t;
    t.open(path);
    EXPECT_EQ(t.field(0).name, "AGE");
    EXPECT_EQ(t.field(1).name, "NAME_1");
    EXPECT_EQ(t.fieldIndex("name_1"), 1);
    // fieldIndex() ignores blanks around the name as well as its case. An unknown name gives -1
    // and no exception.
    EXPECT_EQ(t.fieldIndex(" Age "), 0);
    EXPECT_EQ(t.fieldIndex("nope"), -1);
}

TEST(Table, EveryFieldKindRoundTripsWithNull)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("all.dbf");
    // The fields are given as FieldDef values and not as text, because in a definition text the
    // letters T and G both make a W field. The position in this list is the field index used in
    // all calls below.
    std::vector<FieldDef> defs = {
        {"C", 'C', 6, 0, true},  {"V", 'V', 6, 0, true},  {"NV", 'V', 5, 0, true, true},
        {"N", 'N', 7, 2, true},  {"F", 'F', 9, 3, true},  {"B", 'B', 8, 4, true},
        {"I", 'I', 4, 0, true},  {"Y", 'Y', 8, 4, true},  {"D", 'D', 8, 0, true},
        {"T", 'T', 8, 0, true},  {"L", 'L', 1, 0, true},  {"M", 'M', 4, 0, true},
        {"W", 'W', 4, 0, true},  {"G", 'G', 4, 0, true},  {"Q", 'Q', 5, 0, true},
    };
    Table::create(path, defs);
    const double when = 45000.25; // 2023-03-15 06:00
    {
        // The inner block ends the first Table before the second one opens the file. A table holds
        // its file exclusively, so without the block the open below would fail, and the values
        // read there could not come from the file.
        Table t;
        t.open(path);
        ASSERT_EQ(t.fieldCount(), 15);
        t.append();
        t.setText(0, "abc");
        t.setText(1, "vä");
        t.setText(2, "日本語");
        t.setNumber(3, -12.345); // rounds half away from zero: -12.35
        t.setNumber(4, 3.14159);
        t.setNumber(5, 1e-300);
        t.setNumber(6, -2147483648.0);
        t.setNumber(7, 922337203685.4775);
        t.setDate(8, 45000.9); // D keeps the day
        t.setDate(9, when);
        t.setLogical(10, true);
        t.setText(11, "line 1\r\nline 2");
        // The length is passed because the first byte is zero: a plain literal would arrive as an
        // empty string, and the test would not notice a field that cuts binary data at a zero
        // byte.
        t.setBytes(12, std::string("\x00\xff\x10", 3));
        t.setBytes(13, "OLE");
        t.setBytes(14, std::string("\x01\x00", 2));
        t.post();
        t.append(); // a second record left NULL everywhere
        t.post();
    }
    Table t;
    t.open(path);
    t.first();
    EXPECT_EQ(t.getText(0), "abc");
    EXPECT_EQ(t.getText(1), "vä");
    EXPECT_EQ(t.getText(2), "日本語");
    EXPECT_EQ(t.getText(3), "-12.35");
    EXPECT_EQ(*t.getNumber(3), -12.35);
    EXPECT_EQ(t.getText(4), "3.142");
    EXPECT_EQ(*t.getNumber(5), 1e-300);
    EXPECT_EQ(*t.getNumber(6), -2147483648.0);
    EXPECT_EQ(*t.getNumber(7), 922337203685.4775);
    EXPECT_EQ(*t.getDate(8), 45000);
    EXPECT_EQ(t.getText(8), "03/15/2023");
    EXPECT_EQ(*t.getDate(9), when);
    // The fraction of a day number is the time: .25 of 24 hours is 06:00. The D field above lost
    // its .9 when it was stored and so reads back as a whole day.
    EXPECT_EQ(t.getText(9), "03/15/2023 06:00:00");
    EXPECT_TRUE(*t.getLogical(10));
    EXPECT_EQ(t.getText(11), "line 1\r\nline 2");
    EXPECT_EQ(t.getBytes(12), std::string("\x00\xff\x10", 3));
    EXPECT_EQ(t.getBytes(13), "OLE");
    EXPECT_EQ(t.getBytes(14), std::string("\x01\x00", 2));
    EXPECT_EQ(t.getValue(3), Value::number(-12.35));
    EXPECT_EQ(t.getValue(0), Value::string("abc"));
    EXPECT_EQ(t.getValue(10), Value::logical(true));
    t.next();
    // getText() returns an empty text for NULL, the same as for an empty field. Code that must
    // tell them apart has to ask isNull() or getValue().
    for (int f = 0; f < t.fieldCount(); ++f) {
        EXPECT_TRUE(t.isNull(f)) << t.field(f).name;
        EXPECT_TRUE(t.getValue(f).isNull()) << t.field(f).name;
        EXPECT_EQ(t.getText(f), "") << t.field(f).name;
    }
    // Setting NULL on a filled record clears it.
    t.first();
    for (int f = 0; f < t.fieldCount(); ++f)
        t.setNull(f);
    t.post();
    for (int f = 0; f < t.fieldCount(); ++f)
        EXPECT_TRUE(t.isNull(f)) << t.field(f).name;
}

// The reader that fills a double and returns a bool must give the same answer as the one returning
// an optional, in every state a table can be read in here: on a record, on NULLs, during an edit,
// at EOF and closed.
TEST(Table, NumberReaderForPassesAgreesWithTheOptionalOne)
{
    // Texts of an N,8,2 field written straight into the file, with their
    // values worked out by hand (nullopt: no number).
    const struct
    {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"   12.50", 12.5},  {"-0.25   ", -0.25}, {"  +.5   ", 0.5},    {"     12.", 12},
        {"   1e3  ", 1000},  {"  12 3  ", {}},    {"   1.2.3", {}},     {"  - 5   ", {}},
        {"99999.99", 99999.99},
    };
    xbase_test::TempDir dir;
    const std::string path = dir.file("n.dbf");
    Table::create(path, "A,N,8,2,NULL;W,N,20,4;B,DOUBLE,8,2,NULL;I,INTEGER;C,C,4");
    {
        Table t;
        t.open(path);
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            t.append();
            t.setNumber(0, 0); // not NULL: its text is put in below
            t.setNumber(1, 1234567890.1234 * static_cast<double>(k));
            // B is set in even rounds and stays NULL in odd ones, so both answers of the reader
            // occur among the records.
            if (k % 2 == 0)
                t.setNumber(2, 2.5 * static_cast<double>(k));
            t.setNumber(3, static_cast<double>(k));
            t.post();
        }
        t.append(); // NULL where it can be
        t.post();
    }
    // The engine would not write such texts itself, so the closed file is patched. Record k starts
    // at headerLength + k * recordLength, and the offset of the first column leads to field A
    // within it.
    std::string bytes = xbase_test::readFile(path);
    const auto layout = detail::parseHeader(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), bytes.size(),
                                            path);
    for (std::size_t k = 0; k < std::size(cases); ++k)
        std::memcpy(bytes.data() + layout.headerLength + k * layout.recordLength + layout.columns[0].offset,
                    cases[k].text, 8);
    xbase_test::writeFile(path, bytes);

    Table t;
    t.open(path);
    // An ASSERT inside the lambda leaves just the lambda, not the test, so the calls after a
    // mismatch still run.
    const auto bothAgree = [&](const std::string &where) {
        for (int f = 0; f < t.fieldCount(); ++f) {
            double v = -1;
            const bool got = t.getNumber(f, v);
            const std::optional<double> expected = t.getNumber(f);
            ASSERT_EQ(got, expected.has_value()) << where << " field " << f;
            if (got) { // bit for bit, so that -0 keeps its sign
                EXPECT_EQ(std::memcmp(&v, &*expected, sizeof v), 0) << where << " field " << f;
            }
        }
        double v;
        // An index outside the fields throws; it does not return false, which would look like a
        // NULL. fieldCount() is the first index past the end.
        EXPECT_THROW(t.getNumber(t.fieldCount(), v), Error);
        EXPECT_THROW(t.getNumber(-1, v), Error);
    };
    // There is no first() before the loop: it relies on open() leaving the table on record 1. The
    // nine next() calls then end on record 10, the one posted without values, which is checked
    // right after the loop.
    for (const auto &c : cases) {
        double v = 0;
        EXPECT_EQ(t.getNumber(0, v), c.value.has_value()) << c.text;
        if (c.value) {
            EXPECT_EQ(v, *c.value) << c.text;
        }
        bothAgree("record " + std::to_string(t.recno()));
        t.next();
    }
    bothAgree("NULL record");
    t.first();
    // Once an edit has begun, reads come from the buffer and not from the stored record. cancel()
    // then drops the edit, so that moving to the last record has nothing to post.
    t.edit(); // read from the edit buffer
    bothAgree("edited record");
    t.cancel();
    t.last();
    t.next();
    bothAgree("EOF");
    t.close();
    bothAgree("closed");
}

TEST(Table, FieldsWithoutNullStartEmpty)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("e.dbf");
    Table::create(path, "C,C,3;B,DOUBLE;I,INTEGER;L,LOGICAL;M,MEMO;V,VARCHAR,4");
    Table t;
    t.open(path);
    t.append();
    t.post();
    EXPECT_EQ(t.getText(0), "");
    EXPECT_EQ(*t.getNumber(1), 0);
    EXPECT_EQ(*t.getNumber(2), 0);
    EXPECT_FALSE(*t.getLogical(3));
    EXPECT_EQ(t.getText(4), "");
    EXPECT_EQ(t.getText(5), "");
    // setNull on a field that takes no NULL empties it.
    t.setNumber(1, 5);
    // The 5 set before makes the check meaningful: the field has to go back to 0, and isNull()
    // must still say false, because a field defined without NULL has no such state.
    t.setNull(1);
    t.post();
    EXPECT_FALSE(t.isNull(1));
    EXPECT_EQ(*t.getNumber(1), 0);
}

TEST(Table, TextOutsideTheCodePage)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("cp.dbf");
    Table::create(path, "C,C,10;V,VARCHAR,10;NV,NVARCHAR,10;M,MEMO");
    Table t;
    t.open(path);
    t.append();
    t.setText(0, "Œuvre €5"); // both in Windows-1252
    // The message names both the character and the field. The exception leaves the edit open, so
    // the calls after it go on filling the same record.
    const std::string what = xbase_test::errorText<Error>([&] { t.setText(0, "Łódź"); });
    EXPECT_NE(what.find("\"Ł\""), std::string::npos) << what;
    EXPECT_NE(what.find("field C"), std::string::npos) << what;
    EXPECT_NE(xbase_test::errorText<Error>([&] { t.setText(1, "ĳ"); }).find("field V"), std::string::npos);
    // The same text that C refuses is accepted here, because NVARCHAR and memo fields are not
    // bound to the code page.
    t.setText(2, "Łódź ☃ 😀");
    t.setText(3, "Łódź ☃ 😀");
    t.post();
    t.close();
    t.open(path);
    t.first();
    EXPECT_EQ(t.getText(0), "Œuvre €5"); // the refused text left the field as it was
    EXPECT_EQ(t.getText(1), "");
    EXPECT_EQ(t.getText(2), "Łódź ☃ 😀");
    EXPECT_EQ(t.getText(3), "Łódź ☃ 😀");
    // A memo whose characters all fit is stored in the code page.
    t.setText(3, "Œuvre");
    t.post();
    // getBytes() shows what is stored, whereas getText() would convert it back. 0x8C is the single
    // byte for Œ in Windows-1252; in UTF-8 it would be two. The escape ends before the u, which is
    // no hex digit.
    EXPECT_EQ(t.getBytes(3), "\x8Cuvre");
}

TEST(Table, LongNvarcharAndLimits)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("long.dbf");
    Table::create(path, "W,NVARCHAR,200;S,NVARCHAR,2;C,C,3;N,N,5,2;I,INTEGER");
    Table t;
    t.open(path);
    EXPECT_EQ(t.field(0).length, 200);
    std::string text;
    // Alternates x and ß, 75 of each. As 16-bit units that is 150 * 2 = 300 bytes, more than the
    // 255 a one-byte length can express.
    for (int i = 0; i < 150; ++i)
        text += i % 2 ? "ß" : "x";
    t.append();
    t.setText(0, text); // 300 bytes: the length needs two bytes
    t.setText(1, "ab");
    t.post();
    t.append();
    t.setText(0, text + std::string(50, 'y')); // all 200 characters
    t.post();
    t.first();
    EXPECT_EQ(t.getText(0), text);
    EXPECT_EQ(t.getText(1), "ab");
    t.next();
    EXPECT_EQ(t.getText(0), text + std::string(50, 'y'));

    // The limit counts characters, not bytes. This and the refusals below leave the edit on record
    // 2 usable, so the accepted values between them are still posted.
    EXPECT_NE(xbase_test::errorText<Error>([&] { t.setText(1, "abc"); }).find("too long for field S (2 characters)"),
              std::string::npos);
    EXPECT_NE(xbase_test::errorText<Error>([&] { t.setText(2, "abcd"); }).find("too long for field C"), std::string::npos);
    t.setText(2, "abc   "); // trailing blanks beyond the length are dropped
    // With two decimals the text is "1000.00", seven characters for a field of five. 99.994 below
    // is rounded first, and "99.99" fills the five exactly.
    EXPECT_NE(xbase_test::errorText<Error>([&] { t.setNumber(3, 1000); }).find("does not fit field N (5,2)"), std::string::npos);
    t.setNumber(3, 99.994); // "99.99" fits
    // 3e9 is above 2147483647, the largest signed 32-bit integer.
    EXPECT_NE(xbase_test::errorText<Error>([&] { t.setNumber(4, 3e9); }).find("out of range"), std::string::npos);
    EXPECT_NE(xbase_test::errorText<Error>([&] { t.setText(3, "12,5"); }).find("is not a number (field N)"), std::string::npos);
    t.post();
    EXPECT_EQ(t.getText(2), "abc");
    EXPECT_EQ(t.getText(3), "99.99");
}

TEST(Table, ManyFieldsAndLongRecords)
{
    xbase_test::TempDir dir;
    std::string defs;
    // 2001 descriptors of 32 bytes take 64,032 bytes, close to the 65,535 that the two-byte header
    // length can express.
    for (int i = 1; i <= 2001; ++i)
        defs += "V" + std::to_string(i) + ",DOUBLE,8,2,NULL;";
    const std::string path = dir.file("many.dbf");
    Table::create(path, defs);
    Table t;
    t.open(path);
    ASSERT_EQ(t.fieldCount(), 2001);
    t.append();
    // Sets the last field only. Reading it back beside a NULL first field shows that offsets and
    // NULL marks hold across the whole width.
    t.setNumber(2000, 7.5);
    t.post();
    t.first();
    EXPECT_EQ(*t.getNumber(2000), 7.5);
    EXPECT_TRUE(t.isNull(0));
    t.close();

    // 65,500 bytes: delete flag + 65,499 bytes of text.
    const std::string big = dir.file("big.dbf");
    Table::create(big, "A,C,32767;B,C,32732");
    t.open(big);
    t.append();
    t.setText(1, std::string(32732, 'z'));
    t.post();
    EXPECT_EQ(t.getText(1), std::string(32732, 'z'));
    t.close();
    // One byte more than the table above: 1 + 32,767 + 32,733 = 65,501. The limit is checked on
    // creation, before a record could be written.
    EXPECT_NE(xbase_test::errorText<Error>([&] { Table::create(dir.file("too.dbf"), "A,C,32767;B,C,32733"); })
                  .find("exceeds 65,500 bytes"),
              std::string::npos);
}

TEST(Table, DeleteHidesAndCounts)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("d.dbf");
    Table::create(path, "K,INTEGER");
    Table t;
    t.open(path);
    for (int k = 1; k <= 5; ++k) {
        t.append();
        t.setNumber(0, k);
        t.post();
    }
    int deleted = 0;
    t.afterDelete = [&](Table &) { ++deleted; };
    t.goToRecno(2);
    t.deleteRecord();
    EXPECT_EQ(t.recno(), 3u); // the next record becomes current
    t.goToRecno(5);
    t.deleteRecord();
    EXPECT_EQ(t.recno(), 4u); // the last was deleted: the new last one
    EXPECT_EQ(deleted, 2);
    // Deleting marks a record and does not remove it: the physical count stays 5 and record
    // numbers do not shift, while recordCount() leaves out the two marked ones.
    EXPECT_EQ(t.physicalCount(), 5u);
    EXPECT_EQ(t.recordCount(), 3u);
    std::vector<int> seen;
    for (t.first(); !t.eof(); t.next())
        seen.push_back(static_cast<int>(*t.getNumber(0)));
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 4}));
    t.goToRecno(4);
    // The position counts visible records: 1, 3 and 4 remain, so record 4 is the third. Position 0
    // below means that the record is not among them.
    EXPECT_EQ(t.keyPosition(), 3u);
    t.goToRecno(2); // a deleted record can still be reached by number
    EXPECT_EQ(t.keyPosition(), 0u);
    t.close();
    // Record 2 starts one record length after the header, and its first byte is the delete flag.
    // The file is read after close().
    EXPECT_EQ(xbase_test::readFile(path)[328 + 1 * 5], '*'); // header 32 + 32 + 1 + 263, records of 5 bytes
    t.open(path);
    EXPECT_EQ(t.recordCount(), 3u);
}

TEST(Table, NavigationAtTheEnds)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("nav.dbf");
    Table::create(path, "K,INTEGER");
    Table t;
    t.open(path);
    // An empty table is at both ends at once, so loops in either direction end before their first
    // round.
    EXPECT_TRUE(t.bof());
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recordCount(), 0u);
    for (int k = 1; k <= 3; ++k) {
        t.append();
        t.setNumber(0, k);
        t.post();
    }
    t.first();
    EXPECT_FALSE(t.bof());
    // Going back from the first record raises bof() but stays on record 1. Going past the last one
    // is different: it leaves the data for a blank position numbered one above the physical count,
    // here 4.
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recno(), 1u);
    t.last();
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recno(), 4u);
    EXPECT_EQ(*t.getNumber(0), 0); // a blank record
    EXPECT_THROW(t.setNumber(0, 1), Error); // nothing to edit at EOF
    t.prior();
    EXPECT_EQ(t.recno(), 3u);
    // The failed jump keeps the current position: the edit that follows lands on record 3, as the
    // read after goToRecno(3) shows.
    EXPECT_THROW(t.goToRecno(9), Error);
    // Moving away posts a pending edit.
    t.setNumber(0, 30);
    t.first();
    t.goToRecno(3);
    EXPECT_EQ(*t.getNumber(0), 30);
    // cancel() drops it.
    t.setNumber(0, 99);
    t.cancel();
    EXPECT_EQ(*t.getNumber(0), 30);
}

TEST(Table, HooksAndHeaderCountOnEveryAppend)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("h.dbf");
    Table::create(path, "KEY,C,10,0,NULL;X,DOUBLE,8,2,NULL");
    Table t;
    t.open(path);
    int counter = 0;
    // The order of the hooks: append() calls onNewRecord, which sets X. post() then calls
    // beforePost, which may still change the record and here fills KEY while it is NULL, and
    // afterPost, by which time the record has its number.
    t.onNewRecord = [&](Table &tab) { tab.setNumber(1, -1); };
    t.beforePost = [&](Table &tab) {
        if (tab.isNull(0))
            tab.setText(0, "K" + std::to_string(++counter));
    };
    std::vector<uint32_t> posted;
    t.afterPost = [&](Table &tab) { posted.push_back(tab.recno()); };
    for (int i = 0; i < 3; ++i) {
        t.append();
        t.post();
        // The count in the header follows every append at once.
        EXPECT_EQ(le32(xbase_test::readFile(path), 4), static_cast<uint32_t>(i + 1));
    }
    EXPECT_EQ(posted, (std::vector<uint32_t>{1, 2, 3}));
    t.first();
    EXPECT_EQ(t.getText(0), "K1");
    EXPECT_EQ(*t.getNumber(1), -1);
}

TEST(Table, CloseWritesTheDateOfChangedTablesOnly)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("date.dbf");
    Table::create(path, "K,INTEGER");
    Table t;
    // A fixed clock makes the date bytes predictable. It stays in force across close() and open(),
    // so one call serves both rounds. The file was created before it was set and so carries
    // another date.
    t.setClock([] { return LocalDateTime{2031, 7, 9, 10, 0, 0}; });
    t.open(path);
    t.close();
    std::string bytes = xbase_test::readFile(path);
    EXPECT_NE(bytes.substr(1, 3), std::string("\x83\x07\x09", 3)); // unchanged tables keep their date
    t.open(path);
    t.append();
    t.post();
    t.close();
    bytes = xbase_test::readFile(path);
    EXPECT_EQ(bytes.substr(1, 3), std::string("\x83\x07\x09", 3)); // 2031 - 1900 = 131 = 0x83
}

TEST(Table, ExclusiveOpen)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("lock.dbf");
    EXPECT_FALSE(Table::isFileInUse(path)); // missing
    Table::create(path, "K,INTEGER;M,MEMO");
    EXPECT_FALSE(Table::isFileInUse(path));
    Table a;
    a.open(path);
    EXPECT_TRUE(Table::isFileInUse(path));
    // Opening the table also takes the memo file beside it, so asking about either file gives the
    // same answer.
    EXPECT_TRUE(Table::isFileInUse(dir.file("lock.fpt")));
    Table b;
    const std::string what = xbase_test::errorText<Error>([&] { b.open(path); });
    EXPECT_NE(what.find("in use"), std::string::npos) << what;
    // A failed open leaves the Table closed and reusable: the same object opens the file at the
    // end, once the first has let go.
    EXPECT_FALSE(b.isOpen());
    EXPECT_NE(xbase_test::errorText<Error>([&] { Table::create(path, "X,INTEGER"); }).find("in use"), std::string::npos);
    a.close();
    EXPECT_FALSE(Table::isFileInUse(path));
    b.open(path);
}

TEST(Table, DateFormats)
{
    const struct
    {
        const char *format;
        int day; // 2015-03-07 is day 42070
        const char *text;
    } cases[] = {
        {"MM/DD/CCYY", 42070, "03/07/2015"}, {"DD.MM.CCYY", 42070, "07.03.2015"}, {"CCYY-MM-DD", 42070, "2015-03-07"},
        {"DD/MM/YY", 42070, "07/03/15"},     {"yy.mm.dd", 42070, "15.03.07"},     {"MM-DD-YY", 42070, "03-07-15"},
    };
    for (const auto &c : cases) {
        // The result is empty for a text that is no format. Lower-case letters are accepted, as
        // "yy.mm.dd" shows.
        const auto f = DateFormat::fromText(c.format);
        ASSERT_TRUE(f) << c.format;
        EXPECT_EQ(f->format(c.day), c.text) << c.format;
        EXPECT_EQ(f->parse(c.text), c.day) << c.format;
    }
    // Refused are, among others, YYYY in place of CCYY, two different separators, no separator, a
    // colon, and the order year, day, month.
    for (const char *bad : {"MM/DD/YYYY", "DD/MM.CCYY", "MMDDCCYY", "DD:MM:YY", "", "CCYY/DD/MM"})
        EXPECT_FALSE(DateFormat::fromText(bad)) << bad;

    // The two-digit year window is 1930 ... 2029.
    const auto f = DateFormat::fromText("DD/MM/YY");
    EXPECT_EQ(civilDate(*f->parse("01/01/29")).year, 2029);
    EXPECT_EQ(civilDate(*f->parse("01/01/30")).year, 1930);
    EXPECT_EQ(civilDate(*f->parse("1/2/1915")).year, 1915); // four digits stand as written
    EXPECT_FALSE(f->parse("31/02/20"));
    EXPECT_FALSE(f->parse("1/2"));

    xbase_test::TempDir dir;
    const std::string path = dir.file("df.dbf");
    Table::create(path, "D,DATE,NULL");
    Table t;
    t.open(path);
    EXPECT_EQ(t.dateFormat().text(), "MM/DD/CCYY");
    // A bad format is reported through the returned text, not by an exception, and the format in
    // use stays as it was. An empty return means success.
    EXPECT_EQ(t.setDateFormat("QQ/ZZ"), "QQ/ZZ is not a valid format");
    EXPECT_EQ(t.dateFormat().text(), "MM/DD/CCYY");
    EXPECT_EQ(t.setDateFormat("DD.MM.CCYY"), "");
    t.append();
    // Day and month may be typed with one digit; reading the field back gives the padded form. The
    // separator has to match the format, so the text with hyphens below throws.
    t.setText(0, "7.3.2015");
    t.post();
    EXPECT_EQ(*t.getDate(0), 42070);
    EXPECT_EQ(t.getText(0), "07.03.2015");
    EXPECT_THROW(t.setText(0, "2015-03-07"), Error);
}

TEST(Table, TypedLookup)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("lk.dbf");
    Table::create(path, "ID,C,5,0,NULL;N,N,4,1,NULL;D,DATE,NULL");
    Table t;
    t.open(path);
    // Appends one record, leaving N or D NULL when no value is passed. The record numbers expected
    // below follow from the order of these calls.
    const auto add = [&](const char *id, std::optional<double> n, std::optional<double> d) {
        t.append();
        t.setText(0, id);
        if (n)
            t.setNumber(1, *n);
        if (d)
            t.setDate(2, *d);
        t.post();
    };
    add("10", 1.5, 40000);
    add("1", 2, 40001);
    add("1", 3, 40001); // the same key again: the first record wins
    add("a\"b", std::nullopt, 40002);
    // The lookup is built over the listed field indexes, and find() takes one value for each in
    // the same order. It returns a record number, or 0 when nothing matches, which is free because
    // numbering starts at 1.
    const Lookup byId = t.buildLookup({0});
    EXPECT_EQ(byId.find({Value::string("1")}), 2u);   // "1" does not match "10"
    EXPECT_EQ(byId.find({Value::string("10  ")}), 1u); // trailing blanks are ignored
    EXPECT_EQ(byId.find({Value::string("a\"b")}), 4u);
    EXPECT_EQ(byId.find({Value::string("x")}), 0u);
    EXPECT_EQ(byId.find({Value::number(1)}), 0u); // a number never matches a text
    const Lookup byIdAndNumber = t.buildLookup({0, 1});
    EXPECT_EQ(byIdAndNumber.find({Value::string("1"), Value::number(3)}), 3u);
    // Record 4 does have this ID and a NULL number, yet it is not found: a key with a NULL part is
    // left out of the lookup.
    EXPECT_EQ(byIdAndNumber.find({Value::string("a\"b"), Value()}), 0u); // NULL matches nothing
    const Lookup byDate = t.buildLookup({2});
    EXPECT_EQ(byDate.find({Value::date(40001.75)}), 2u); // dates compare by day
    EXPECT_EQ(byDate.find({Value::string("40001")}), 0u);
    // Counted by hand: "1" and day 40001 are each held twice; the pairs
    // are all different.
    EXPECT_EQ(byId.repeatedKeys(), 1u);
    EXPECT_EQ(byDate.repeatedKeys(), 1u);
    EXPECT_EQ(byIdAndNumber.repeatedKeys(), 0u);

    // Numbers by value: -0 is 0, a NULL key is not held.
    add("z", -0.0, 40003);
    add("z", 0, std::nullopt);
    add("z", 0, std::nullopt);
    const Lookup byNumber = t.buildLookup({1});
    EXPECT_EQ(byNumber.find({Value::number(0)}), 5u);
    EXPECT_EQ(byNumber.find({Value::number(2.0)}), 2u);
    // The searched number is not rounded to the one decimal of the field, so 2.05 does not find 2.
    EXPECT_EQ(byNumber.find({Value::number(2.05)}), 0u);
    EXPECT_EQ(byNumber.find({Value()}), 0u);
    // size() counts records, not different keys: records 1, 2, 3, 5, 6 and 7 have a number. Zero
    // is held by three of them but counts as one repeated key.
    EXPECT_EQ(byNumber.size(), 6u);
    EXPECT_EQ(byNumber.repeatedKeys(), 1u);
    const Lookup byNumberAndDate = t.buildLookup({1, 2});
    EXPECT_EQ(byNumberAndDate.find({Value::number(3), Value::date(40001)}), 3u);
    EXPECT_EQ(byNumberAndDate.find({Value::number(0), Value::date(40003.5)}), 5u);
    EXPECT_EQ(byNumberAndDate.size(), 4u); // records 1, 2, 3 and 5
}

TEST(Table, CopyFieldIsTyped)
{
    xbase_test::TempDir dir;
    Table::create(dir.file("s.dbf"), "D,DATE,NULL;N,DOUBLE,8,2,NULL;T,C,8;M,MEMO;L,LOGICAL,1,NULL");
    Table::create(dir.file("t.dbf"), "D,TIMESTAMP;N,INTEGER,4,NULL;T,NVARCHAR,8;M,C,3;L,C,1;X,N,3,0");
    Table s, t;
    s.open(dir.file("s.dbf"));
    t.open(dir.file("t.dbf"));
    s.append();
    s.setDate(0, dayNumber(2015, 6, 1)); // would be 1915 through "MM/DD/YY" text
    s.setNumber(1, 7.6);
    s.setText(2, "Zoë");
    s.setText(3, "too long for C(3)");
    s.setLogical(4, true);
    s.post();
    t.append();
    std::string why;
    // Copies go by type and report failure through the return value, with the reason in the
    // optional last argument. A refused field does not spoil the record: the others are kept and
    // posted.
    EXPECT_TRUE(Table::copyField(s, 0, t, 0));
    EXPECT_TRUE(Table::copyField(s, 1, t, 1));
    EXPECT_TRUE(Table::copyField(s, 2, t, 2));
    EXPECT_FALSE(Table::copyField(s, 3, t, 3, &why));
    EXPECT_NE(why.find("too long"), std::string::npos) << why;
    EXPECT_TRUE(Table::copyField(s, 4, t, 4)); // logical to text
    EXPECT_FALSE(Table::copyField(s, 2, t, 5)); // text that is no number
    t.post();
    EXPECT_EQ(civilDate(static_cast<int>(*t.getDate(0))).year, 2015);
    // 7.6 was rounded to the nearest integer on its way into the INTEGER field, not cut to 7.
    EXPECT_EQ(*t.getNumber(1), 8);
    EXPECT_EQ(t.getText(2), "Zoë");
    EXPECT_EQ(t.getText(4), "T");
}
