// Delimited text of 1,000,000 rows by 20 numeric columns (by default):
//  - import: ImportDelimitedTextFile against the table engine appending the
//    same values from memory into the same table layout (the key and 20
//    doubles of 2 decimals);
//  - export: ExportTableToText (comma mode) against one pass over the same
//    table reading the 20 fields and formatting them with std::to_chars
//    into a buffer.
// Both are measured in the same run, best of three each.
//   build/bench/delimited_io_bench [records]   (writes into $TMPDIR)
#include "core/startup_state.h"
#include "core/text_format.h"
#include "data/variable_info.h"
#include "io/delimited_import.h"
#include "io/text_export.h"
#include "platform/xbase/table.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QDir>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kFields = 20;

double valueAt(std::uint32_t row, int field)
{
    return static_cast<double>((row * 7919u + static_cast<unsigned>(field) * 104729u) % 1000000u) / 100.0;
}

void writeText(const std::string &path, std::uint32_t records)
{
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (int f = 1; f <= kFields; ++f)
        line += (f > 1 ? ",F" : "F") + std::to_string(f);
    out << line << "\r\n";
    char buffer[32];
    for (std::uint32_t r = 0; r < records; ++r) {
        line.clear();
        for (int f = 0; f < kFields; ++f) {
            if (f)
                line += ',';
            const auto res = std::to_chars(buffer, buffer + sizeof buffer, valueAt(r, f), std::chars_format::fixed, 2);
            line.append(buffer, res.ptr);
        }
        out << line << "\r\n";
    }
}

// The same layout the import makes: the key and 20 doubles of 2 decimals.
void appendFromMemory(const std::string &path, std::uint32_t records)
{
    xbase::Table::create(path, "R3C_N0,C,12,0,NULL;" + doubleFieldDefinitions(kFields, "10,2"));
    xbase::Table t;
    t.open(path);
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        t.setText(0, RandomRecordKey().toStdString());
        for (int f = 0; f < kFields; ++f)
            t.setNumber(f + 1, valueAt(r, f));
        t.post();
    }
    t.close();
}

std::size_t formatPass(xbase::Table &t)
{
    std::string buffer;
    std::size_t total = 0;
    char digits[64];
    for (t.first(); !t.eof(); t.next()) {
        for (int f = 1; f <= kFields; ++f) {
            double x = 0;
            if (t.getNumber(f, x)) {
                const auto r = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, 2);
                buffer.append(digits, r.ptr);
            }
            buffer += ',';
        }
        buffer += "\r\n";
        if (buffer.size() > (1u << 20)) {
            total += buffer.size();
            buffer.clear();
        }
    }
    return total + buffer.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("delimited-bench");
    startStateIn(dir);

    const std::string text = dir + "/data.csv";
    std::printf("records: %u, numeric columns: %d\n", records, kFields);
    std::printf("writing the text: %.2f s\n", seconds([&] { writeText(text, records); }));

    const QString target = QString::fromStdString(dir + "/imported");
    const double import = best([&] { ImportDelimitedTextFile(QString::fromStdString(text), target); });
    const double append = best([&] { appendFromMemory(dir + "/memory.dbf", records); });
    std::printf("import: %.2f s, appending from memory: %.2f s, ratio %.2f (goal <= 2)\n", import, append,
                import / append);

    xbase::Table table;
    table.open((target + ".dbf").toStdString());
    VarInfoList.clear();
    describeFields(table);
    const QString out = QString::fromStdString(dir + "/out.csv");
    const double exportTime = best([&] { ExportTableToText(table, VarInfoList, out, 0, false, false); });
    std::size_t bytes = 0;
    const double pass = best([&] { bytes = formatPass(table); });
    std::printf("export: %.2f s, formatting pass: %.2f s (%zu bytes), ratio %.2f (goal <= 2)\n", exportTime, pass,
                bytes, exportTime / pass);
    table.close();
    FinaliseStartupState();
    std::filesystem::remove_all(dir);
    return 0;
}
