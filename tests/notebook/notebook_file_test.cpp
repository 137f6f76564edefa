/*
 * Checks how a notebook is read, written, saved with a backup and exported. Reading goes from
 * bytes through DecodeNotebookText and ParseNotebookText into a NotebookModel; writing goes back
 * through NotebookFileText and EncodeNotebookText. Several tests close this loop and compare
 * bytes, so a change on one side has to be matched on the other. The save tests steer failures
 * through the global NotebookWriteCheck, which must be reset after use.
 */
#include "notebook/notebook_file.h"
#include "platform/rtf/rtf_reader.h"

#include "qstring_print.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which is why the fixture test first
    // asserts that its bytes are not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fixture(const char *name)
{
    return QStringLiteral(TOLVARA_FIXTURES "/notebook/") + QString::fromLatin1(name);
}

// The parser uses `now` for a header without a time. The default 99999.0 lies far from the dates
// in the tests, so a page that received it is easy to tell.
std::unique_ptr<NotebookModel> parsed(const QByteArray &bytes, double now = 99999.0)
{
    auto m = std::make_unique<NotebookModel>();
    ParseNotebookText(DecodeNotebookText(bytes), *m, now);
    return m;
}

} // namespace

// The fixture holds a page before any tab, two tabs, an empty NOTE page, a
// rich-text page, empty lines inside and at the end of a page, a line
// beginning with FF and one beginning with ESC (both escaped), and the
// Windows-1252 bytes E9 and 81.
TEST(NotebookFile, FixtureReadsIntoItsTreeAndWritesBackByteForByte)
{
    const QByteArray bytes = readBytes(fixture("two_tabs_loose_page_escapes.QNB"));
    ASSERT_FALSE(bytes.isEmpty());
    NotebookModel m;
    QString error;
    ASSERT_TRUE(ReadNotebookFile(fixture("two_tabs_loose_page_escapes.QNB"), m, &error)) << error.toStdString();
    ASSERT_EQ(m.count(), 6);

    const NotebookItem &loose = m.item(0);
    EXPECT_FALSE(loose.isTab);
    EXPECT_EQ(loose.level, 0);
    EXPECT_EQ(loose.title, "Loose page");
    EXPECT_EQ(loose.dataFile, "loose.DBF");
    EXPECT_NEAR(loose.time, 45000.25, 1e-10);
    EXPECT_EQ(loose.content, "loose line\r\n");

    EXPECT_TRUE(m.item(1).isTab);
    EXPECT_EQ(m.item(1).title, "Analysis");

    const NotebookItem &pair = m.item(2);
    EXPECT_EQ(pair.level, 1);
    EXPECT_EQ(pair.title, "PAIRED SAMPLES T-TEST: POST by  PRE");
    EXPECT_EQ(pair.dataFile, "trial.DBF");
    EXPECT_NEAR(pair.time, 45321.5208333333, 1e-10);
    // The escapes are gone in the model: the two lines begin with the bare FF and ESC characters.
    // Byte 81 has no character in Windows-1252 and is kept as U+0081, so that it can be written
    // back.
    EXPECT_EQ(pair.content, QString("line 1 caf\u00e9 ") + QChar(0x81) + "\r\n\r\n\fstarts with FF\r\n"
                                + QChar(27) + "starts with ESC\r\nlast\r\n\r\n");

    const NotebookItem &note = m.item(3);
    EXPECT_EQ(note.title, "NOTE");
    EXPECT_EQ(note.content, "");
    EXPECT_EQ(note.dataFile, "");
    EXPECT_NEAR(note.time, 45321.53125, 1e-10);

    EXPECT_TRUE(m.item(4).isTab);
    EXPECT_EQ(m.item(4).title, "Second");
    EXPECT_TRUE(LooksLikeRtf(m.item(5).content));
    EXPECT_EQ(RtfToPlainText(m.item(5).content), "Bold text\nsecond");
    // Filling the model from a file must not count as an edit.
    EXPECT_FALSE(m.ModifiedBN);

    // Writing has to restore the escapes, the empty lines and the single-byte encoding to give the
    // same bytes again.
    EXPECT_EQ(EncodeNotebookText(NotebookFileText(m)), bytes);
}

TEST(NotebookFile, WritesTheDocumentedLayout)
{
    // A new model already has the tab "Analysis", which is why the expected text starts with a tab
    // that the test never adds.
    NotebookModel m;
    m.addPage("PAIRED SAMPLES T-TEST: POST by  PRE", "trial.DBF", "a\r\n\r\nb\r\n", 45321.0 + 12.5 / 24.0);
    // With the tab selected, the next page still goes after the existing one, as the expected
    // order shows.
    m.select(0);
    m.addPage("NOTE", "", "", 45321.53125);
    // A page header is FF, title, TAB, time, TAB, data file. 12:30 is 12.5/24 of a day, written as
    // .5208333333, while .53125 gets no padding zeros. NOTE has no data file but keeps its second
    // TAB.
    const QByteArray expected = "\fTAB:Analysis\r\n"
                                "\fPAIRED SAMPLES T-TEST: POST by  PRE\t45321.5208333333\ttrial.DBF\r\n"
                                "a\r\n\r\nb\r\n"
                                "\fNOTE\t45321.53125\t\r\n";
    EXPECT_EQ(EncodeNotebookText(NotebookFileText(m)), expected);
}

