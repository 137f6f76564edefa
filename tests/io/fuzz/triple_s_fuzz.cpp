// libFuzzer entry of the Triple-S reader; see triple_s_fuzz_harness.h for the input.
#include "../triple_s_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    triple_s_fuzz::runInput(data, size);
    return 0;
}
