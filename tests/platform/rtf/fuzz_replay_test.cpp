// The seed corpus of the RTF reader's fuzz target, replayed.
#include "fuzz_replay.h"
#include "rtf_fuzz_harness.h"

TEST(FuzzCorpus, RtfSeedsRunCleanly)
{
    ReplayFuzzCorpus(QStringLiteral("rtf"), RunRtfFuzzInput);
}
