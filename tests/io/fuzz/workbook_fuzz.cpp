// libFuzzer entry of the .xlsx reader; see workbook_fuzz_harness.h for the input.
#include "../workbook_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    workbook_fuzz::runInput(data, size);
    return 0;
}
