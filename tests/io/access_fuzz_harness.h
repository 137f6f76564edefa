#pragma once
// One fuzz input opened as an Access database from memory: its tables,
// their columns and up to 1,000 rows of each. Refusals are expected;
// crashes, hangs and undefined behaviour are not (one inside libmdb is a
// finding about the library, not something to patch here).
#include <cstddef>
#include <cstdint>

namespace access_fuzz {

void runInput(const uint8_t *data, std::size_t size);

} // namespace access_fuzz
