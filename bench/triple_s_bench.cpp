// Triple-S surveys, each measured against a baseline in the same run (best
// of three):
//  - import: ReadTripleSFile of 200,000 cases x 40 variables (20 quantities,
//    10 singles, 10 characters) against the writer of new data files
//    appending the same values from memory into the same layout (goal <= 2);
//  - scanning: scanDescription of a description of 20,000 variables against
//    decoding its bytes once (goal <= 10);
//  - export: ExportTripleS of the imported table against one pass reading
//    the same fields (goal <= 3).
//   build/bench/triple_s_bench [cases]   (writes into $TMPDIR)
#include "core/startup_state.h"
#include "core/text_format.h"
#include "data/data_set.h"
#include "data/variable_info.h"
#include "io/new_data_file.h"
#include "io/triple_s_reader.h"
#include "io/triple_s_writer.h"
#include "platform/xbase/table.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QCoreApplication>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// These sizes fix the record that description() declares and writeData() writes: 20 * 8 + 10 * 1 +
// 10 * 6 = 230 characters, plus the line end. Changing one here changes both together.
constexpr int kQuantities = 20;
constexpr int kSingles = 10;
constexpr int kCharacters = 10;
// The largest quantity, 9999.99, takes 7 characters, so 8 leaves at least one leading space
// between neighbouring numbers.
constexpr int kQuantityWidth = 8;
constexpr int kCharacterWidth = 6;

// Gives 0.00 to 9999.99 with two decimals. The arithmetic is unsigned, so products for rows above
// 542,362 wrap round with a defined result and the same row still gives the same value. Row 1, v 1
// is 7919 + 104729 = 112648, so 1126.48.
double quantityAt(std::uint32_t row, int v)
{
    return static_cast<double>((row * 7919u + static_cast<unsigned>(v) * 104729u) % 1000000u) / 100.0;
}

// Cycles through the codes 1 to 9 that description() declares, so each value is a single digit and
// has a label: row 8, v 0 gives 9, and row 9 gives 1 again.
int singleAt(std::uint32_t row, int v)
{
    return static_cast<int>((row + static_cast<unsigned>(v)) % 9u) + 1;
}

// Returns exactly kCharacterWidth characters. Row 2, v 3 gives 62 + 3 = 65, so "c65" and three
// spaces. The modulus limits the number to five digits, so the resize pads but never cuts.
std::string characterAt(std::uint32_t row, int v)
{
    std::string s = "c" + std::to_string((row * 31u + static_cast<unsigned>(v)) % 100000u);
    s.resize(kCharacterWidth, ' ');
    return s;
}

// Builds one variable element. start and finish are column numbers counted from 1, both included.
// The texts go in unescaped, so name and extra must already be valid XML.
std::string variable(int ident, const char *type, const std::string &name, int start, int finish,
                     const std::string &extra)
{
    return "<variable ident=\"" + std::to_string(ident) + "\" type=\"" + type + "\"><name>" + name
           + "</name><label>Label of " + name + "</label><position start=\"" + std::to_string(start)
           + "\" finish=\"" + std::to_string(finish) + "\"/>" + extra + "</variable>\r\n";
}

// A description of the benchmark layout; `repeat` times the 40 variables.
std::string description(int repeat)
{
    std::string d = "<?xml version=\"1.0\"?>\r\n<sss version=\"1.2\"><survey><record ident=\"A\">\r\n";
    std::string codes = "<values>";
    for (int c = 1; c <= 9; ++c)
        codes += "<value code=\"" + std::to_string(c) + "\">Code &amp; " + std::to_string(c) + "</value>";
    codes += "</values>";
    // Both counters run on across the repeats, so idents stay unique and positions never overlap.
    // In the first round the quantities take columns 1 to 160, the singles 161 to 170 and the
    // characters 171 to 230.
    int ident = 0, pos = 1;
    for (int r = 0; r < repeat; ++r) {
        for (int v = 0; v < kQuantities; ++v, pos += kQuantityWidth)
            d += variable(++ident, "quantity", "Q" + std::to_string(ident), pos, pos + kQuantityWidth - 1,
                          "<values><range from=\"0\" to=\"9999.99\"/></values>");
        for (int v = 0; v < kSingles; ++v, ++pos)
            d += variable(++ident, "single", "S" + std::to_string(ident), pos, pos, codes);
        for (int v = 0; v < kCharacters; ++v, pos += kCharacterWidth)
            d += variable(++ident, "character", "C" + std::to_string(ident), pos, pos + kCharacterWidth - 1,
                          "<size>" + std::to_string(kCharacterWidth) + "</size>");
    }
    return d + "</record></survey></sss>\r\n";
}

