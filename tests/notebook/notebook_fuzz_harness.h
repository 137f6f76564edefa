#pragma once
// One fuzz input read as a notebook file (.QNB) into a model, then
// written back as text. Crashes and hangs are the faults.
#include <cstddef>
#include <cstdint>

void RunNotebookFuzzInput(const std::uint8_t *data, std::size_t size);
