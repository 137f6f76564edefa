// Speed of the Stata import: ConvertStataToDataFile of 1,000,000
// observations x 20 doubles (by default) against the table engine appending
// the same values from memory into the same layout (the key and 20 doubles
// of 2 decimals), best of three each (goal <= 1.5).
//   build/bench/stata_import_bench [observations]   (writes into $TMPDIR)
#include "bench_fixture.h"
#include "bench_timing.h"

#include "core/interaction.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "io/stata_import.h"
#include "platform/xbase/table.h"

#include <readstat.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Column count shared by the Stata writer and the in-memory baseline, so both store the same
// amount of data per row.
constexpr int kColumns = 20;

// Repeatable values from 0.00 to 9999.99 with two decimals, which fit the DOUBLE,10,2 fields of
// the baseline. Row 200, column 1 gives 1583800 + 104729 = 1688529, modulo 1000000 is 688529, so
// 6885.29.
double valueAt(long row, int column)
{
    return double((row * 7919L + column * 104729L) % 1000000L) / 100.0;
}

// Callback through which ReadStat hands over its output. ctx is the FILE pointer given to
// readstat_begin_writing_dta; the count returned falls below len when the disk write fails.
ssize_t toFile(const void *data, size_t len, void *ctx)
{
    return static_cast<ssize_t>(std::fwrite(data, 1, len, static_cast<FILE *>(ctx)));
}

// Writes the source file row by row, so only one observation is held at a time. A failed start
// skips the rows and the closing call, but the writer and the file are released on either path.
bool writeDoubles(const std::string &path, long rows)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, toFile);
    readstat_writer_set_file_format_version(w, 118);
    std::vector<readstat_variable_t *> vars;
    for (int c = 0; c < kColumns; ++c)
        vars.push_back(readstat_add_variable(w, ("v" + std::to_string(c + 1)).c_str(), READSTAT_TYPE_DOUBLE, 0));
    // The row count is announced before any row is written, so the loop below has to deliver
    // exactly that many.
    bool ok = readstat_begin_writing_dta(w, f, rows) == READSTAT_OK;
    for (long r = 0; ok && r < rows; ++r) {
        readstat_begin_row(w);
        for (int c = 0; c < kColumns; ++c)
            readstat_insert_double_value(w, vars[static_cast<std::size_t>(c)], valueAt(r, c));
        readstat_end_row(w);
    }
    ok = ok && readstat_end_writing(w) == READSTAT_OK;
    readstat_writer_free(w);
    std::fclose(f);
    return ok;
}

// The layout the import makes: the key and 20 doubles of 2 decimals.
void appendFromMemory(const std::string &path, long rows)
{
    // The key takes field 0, which moves the doubles to fields 1 to 20; this is why setNumber
    // below is given c + 1.
    std::string defs = "R3C_N0,C,12,0,NULL;";
    for (int c = 1; c <= kColumns; ++c)
        defs += "V" + std::to_string(c) + ",DOUBLE,10,2,NULL;";
    xbase::Table::create(path, defs);
    xbase::Table t;
    t.open(path);
    for (long r = 0; r < rows; ++r) {
        t.append();
        // A fresh key is made for each record, so the baseline pays for generating keys as well as
        // for storing them.
        t.setText(0, RandomRecordKey().toStdString());
        for (int c = 0; c < kColumns; ++c)
            t.setNumber(c + 1, valueAt(r, c));
        t.post();
    }
    t.close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the first conversion, so that no timed run waits for an answer from a user.
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000L;
    const std::string dir = scratchFolder("stata-import-bench");
    startStateIn(dir);

    const std::string dta = dir + "/doubles.dta";
    if (!writeDoubles(dta, rows)) {
        std::fprintf(stderr, "cannot write the Stata file\n");
        return 1;
    }
    const QString target = QString::fromStdString(dir + "/imported");
    bool ok = true;
    // The conversion stands to the left of &&, so it runs each time even after an earlier failure,
    // while one failed run keeps ok false to the end.
    const double import = best([&] { ok = ConvertStataToDataFile(QString::fromStdString(dta), target) && ok; });
    const double append = best([&] { appendFromMemory(dir + "/memory.dbf", rows); });
    std::printf("%ld observations x %d doubles: import %.2f s, appending from memory %.2f s, ratio %.2f "
                "(goal <= 1.5)%s\n",
                rows, kColumns, import, append, import / append, ok ? "" : "  IMPORT FAILED");
    // The state was started in the scratch folder, so it is finalised before that folder is
    // deleted.
    FinaliseStartupState();
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
