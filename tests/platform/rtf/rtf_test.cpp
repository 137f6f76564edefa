/*
 * Checks the RTF reader and writer through the documents and texts they produce. One test writes a
 * formatted document, reads it back and compares paragraphs and character formats; the others feed
 * hand-made RTF to the reader and look at plain text, table cells, or the refusal of damaged
 * input. The helpers work in pairs: a word is searched in the plain text of a document, and the
 * index found is then used as a document position to fetch its format. That works because the
 * plain text has one character for each position of the document.
 */
#include "platform/rtf/rtf_reader.h"
#include "platform/rtf/rtf_writer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Run
{
    QString text;
    QTextCharFormat format;
};

// One entry for each paragraph, empty ones included, so a lost or added paragraph shows up as a
// different list length.
QStringList blockTexts(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// The look of the character at a position of the document.
QTextCharFormat formatAt(const QTextDocument &doc, int position)
{
    // QTextCursor takes a non-const document; the cursor here just moves and reads, so the
    // document stays unchanged.
    QTextCursor cursor(const_cast<QTextDocument *>(&doc));
    // charFormat() reports the character before the cursor, hence the + 1: for a word found at
    // index 0 the cursor goes to 1 and sees the first letter.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// Gives -1 for a text that is not there, which formatAt() turns into position 0, the start of the
// document.
int find(const QTextDocument &doc, const QString &text)
{
    return doc.toPlainText().indexOf(text);
}

} // namespace

TEST(Rtf, WrittenDocumentReadsBackWithItsTextAndLook)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Courier New")});
    plain.setFontPointSize(9);
    // Braces and the backslash are RTF syntax and come back as text only when escaped; the
    // accented letter and the euro sign are outside ASCII but have a Windows-1252 byte.
    c.insertText(QStringLiteral("Mean {x} \\ 1\t2 caf\u00e9 \u20ac5"), plain);
    c.insertBlock();
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("bold"), bold);
    QTextCharFormat italicRed = plain;
    italicRed.setFontItalic(true);
    italicRed.setForeground(QColor(255, 0, 0));
    c.insertText(QStringLiteral("italic"), italicRed);
    // Not derived from plain: font and size change in the middle of a paragraph here and must
    // change back for the run that follows.
    QTextCharFormat underHigh;
    underHigh.setFontFamilies({QStringLiteral("Arial")});
    underHigh.setFontPointSize(14);
    underHigh.setFontUnderline(true);
    underHigh.setBackground(QColor(255, 255, 0));
    c.insertText(QStringLiteral("under"), underHigh);
    QTextCharFormat strike = plain;
    strike.setFontStrikeOut(true);
    c.insertText(QStringLiteral("strike"), strike);
    c.insertBlock();
    // Greek needs \u, a character beyond the basic plane goes as surrogates,
    // and a form feed and a line break must survive.
    c.insertText(QStringLiteral("\u03b1\u03b2 \U0001F600 \f") + QChar(QChar::LineSeparator) + QStringLiteral("end"),
                 plain);
    c.insertBlock();  // an empty last paragraph

    const QString rtf = DocumentToRtf(doc);
    ASSERT_TRUE(rtf.startsWith(QLatin1String("{\\rtf1")));
    for (QChar ch : rtf)
        ASSERT_LT(ch.unicode(), 0x80) << "the RTF text must be plain ASCII";
    EXPECT_TRUE(rtf.contains(QLatin1String("caf\\'e9")));   // Windows-1252 byte E9
    EXPECT_TRUE(rtf.contains(QLatin1String("\\'80")));      // the euro sign is 80 in Windows-1252
    EXPECT_TRUE(rtf.contains(QLatin1String("\\u945?")));    // alpha, U+03B1 = 945

    QTextDocument back;
    QString error;
    ASSERT_TRUE(ReadRtf(rtf, back, &error)) << error.toStdString();
    // Block texts keep the line separator as it is, while toPlainText() would show it as a
    // newline, so this comparison tells a line break from a new paragraph.
    EXPECT_EQ(blockTexts(back), blockTexts(doc));

    // The negative checks catch a look that leaks into its neighbour: the italic run directly
    // follows the bold one, and the struck run follows the underlined one.
    const QTextCharFormat b = formatAt(back, find(back, "bold"));
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    EXPECT_FALSE(b.fontItalic());
    const QTextCharFormat i = formatAt(back, find(back, "italic"));
    EXPECT_TRUE(i.fontItalic());
    EXPECT_EQ(i.foreground().color(), QColor(255, 0, 0));
    EXPECT_NE(i.fontWeight(), QFont::Bold);
    const QTextCharFormat u = formatAt(back, find(back, "under"));
    EXPECT_TRUE(u.fontUnderline());
    EXPECT_EQ(u.background().color(), QColor(255, 255, 0));
    EXPECT_EQ(u.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(u.fontPointSize(), 14.0);
    const QTextCharFormat s = formatAt(back, find(back, "strike"));
    EXPECT_TRUE(s.fontStrikeOut());
    EXPECT_FALSE(s.fontUnderline());
    const QTextCharFormat m = formatAt(back, find(back, "Mean"));
    EXPECT_EQ(m.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    EXPECT_DOUBLE_EQ(m.fontPointSize(), 9.0);
}

TEST(Rtf, ReadsCommonLegacyDocuments)
{
    struct Case
    {
        const char *name;
        const char *rtf;
        // The expected plain text. The one blank that ends a control word is not text: of the two
        // blanks in "\b0  \cf1 red" the first ends \b0 and the second stays, giving "bold red".
        // The closing \par of that case yields the newline at the end.
        QString text;
    } cases[] = {
        {"word processor header, tables and generator skipped",
         R"({\rtf1\ansi\ansicpg1252\deff0\nouicompat{\fonttbl{\f0\fnil\fcharset0 Calibri;}{\f1\fmodern Courier New;}})"
         R"({\colortbl ;\red255\green0\blue0;}{\*\generator Riched20 10.0.19041}\viewkind4\uc1 )"
         R"(\pard\sa200\sl276\slmult1\f0\fs22\lang9 Hello \b bold\b0  \cf1 red\cf0\par)"
         "\r\n"
         R"(second\line line\tab x\par})",
         QStringLiteral("Hello bold red\nsecond\nline\tx\n")},
        {"style sheet, information and picture are not text",
         R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}A{\pict\wmetafile8 0102ff}B})",
         QStringLiteral("AB")},
        {"unknown ignorable destination and unknown words",
         R"({\rtf1 a{\*\unknowndest secret}b\unknownword42 c})", QStringLiteral("abc")},
        {"Windows-1252 bytes, \\u with its fallback, \\uc2", R"({\rtf1 caf\'e9 \u8364? {\uc2\u945 xx}!})",
         QStringLiteral("caf\u00e9 \u20ac \u03b1!")},
        {"fields show their result", R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}} end})",
         QStringLiteral("link end")},
        // (plain text shows a non-breaking blank as a blank and a line break as a new line)
        {"symbol words", R"({\rtf1 a\emdash b\~c\{\}\\\lquote q\rquote\bullet})",
         QStringLiteral("a\u2014b c{}\\\u2018q\u2019\u2022")},
        {"binary data skipped by its length", R"({\rtf1 x{\pict\bin4 {{}}}y})", QStringLiteral("xy")},
        {"font table without inner groups", R"({\rtf1{\fonttbl\f0\fswiss Helvetica;}\f0 t})", QStringLiteral("t")},
        {"escaped line end is a paragraph", "{\\rtf1 a\\\r\nb}", QStringLiteral("a\nb")},
    };
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(RtfToPlainText(QString::fromLatin1(c.rtf), &ok), c.text) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }

    // The first case again, now as a document, because plain text cannot show colour and font.
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(QString::fromLatin1(cases[0].rtf), doc));
    const QTextCharFormat red = formatAt(doc, find(doc, "red"));
    // The colour table opens with an empty entry, number 0, so \cf1 means the red one.
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(red.fontFamilies().toStringList().value(0), QStringLiteral("Calibri"));
    // \fs counts half points: 22 gives 11 points.
    EXPECT_DOUBLE_EQ(red.fontPointSize(), 11.0);
}

