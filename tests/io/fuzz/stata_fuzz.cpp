// libFuzzer entry of the Stata reader; see fuzz_harness.h for the input.
#include "../fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    stata_fuzz::runInput(data, size);
    return 0;
}
