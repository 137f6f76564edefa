// Speed of the Stata reader, each figure a ratio to a baseline measured in
// the same run (files made with ReadStat's writer in $TMPDIR):
//  1. every value of 1,000,000 observations x 20 doubles through First,
//     ReadVarAsFloat and Next, against decoding the same bytes from the
//     mapped data section in a plain loop (goal <= 3);
//  2. opening a file whose long-string section holds 100,000 GSOs, against
//     reading its bytes once (goal <= 2).
//   build/bench/stata_read_bench [observations]
#include "bench_timing.h"

#include "io/stata_obj.h"

#include "core/interaction.h"

#include <readstat.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Output callback for ReadStat, with the open FILE passed as ctx. It returns the bytes really
// written, so a short write is visible to the library.
ssize_t toFile(const void *data, size_t len, void *ctx)
{
    return static_cast<ssize_t>(std::fwrite(data, 1, len, static_cast<FILE *>(ctx)));
}

// Fills the cells with multiples of 0.5, from 0 up to 999 + 19 * 0.5 = 1008.5 for 20 columns. Such
// values and their sums are exact in binary at this size, which lets main compare the two totals
// with == instead of a tolerance.
bool writeDoubles(const QString &path, long rows, int columns)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, toFile);
    readstat_writer_set_file_format_version(w, 118);
    std::vector<readstat_variable_t *> vars;
    for (int c = 0; c < columns; ++c)
        vars.push_back(readstat_add_variable(w, ("v" + std::to_string(c)).c_str(), READSTAT_TYPE_DOUBLE, 0));
    bool ok = readstat_begin_writing_dta(w, f, rows) == READSTAT_OK;
    for (long r = 0; ok && r < rows; ++r) {
        readstat_begin_row(w);
        for (int c = 0; c < columns; ++c)
            readstat_insert_double_value(w, vars[static_cast<std::size_t>(c)], double(r % 1000) + c * 0.5);
        readstat_end_row(w);
    }
    ok = ok && readstat_end_writing(w) == READSTAT_OK;
    readstat_writer_free(w);
    std::fclose(f);
    return ok;
}

// Makes one string reference per row. The row number inside the text keeps the strings distinct,
// and the 80 added characters give each some bulk. The references are registered before writing
// begins; the rows then store only the reference, not the text.
bool writeLongStrings(const QString &path, long rows)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, toFile);
    readstat_writer_set_file_format_version(w, 118);
    readstat_variable_t *v = readstat_add_variable(w, "note", READSTAT_TYPE_STRING_REF, 0);
    std::vector<readstat_string_ref_t *> refs;
    for (long r = 0; r < rows; ++r)
        refs.push_back(readstat_add_string_ref(w, ("text of observation " + std::to_string(r) + std::string(80, 'x')).c_str()));
    bool ok = readstat_begin_writing_dta(w, f, rows) == READSTAT_OK;
    for (long r = 0; ok && r < rows; ++r) {
        readstat_begin_row(w);
        readstat_insert_string_ref(w, v, refs[static_cast<std::size_t>(r)]);
        readstat_end_row(w);
    }
    ok = ok && readstat_end_writing(w) == READSTAT_OK;
    readstat_writer_free(w);
    std::fclose(f);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int columns = 20;
    QTemporaryDir dir;
    const QString doubles = dir.filePath("doubles.dta");
    const QString strls = dir.filePath("strls.dta");
    // The argument changes only the file of doubles; the long-string file has 100,000 rows
    // whatever the argument is. If the first file fails, the second is not attempted.
    if (!writeDoubles(doubles, rows, columns) || !writeLongStrings(strls, 100000)) {
        std::fprintf(stderr, "cannot write the files\n");
        return 1;
    }

    // 1. Reading every value.
    double sumObject = 0, sumPlain = 0;
    // Opened once, outside the timed part, so the first ratio covers reading values and not
    // parsing the header.
    TStataObj s;
    if (!s.OpenStataFile(doubles))
        return 1;
    // Best of three runs each, so that neither pays alone for the first
    // touch of the mapped pages.
    double tObject = 1e9, tPlain = 1e9;
    for (int run = 0; run < 3; ++run) {
        // Cleared in each run, so the total left at the end is that of a single pass and can be
        // compared with sumPlain.
        sumObject = 0;
        tObject = std::min(tObject, seconds([&] {
            for (s.First(); !s.StataEof; s.Next())
                for (int v = 0; v < columns; ++v)
                    sumObject += s.ReadVarAsFloat(v, false);
        }));
    }
    // This object owns the mapping, so it has to outlive the plain loops that read through map.
    QFile raw(doubles);
    raw.open(QIODevice::ReadOnly);
    const uchar *map = raw.map(0, raw.size());
    // Wraps the mapped bytes without copying them. Only the first 1 << 20 bytes (1 MiB) are
    // searched for the tag, and the minimum keeps the view inside the mapping when the file is
    // smaller.
    const QByteArray head = QByteArray::fromRawData(reinterpret_cast<const char *>(map), int(std::min<qint64>(raw.size(), 1 << 20)));
    // The 6 is the length of the tag itself, so data is the offset of the first value of the first
    // observation.
    const qsizetype data = head.indexOf("<data>") + 6;
    for (int run = 0; run < 3; ++run) {
        sumPlain = 0;
        tPlain = std::min(tPlain, seconds([&] {
            const uchar *p = map + data;
            // The rows lie one after another without padding, so a single pointer moving 8 bytes
            // per value crosses the section: 20 doubles make 160 bytes per observation.
            for (long r = 0; r < rows; ++r)
                for (int v = 0; v < columns; ++v, p += 8) {
                    double x;
                    // Copied rather than read through a double pointer because the data section
                    // need not start at a multiple of 8. The bytes are taken in the machine's own
                    // order.
                    std::memcpy(&x, p, 8);
                    // Stata keeps its missing codes for doubles at 2^1023 and above, and these
                    // become -1.66e308. The generated values never reach that range; the test is
                    // there so that the baseline also pays for a check on each value.
                    sumPlain += (std::isfinite(x) && x < 0x1p1023) ? x : -1.66e308;
                }
        }));
    }
    std::printf("read %ld x %d doubles: object %.3f s, plain loop %.3f s, ratio %.2f (goal <= 3)%s\n", rows, columns,
                tObject, tPlain, tObject / tPlain, sumObject == sumPlain ? "" : "  SUMS DIFFER");

    // 2. Opening 100,000 GSOs.
    const double tOpen = seconds([&] {
        // The object lives inside the timed lambda, so releasing it counts as part of the opening
        // time. Unlike the first figure, this one comes from a single run.
        TStataObj t;
        if (!t.OpenStataFile(strls))
            std::fprintf(stderr, "cannot open the long strings\n");
    });
    qint64 bytes = 0;
    unsigned sum = 0;
    const double tBytes = seconds([&] {
        QFile f(strls);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        bytes = all.size();
        // Touches every byte once. The sum is printed below, reduced to its lowest bit, so that
        // the loop has a visible result and cannot be optimised away.
        for (char c : all)
            sum += static_cast<unsigned char>(c);
    });
    std::printf("open 100,000 GSOs (%lld bytes): %.3f s, reading the bytes once %.3f s, ratio %.2f (goal <= 2) [%u]\n",
                static_cast<long long>(bytes), tOpen, tBytes, tOpen / tBytes, sum & 1);
    return 0;
}
