#pragma once
// One fuzz input read as RTF (Windows-1252 bytes): into a document and as
// plain text. A refused document is expected; a crash or a hang is not.
#include <cstddef>
#include <cstdint>

void RunRtfFuzzInput(const std::uint8_t *data, std::size_t size);
