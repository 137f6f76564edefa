#pragma once
// One fuzz input run through the Stata reader: the bytes are written to a
// file, which is opened; every value of every observation is read in each
// form, isStrlsOriginal asked, and a filter over the first variable
// applied. Refusals and StataError are expected; crashes and undefined
// behaviour are not.
#include <cstddef>
#include <cstdint>

namespace stata_fuzz {

void runInput(const uint8_t *data, std::size_t size);

} // namespace stata_fuzz
