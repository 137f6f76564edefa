#pragma once
// One fuzz input read as a script file, its lines taken as the statement
// options a command reads its keywords and values from. Nothing is run.
// Crashes and hangs are the faults.
#include <cstddef>
#include <cstdint>

void RunScriptFuzzInput(const std::uint8_t *data, std::size_t size);
