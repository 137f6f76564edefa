// The grid exports of the hidden GridIO form, offscreen: documents by
// extension, the clipboard, a workbook refused with its reason.
#include "started_state_fixture.h"
#include "platform/rtf/rtf_reader.h"
#include "ui/data/grid_io.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

class GridIOTest : public StartedStateTest
{
protected:
    TGridIO io;
    StringGrid grid;

    void SetUp() override
    {
        StartedStateTest::SetUp();
        grid.cells = {{"Name", "Size"}, {"Größe", "12,5"}, {"b", "3"}};
        // Row numbers count the heading row as 0, so 2 is the row with "b" and "3".
        grid.selectedRows = {2};
    }
    QString lastBox() const { return shownBoxes().empty() ? QString() : shownBoxes().back().text; }
    QByteArray read(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty, which makes the content checks fail.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(GridIOTest, DocumentsByExtension)
{
    const QString html = home.root() + "grid.html";
    EXPECT_TRUE(io.ToDocument(grid, html));
    const QString page = QString::fromUtf8(read(html));
    EXPECT_TRUE(page.contains("<table")) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Größe")));

    // The upper-case extension shows that case does not matter in choosing the format.
    const QString rtf = home.root() + "grid.RTF";
    EXPECT_TRUE(io.ToDocument(grid, rtf));
    EXPECT_TRUE(read(rtf).startsWith("{\\rtf1"));
    EXPECT_EQ(RTFtoWide(QString::fromLatin1(read(rtf))).count("Gr"), 1);
    // Read back as a table, one cell per grid cell.
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(QString::fromLatin1(read(rtf)), doc));
    const QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    auto *table = qobject_cast<QTextTable *>(frames[0]);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->columns(), 2);
    QTextCursor cursor(&doc);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            cursor.setPosition(table->cellAt(r, c).firstPosition());
            // Selecting from the cell's first to its last position takes its text without the
            // marks between cells.
            cursor.setPosition(table->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
            EXPECT_EQ(cursor.selectedText(), grid.cells[r][c]) << r << "," << c;
        }

    // An unsupported extension still returns true; the box tells the user, and no file is created.
    EXPECT_TRUE(io.ToDocument(grid, home.root() + "grid.doc"));
    EXPECT_EQ(lastBox(), "Not supported");
    EXPECT_FALSE(QFile::exists(home.root() + "grid.doc"));

    // Here the name only selects the clipboard as the target.
    EXPECT_TRUE(io.ToDocument(grid, "x.CLIPBOARD"));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasHtml());
}

TEST_F(GridIOTest, ClipboardAndWorkbookRefusal)
{
    io.ToClipboard(grid, true);
    // With true, only selected rows are copied, but the heading comes along. Tabs part the cells,
    // and each line ends in CR LF, the last included.
    EXPECT_EQ(QApplication::clipboard()->text(), "Name\tSize\r\nb\t3\r\n");

    // The folder does not exist, so saving fails. The message gives the bare file name and the
    // system's reason.
    EXPECT_FALSE(io.ToSpreadsheet(grid, home.root() + "missing/folder/grid.xlsx"));
    EXPECT_EQ(lastBox(), "Cannot export grid.xlsx: No such file or directory");
}

} // namespace