// The cells of the document's first table, row by row; empty without one.
static std::vector<QStringList> tableCells(const QTextDocument &doc)
{
    std::vector<QStringList> rows;
    QTextCursor cursor(const_cast<QTextDocument *>(&doc));
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        // Child frames need not be tables; the cast gives null for the others, which are passed
        // over.
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList row;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                cursor.setPosition(cell.firstPosition());
                // The selection spans the whole cell. An empty cell has equal first and last
                // positions and gives an empty string.
                cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                // selectedText() separates paragraphs with U+2029; as a newline, a cell holding a
                // and b reads "a\nb".
                row << cursor.selectedText().replace(QChar::ParagraphSeparator, '\n');
            }
            rows.push_back(row);
        }
        break;
    }
    return rows;
}

TEST(Rtf, TablesReadBackCellByCell)
{
    struct Case
    {
        const char *name;
        const char *rtf;
        std::vector<QStringList> cells;
        // Left empty where nothing follows the table, and then not checked.
        QString after;  // the text after the table
    } cases[] = {
        {"two rows of two cells, the header bold",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\n"
         "\\trowd\\trrh300\\cellx1500\\cellx3000\n"
         "\\pard\\intbl{\\b Name}\\cell\n\\pard\\intbl{\\b Gr\\'f6\\'dfe}\\cell\n\\row\n"
         "\\trowd\\trrh300\\cellx1500\\cellx3000\n"
         "\\pard\\intbl Ann\\cell\n\\pard\\intbl 12,5\\cell\n\\row\n"
         "\\pard after\\par}",
         {{"Name", QString::fromUtf8("Größe")}, {"Ann", "12,5"}},
         "after"},
        {"empty cells and a paragraph inside a cell",
         "{\\rtf1\\trowd\\cellx100\\cellx200\\cellx300\\intbl a\\par b\\cell\\cell c\\cell\\row}",
         {{"a\nb", "", "c"}},
         ""},
        {"a row with more cells than its definition grows the table",
         "{\\rtf1\\trowd\\cellx100\\intbl x\\cell y\\cell\\row\\trowd\\cellx100\\intbl z\\cell\\row}",
         {{"x", "y"}, {"z", ""}},
         ""},
    };
    // In the second case \cell follows \cell directly, which makes the empty middle cell. In the
    // third, one \cellx but two \cell make the table two columns wide, so the later row with the
    // single cell z is filled up with an empty one.
    for (const Case &c : cases) {
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(QString::fromLatin1(c.rtf), doc)) << c.name;
        EXPECT_EQ(tableCells(doc), c.cells) << c.name;
        // Trimming drops the newline of the closing \par; the newline put before the expected text
        // demands that it starts a line of its own.
        if (!c.after.isEmpty())
            EXPECT_TRUE(doc.toPlainText().trimmed().endsWith("\n" + c.after)) << c.name;
    }

    // The header row keeps its bold.
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(QString::fromLatin1(cases[0].rtf), doc));
    // Bold is set inside a group in each header cell, so it has to end at the closing brace and
    // must not reach the next row.
    EXPECT_EQ(formatAt(doc, find(doc, "Name")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(doc, find(doc, "Ann")).fontWeight(), QFont::Bold);
}

