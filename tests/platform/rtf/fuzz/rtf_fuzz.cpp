// libFuzzer entry of the RTF reader.
#include "../rtf_fuzz_harness.h"

#include <QGuiApplication>

#include <cstdlib>

// Documents need a GUI application for their fonts; no screen is needed.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RunRtfFuzzInput(data, size);
    return 0;
}
