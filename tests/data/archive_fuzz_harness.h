#pragma once
// One fuzz input read as a project archive (.kprj): staged into a
// temporary folder and discarded. A refused archive is expected; a crash,
// a hang or a file outside the staging folder is not.
#include <cstddef>
#include <cstdint>

void RunArchiveFuzzInput(const std::uint8_t *data, std::size_t size);
