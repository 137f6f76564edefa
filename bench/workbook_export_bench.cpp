// The workbook export of 1,000,000 cases x 20 doubles (ExportTableToSpreadsheet:
// reading the table, typing the cells, writing through a temporary file)
// against libxlsxwriter writing the same numbers from memory in its
// constant-memory mode (goal <= 1.5).
//   build/bench/workbook_export_bench [records]   (writes into $TMPDIR)
#include "core/startup_state.h"
#include "data/variable_info.h"
#include "io/spreadsheet_export.h"
#include "platform/xbase/table.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QCoreApplication>

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kFields = 20;

// Yields 0.00 to 9999.99 in steps of 0.01, which suits both the 10,2 fields and the "0.00" cell
// format. Row 3, field 0 gives 23757, so 237.57. Large rows wrap in unsigned arithmetic,
// identically for the table and the baseline.
double valueAt(std::uint32_t r, int f)
{
    return static_cast<double>((r * 7919u + static_cast<unsigned>(f) * 104729u) % 1000000u) / 100.0;
}

// Puts a text key in field 0 and the doubles in fields 1 to 20. The key field is 12 wide, so "KEY"
// leaves room for nine digits.
void makeTable(const std::string &path, std::uint32_t records)
{
    xbase::Table::create(path, "R3C_N0,C,12,0,NULL;" + doubleFieldDefinitions(kFields, "10,2"));
    xbase::Table t;
    t.open(path);
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        t.setText(0, "KEY" + std::to_string(r));
        for (int f = 0; f < kFields; ++f)
            t.setNumber(f + 1, valueAt(r, f));
        t.post();
    }
    t.close();
}

// In constant-memory mode libxlsxwriter keeps only the current row and sends finished ones to a
// temporary file, so the cells must be written in rising row order.
void writeFromMemory(const std::string &path, const std::string &tmpdir, std::uint32_t records)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // The option takes a pointer to modifiable characters, hence the copy. It must stay alive
    // until workbook_close.
    std::string tmp = tmpdir;
    options.tmpdir = tmp.data();
    lxw_workbook *book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Notarium");
    lxw_format *format = workbook_add_format(book);
    format_set_num_format(format, "0.00");
    for (int f = 0; f < kFields; ++f)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(f), ("F" + std::to_string(f + 1)).c_str(), nullptr);
    // Row 0 holds the names, so record r goes to row r + 1. A worksheet has 1,048,576 rows, which
    // leaves room for 1,048,575 records.
    for (std::uint32_t r = 0; r < records; ++r)
        for (int f = 0; f < kFields; ++f)
            worksheet_write_number(sheet, r + 1, static_cast<lxw_col_t>(f), valueAt(r, f), format);
    // Assembles the final file from the temporary data and frees the workbook, so it belongs
    // inside the timed work.
    workbook_close(book);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::uint32_t records = countArgument(argc, argv, 1000000u);
    const std::string dir = scratchFolder("workbook-export-bench");
    startStateIn(dir);
    const std::string table = dir + "/data.dbf";
    // Built before any timing, so the export figure does not include filling the table.
    makeTable(table, records);
    xbase::Table t;
    t.open(table);
    VarInfoList.clear();
    describeFields(t, 2);

    const QString out = QString::fromStdString(dir + "/out.xlsx");
    // The results come back in the order of the two lambdas: times[0] is the export and times[1]
    // the baseline.
    const auto times = bestInterleaved(
        3, [&] { ExportTableToSpreadsheet(t, out); },
        [&] { writeFromMemory(dir + "/memory.xlsx", dir, records); });
    std::printf("cases: %u x %d doubles\n  export       %.2f s\n  from memory  %.2f s\n  ratio %.2f (goal <= 1.5)\n",
                records, kFields, times[0], times[1], times[0] / times[1]);
    t.close();
    FinaliseStartupState();
    std::filesystem::remove_all(dir);
    return 0;
}
