#pragma once
// One fuzz input run through the .xlsx reader from memory, with small
// limits so that inflating inputs stop early. Refusals are expected;
// crashes, hangs and undefined behaviour are not.
#include <cstddef>
#include <cstdint>

namespace workbook_fuzz {

void runInput(const uint8_t *data, std::size_t size);

} // namespace workbook_fuzz
