// libFuzzer entry of the script statement reader.
#include "../script_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RunScriptFuzzInput(data, size);
    return 0;
}
