// The fuzz target's seed corpus, replayed as an ordinary test.
#include "delimited_fuzz_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

TEST(DelimitedFuzzCorpus, EverySeedRunsCleanly)
{
    const std::filesystem::path corpus = std::filesystem::path(TOLVARA_FIXTURES) / "io" / "fuzz_corpus";
    int seeds = 0;
    for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        delimited_fuzz::runInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}
