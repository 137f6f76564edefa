/*
 * Reads .xlsx and .xls fixtures into WorkbookData, a list of sheets with sparse tables of cell
 * texts, and compares them with known texts. Good files pass through readOk and are then looked up
 * cell by cell; refused files go straight to ReadWorkbookFile, where the returned reason and the
 * lack of sheets are checked. Serial dates and number texts are also tested directly, without a
 * file. The last test replays stored fuzz seeds through the harness that sets its own small
 * limits.
 */
#include "io/workbook_reader.h"
#include "io/xlsx_reader.h"

#include "fuzz_replay.h"
#include "qstring_print.h"
#include "workbook_fuzz_harness.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString workbookFixture(const QString &name)
{
    return QStringLiteral(TOLVARA_FIXTURES "/workbook/") + name;
}

// A failed read is only recorded here, because ASSERT needs a function returning void. The
// workbook is returned even then, so callers assert the number of sheets before they index into
// it.
WorkbookData readOk(const QString &name, const WorkbookLimits &limits = {})
{
    WorkbookData workbook;
    QString reason;
    EXPECT_TRUE(ReadWorkbookFile(workbookFixture(name), workbook, reason, limits)) << reason.toStdString();
    return workbook;
}

QString cell(const WorkbookSheet &sheet, std::uint32_t row, std::uint32_t column)
{
    const auto r = sheet.cells.rows.find(row);
    if (r == sheet.cells.rows.end())
        return QStringLiteral("<none>");
    const auto c = r->second.find(column);
    return c == r->second.end() ? QStringLiteral("<none>") : c->second;
}

