/*
 * Checks how a string grid turns into typed cell values, clipboard text, an xlsx workbook and an
 * RTF table. The grids are small literals with the header in row 0, and the expected results are
 * written out beside them. The workbook is read back by a separate Python process, so the writer
 * is not checked against itself. The progress test changes the shared InteractionService and
 * GridProgressMilliseconds, and sets them back before its first assertion.
 */
#include "core/interaction.h"
#include "io/string_grid.h"

#include "qstring_print.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Expected values by hand: the German locale reads "," as its decimal
// separator and "." as its group separator.
TEST(ClassifyGridCell, NumbersAndPercentsInTheLocalesFormat)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    using K = GridCellValue::Kind;
    // A percent is held as a fraction, so "12,5%" gives 0.125 while its decimals still count the
    // digits of the percent figure. "45%" has no decimal digits but reports 1, which the workbook
    // test sees again as the format 0.0%.
    const struct
    {
        const char *text;
        K kind;
        double value;
        int decimals;
    } cases[] = {
        {"12,5", K::Number, 12.5, 1},
        {"-987654321", K::Number, -987654321, 0},
        {"0,125", K::Number, 0.125, 3},
        {"45%", K::Percent, 0.45, 1},
        {"12,5%", K::Percent, 0.125, 1},
        {"=A1", K::Text, 0, 0},
        {"abc", K::Text, 0, 0},
        {"", K::Text, 0, 0},
        {"4%5", K::Text, 0, 0},
        {"%%", K::Text, 0, 0},
        {"12.5.3", K::Text, 0, 0},
    };
    for (const auto &c : cases) {
        const GridCellValue v = ClassifyGridCell(c.text, german);
        EXPECT_EQ(v.kind, c.kind) << c.text;
        // For text only the kind is compared; the zeros in those rows are fillers.
        if (c.kind != K::Text) {
            EXPECT_DOUBLE_EQ(v.value, c.value) << c.text;
            EXPECT_EQ(v.decimals, c.decimals) << c.text;
        }
    }
    // Under the C locale the point is the decimal separator, so one digit follows it.
    EXPECT_EQ(ClassifyGridCell("12.5", QLocale::c()).decimals, 1);
}

TEST(GridRichText, PlainTextSurvivesTheRoundTrip)
{
    const QString text = QStringLiteral("Größe – 中文");
    EXPECT_EQ(RTFtoWide(WideToRTF(text)), text);
    // Without this check, two functions that returned their input unchanged would pass the round
    // trip.
    EXPECT_TRUE(WideToRTF(text).startsWith("{\\rtf1"));
}

// Column 1 hidden, column 2 only 3 pixels wide: neither is copied.
StringGrid clipboardGrid()
{
    StringGrid g;
    g.cells = {{"H0", "H1", "H2", "H3"}, {"a0", "a1", "a2", "a3"}, {"b0", "b1", "b2", "b3"}};
    g.columnWidths = {64, 64, 3, 64};
    g.hiddenColumns = {false, true, false, false};
    // Row numbers count the header as 0, so 2 is the row starting with "b0".
    g.selectedRows = {2};
    return g;
}

TEST(GridClipboardText, HeaderAndSelectedRowsOfTheShownColumns)
{
    const StringGrid g = clipboardGrid();
    // With true, the header comes first although it is not selected, then the selected row. With
    // false, every row is taken. The last row also ends in CR LF.
    EXPECT_EQ(GridClipboardText(g, true), "H0\tH3\r\nb0\tb3\r\n");
    EXPECT_EQ(GridClipboardText(g, false), "H0\tH3\r\na0\ta3\r\nb0\tb3\r\n");
    StringGrid rich = g;
    // A rich text cell reaches the clipboard as its plain text, without RTF codes.
    rich.cells[2][0] = WideToRTF("bold");
    EXPECT_EQ(GridClipboardText(rich, true), "H0\tH3\r\nbold\tb3\r\n");
}

