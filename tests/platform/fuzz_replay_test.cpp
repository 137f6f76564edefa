// The seed corpus of the settings file's fuzz target, replayed.
#include "fuzz_replay.h"
#include "settings_fuzz_harness.h"

TEST(FuzzCorpus, SettingsFileSeedsRunCleanly)
{
    ReplayFuzzCorpus(QStringLiteral("settings"), RunSettingsFuzzInput);
}
