// libFuzzer entry of the notebook file reader.
#include "../notebook_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RunNotebookFuzzInput(data, size);
    return 0;
}
