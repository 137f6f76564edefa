// Reading tables made byte by byte from the published layout
// (tests/fixtures/xbase/make_fixtures.py), and the damaged ones.
#include "platform/xbase/table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace xbase;

namespace {

// TOLVARA_FIXTURES must be defined as a string when this is compiled. Wrapping it in std::string
// lets the parts be joined with +.
std::string fixture(const std::string &name)
{
    return std::string(TOLVARA_FIXTURES) + "/xbase/" + name;
}

// Copies fixtures into a temporary folder, so that opening (which may write)
// never touches the committed files.
std::string copied(const xbase_test::TempDir &dir, const std::string &base, bool withMemo)
{
    // copy_file throws when the source is missing or the target exists, so a base name can be
    // copied only once into the same folder. The table and its memo file keep the same base name,
    // because open() is given only the .dbf path.
    std::filesystem::copy_file(fixture(base + ".dbf"), dir.file(base + ".dbf"));
    if (withMemo)
        std::filesystem::copy_file(fixture(base + ".fpt"), dir.file(base + ".fpt"));
    return dir.file(base + ".dbf");
}

} // namespace

// Walks all the records of one table. The first holds ordinary values, the second NULLs, the
// fourth the other storage forms of the same fields, and the fifth contents that can't be read as
// their type.
TEST(Fixtures, VisualFoxProWithNullsVarcharAndMemo)
{
    xbase_test::TempDir dir;
    Table t;
    t.open(copied(dir, "vfp_nulls_varchar_memo", true), true);
    EXPECT_EQ(t.version(), 0x32);
    // Fatal when wrong, because the field indexes used below would then mean nothing.
    ASSERT_EQ(t.fieldCount(), 12); // _NullFlags is hidden
    // physicalCount() includes deleted records and recordCount() leaves them out, hence 5 and 4.
    EXPECT_EQ(t.physicalCount(), 5u);
    EXPECT_EQ(t.recordCount(), 4u); // record 3 is deleted

    const int id = t.fieldIndex("id"), name = t.fieldIndex("NAME"), vname = t.fieldIndex("VNAME"),
              wide = t.fieldIndex("WIDE"), amount = t.fieldIndex("AMOUNT"), price = t.fieldIndex("PRICE"),
              born = t.fieldIndex("BORN"), flag = t.fieldIndex("FLAG"), note = t.fieldIndex("NOTE"),
              pic = t.fieldIndex("PIC"), stamp = t.fieldIndex("STAMP"), cash = t.fieldIndex("CASH");
    EXPECT_EQ(t.field(wide).kind, FieldKind::WideText);
    EXPECT_EQ(t.field(wide).length, 3); // 6 bytes of UTF-16
    EXPECT_EQ(t.field(vname).kind, FieldKind::Text);
    EXPECT_EQ(t.field(pic).kind, FieldKind::Blob);
    EXPECT_TRUE(t.field(pic).isBinaryMemo());
    EXPECT_EQ(t.field(amount).length, 6);
    EXPECT_EQ(t.field(amount).decimals, 2);
    EXPECT_TRUE(t.field(name).nullable);
    EXPECT_FALSE(t.field(id).nullable);

    t.first();
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_EQ(*t.getNumber(id), 1);
    EXPECT_EQ(t.getText(name), "Anna");
    EXPECT_EQ(t.getText(vname), "Jo"); // varlength bit 1 set, length byte 2
    EXPECT_EQ(t.getText(wide), "Zoë");
    EXPECT_EQ(*t.getNumber(amount), 12.5);
    EXPECT_EQ(*t.getNumber(price), 2.5);
    // 3 February 1990 is day 32907 counted from 30 December 1899:
    // 90 years of 365 days + 22 leap days (1904 ... 1988) + 2 + 33 = 32907.
    EXPECT_EQ(*t.getDate(born), 32907);
    EXPECT_EQ(*t.getLogical(flag), true);
    EXPECT_EQ(t.getText(note), "first memo");
    // The explicit length is needed because the first byte is 0; built from the pointer alone, the
    // expected string would be empty.
    EXPECT_EQ(t.getBytes(pic), std::string("\x00\x01\x02\xff", 4));
    // 2000-01-01 is day 36526 (100 years of 365 days + 24 leap days + 2); noon adds 0.5.
    EXPECT_EQ(*t.getDate(stamp), 36526.5);
    EXPECT_EQ(t.getText(stamp), "01/01/2000 12:00:00");
    EXPECT_EQ(*t.getNumber(cash), 12.3456); // 123456 / 10000

    t.next();
    EXPECT_EQ(t.recno(), 2u);
    // A loop with the field name in the message, so that a failure tells which null bit was
    // misread.
    for (int f : {name, vname, amount, born, flag})
        EXPECT_TRUE(t.isNull(f)) << t.field(f).name;
    EXPECT_EQ(t.getText(wide), "ab"); // 4 of 6 bytes, bit 3
    EXPECT_FALSE(t.isNull(id));
    EXPECT_TRUE(t.isNull(stamp)); // an all-zero date-time is empty
    // An empty memo reads as empty text and raises no error.
    EXPECT_EQ(t.getText(note), "");

    t.next(); // record 3 is deleted and skipped
    EXPECT_EQ(t.recno(), 4u);
    EXPECT_EQ(t.getText(name), "Émile"); // 0xC9 in Windows-1252
    EXPECT_EQ(t.getText(vname), "abcdef"); // bit 1 clear: the whole field
    EXPECT_EQ(t.getText(wide), "");
    EXPECT_EQ(*t.getNumber(amount), -3);
    EXPECT_EQ(*t.getNumber(price), -1.25);
    EXPECT_EQ(t.getText(born), "12/31/2029");
    EXPECT_EQ(*t.getLogical(flag), false);
    EXPECT_EQ(t.getText(note), "café ☕"); // UTF-8 after the marker EF BB BF
    // A negative amount keeps its sign through the same scaling: -10000 / 10000.
    EXPECT_EQ(*t.getNumber(cash), -1);

    t.next();
    // Contents that don't fit the field's type read as NULL and don't throw, so one bad value
    // doesn't block the record.
    EXPECT_EQ(t.recno(), 5u);
    EXPECT_TRUE(t.isNull(amount)); // "   abc"
    EXPECT_TRUE(t.isNull(born));   // blank D without its null bit
    EXPECT_TRUE(t.isNull(flag));   // '?'
    t.next();
    EXPECT_TRUE(t.eof());
    // At the end of the file recno() is one more than the physical count, 5 + 1, with the deleted
    // record included.
    EXPECT_EQ(t.recno(), 6u);
    EXPECT_EQ(t.getText(name), ""); // a blank record at EOF
}

