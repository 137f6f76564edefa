// The seed corpus of the notebook reader's fuzz target, replayed.
#include "fuzz_replay.h"
#include "notebook_fuzz_harness.h"

TEST(FuzzCorpus, NotebookSeedsRunCleanly)
{
    ReplayFuzzCorpus(QStringLiteral("notebook"), RunNotebookFuzzInput);
}
