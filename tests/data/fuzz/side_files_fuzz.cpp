// libFuzzer entry of the side file readers.
#include "../side_files_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RunSideFilesFuzzInput(data, size);
    return 0;
}
