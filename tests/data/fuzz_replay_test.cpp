// The seed corpora of the project archive's and the side files' fuzz
// targets, replayed.
#include "archive_fuzz_harness.h"
#include "fuzz_replay.h"
#include "side_files_fuzz_harness.h"

TEST(FuzzCorpus, ProjectArchiveSeedsRunCleanly)
{
    ReplayFuzzCorpus(QStringLiteral("archive"), RunArchiveFuzzInput);
}

TEST(FuzzCorpus, SideFileSeedsRunCleanly)
{
    ReplayFuzzCorpus(QStringLiteral("side_files"), RunSideFilesFuzzInput);
}
