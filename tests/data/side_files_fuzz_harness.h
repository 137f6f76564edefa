#pragma once
// One fuzz input read as each side file of a table: the dictionary
// (.str), value labels (.vlb), variable sets (.set) and project settings
// (.wpj lines). Refusals are expected; crashes are not.
#include <cstddef>
#include <cstdint>

void RunSideFilesFuzzInput(const std::uint8_t *data, std::size_t size);
