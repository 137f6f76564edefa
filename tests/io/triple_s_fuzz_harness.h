#pragma once
// One fuzz input run through the Triple-S reader as the import runs it,
// without files or tables: the input is a description, optionally followed
// by the line "--DATA--" and a data file. The description is decoded,
// scanned and checked; when the checks pass, the table is planned and every
// data line read into a sink that keeps nothing. Refusals are expected;
// crashes, hangs and undefined behaviour are not.
#include <cstddef>
#include <cstdint>

namespace triple_s_fuzz {

void runInput(const uint8_t *data, std::size_t size);

} // namespace triple_s_fuzz
