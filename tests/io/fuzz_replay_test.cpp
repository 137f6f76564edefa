// The fuzz target's seed corpus (the small fixtures), replayed as an
// ordinary test.
#include "fuzz_harness.h"
#include "fuzz_replay.h"

TEST(StataFuzzCorpus, EverySeedRunsCleanly)
{
    int seeds = 0;
    ReplayFuzzCorpus(QStringLiteral("stata"), [&seeds](const std::uint8_t *data, std::size_t size) {
        stata_fuzz::runInput(data, size);
        ++seeds;
    });
    EXPECT_GT(seeds, 10);
}
