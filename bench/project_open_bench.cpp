// Opening data near disk speed: the conversion of a loose table, packing and
// extracting its project, and the first open and the reopen through to the
// painted data window, each against baselines measured in the same run on
// the same file:
//   (a) conversion's record copy      <= 1.5 x a raw sequential copy of the table's bytes
//   (b) packing the project           <= 1.2 x libdeflate level-1 compression of the table in memory
//   (c) extracting it                 <= 1.3 x libdeflate decompression of it in memory
//   (d) first open of the loose table <= 2.5 x (raw copy + compression)
//   (e) reopen of the packed project  <= 2   x (decompression + a read pass of the table's bytes)
// The table has 20 numeric variables: B doubles, or with "N" as the second
// argument N(12,2) texts. Exits 1 when a goal is missed.
//
//   build/bench/project_open_bench [records] [B|N]   (default 1,000,000 B; files in $TMPDIR)
#include "bench_fixture.h"
#include "bench_timing.h"
#include "core/interaction.h"
#include "core/project_state.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "data/project_archive.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "ui/data/data_form.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string makeLooseTable(const std::string &path, std::uint32_t n, bool text)
{
    std::string definitions = "ID,CHAR,10";
    for (int f = 1; f <= 20; ++f)
        definitions += ";V" + std::to_string(f) + (text ? ",NUMERIC,12,2" : ",DOUBLE,8,2,NULL");
    xbase::Table::create(path, definitions);
    xbase::Table t;
    t.open(path);
    std::uint64_t seed = 42;
    for (std::uint32_t r = 1; r <= n; ++r) {
        t.append();
        t.setText(0, "K" + std::to_string(r));
        for (int f = 1; f <= 20; ++f) {
            const std::uint64_t x = nextRandom(seed) >> 33;
            // Every thousandth value is the old missing code of a double.
            if (!text && x % 1000 == 0)
                t.setNumber(f, SystemMissingValue);
            else
                t.setNumber(f, double(x % 10000000) / 100.0);
        }
        t.post();
    }
    t.close();
    return path;
}

// The file's bytes, mapped read-only.
struct Mapped
{
    explicit Mapped(const std::string &path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st;
        ::fstat(fd, &st);
        size = std::size_t(st.st_size);
        data = static_cast<const char *>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
        ::close(fd);
    }
    ~Mapped() { ::munmap(const_cast<char *>(data), size); }
    const char *data;
    std::size_t size;
};

void rawCopy(const std::string &from, const std::string &to)
{
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n <= 0)
            break;
        if (::write(out, block.data(), std::size_t(n)) != n)
            break;
    }
    ::close(in);
    ::close(out);
}

std::size_t readPass(const std::string &path)
{
    const int in = ::open(path.c_str(), O_RDONLY);
    std::vector<char> block(1 << 20);
    std::size_t sum = 0;
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n <= 0)
            break;
        sum += std::size_t(block[std::size_t(n) - 1]);
    }
    ::close(in);
    return sum;
}

