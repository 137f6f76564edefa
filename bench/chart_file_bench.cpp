// Saves and opens a chart book of one kind-12 page with 1,000,000 x 2
// values (16 MB) and compares each with writing or reading the same bytes
// with one QFile call in the same run.
//
// A save goes through a temporary file that is synced to the disk before
// it replaces the old one (so that a crash never leaves a broken book);
// the sync alone costs several times a write into the page cache. So the
// save is also compared with one QFile write followed by fdatasync, the
// same durability. Prints the ratios; exits 1 when the open ratio or the
// save ratio against the synced write is above 3.
#include "bench_timing.h"
#include "chartbook/chart_file.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.CHX"));
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));

    constexpr std::int64_t rows = 1000000;
    GraphPage page;
    page.GraphType = 12;
    page.GLabels = {QStringLiteral("Y"), QString(), QStringLiteral("Scatter"), QStringLiteral("X")};
    NewMatrix(page.Gdata, rows, 2);
    for (std::int64_t r = 1; r <= rows; ++r)
        page.Gdata->SetPair(r, double(r) * 0.001, double(r % 997) / 7.0);
    page.DataNbY = int(rows);
    page.DataNbX = 2;
    page.GnbY = int(rows);

    double save = 1e9, saveBase = 1e9, saveSynced = 1e9, open = 1e9, openBase = 1e9;
    qsizetype size = 0;
    for (int run = 0; run < 5; ++run) {
        QString error;
        save = std::min(save, seconds([&] { WriteChartFile(file, {&page}, &error); }));
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        size = bytes.size();
        saveBase = std::min(saveBase, seconds([&] {
            QFile out(plain);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }));
        saveSynced = std::min(saveSynced, seconds([&] {
            QFile out(plain);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.flush();
            ::fdatasync(out.handle());
        }));

        ChartFileReadResult result;
        open = std::min(open, seconds([&] { ReadChartFile(file, result, &error); }));
        if (!result.valid || result.pages.size() != 1
            || result.pages[0].Gdata->GetValue(rows, 2) != page.Gdata->GetValue(rows, 2)) {
            std::fprintf(stderr, "the book did not read back equal\n");
            return 2;
        }
        openBase = std::min(openBase, seconds([&] {
            QFile f(plain);
            f.open(QIODevice::ReadOnly);
            const QByteArray all = f.readAll();
            if (all.size() != size)
                std::fprintf(stderr, "short read\n");
        }));
    }
    const double openRatio = open / openBase;
    const double syncedRatio = save / saveSynced;
    std::printf("chart book of %lld bytes\n", static_cast<long long>(size));
    std::printf("save: %.3f s; one QFile write %.3f s (ratio %.2f), with fdatasync %.3f s (ratio %.2f)\n", save,
                saveBase, save / saveBase, saveSynced, syncedRatio);
    std::printf("open: %.3f s; one QFile read %.3f s (ratio %.2f)\n", open, openBase, openRatio);
    return openRatio > 3.0 || syncedRatio > 3.0 ? 1 : 0;
}