TEST(NotebookFile, ReadsLegacyAndDamagedFiles)
{
    // 30 January 2024 12:30 is day 45321.5208333 (see the model's test).
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString title;
        double time;
        QString dataFile;
        QString content;
    } cases[] = {
        {"header without TAB: time of reading", "\fOld page\r\nx\r\n", "Old page", 99999.0, "", "x\r\n"},
        {"one TAB with an ISO date", "\fP\t2024-01-30T12:30:00\r\n", "P", 45321.0 + 12.5 / 24, "", ""},
        {"one TAB with a number: not a date, so 0", "\fP\t45321.5\r\n", "P", 0.0, "", ""},
        {"two TABs, comma decimal", "\fP\t45321,5\tdata.DBF\r\n", "P", 45321.5, "data.DBF", ""},
        {"two TABs, date", "\fP\t2024-01-30T12:30:00\tdata.DBF\r\n", "P", 45321.0 + 12.5 / 24, "data.DBF", ""},
        {"unreadable time", "\fP\tabc\td\r\n", "P", 0.0, "d", ""},
        {"many TABs: the data file keeps the rest", "\fP\t1\ta\tb\tc\r\n", "P", 1.0, "a\tb\tc", ""},
        {"content before the first header is dropped", "junk\r\n\fTAB:T\r\nmore junk\r\n\fP\t1\t\r\nkept\r\n", "P",
         1.0, "", "kept\r\n"},
        {"lone LF and CR line ends", "\fP\t1\t\nx\ry\n", "P", 1.0, "", "x\r\ny\r\n"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF\fP\t1\t\r\n\xCE\xB1\xCE\xB2\r\n", "P", 1.0, "",
         QStringLiteral("\u03b1\u03b2\r\n")},
        {"Windows-1252 without a mark", "\fP\t1\t\r\n\x80\xE9\r\n", "P", 1.0, "", QStringLiteral("\u20ac\u00e9\r\n")},
    };
    for (const Case &c : cases) {
        const auto holder = parsed(c.bytes);
        const NotebookModel &m = *holder;
        // The page is searched for, since a tab may come before it; with several pages the last
        // one would be taken.
        int page = -1;
        for (int i = 0; i < m.count(); ++i)
            if (m.isPage(i))
                page = i;
        ASSERT_GE(page, 0) << c.name;
        EXPECT_EQ(m.item(page).title, c.title) << c.name;
        EXPECT_NEAR(m.item(page).time, c.time, 1e-9) << c.name;
        EXPECT_EQ(m.item(page).dataFile, c.dataFile) << c.name;
        EXPECT_EQ(m.item(page).content, c.content) << c.name;
    }

    // The part after the title is cut to 255 characters.
    const auto cut = parsed("\fP\t1\t" + QByteArray(400, 'd') + "\r\n");
    // The cut part begins with "1" and a TAB, which use 2 of the 255 characters, so 253 of the 400
    // letters remain.
    EXPECT_EQ(cut->item(0).dataFile.size(), 255 - 2);

    // Damaged files: binary bytes, a megabyte line, no header at all.
    QByteArray binary;
    // 37 is odd, so the products run through all 256 byte values before they repeat, control
    // characters and line ends included.
    for (int i = 0; i < 5000; ++i)
        binary += char((i * 37) & 0xFF);
    for (const QByteArray &bytes : {binary, QByteArray(2'000'000, 'x'), QByteArray("no header\r\n"), QByteArray()}) {
        const auto m = parsed(bytes);
        ASSERT_GE(m->count(), 1);
        // The binary bytes contain FF and may therefore produce pages, so the title is checked
        // only when a single item came out.
        if (m->count() == 1) {
            EXPECT_EQ(m->item(0).title, "Analysis");  // an empty tree gets its first tab back
        }
    }
}

