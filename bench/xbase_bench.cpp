// Speed of the xBase engine, each figure a ratio to a baseline measured in
// the same run:
//  1. a pass reading 20 numeric fields of every record, against reading the
//     same file sequentially with read(): B (double) and N (text) fields;
//  2. building the order on a numeric key, against std::sort of the keys;
//  3. peak memory against the size of the file plus the order.
#include "platform/xbase/table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

template <typename F>
double best(int runs, F f)
{
    double t = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto a = Clock::now();
        f();
        t = std::min(t, seconds(a, Clock::now()));
    }
    return t;
}

void makeTable(const std::string &path, const char *type, uint32_t records)
{
    std::string defs;
    for (int f = 1; f <= 20; ++f)
        defs += "F" + std::to_string(f) + "," + type + ";";
    xbase::Table::create(path, defs);
    xbase::Table t;
    t.open(path);
    uint64_t seed = 42;
    for (uint32_t r = 0; r < records; ++r) {
        t.append();
        for (int f = 0; f < 20; ++f) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            t.setNumber(f, static_cast<double>(seed >> 40) / 1000.0);
        }
        t.post();
    }
    t.close();
}

double rawRead(const std::string &path)
{
    // One page-aligned buffer for every file. A buffer from malloc starts
    // 16 bytes into a page when it is mapped fresh and elsewhere when it
    // comes from the heap; the kernel's copy out of page-aligned cache pages
    // into the former runs 3-6 times slower (4K aliasing), which made the
    // baseline depend on what had been allocated before.
    static const std::span<char> buf(static_cast<char *>(std::aligned_alloc(4096, 1 << 20)), 1 << 20);
    long sum = 0;
    const double t = best(3, [&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0)
            sum += buf[static_cast<std::size_t>(n) - 1];
        ::close(fd);
    });
    if (sum == 42)
        std::printf(" ");
    return t;
}

double pass(const std::string &path)
{
    xbase::Table t;
    t.open(path, true);
    double sum = 0;
    const double time = best(3, [&] {
        for (t.first(); !t.eof(); t.next())
            for (int f = 0; f < 20; ++f) {
                double v;
                if (t.getNumber(f, v))
                    sum += v;
            }
    });
    if (sum == 42)
        std::printf(" ");
    return time;
}

long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double currentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

} // namespace

int main(int argc, char **argv)
{
    const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 1000000u;
    std::string templ = (std::filesystem::temp_directory_path() / "xbase-bench-XXXXXX").string();
    const std::string dir = ::mkdtemp(templ.data());
    const std::string bPath = dir + "/b.dbf", nPath = dir + "/n.dbf";
    std::printf("records: %u\n", records);

    auto a = Clock::now();
    makeTable(bPath, "DOUBLE,8,3", records);
    std::printf("writing %u records of 20 B fields: %.2f s\n", records, seconds(a, Clock::now()));
    a = Clock::now();
    makeTable(nPath, "N,12,3", records);
    std::printf("writing %u records of 20 N fields: %.2f s\n", records, seconds(a, Clock::now()));

    for (const auto &[path, name, target] : {std::tuple{bPath, "B", 2.0}, std::tuple{nPath, "N", 4.0}}) {
        const double raw = rawRead(path), engine = pass(path);
        std::printf("1. pass over 20 %s fields: %.3f s, raw read %.3f s, ratio %.2f (target %.0f)\n", name, engine,
                    raw, engine / raw, target);
    }

    {
        xbase::Table t;
        t.open(bPath, true);
        std::vector<double> keys;
        keys.reserve(records);
        for (t.first(); !t.eof(); t.next())
            keys.push_back(*t.getNumber(0));
        const double sortTime = best(3, [&] {
            std::vector<double> copy = keys;
            std::sort(copy.begin(), copy.end());
        });
        const double orderTime = best(3, [&] {
            if (!t.setOrder("F1").empty())
                std::abort();
        });
        std::printf("2. order on a numeric key: %.3f s, std::sort %.3f s, ratio %.2f (target 3)\n", orderTime,
                    sortTime, orderTime / sortTime);

    }
    {
        // Peak memory of a fresh process that walks the table and builds the
        // order: the mapped file pages, the order, the program itself.
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const double baseMb = currentMegabytes();
            xbase::Table t;
            t.open(bPath, true);
            double sum = 0, v;
            for (t.first(); !t.eof(); t.next())
                for (int f = 0; f < 20; ++f)
                    if (t.getNumber(f, v))
                        sum += v;
            if (!t.setOrder("F1").empty())
                std::abort();
            const double fileMb = static_cast<double>(std::filesystem::file_size(bPath)) / 1048576.0;
            // The order keeps a key, two flags and an entry per record; while it
            // sorts, (key, record) pairs of 16 bytes come and go.
            const double orderMb = records * (8.0 + 1 + 1 + 4) / 1048576.0;
            const double peakMb = static_cast<double>(peakKilobytes()) / 1024.0 - baseMb;
            std::printf("3. peak memory above the program's own %.0f MB: %.0f MB; file %.0f MB + order %.0f MB = "
                        "%.0f MB; ratio %.2f (target 1)\n",
                        baseMb, peakMb, fileMb, orderMb, fileMb + orderMb, peakMb / (fileMb + orderMb));
            std::fflush(stdout);
            std::_Exit(sum == 42 ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
