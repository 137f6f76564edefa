// libFuzzer entry of the delimited-text parser; see delimited_fuzz_harness.h for the input.
#include "../delimited_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    delimited_fuzz::runInput(data, size);
    return 0;
}