// Writes the values in the order and widths that description(1) declares: quantities, singles,
// characters. The positions in the description are the only guide to the columns, so the two
// functions have to change together.
void writeData(const std::string &path, std::uint32_t cases)
{
    std::ofstream out(path, std::ios::binary);
    std::string line;
    char buffer[32];
    for (std::uint32_t r = 0; r < cases; ++r) {
        line.clear();
        for (int v = 0; v < kQuantities; ++v) {
            const auto res = std::to_chars(buffer, buffer + sizeof buffer, quantityAt(r, v), std::chars_format::fixed, 2);
            // to_chars adds no terminator and res.ptr marks the end, so the difference is the
            // length. 1126.48 has 7 characters and gets one space in front; 0.00 gets four.
            line.append(static_cast<std::size_t>(kQuantityWidth - (res.ptr - buffer)), ' ');
            line.append(buffer, res.ptr);
        }
        for (int v = 0; v < kSingles; ++v)
            line += static_cast<char>('0' + singleAt(r, v));
        for (int v = 0; v < kCharacters; ++v)
            line += characterAt(r, v);
        line += "\r\n";
        out << line;
    }
}

// The writer of new data files filled with the same values from memory.
void appendFromMemory(const QString &base, const std::vector<NewVariable> &variables, std::uint32_t cases)
{
    NewDataFileWriter w(base);
    w.create(variables);
    for (std::uint32_t r = 0; r < cases; ++r) {
        w.beginRecord();
        // Counts on through the three groups, so the order of the loops must be the order of the
        // planned variables.
        int field = 0;
        for (int v = 0; v < kQuantities; ++v)
            w.setNumber(field++, quantityAt(r, v));
        for (int v = 0; v < kSingles; ++v)
            w.setNumber(field++, singleAt(r, v));
        for (int v = 0; v < kCharacters; ++v) {
            std::string s = characterAt(r, v);
            // Removes the padding that the fixed-width file needs. The text begins with "c", so a
            // character other than a space is always found.
            s.erase(s.find_last_not_of(' ') + 1);
            w.setText(field++, s);
        }
        w.postRecord();
    }
    w.finish();
}

// Reads the fields from 1 on in each record, by type, and adds up numbers present and text
// lengths. Field 0 is left out. The total is printed by main, which keeps the reads from being
// dropped.
std::size_t readPass(xbase::Table &t)
{
    std::size_t total = 0;
    for (t.first(); !t.eof(); t.next()) {
        for (int f = 1; f < t.fieldCount(); ++f) {
            double x = 0;
            if (t.field(f).isNumeric())
                total += t.getNumber(f, x) ? 1 : 0;
            else
                total += t.getText(f).size();
        }
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::uint32_t cases = countArgument(argc, argv, 200000u);
    const std::string dir = scratchFolder("triple-s-bench");
    startStateIn(dir);

    // Import.
    const std::string survey = description(1);
    // The stream is a temporary, closed at the end of this statement, so the description is
    // complete on disk before the import opens it.
    std::ofstream(dir + "/survey.sss", std::ios::binary) << survey;
    std::printf("cases: %u, variables: %d\n", cases, kQuantities + kSingles + kCharacters);
    std::printf("writing the data file: %.2f s\n", seconds([&] { writeData(dir + "/survey.asc", cases); }));

    const QString target = QString::fromStdString(dir + "/imported");
    const double import = best([&] { ReadTripleSFile(QString::fromStdString(dir + "/survey.sss"), target); });
    std::string text;
    // Decoding, scanning, checking and planning happen before the clock starts, so the baseline is
    // charged only for writing. They supply the variable list that appendFromMemory needs.
    triple_s::decodeDescription(survey, text);
    triple_s::Description d = triple_s::scanDescription(text);
    triple_s::checkVariables(d.variables);
    const triple_s::TablePlan plan = triple_s::planTable(d.variables);
    const double append =
        best([&] { appendFromMemory(QString::fromStdString(dir + "/memory"), plan.variables, cases); });
    std::printf("import: %.2f s, appending from memory: %.2f s, ratio %.2f (goal <= 2)\n", import, append,
                import / append);

    // Scanning a large description.
    const std::string large = description(500);
    std::string decoded;
    // Leaves its result in decoded, which the scan below takes as input, so this measurement has
    // to come first.
    const double decode = best([&] { triple_s::decodeDescription(large, decoded); });
    std::size_t found = 0;
    const double scan = best([&] { found = triple_s::scanDescription(decoded).variables.size(); });
    std::printf("scanning %zu variables (%zu bytes): %.4f s, decoding once: %.4f s, ratio %.2f (goal <= 10)\n", found,
                large.size(), scan, decode, scan / decode);

    // Export.
    xbase::Table &table = TheDataSet().Table1;
    // The import was given a name without extension, so ".dbf" is added to open the table it made.
    table.open((target + ".dbf").toStdString());
    VarInfoList.clear();
    describeFields(table);
    const QString out = QString::fromStdString(dir + "/out.sss");
    const double exportTime = best([&] { ExportTripleS(table, out, QStringLiteral("imported.dbf")); });
    std::size_t read = 0;
    const double pass = best([&] { read = readPass(table); });
    std::printf("export: %.2f s, reading pass: %.2f s (%zu), ratio %.2f (goal <= 3)\n", exportTime, pass, read,
                exportTime / pass);
    // Closed before the state is finalised and before the folder holding its file is removed.
    table.close();
    FinaliseStartupState();
    std::filesystem::remove_all(dir);
    return 0;
}