TEST(NotebookFile, TextThatWindows1252CannotHoldIsWrittenAsUtf8)
{
    NotebookModel m;
    m.addPage(QStringLiteral("FREQUENCIES: AGE   \u03b1\u03b3\u03b5"), "d.DBF", QStringLiteral("\u03c7\u00b2\r\n"), 1.0);
    const QByteArray bytes = EncodeNotebookText(NotebookFileText(m));
    // The byte-order mark is what tells the reader to decode UTF-8 instead of Windows-1252.
    // Without it the Greek letters would not come back.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const auto back = parsed(bytes);
    // Item 0 is the "Analysis" tab that the model starts with; the added page is item 1.
    EXPECT_EQ(back->item(1).title, m.item(1).title);
    EXPECT_EQ(back->item(1).content, m.item(1).content);

    // Every one of the 256 bytes survives a read and a write.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all += char(b);
    // Equal bytes also mean that no byte-order mark was added: the five codes without a
    // Windows-1252 character must not push the encoder to UTF-8.
    EXPECT_EQ(EncodeNotebookText(DecodeNotebookText(all)), all);
}

TEST(NotebookFile, SaveKeepsOneBackupOfThePreviousState)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("notes.QNB");
    NotebookModel m;
    m.addPage("first", "", "one\r\n", 1.0);
    QString error;
    ASSERT_TRUE(SaveNotebookFile(m, file, &error)) << error.toStdString();
    const QByteArray first = readBytes(file);
    // The first save has no earlier file to keep, so there is no backup yet.
    EXPECT_FALSE(QFile::exists(dir.filePath("notes.BAK")));

    m.addPage("second", "", "two\r\n", 2.0);
    ASSERT_TRUE(SaveNotebookFile(m, file, &error));
    const QByteArray second = readBytes(file);
    EXPECT_EQ(readBytes(dir.filePath("notes.BAK")), first);

    m.addPage("third", "", "three\r\n", 3.0);
    ASSERT_TRUE(SaveNotebookFile(m, file, &error));
    // The backup is replaced at every successful save: after the third it holds the second state,
    // and the first is gone.
    EXPECT_EQ(readBytes(dir.filePath("notes.BAK")), second);
    // The exact folder listing also shows that no temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"notes.BAK", "notes.QNB"}));

    // A write that fails leaves both files as they were and names the file.
    const QByteArray qnbBefore = readBytes(file);
    const QByteArray bakBefore = readBytes(dir.filePath("notes.BAK"));
    // The hook makes the write fail on purpose. It is reset right after the call, because the
    // later save in this test must fail on its missing folder and not on the hook.
    NotebookWriteCheck = [](const QString &) { return false; };
    m.addPage("fourth", "", "four\r\n", 4.0);
    EXPECT_FALSE(SaveNotebookFile(m, file, &error));
    NotebookWriteCheck = nullptr;
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(readBytes(file), qnbBefore);
    EXPECT_EQ(readBytes(dir.filePath("notes.BAK")), bakBefore);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"notes.BAK", "notes.QNB"}));

    // A folder that does not exist: a clear error, nothing written.
    EXPECT_FALSE(SaveNotebookFile(m, dir.filePath("missing/notes.QNB"), &error));
    EXPECT_TRUE(error.contains("missing/notes.QNB")) << error.toStdString();
}

TEST(NotebookFile, ExportsTextAndRichTextWithoutTheClipboard)
{
    // A marker text: if an export went through the clipboard, the check at the end would no longer
    // find it.
    QGuiApplication::clipboard()->setText("untouched");
    NotebookModel m;
    m.addPage("first title", "", "line 1\r\nline 2\r\n", 1.0);
    m.select(0);
    m.addPage("second title", "", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard {\\b rich} text\\par end}", 2.0);

    // A line with a form feed follows each page, the last one included. The rich-text page is
    // reduced to its plain text, with \par turned into a line break.
    EXPECT_EQ(EncodeNotebookText(NotebookTextExport(m)),
              QByteArray("line 1\r\nline 2\r\n\f\r\nrich text\r\nend\r\n\f\r\n"));

    QTemporaryDir dir;
    QString error;
    const QString txt = ExportNotebook(m, dir.filePath("out.qnb"), NotebookSaveKind::Text, "Courier New", 9, &error);
    // The extension of the given name is replaced according to the kind of export, and the name
    // really written is returned.
    EXPECT_EQ(txt, dir.filePath("out.TXT"));
    EXPECT_EQ(readBytes(txt), QByteArray("line 1\r\nline 2\r\n\f\r\nrich text\r\nend\r\n\f\r\n"));

    const QString rtfFile = ExportNotebook(m, dir.filePath("out.qnb"), NotebookSaveKind::RichText, "Courier New", 9,
                                           &error);
    EXPECT_EQ(rtfFile, dir.filePath("out.RTF"));
    const QString rtf = QString::fromLatin1(readBytes(rtfFile));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_EQ(rtf.count("\\'0c"), 2);  // one form-feed paragraph per page
    // Read back as plain text, the file has the same lines as the text export, with LF line ends
    // and no break after the last form feed.
    EXPECT_EQ(RtfToPlainText(rtf), "line 1\nline 2\n\f\nrich text\nend\n\f");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    // The name passed in serves just as a pattern; no file is created under it.
    EXPECT_FALSE(QFile::exists(dir.filePath("out.qnb")));
}