TEST(Rtf, DamagedInputFailsCleanly)
{
    // The braces balance, so a refusal comes from the nesting itself and not from a group left
    // open. A reader that recursed for each group could run out of stack here.
    const QString deep = QStringLiteral("{\\rtf1 ") + QString(100000, u'{') + QString(100000, u'}') + u'}';
    const QString cases[] = {
        QString(),
        QStringLiteral("plain text, not RTF"),
        QStringLiteral("{\\rtf1 never closed"),
        QStringLiteral("{\\rtf1 {\\b open group}"),
        QStringLiteral("{\\rtf1 a}}"),  // closed, then a stray brace: reading stops at the first close
        deep,
        QStringLiteral("{\\rtf1 \\'"),
        QStringLiteral("{\\rtf1 \\u"),
        QStringLiteral("{\\rtf1 \\bin99999999 x"),
        QStringLiteral("{\\rtf1 \\fs-99999999999999999999 x"),
    };
    // Whether a case is accepted is left open in this loop. If it is refused, there must be an
    // error text and the document must hold nothing half read.
    for (const QString &text : cases) {
        QTextDocument doc;
        QString error;
        const bool ok = ReadRtf(text, doc, &error);
        if (!ok) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(doc.isEmpty());
        }
    }
    QTextDocument doc;
    // These three must be refused in any case: nesting too deep, a group left open, and no RTF at
    // all. The error argument is left out, as it is optional.
    EXPECT_FALSE(ReadRtf(deep, doc));
    EXPECT_FALSE(ReadRtf(QStringLiteral("{\\rtf1 never closed"), doc));
    EXPECT_FALSE(ReadRtf(QStringLiteral("plain"), doc));

    // Random bytes after a valid start never crash or hang.
    quint32 seed = 12345;
    for (int round = 0; round < 200; ++round) {
        // The valid start gets the random characters past the check for RTF and into the parser.
        QString text = QStringLiteral("{\\rtf1 ");
        for (int k = 0; k < 400; ++k) {
            // A fixed seed and wrapping 32-bit arithmetic give the same texts on each run, so a
            // failure can be repeated.
            seed = seed * 1103515245u + 12345u;
            static const char alphabet[] = "{}\\'*uabcfs0123456789- ;\r\n";
            // The high bits are used because the low bits of such a generator repeat after a few
            // steps. The - 1 keeps the closing zero of the alphabet out.
            text += QChar(alphabet[(seed >> 16) % (sizeof alphabet - 1)]);
        }
        QTextDocument d;
        ReadRtf(text, d);
    }
}

TEST(Rtf, RecognisesRtfContentByItsStart)
{
    EXPECT_TRUE(LooksLikeRtf(u"{\\rtf1\\ansi x"));
    EXPECT_TRUE(LooksLikeRtf(u"\r\n  {\\rtf1"));  // within the first ten characters
    // Ten blanks put the brace at index 10, just past the part that is searched; in the line above
    // it stands at index 4.
    EXPECT_FALSE(LooksLikeRtf(u"          {\\rtf1"));
    // The signature without its version digit is not enough.
    EXPECT_FALSE(LooksLikeRtf(u"{\\rtf"));
    EXPECT_FALSE(LooksLikeRtf(u""));
}
