#pragma once
// One fuzz input read as the settings file: every section and key read
// back, one value written. Errors are expected; crashes are not.
#include <cstddef>
#include <cstdint>

void RunSettingsFuzzInput(const std::uint8_t *data, std::size_t size);
