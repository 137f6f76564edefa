#pragma once
// One fuzz input run through the delimited-text parser as the importer runs
// it, without files or tables: byte 0 chooses tab-separated (odd) or not,
// the rest is the file. Both passes run: typing the columns, then turning
// every cell into its value. ParseError is expected; crashes, hangs and
// undefined behaviour are not.
#include <cstddef>
#include <cstdint>

namespace delimited_fuzz {

void runInput(const uint8_t *data, std::size_t size);

} // namespace delimited_fuzz
