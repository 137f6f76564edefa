/*
 * Drives the delimited-text functions with arbitrary bytes, entirely in memory. The decoded text
 * is read twice: the first reader fills one ColumnStats per cell of the first record, and the
 * second converts cells with the types these give. A ParseError ends the input quietly, while
 * other exceptions reach the caller.
 */
#include "delimited_fuzz_harness.h"

#include "io/delimited_text.h"

#include <string_view>
#include <vector>

namespace delimited_fuzz {

void runInput(const uint8_t *data, std::size_t size)
{
    if (size == 0)
        return;
    const bool tab = data[0] & 1;
    // A single byte leaves an empty text, which is still passed on.
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    try {
        const delimited::DecodedText decoded = delimited::decodeText(bytes);
        const char sep = delimited::chooseSeparator(decoded.text, tab);
        delimited::RecordReader reader(decoded.text, sep);
        if (!reader.next())
            return;
        // The first record fixes the column count; both passes ignore cells beyond it.
        const std::size_t columns = reader.cells().size();
        std::vector<delimited::ColumnStats> stats(columns);
        while (reader.next())
            for (std::size_t i = 0; i < reader.cells().size() && i < columns; ++i)
                stats[i].add(reader.cells()[i], sep);
        std::vector<delimited::ColumnType> types;
        for (const auto &s : stats)
            types.push_back(s.type());
        delimited::RecordReader second(decoded.text, sep);
        second.next();
        // Volatile keeps the conversions from being optimised away as unused.
        volatile double sink = 0;
        while (second.next())
            for (std::size_t i = 0; i < second.cells().size() && i < columns; ++i) {
                const delimited::CellValue v = delimited::convertCell(second.cells()[i], types[i], sep);
                sink = sink + v.number + static_cast<double>(v.text.size());
            }
    } catch (const delimited::ParseError &) {
        // A damaged file is reported, which is what should happen.
    }
}

} // namespace delimited_fuzz