// Expected texts from the XML written by make_fixtures.py; serial dates by
// Python's datetime (1899-12-30 + days).
TEST(XlsxReader, EveryCellKindAsItsText)
{
    const WorkbookData book = readOk(QStringLiteral("kinds.xlsx"));
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[0].name, QStringLiteral("Daten Übersicht"));
    EXPECT_EQ(book.sheets[1].name, QStringLiteral("Second"));
    const WorkbookSheet &s = book.sheets[0];
    const struct
    {
        // Zero-based, unlike the references in the sheet: {7, 2} is cell C8.
        std::uint32_t row, column;
        QString text;
    } cases[] = {
        {0, 0, "name"},
        {0, 1, "Rich"},                            // runs joined
        {0, 2, QStringLiteral("漢字")},            // reading aid skipped
        {1, 0, "1.5"},
        {1, 1, "-987654321"},
        {1, 2, "0.1"},
        {1, 3, "1e+20"},
        {1, 4, "1000000"},
        {2, 0, "True"},
        {2, 1, "False"},
        {2, 2, "<none>"},                          // error cell
        {2, 3, "inline"},
        {3, 0, "1990-05-01"},                      // numFmt 14
        {3, 1, "1990-05-01 12:00:00"},             // custom yyyy/mm/dd hh:mm
        {3, 2, "2.5"},                             // "d" only inside quotes
        {3, 3, "2023-03-15 06:00:00"},             // numFmt 22
        {3, 4, "2021-03-04 05:06:07"},             // t="d"
        {4, 0, "2"},                               // formula: stored result
        {4, 1, "xy"},
        {4, 2, "a\tb"},                            // _x0009_
        {4, 3, "say \"hi\""},
        {4, 4, "line1\nline2"},
        {5, 0, "7"},                               // row and cells without r
        {5, 1, "next"},
        {7, 2, "8"},
        {7, 3, "9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cell(s, c.row, c.column), c.text) << c.row << "," << c.column;
    EXPECT_EQ(cell(book.sheets[1], 1, 1), "42");
}

TEST(XlsxReader, DateSystemsAndNamespaces)
{
    // In the 1904 system day 0 is 1904-01-01, so 1905-01-01 is day 366 and not 365.
    const WorkbookData w1904 = readOk(QStringLiteral("date1904.xlsx"));
    ASSERT_EQ(w1904.sheets.size(), 1u);
    EXPECT_EQ(cell(w1904.sheets[0], 0, 0), "1904-01-01");
    EXPECT_EQ(cell(w1904.sheets[0], 0, 1), "1905-01-01");  // 1904 is a leap year

    const WorkbookData strict = readOk(QStringLiteral("strict.xlsx"));
    ASSERT_EQ(strict.sheets.size(), 1u);
    EXPECT_EQ(cell(strict.sheets[0], 0, 0), "ok");
    EXPECT_EQ(cell(strict.sheets[0], 0, 1), "3");
}

// Serial days by hand: 1 is 1900-01-01, 59 1900-02-28, 60 the workbook's
// own 1900-02-29, 61 1900-03-01; a fraction is the time of day.
TEST(WorkbookSerialDateText, SystemsAndTheLeapDay)
{
    // Day 60 never existed in the real calendar, so the two sides of it need different bases:
    // 1899-12-31 + 59 days is 1900-02-28, but 1899-12-30 + 61 days is 1900-03-01. One base for
    // both would put one side a day off.
    EXPECT_EQ(WorkbookSerialDateText(1, false), "1900-01-01");
    EXPECT_EQ(WorkbookSerialDateText(59, false), "1900-02-28");
    EXPECT_EQ(WorkbookSerialDateText(60, false), "1900-02-29");
    EXPECT_EQ(WorkbookSerialDateText(61, false), "1900-03-01");
    // 0.75 of 24 hours is 18:00. With no whole day in the number, the text holds the time alone.
    EXPECT_EQ(WorkbookSerialDateText(0.75, false), "18:00:00");
    // 43831 is 2020-01-01 and the fraction ends less than a millisecond before midnight. Rounding
    // has to carry into the date, and a time of exactly midnight is then left out.
    EXPECT_EQ(WorkbookSerialDateText(43831.999999999, false), "2020-01-02");  // rounds to midnight
    // A day before the start of the system has no date text, so the result is empty.
    EXPECT_EQ(WorkbookSerialDateText(-1, false), "");
}

TEST(WorkbookNumberText, ShortestTextThatReadsBack)
{
    // One third needs 16 digits to read back as the same double, while 0.1 needs only one. The
    // largest finite double checks the top of the range.
    const std::pair<double, const char *> cases[] = {
        {0, "0"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {-2.5, "-2.5"}, {123456789012, "123456789012"},
        {1e-7, "1e-07"}, {1.7976931348623157e308, "1.7976931348623157e+308"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(WorkbookNumberText(value), text) << text;
}

TEST(XlsxReader, DamagedWorkbooksAreRefusedWithTheirReason)
{
    WorkbookLimits small;
    // 1 << 20 is 1048576 bytes. The fixtures refused for other reasons must stay under this when
    // unpacked, or they would report the size instead.
    small.maxUncompressedBytes = 1 << 20;
    const std::pair<const char *, const char *> cases[] = {
        {"doctype_entity.xlsx", "xl/worksheets/sheet1.xml holds a document type declaration"},
        {"missing_sheet.xlsx", "the workbook is damaged: xl/worksheets/sheet1.xml (missing part)"},
        {"bad_string_index.xlsx", "the workbook is damaged: xl/worksheets/sheet1.xml (string index out of range: 7)"},
        {"bad_reference.xlsx", "the workbook is damaged: xl/worksheets/sheet1.xml (bad cell reference 1A)"},
        {"inflates.xlsx", "the workbook is too large to import"},
        {"not_a_workbook.xlsx", "it is not a workbook"},
    };
    for (const auto &[name, reason] : cases) {
        // Both are created anew for each file, so neither a reason nor sheets from the file before
        // can satisfy the checks.
        WorkbookData workbook;
        QString got;
        EXPECT_FALSE(ReadWorkbookFile(workbookFixture(name), workbook, got, small)) << name;
        EXPECT_EQ(got, reason) << name;
        // A refusal must not hand over the sheets read before the fault was found.
        EXPECT_TRUE(workbook.sheets.empty()) << name;
    }
    WorkbookData workbook;
    QString got;
    EXPECT_FALSE(ReadWorkbookFile(workbookFixture("bad_xml.xlsx"), workbook, got));
    // Only the beginning is compared, up to the line number; the rest of the message is left open.
    EXPECT_TRUE(got.startsWith("the workbook is damaged: xl/worksheets/sheet1.xml (XML error at line 2")) << got.toStdString();

    // Three rows by two columns make six cells, one more than allowed. The reason is the same as
    // for too many unpacked bytes.
    WorkbookLimits fewCells;
    fewCells.maxCells = 5;
    EXPECT_FALSE(ReadWorkbookFile(workbookFixture("three_by_two.xlsx"), workbook, got, fewCells));
    EXPECT_EQ(got, "the workbook is too large to import");
}

TEST(WorkbookReader, OtherFilesAreNoWorkbooks)
{
    QTemporaryDir dir;
    // The name ends in .xlsx but the content is plain text, so the refusal has to come from the
    // content.
    QFile text(dir.filePath("data.xlsx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("id,name\n1,a\n");
    // Closing writes out the buffered bytes before the reader opens the file by its name.
    text.close();
    WorkbookData workbook;
    QString reason;
    EXPECT_FALSE(ReadWorkbookFile(text.fileName(), workbook, reason));
    EXPECT_EQ(reason, "it is not a workbook");
    EXPECT_FALSE(ReadWorkbookFile(dir.filePath("absent.xlsx"), workbook, reason));
    EXPECT_FALSE(reason.isEmpty());
}

// Written by xlwt in make_fixtures.py: FreeXL gives Booleans as 1, formula
// cells empty and dates as text.
TEST(XlsReader, SheetsTextsDatesAndBooleans)
{
    const WorkbookData book = readOk(QStringLiteral("two_sheets.xls"));
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[0].name, "Erste");
    EXPECT_EQ(book.sheets[1].name, "Zweite");
    const WorkbookSheet &s = book.sheets[0];
    EXPECT_EQ(cell(s, 0, 4), "sum");
    EXPECT_EQ(cell(s, 1, 0), "1");
    EXPECT_EQ(cell(s, 1, 1), "a\tb\nc");
    EXPECT_EQ(cell(s, 1, 2), "1990-05-01");
    EXPECT_EQ(cell(s, 1, 3), "1");
    // The formula cell is left out of the table, not stored as an empty text.
    EXPECT_EQ(cell(s, 1, 4), "<none>");
    EXPECT_EQ(cell(s, 2, 0), "2.25");
    EXPECT_EQ(cell(s, 2, 1), QStringLiteral("Größe"));
    EXPECT_EQ(cell(book.sheets[1], 0, 0), "x");
    // Counts, not last indexes: rows 0 to 2 give 3 and columns 0 to 4 give 5.
    EXPECT_EQ(book.sheets[0].cells.rowCount(), 3u);
    EXPECT_EQ(book.sheets[0].cells.columnCount(), 5u);
}

TEST(XlsReader, DamagedFileGivesFreeXlsReason)
{
    QTemporaryDir dir;
    QFile source(workbookFixture("two_sheets.xls"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // A compound file begins with a 512-byte header, so 600 bytes keep the signature and only 88
    // bytes of what follows. The file is still recognisable as .xls but cannot be read.
    bytes.truncate(600);  // the header without its sectors
    QFile cut(dir.filePath("cut.xls"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes);
    cut.close();
    WorkbookData workbook;
    QString reason;
    EXPECT_FALSE(ReadWorkbookFile(cut.fileName(), workbook, reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(workbook.sheets.empty());
}

TEST(WorkbookFuzzCorpus, EverySeedRunsCleanly)
{
    int seeds = 0;
    // runInput returns nothing, so a seed passes when the call comes back. The counter is captured
    // by reference to be read after the replay.
    ReplayFuzzCorpus(QStringLiteral("workbook"), [&seeds](const std::uint8_t *data, std::size_t size) {
        workbook_fuzz::runInput(data, size);
        ++seeds;
    });
    // Without a minimum, an empty corpus would pass with nothing run.
    EXPECT_GE(seeds, 5);
}

} // namespace