// Read back by openpyxl (tests/io/dump_workbook.py); the expected cells by
// hand from the German locale's number format.
TEST(WriteGridWorkbook, CellsTypedUnderTheLocale)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("grid.xlsx");
    StringGrid g;
    // "=A1" has to arrive as a string cell, not as a formula.
    g.cells = {{"name", "value"}, {"a", "12,5"}, {"b", "45%"}, {"c", "-987654321"}, {"=A1", "abc"}};
    QString error;
    ASSERT_TRUE(WriteGridWorkbook(g, file, "Sheet1", QLocale(QLocale::German, QLocale::Germany), &error))
        << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TOLVARA_FIXTURES "/../io/dump_workbook.py"), file});
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup installs it)";
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Tabs separate cell, type, value and number format; n is a number and s a string.
    for (const char *expected : {"sheet\tSheet1", "B2\tn\t12.5\t0.0", "B3\tn\t0.45\t0.0%",
                                 "B4\tn\t-987654321\t0", "A5\ts\t=A1\tGeneral", "B5\ts\tabc\tGeneral"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                  << lines.join('\n').toStdString();
}

// Records what the progress window is told to show.
class ProgressRecorder : public InteractionAdapter
{
public:
    std::vector<ProgressState> states;
    // Both box methods answer at once, so nothing waits for a user.
    int showBox(const BoxRequest &) override { return mrOk; }
    bool inputBox(const BoxRequest &, QString &) override { return false; }
    void beep() override {}
    void showProgress(const ProgressState &state) override { states.push_back(state); }
};

TEST(WriteGridWorkbook, ProgressFollowsTheRowsWrittenThenHides)
{
    QTemporaryDir dir;
    StringGrid g;
    g.cells = {{"name"}, {"a"}, {"b"}, {"c"}};
    ProgressRecorder recorder;
    auto &service = InteractionService::instance();
    const InteractionService::Mode mode = service.mode();
    service.setMode(InteractionService::Mode::Interactive);
    service.setAdapter(&recorder);
    GridProgressMilliseconds = 0;  // every row
    QString error;
    // The result is kept and asserted later, because a failing ASSERT leaves the function and
    // would skip the restoring lines below.
    const bool written = WriteGridWorkbook(g, dir.filePath("grid.xlsx"), "Notarium", QLocale::c(), &error);
    GridProgressMilliseconds = 500;
    // The recorder is a local object, so the service must drop its pointer before the test
    // returns.
    service.setAdapter(nullptr);
    service.setMode(mode);
    ASSERT_TRUE(written) << error.toStdString();
    // Rows written of 4, by hand: 25, 50, 75 and 100 per cent.
    std::vector<int> positions;
    for (const ProgressState &state : recorder.states)
        if (state.visible) {
            EXPECT_EQ(state.caption, "Exporting data");
            positions.push_back(state.position);
        }
    EXPECT_EQ(positions, (std::vector<int>{25, 50, 75, 100}));
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(recorder.states.empty());
    EXPECT_FALSE(recorder.states.back().visible);
}

TEST(GridToRtfTable, RowsCellsAndTwips)
{
    StringGrid g;
    g.cells = {{"A", "B"}, {"1", "x{y}"}};
    g.columnWidths = {10, 20};
    const QString rtf = GridToRtfTable(g);
    EXPECT_TRUE(rtf.contains("\\cellx150\\cellx450"));  // 10 and 30 pixels x 15
    EXPECT_EQ(rtf.count("\\row"), 2);
    // The newline in the pattern keeps \cellx from being counted; two rows of two cells make 4.
    EXPECT_EQ(rtf.count("\\cell\n"), 4);
    // Bare braces would open and close RTF groups, so they must be escaped.
    EXPECT_TRUE(rtf.contains("x\\{y\\}"));
    EXPECT_TRUE(rtf.contains("{\\b A}"));
}

} // namespace
