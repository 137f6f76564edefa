// The fuzz target's seed corpus, replayed as an ordinary test.
#include "delimited_fuzz_harness.h"
#include "fuzz_replay.h"

TEST(DelimitedFuzzCorpus, EverySeedRunsCleanly)
{
    ReplayFuzzCorpus(QStringLiteral("io"), delimited_fuzz::runInput);
}