void removeProject(const QString &kprj)
{
    QFile::remove(kprj);
    QFile::remove(kprj + ".bak");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::uint32_t n = countArgument(argc, argv, 1000000u);
    const bool text = argc > 2 && argv[2][0] == 'N';

    const std::string dir = scratchFolder("project_open_bench");
    startStateIn(dir);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    ShellHooks.updateMenus = [] {};
    ShellHooks.showDataWindow = [] {};

    const QString loose = QString::fromStdString(dir + "/loose/");
    QDir().mkpath(loose);
    std::printf("making a loose table of %u records x 20 %s...\n", n, text ? "N(12,2) texts" : "B doubles");
    const std::string loosePath = makeLooseTable((loose + "Big.dbf").toStdString(), n, text);
    const QString kprj = loose + "Big.kprj";

    // The converted table: the member the other jobs pack and extract.
    const QString convertedFolder = QString::fromStdString(dir + "/converted/");
    QDir().mkpath(convertedFolder);
    const std::string converted = (convertedFolder + "NtrProj.dbf").toStdString();
    std::string definitions = "ID,NVARCHAR,10";
    for (int f = 1; f <= 20; ++f)
        definitions += ";V" + std::to_string(f) + ",DOUBLE,8,2,NULL";
    xbase::Table::ConversionRules rules;
    rules.floatMissing = SystemMissingValue;
    rules.integerMissing = IntegerMissingValue;
    rules.blobPrefix = "IMG=";
    auto convert = [&] {
        xbase::Table old;
        old.open(loosePath, true);
        xbase::Table::convertInto(old, converted, definitions, rules);
    };
    convert();
    QFile(convertedFolder + "NtrProj.str").open(QIODevice::WriteOnly);

    const Mapped table(converted);
    std::vector<char> packed(libdeflate_deflate_compress_bound(nullptr, table.size));
    std::vector<char> unpacked(table.size);
    std::size_t packedSize = 0;
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(1);
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    const std::string copyPath = dir + "/copy.bin";
    const QString archive = QString::fromStdString(dir + "/Bench.kprj");
    const QString out = QString::fromStdString(dir + "/out/");

    TDataForm form;
    form.resize(1000, 700);
    form.show();
    DataSet &data = TheDataSet();
    auto openAndPaint = [&](const QString &name) {
        if (!data.OpenDataFile(name))
            std::fprintf(stderr, "cannot open %s\n", qPrintable(name));
        const QPixmap shot = form.grab();
        (void)shot;
    };

    // Removing what a job made (the extracted folder, the open project) is
    // no part of the job: those jobs time themselves without it.
    double extraction = 1e300, firstOpen = 1e300, reopen = 1e300;
    auto timed = [](double &bestSoFar, auto &&job) { bestSoFar = std::min(bestSoFar, seconds(job)); };
    const auto t = bestInterleaved(
        3, [&] { rawCopy(loosePath, copyPath); },
        [&] { packedSize = libdeflate_deflate_compress(compressor, table.data, table.size, packed.data(), packed.size()); },
        [&] {
            libdeflate_deflate_decompress(decompressor, packed.data(), packedSize, unpacked.data(), unpacked.size(),
                                          nullptr);
        },
        [&] { readPass(converted); }, convert,
        [&] { project::PackMembers(convertedFolder, project::SavedMembers(), archive, QString()); },
        [&] {
            timed(extraction, [&] {
                const QString staging = project::StageProjectArchive(archive, out, std::nullopt);
                project::CommitStagedProject(staging, out);
            });
            QDir(out).removeRecursively();
        },
        [&] {
            removeProject(kprj);
            timed(firstOpen, [&] { openAndPaint(QString::fromStdString(loosePath)); });
            data.CloseDataFile();
        },
        [&] {
            timed(reopen, [&] { openAndPaint(kprj); });
            data.CloseDataFile();
        });
    const double copy = t[0], compress = t[1], decompress = t[2], read = t[3];
    struct Goal
    {
        const char *job;
        double seconds;
        double baseline;
        double limit;
    };
    const Goal goals[] = {
        {"(a) record copy vs raw copy", t[4], copy, 1.5},
        {"(b) packing vs compression", t[5], compress, 1.2},
        {"(c) extraction vs decompression", extraction, decompress, 1.3},
        {"(d) first open vs copy + compression", firstOpen, copy + compress, 2.5},
        {"(e) reopen vs decompression + read pass", reopen, decompress + read, 2.0},
    };
    std::printf("table %.0f MB, deflated %.0f MB\n", table.size / 1048576.0, packedSize / 1048576.0);
    std::printf("baselines: raw copy %.3f s, compression %.3f s, decompression %.3f s, read pass %.3f s\n", copy,
                compress, decompress, read);
    bool ok = true;
    for (const Goal &g : goals) {
        const double ratio = g.seconds / g.baseline;
        ok = ok && ratio <= g.limit;
        std::printf("%-42s %7.3f s  ratio %.2f (goal <= %.1f)%s\n", g.job, g.seconds, ratio, g.limit,
                    ratio <= g.limit ? "" : "  MISSED");
    }
    // Nothing of the conversion stays in the temporary folder.
    const QStringList left = QDir(TempFolder).entryList(QDir::Files | QDir::Hidden);
    if (!left.isEmpty()) {
        std::printf("left in the temporary folder: %s\n", qPrintable(left.join(", ")));
        ok = false;
    }

    libdeflate_free_compressor(compressor);
    libdeflate_free_decompressor(decompressor);
    FinaliseStartupState();
    QDir(QString::fromStdString(dir)).removeRecursively();
    return ok ? 0 : 1;
}
