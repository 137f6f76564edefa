// libFuzzer entry of the Access reader; see access_fuzz_harness.h for the input.
#include "../access_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    access_fuzz::runInput(data, size);
    return 0;
}
