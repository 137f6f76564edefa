// Loading a workbook of 200,000 rows x 20 numbers (ReadWorkbookFile: every
// part streamed, every cell typed and stored) against one QXmlStreamReader
// pass over the same sheet part, inflated the same way (goal <= 3).
//   build/bench/workbook_read_bench [rows]   (writes into $TMPDIR)
#include "io/workbook_reader.h"
#include "platform/archive/zip_support.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kColumns = 20;

// Fills the sheet from row 0, without a header, with numbers from 0 to 999.999. The seed is fixed,
// so each run of the program gets the same workbook for a given row count.
void writeWorkbook(const std::string &path, std::uint32_t rows)
{
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Data");
    std::uint64_t seed = 17;
    // Rows form the outer loop because constant-memory mode cannot go back to a row once a later
    // one has been started.
    for (std::uint32_t r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_number(sheet, r, static_cast<lxw_col_t>(c),
                                   static_cast<double>(nextRandom(seed) % 1000000) / 1000.0, nullptr);
    workbook_close(book);
}

// The baseline: the sheet part inflated and every token read once.
qint64 tokenPass(const std::string &path)
{
    int error = 0;
    archive::ZipHandle zip(zip_open(path.c_str(), ZIP_RDONLY, &error));
    // This is the part name libxlsxwriter gives the first worksheet, and writeWorkbook adds just
    // one.
    zip_file_t *file = zip_fopen(zip.get(), "xl/worksheets/sheet1.xml", 0);
    QXmlStreamReader xml;
    qint64 tokens = 0;
    QString reason;
    archive::readOpenMember(
        file,
        [&](const char *data, zip_int64_t size, QString &) {
            // Each inflated block is appended to what the parser already holds, and a token cut
            // off at the end of a block is completed by the next one.
            xml.addData(QByteArray(data, static_cast<qsizetype>(size)));
            // Invalid here normally means that the parser has used up the data so far, not that
            // the sheet is damaged; after the next addData it carries on from the same place.
            while (xml.readNext() != QXmlStreamReader::Invalid)
                ++tokens;
            return true;
        },
        reason);
    return tokens;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::uint32_t rows = countArgument(argc, argv, 200'000);
    const std::string dir = scratchFolder("workbook_read_bench");
    const std::string path = dir + "/data.xlsx";
    writeWorkbook(path, rows);

    std::size_t cells = 0;
    qint64 tokens = 0;
    const auto t = bestInterleaved(
        3,
        [&] {
            // Declared inside the lambda, so each run starts with an empty workbook and the time
            // includes freeing the cells.
            WorkbookData book;
            QString reason;
            if (!ReadWorkbookFile(QString::fromStdString(path), book, reason))
                std::fprintf(stderr, "read failed: %s\n", qPrintable(reason));
            // Set back in each run, so the printed count is that of one load. With the default
            // 200,000 rows of 20 numbers it should be 4,000,000.
            cells = 0;
            for (const auto &[row, columns] : book.sheets.at(0).cells.rows)
                cells += columns.size();
        },
        [&] { tokens = tokenPass(path); });
    // Both counts are printed so that a reader can see that the two timed passes really went
    // through the sheet.
    std::printf("workbook of %u x %d (%zu cells, %lld tokens)\n", rows, kColumns, cells,
                static_cast<long long>(tokens));
    std::printf("  ReadWorkbookFile  %.3f s\n  token pass        %.3f s\n  ratio %.2f (goal <= 3)\n", t[0], t[1],
                t[0] / t[1]);
    std::filesystem::remove_all(dir);
    return 0;
}
