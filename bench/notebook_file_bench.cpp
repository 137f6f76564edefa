// Reads and writes a notebook file of about 50 MB (5,000 pages of 10 KB)
// and compares both with reading the same bytes from disk and splitting
// them into lines in the same run. Prints the ratios (and, for scale, the
// time of writing the bytes alone); exits 1 when one is above 3.
#include "bench_timing.h"
#include "notebook/notebook_file.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Fills the model with 5,000 pages in 50 tabs. A line has 78 characters with its line end, so 125
// of them make 9,750 a page and nearly 49 million in all.
void buildNotebook(NotebookModel &m)
{
    m.beginUpdate();
    for (int page = 0; page < 5000; ++page) {
        // True for page 0 too, so a tab exists before the first page is added. Page 250 falls
        // under Tab 2.
        if (page % 100 == 0)
            m.appendTab(QStringLiteral("Tab %1").arg(page / 100));
        QString content;
        for (int line = 0; line < 125; ++line)
            content += QStringLiteral("   %1   %2      12.345      0.678    caf\u00e9 column text of a report line\r\n")
                           .arg(page, 6)
                           .arg(line, 4);
        // The last argument rises by 0.001 a page, from 45321.5 to 45326.499, so no two pages
        // share it.
        m.appendPage(MakePage(QStringLiteral("FREQUENCIES: VAR%1   ").arg(page), QStringLiteral("trial.DBF"), content,
                              45321.5 + page / 1000.0));
    }
    m.endUpdate();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Deletes the folder and both files when main returns, on the early return as well.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.QNB"));
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));

    NotebookModel model;
    buildNotebook(model);

    double write = 1e9, writeBase = 1e9, read = 1e9, readBase = 1e9;
    qsizetype size = 0;
    // The order within a run matters: saving makes the file whose bytes are read, and those bytes
    // make the plain file that the baseline reads last.
    for (int run = 0; run < 3; ++run) {
        QString error;
        write = std::min(write, seconds([&] { SaveNotebookFile(model, file, &error); }));
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        size = bytes.size();
        writeBase = std::min(writeBase, seconds([&] {
            // The file object lives inside the timed lambda, so its closing and last flush are
            // counted.
            QFile out(plain);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }));

        // A new model for each run, so that the count below reflects a single read.
        NotebookModel back;
        read = std::min(read, seconds([&] { ReadNotebookFile(file, back, &error); }));
        // Compares the item count and the last item's content, enough to notice a file cut short.
        // The count is tested first, so the last index is valid when item is called.
        if (back.count() != model.count() || back.item(back.count() - 1).content != model.item(model.count() - 1).content) {
            std::fprintf(stderr, "the notebook did not read back equal\n");
            return 2;
        }
        readBase = std::min(readBase, seconds([&] {
            QFile f(plain);
            f.open(QIODevice::ReadOnly);
            const QByteArray all = f.readAll();
            const QList<QByteArray> lines = all.split('\n');
            // Puts the result of the split to use. split returns at least one element, so nothing
            // is printed.
            if (lines.isEmpty())
                std::puts("");
        }));
    }
    const double readRatio = read / readBase;
    // Writing is also measured against reading and splitting, not against writeBase. With 0.75 s
    // over 0.25 s the ratio is exactly 3, which still passes.
    const double writeRatio = write / readBase;
    std::printf("notebook file of %.1f MB: baseline (read and split) %.3f s; read %.3f s (ratio %.2f); "
                "write %.3f s (ratio %.2f; writing the bytes alone %.3f s)\n",
                size / 1e6, readBase, read, readRatio, write, writeRatio, writeBase);
    return readRatio > 3.0 || writeRatio > 3.0 ? 1 : 0;
}