// Both the text field and the memo must be decoded with the table's own code page. In code page
// 437 the letter ü is byte 0x81 and ½ is 0xAB, while 0xAB is « in Windows-1252, so a wrong choice
// shows up at once.
TEST(Fixtures, FoxPro2WithMemoInCodePage437)
{
    xbase_test::TempDir dir;
    Table t;
    t.open(copied(dir, "foxpro2_memo", true), true);
    EXPECT_EQ(t.version(), 0xF5);
    EXPECT_EQ(t.codePage(), codepage::CodePage::Dos437);
    EXPECT_EQ(t.field(4).length, 10);
    t.first();
    EXPECT_EQ(t.getText(0), "Müller");
    EXPECT_EQ(*t.getNumber(1), 2.5);
    EXPECT_EQ(t.getText(2), "12/31/1999");
    EXPECT_TRUE(*t.getLogical(3));
    EXPECT_EQ(t.getText(4), "Notes in 437: ½"); // block 8, pointer "         8"
    t.next();
    EXPECT_EQ(t.getText(0), "Smith");
    // Blank number, date and logical fields read as NULL, while the memo without a value reads as
    // empty text.
    EXPECT_TRUE(t.isNull(1));
    EXPECT_TRUE(t.isNull(2));
    EXPECT_TRUE(t.isNull(3)); // ' '
    EXPECT_EQ(t.getText(4), "");
}

