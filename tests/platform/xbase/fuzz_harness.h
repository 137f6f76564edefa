#pragma once
// One fuzz input run through the table reader or the expression language.
// Byte 0 chooses: even, a table (4-byte little-endian length of the .dbf,
// the .dbf, then the .fpt); odd, an expression compiled and evaluated over
// a small table of every field kind. Errors are expected; crashes and
// undefined behaviour are not.
#include <cstddef>
#include <cstdint>

namespace xbase_fuzz {

void runInput(const uint8_t *data, std::size_t size);

} // namespace xbase_fuzz
