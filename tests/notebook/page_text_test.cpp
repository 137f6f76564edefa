// What notebook pages print: their lines, and the plain layout cut into
// strips and sheets. Expected sheets are written out by hand.
#include "notebook/page_text.h"

#include "qstring_print.h"

#include <QFont>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Each printed page is closed by a row of these dashes, so the expected sheets depend on this
// exact character.
const QChar kDash(0x2014);

// The width counts dashes only and the margin is added in front. In the margin case rule(5, 3)
// gives 3 spaces and 5 dashes, which together fill the line width of 8.
QString rule(int width, int margin = 0)
{
    return QString(margin, u' ') + QString(width, kDash);
}

// One input with its expected cut. The line width includes the left margin, so the text gets
// lineWidth - margin columns. Each inner list of sheets is one sheet of paper, top line first.
struct LayoutCase
{
    const char *name;
    std::vector<QStringList> pages;
    int lineWidth;
    int linesPerSheet;
    int margin;
    std::vector<QStringList> sheets;
};

} // namespace

TEST(PlainPrintLayout, CutsPagesIntoStripsAndSheets)
{
    // A wide page is cut by columns, not wrapped: with 4 columns "abcdefghij" gives "abcd", "efgh"
    // and "ij", and "xy" ends in the first strip, so the later strips hold an empty line in its
    // place. That keeps the rows level when the sheets are laid side by side. Sheet length cuts
    // anywhere, even before the rule: with 3 lines per sheet, the leading empty line, "a" and "b"
    // fill the first sheet, and "c" and the rule go on to the second.
    const LayoutCase cases[] = {
        {"narrow pages follow one another on one sheet",
         {{"ab", "cd"}, {"ef"}},
         10, 20, 0,
         {{"", "ab", "cd", rule(10), "", "ef", rule(10)}}},
        {"a page wider than the paper: strips of 4 columns, each on its own sheet",
         {{"abcdefghij", "xy"}},
         4, 20, 0,
         {{"", "abcd", "xy", rule(4)}, {"", "efgh", "", rule(4)}, {"", "ij", "", rule(4)}}},
        {"a wide page after a narrow one starts a new sheet; the next narrow one follows it",
         {{"a"}, {"abcdef"}, {"b"}},
         4, 20, 0,
         {{"", "a", rule(4)}, {"", "abcd", rule(4)}, {"", "ef", rule(4), "", "b", rule(4)}}},
        {"a DESCRIP page is one strip wide: its lines are cut",
         {{"DESCRIPTIVE STATISTICS", "x"}},
         8, 20, 0,
         {{"", "DESCRIPT", "x", rule(8)}}},
        {"a left margin of 3 leaves 5 columns; the empty line has no margin",
         {{"abcdefg", "h"}},
         8, 20, 3,
         {{"", "   abcde", "   h", rule(5, 3)}, {"", "   fg", "   ", rule(5, 3)}}},
        {"a negative margin counts as none",
         {{"abc"}},
         5, 20, -4,
         {{"", "abc", rule(5)}}},
        {"lines that do not fit a sheet go on to the next",
         {{"a", "b", "c"}},
         6, 3, 0,
         {{"", "a", "b"}, {"c", rule(6)}}},
        {"an empty page still prints its empty line and rule",
         {{}},
         3, 20, 0,
         {{"", rule(3)}}},
    };
    for (const LayoutCase &c : cases) {
        QString error;
        EXPECT_EQ(LayOutPlainPages(c.pages, c.lineWidth, c.linesPerSheet, c.margin, &error), c.sheets) << c.name;
        EXPECT_TRUE(error.isEmpty()) << c.name;
    }
}

TEST(PlainPrintLayout, AMarginThatLeavesNoRoomIsAnErrorBeforeAnythingIsLaidOut)
{
    // A margin of 10 leaves exactly 0 of the 10 columns and 12 leaves less than none, so both
    // sides of the limit are covered.
    for (int margin : {10, 12}) {
        QString error;
        int sheets = 0;
        PlainPrintLayout layout(10, 50, margin, [&](const QStringList &) { ++sheets; });
        layout.addPage({"abc"});
        layout.finish();
        EXPECT_EQ(layout.error(), QStringLiteral("The left margin leaves no room on the page"));
        EXPECT_EQ(sheets, 0);
        // The one-call form must agree with the class: no sheets and the same error text.
        EXPECT_TRUE(LayOutPlainPages({{"abc"}}, 10, 50, margin, &error).empty());
        EXPECT_EQ(error, layout.error());
    }
}

TEST(PlainPrintLayout, AMegabyteLineIsCutIntoStripsWithoutHoldingThemAll)
{
    // The length is a multiple of 80, so no short strip is left over at the end.
    const QString line(1'000'000, u'x');
    int sheets = 0;
    qsizetype characters = 0;
    PlainPrintLayout layout(80, 60, 0, [&](const QStringList &sheet) {
        ++sheets;
        // The four lines are the leading empty line, the strip of the long line, the strip of
        // "short" (empty after the first sheet) and the rule. A failed ASSERT leaves only this
        // callback, which is enough to guard the index below.
        ASSERT_EQ(sheet.size(), 4);
        characters += sheet[1].size();
    });
    layout.addPage({line, "short"});
    layout.finish();
    // 1,000,000 / 80 = 12,500 strips, each on its own sheet
    EXPECT_EQ(sheets, 12500);
    // The strips add up to the full length, so no character is lost or printed twice at a cut.
    EXPECT_EQ(characters, 1'000'000);
}

TEST(PagePrintLines, TakesTheTextThePageShows)
{
    struct Case
    {
        const char *name;
        QString content;
        QStringList lines;
    } cases[] = {
        {"plain CR LF lines, the last line end dropped", "first line\r\nsecond\r\n", {"first line", "second"}},
        {"a short page is trimmed", "  abc \r\n", {"abc"}},
        {"an empty page has no lines", "", {}},
        {"rich text: paragraphs and line breaks", "{\\rtf1 {\\b Mean} 1.5\\line x\\par y}", {"Mean 1.5", "x", "y"}},
        {"RTF the reader refuses prints raw", "{\\rtf1 {never closed\r\nline 2", {"{\\rtf1 {never closed", "line 2"}},
        {"binary bytes stay", QString::fromLatin1("a\x01\x02\xff binary\r\nc", 14),
         {QString::fromLatin1("a\x01\x02\xff binary", 11), "c"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PagePrintLines(c.content), c.lines) << c.name;
}

TEST(LoadPageDocument, LoadsAsTheWindowShowsAndRefusesBrokenRtf)
{
    // The same document serves all three loads, so the last check shows that refused RTF leaves it
    // empty and does not keep "bold text" from the load before.
    QTextDocument document;
    QFont font(QStringLiteral("Monospace"));
    EXPECT_TRUE(LoadPageDocument("first line\r\nsecond\r\n", document, font));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("first line\nsecond"));
    EXPECT_TRUE(LoadPageDocument("{\\rtf1 {\\b bold} text}", document, font));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("bold text"));
    EXPECT_FALSE(LoadPageDocument("{\\rtf1 {never closed", document, font));
    EXPECT_TRUE(document.isEmpty());
}
