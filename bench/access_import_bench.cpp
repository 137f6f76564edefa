// Speed of the Access import: ImportAccessTable of a Jet 4 table of 200,000
// rows x 20 columns (by default) against libmdb fetching the same rows with
// every column bound (what mdb-export does), interleaved, best of three
// each (goal <= 2). Two shares of the import are shown beside it: the
// reader decoding every row, and the writer of new data files given the
// same values from memory.
//
// Nothing on Debian writes .mdb files: tests/fixtures/access/
// grow_fruit_table.py grows the Fruit table of fruit.mdb.gz (same folder)
// to 20 columns (a text, ten Long Integer, eight Double, one Date/Time)
// and the rows asked for. With mdb-export on the PATH (package mdbtools) the script checks every
// value of the file it wrote against it first.
//   build/bench/access_import_bench [rows]   (writes into $TMPDIR)
#include "bench_fixture.h"
#include "bench_timing.h"

#include "core/interaction.h"
#include "io/access_reader.h"
#include "io/new_data_file.h"
#include "platform/xbase/table.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <mdbtools.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Rows libmdb fetches from the table with every column bound to a buffer.
long fetchAll(const std::string &path, const char *table)
{
    MdbHandle *mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE))
        return -1;
    MdbTableDef *def = mdb_read_table_by_name(mdb, const_cast<char *>(table), MDB_TABLE);
    long rows = -1;
    if (def && mdb_read_columns(def)) {
        mdb_rewind_table(def);
        std::vector<std::vector<char>> buffers(def->num_cols, std::vector<char>(MDB_BIND_SIZE));
        std::vector<int> lengths(def->num_cols);
        for (unsigned int i = 0; i < def->num_cols; ++i)
            mdb_bind_column(def, static_cast<int>(i) + 1, buffers[i].data(), &lengths[i]);
        rows = 0;
        while (mdb_fetch_row(def))
            ++rows;
    }
    if (def)
        mdb_free_tabledef(def);
    mdb_close(mdb);
    return rows;
}

// The table's values held in memory: the text, then 19 numbers a row
// (NaN for NULL).
struct MemoryRows
{
    std::vector<std::string> texts;
    std::vector<double> numbers;
};

MemoryRows loadRows(const std::string &path)
{
    MemoryRows rows;
    AccessDatabase db;
    QString reason;
    if (!db.open(QString::fromStdString(path), reason))
        return rows;
    db.readRows(QStringLiteral("Fruit"),
                [&rows](const std::vector<AccessValue> &row) {
                    rows.texts.push_back(row[0].text.toStdString());
                    for (std::size_t i = 1; i < row.size(); ++i)
                        rows.numbers.push_back(row[i].kind == AccessValue::Kind::Null ? std::nan("") : row[i].number);
                    return true;
                },
                reason);
    return rows;
}

// The writer of new data files given the same layout and values from
// memory: the part of the import no reader can make faster.
void writeFromMemory(const QString &target, const MemoryRows &rows)
{
    std::vector<NewVariable> variables(20);
    variables[0].name = QStringLiteral("FRUIT");
    variables[0].kind = NewFieldKind::Text;
    variables[0].width = 50;
    for (int i = 1; i < 20; ++i) {
        variables[static_cast<std::size_t>(i)].name = QStringLiteral("V%1").arg(i);
        variables[static_cast<std::size_t>(i)].kind =
            i <= 10 ? NewFieldKind::Integer : i <= 18 ? NewFieldKind::Double : NewFieldKind::Date;
        variables[static_cast<std::size_t>(i)].decimals = 2;
    }
    NewDataFileWriter writer(target);
    writer.create(variables);
    const double epoch = xbase::dayNumber(1899, 12, 30);
    for (std::size_t r = 0; r < rows.texts.size(); ++r) {
        writer.beginRecord();
        writer.setText(0, rows.texts[r]);
        for (int i = 1; i < 20; ++i) {
            const double v = rows.numbers[r * 19 + static_cast<std::size_t>(i - 1)];
            if (std::isnan(v))
                writer.setNull(i);
            else if (i == 19)
                writer.setDate(i, epoch + v);
            else
                writer.setNumber(i, v);
        }
        writer.postRecord();
    }
    writer.finish();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    const std::uint32_t rows = countArgument(argc, argv, 200'000);
    const std::string dir = scratchFolder("access-import-bench");
    startStateIn(dir);

    const std::string database = dir + "/fruit.mdb";
    QStringList arguments = {QStringLiteral(ACCESS_BENCH_GENERATOR), QStringLiteral(ACCESS_BENCH_SOURCE),
                             QString::fromStdString(database), QString::number(rows)};
    const bool check = !QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty();
    if (check)
        arguments.append(QStringLiteral("--check"));
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(QStringLiteral("python3"), arguments);
    if (!generator.waitForFinished(-1) || generator.exitStatus() != QProcess::NormalExit || generator.exitCode() != 0) {
        std::fprintf(stderr, "the generator failed\n");
        std::filesystem::remove_all(dir);
        return 1;
    }
    if (!check)
        std::printf("(mdb-export not found: the generated file is not checked)\n");

    const QString target = QString::fromStdString(dir + "/imported");
    AccessImportResult result;
    long fetched = 0;
    std::int64_t decoded = 0;
    const MemoryRows memory = loadRows(database);
    const QString memoryTarget = QString::fromStdString(dir + "/from_memory");
    const auto t = bestInterleaved(
        3,
        [&] {
            result = ImportAccessTable(QString::fromStdString(database), QStringLiteral("Fruit"), target);
        },
        [&] { fetched = fetchAll(database, "Fruit"); },
        [&] {
            // The reader's share: every row decoded, nothing written.
            AccessDatabase db;
            QString reason;
            decoded = 0;
            if (db.open(QString::fromStdString(database), reason))
                db.readRows(QStringLiteral("Fruit"), [&](const std::vector<AccessValue> &) { return ++decoded, true; },
                            reason);
        },
        [&] { writeFromMemory(memoryTarget, memory); });
    const bool ok = result.ok && result.records == rows && fetched == static_cast<long>(rows);
    std::printf("Access table of %u rows x 20 columns (%.1f MB)\n", rows,
                static_cast<double>(std::filesystem::file_size(database)) / 1e6);
    std::printf("  ImportAccessTable     %.3f s (%lld records)\n  libmdb fetching rows  %.3f s (%ld rows)\n"
                "  ratio %.2f (goal <= 2)%s\n",
                t[0], static_cast<long long>(result.records), t[1], fetched, t[0] / t[1],
                ok ? "" : "  IMPORT FAILED");
    std::printf("  of the import: AccessDatabase::readRows alone %.3f s (%lld rows),\n"
                "                 the data file writer given the values from memory %.3f s\n",
                t[2], static_cast<long long>(decoded), t[3]);
    if (!result.ok)
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
    FinaliseStartupState();
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
