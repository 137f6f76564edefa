// libFuzzer entry of the project archive reader.
#include "../archive_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RunArchiveFuzzInput(data, size);
    return 0;
}
