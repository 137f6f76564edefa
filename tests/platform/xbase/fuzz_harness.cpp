/*
 * Feeds one byte string either to the table reader or to the expression compiler, chosen by
 * whether its first byte is even or odd. A table input is split into a table file and a memo file,
 * which are opened, read, ordered, copied and packed; an expression input is compiled and run
 * against a small sample table. Both paths use one temporary folder per process, and the sample
 * table stays open between inputs, so each run has to clear the order it set. Results are
 * discarded, and where xbase::Error is caught it counts as a normal refusal.
 */
#include "fuzz_harness.h"

#include "platform/xbase/expression.h"
#include "platform/xbase/table.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace xbase_fuzz {

namespace {

const std::string &folder()
{
    // Made once, on first use. mkdtemp writes the final name over the X characters, so it needs a
    // writable string and not a literal.
    static const std::string path = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "xbase-fuzz-XXXXXX").string();
        return std::string(::mkdtemp(templ.data()));
    }();
    return path;
}

void writeFile(const std::string &path, const uint8_t *data, std::size_t size)
{
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

void readEverything(xbase::Table &t)
{
    int records = 0;
    // The limit bounds the time spent on an input with very many records.
    for (t.first(); !t.eof() && records < 1000; t.next(), ++records) {
        for (int f = 0; f < t.fieldCount(); ++f) {
            // The try block is inside the field loop, so an unreadable value skips only the
            // remaining getters of that field.
            try {
                (void)t.isNull(f);
                (void)t.getText(f);
                (void)t.getValue(f);
                (void)t.getBytes(f);
                double number;
                (void)t.getNumber(f, number);
            } catch (const xbase::Error &) {
            }
        }
    }
}

void runTable(const uint8_t *data, std::size_t size)
{
    if (size < 4)
        return;
    // The length is little-endian: bytes 10 01 00 00 in hexadecimal give 16 + 256 = 272. The last
    // byte is widened before the shift because 0x80 or more would not fit an int.
    std::size_t dbfSize = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::size_t>(data[3]) << 24);
    data += 4;
    size -= 4;
    // A length beyond the input is cut to what is there. Nothing is then left for the memo file,
    // and one from an earlier input is removed.
    if (dbfSize > size)
        dbfSize = size;
    const std::string dbf = folder() + "/t.dbf", fpt = folder() + "/t.fpt";
    writeFile(dbf, data, dbfSize);
    if (size > dbfSize)
        writeFile(fpt, data + dbfSize, size - dbfSize);
    else
        std::remove(fpt.c_str());
    xbase::Table t;
    try {
        t.open(dbf);
    } catch (const xbase::Error &) {
        return;
    }
    readEverything(t);
    try {
        // Ordering needs a first field to sort by.
        if (t.fieldCount() > 0)
            (void)t.setOrder(t.field(0).name, "RECNO() % 2 = 1", true);
        readEverything(t);
        t.copyTo(folder() + "/copy.dbf");
        t.pack();
        readEverything(t);
    } catch (const xbase::Error &) {
    }
}

xbase::Table &sampleTable()
{
    static xbase::Table table;
    // Built on the first call only; later calls return the same open table.
    if (!table.isOpen()) {
        const std::string path = folder() + "/sample.dbf";
        xbase::Table::create(path, "NAME,C,10,0,NULL;AGE,DOUBLE,8,2,NULL;BORN,DATE,NULL;FLAG,LOGICAL,1,NULL;"
                                   "NOTE,MEMO;W,NVARCHAR,8;I,INTEGER,4,NULL;PIC,BINARY;T,TIMESTAMP");
        table.open(path);
        table.setClock([] { return xbase::LocalDateTime{2024, 5, 17, 12, 0, 0}; });
        const char *names[] = {"Anna", "bob", ""};
        for (int i = 0; i < 3; ++i) {
            table.append();
            table.setText(0, names[i]);
            // The third record leaves these fields unset, so expressions also meet missing values.
            if (i != 2) {
                table.setNumber(1, 20.5 * (i + 1));
                table.setDate(2, 30000 + 1000 * i);
                table.setLogical(3, i == 0);
                table.setNumber(6, -214748364 + i);
            }
            table.setText(4, i == 1 ? "memo ☕" : "");
            table.setText(5, "Zoë");
            table.post();
        }
    }
    return table;
}

void runExpression(const uint8_t *data, std::size_t size)
{
    // Built with its size, so zero bytes inside the input reach the compiler.
    const std::string text(reinterpret_cast<const char *>(data), size);
    xbase::Table &t = sampleTable();
    const xbase::CompileResult r = xbase::compile(text, t);
    if (!r.ok())
        return;
    for (t.first(); !t.eof(); t.next()) {
        try {
            (void)r.expression->evaluate();
        } catch (const xbase::Error &) {
        }
    }
    (void)t.setOrder(text);
    // Only a logical expression can serve as the condition that selects records.
    if (r.expression->type() == xbase::ExprType::Logical)
        (void)t.setOrder("RECNO()", text);
    t.clearOrder();
}

} // namespace

void runInput(const uint8_t *data, std::size_t size)
{
    // Without a first byte there is nothing to choose the path by.
    if (size == 0)
        return;
    if (data[0] % 2 == 0)
        runTable(data + 1, size - 1);
    else
        runExpression(data + 1, size - 1);
}

} // namespace xbase_fuzz