// Reads a table that lacks the closing mark and then appends to it, which has to add the mark.
TEST(Fixtures, FoxPro2WithoutMemoAndWithoutEndMark)
{
    xbase_test::TempDir dir;
    Table t;
    t.open(copied(dir, "foxpro2_plain", false));
    EXPECT_EQ(t.version(), 0x03);
    EXPECT_EQ(t.codePage(), codepage::CodePage::Windows1252);
    t.first();
    EXPECT_EQ(t.getText(0), "ABC");
    EXPECT_EQ(*t.getNumber(1), 42);
    t.next();
    EXPECT_EQ(*t.getNumber(1), -7);
    // Appending writes the record and the end mark after it.
    t.append();
    t.setText(0, "new");
    t.setNumber(1, 5);
    t.post();
    // Closing and opening again makes the checks below read what reached the disk and not what the
    // object remembers.
    t.close();
    t.open(dir.file("foxpro2_plain.dbf"));
    EXPECT_EQ(t.physicalCount(), 3u);
    t.last();
    EXPECT_EQ(t.getText(0), "new");
    EXPECT_EQ(*t.getNumber(1), 5);
    const std::string bytes = xbase_test::readFile(dir.file("foxpro2_plain.dbf"));
    EXPECT_EQ(bytes.back(), '\x1A');
    // The header of 32, two field descriptors of 32 each, one byte ending them, three records of 9
    // and one end mark: 32 + 64 + 1 + 27 + 1 = 125.
    EXPECT_EQ(bytes.size(), 32u + 2 * 32 + 1 + 3 * 9 + 1);
}

// A field count or index kept in a single byte would fail here: 300 would wrap to 44. Indexes
// start at 0, so F300 is 299.
TEST(Fixtures, TableWithMoreThan255Fields)
{
    xbase_test::TempDir dir;
    Table t;
    t.open(copied(dir, "wide_300_fields", false), true);
    ASSERT_EQ(t.fieldCount(), 300);
    EXPECT_EQ(t.fieldIndex("F300"), 299);
    t.first();
    EXPECT_EQ(*t.getNumber(0), 1);
    EXPECT_EQ(*t.getNumber(299), 300);
    t.next();
    EXPECT_TRUE(t.isNull(150));
}

// Each refusal must name the file and the reason, leave the table closed and leave the file's
// bytes as they were.
TEST(Fixtures, DamagedFilesAreRefusedWithTheirReason)
{
    const struct
    {
        const char *file;
        // Whether the .fpt is copied too. For bad_missing_fpt the false is what causes the
        // expected error.
        bool memo;
        const char *message;
    } cases[] = {
        {"bad_truncated", false, "the file is truncated"},
        {"bad_header_short", false, "the header length 64 is shorter than the field descriptors"},
        {"bad_header_past_end", false, "the header length 5000 is past the end of the file"},
        {"bad_record_length", false, "the record length 9 is not the sum of the field lengths (8)"},
        {"bad_record_count", false, "the header counts 10 records but the file holds 2"},
        {"bad_duplicate_name", false, "the field name NAME occurs twice"},
        {"bad_empty_name", false, "field descriptor 2 has an empty name"},
        {"bad_type_letter", false, "field QTY has the unknown type letter \"X\""},
        {"bad_version", false, "unsupported table version 0x83"},
        {"bad_missing_fpt", false, "the memo file bad_missing_fpt.fpt is missing"},
        {"bad_blocksize_zero", true, "the memo block size is 0"},
        {"bad_nullflags_short", false, "the _NullFlags field holds 8 bits, but the fields need 9"},
    };
    for (const auto &c : cases) {
        xbase_test::TempDir dir;
        const std::string path = copied(dir, c.file, c.memo);
        const std::string before = xbase_test::readFile(path);
        Table t;
        try {
            t.open(path);
            // Reached only if open() didn't throw. An exception of another type isn't caught here
            // and fails the test as well.
            ADD_FAILURE() << c.file << " was opened";
        } catch (const Error &e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << c.file << ": " << what;
            EXPECT_NE(what.find(c.file), std::string::npos) << "no file name in: " << what;
        }
        EXPECT_FALSE(t.isOpen());
        EXPECT_EQ(xbase_test::readFile(path), before) << c.file;
    }
}

// Opening doesn't check the memo pointers. The error comes when the value is read, and the other
// values stay readable.
TEST(Fixtures, MemoPointerPastTheEndFailsOnlyForThatValue)
{
    xbase_test::TempDir dir;
    Table t;
    t.open(copied(dir, "bad_memo_pointer", true));
    t.first();
    EXPECT_EQ(t.getText(0), "ABCD");
    try {
        t.getText(1);
        ADD_FAILURE() << "the damaged memo was read";
    } catch (const Error &e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("field NOTE in record 1"), std::string::npos) << what;
        EXPECT_NE(what.find("points past the end"), std::string::npos) << what;
    }
    // The failed read must not disturb the cursor or the open memo file, so the next record still
    // gives its memo.
    t.next();
    EXPECT_EQ(t.getText(1), "hello");
}
