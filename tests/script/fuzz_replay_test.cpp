// The seed corpus of the script reader's fuzz target, replayed.
#include "fuzz_replay.h"
#include "script_fuzz_harness.h"

TEST(FuzzCorpus, ScriptSeedsRunCleanly)
{
    ReplayFuzzCorpus(QStringLiteral("script"), RunScriptFuzzInput);
}
