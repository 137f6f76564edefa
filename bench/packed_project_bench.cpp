// Packs and extracts a project whose table is about 1 GB (first argument:
// the size in MB) and compares both with zlib's deflate at level 1 over the
// same bytes, read from the same file in the same run. Prints the ratios and
// the peak memory after each step; exits 1 when a ratio is above 1.2.
//
// The table bytes are records of digits and text with some variation, so
// that deflate has real work to do.
#include "bench_timing.h"
#include "data/project_archive.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

long peakMegabytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

bool writeTable(const QString &path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::uint32_t state = 12345;
    QByteArray block;
    block.reserve(1 << 20);
    qint64 written = 0;
    while (written < bytes) {
        block.clear();
        while (block.size() < (1 << 20) - 80) {
            state = state * 1664525u + 1013904223u;
            char record[81];
            std::snprintf(record, sizeof record, " K%09u%12.2f%8u  Respondent %05u   city %03u  %-18s",
                          state % 1000000000u, (state % 10000000u) / 100.0, state % 100000u, state % 99999u,
                          state % 997u, (state & 1) ? "agree" : "strongly disagree");
            block.append(record, 80);
        }
        if (f.write(block) != block.size())
            return false;
        written += block.size();
    }
    return f.flush();
}

double deflateFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    deflateInit(&z, 1);
    std::vector<unsigned char> in(1 << 20), out(1 << 20);
    return seconds([&] {
        for (;;) {
            const qint64 n = f.read(reinterpret_cast<char *>(in.data()), static_cast<qint64>(in.size()));
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(std::max<qint64>(n, 0));
            const int flush = n <= 0 ? Z_FINISH : Z_NO_FLUSH;
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, flush);
            } while (z.avail_out == 0);
            if (flush == Z_FINISH)
                break;
        }
        deflateEnd(&z);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    QTemporaryDir dir;
    const QString work = dir.filePath("work/");
    QDir().mkpath(work);
    if (!writeTable(work + "NtrProj.dbf", megabytes << 20)) {
        std::fprintf(stderr, "cannot write the table\n");
        return 2;
    }
    QFile(work + "NtrProj.str").open(QIODevice::WriteOnly);
    std::printf("table: %lld MB, peak memory before: %ld MB\n", megabytes, peakMegabytes());

    const double baseline = deflateFile(work + "NtrProj.dbf");
    const QString archive = dir.filePath("Bench.kprj");
    const double pack = seconds([&] { project::PackMembers(work, project::SavedMembers(), archive, QString()); });
    const long packPeak = peakMegabytes();
    const QString target = dir.filePath("out/");
    const double extract = seconds([&] {
        const QString staging = project::StageProjectArchive(archive, target, std::nullopt);
        project::CommitStagedProject(staging, target);
    });
    const long extractPeak = peakMegabytes();

    std::printf("deflate level 1: %.2f s\n", baseline);
    std::printf("pack:    %.2f s  ratio %.2f  peak memory %ld MB  archive %lld MB\n", pack, pack / baseline,
                packPeak, QFile(archive).size() >> 20);
    std::printf("extract: %.2f s  ratio %.2f  peak memory %ld MB\n", extract, extract / baseline, extractPeak);
    const bool ok = pack / baseline <= 1.2 && extract / baseline <= 1.2;
    std::printf("%s\n", ok ? "within 1.2x" : "ABOVE 1.2x");
    return ok ? 0 : 1;
}
