// libFuzzer entry of the settings file reader.
#include "../settings_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RunSettingsFuzzInput(data, size);
    return 0;
}
