// What every test process starts with: a folder of its own for everything it and its child
// processes write, and settings that keep the news on this machine.
#include "core/GlobalSettings.h"
#include "support/TestScratch.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
using kestrel::GlobalSettings;

TEST (TestProcess, WritesOnlyIntoAScratchFolderOfItsOwn)
{
    const auto scratch = TestScratch::folder();
    EXPECT_TRUE (scratch.isAChildOf (juce::File (VELMORA_TEST_SCRATCH_ROOT))) << scratch.getFullPathName();
    for (const auto* variable : { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR" })
    {
        const auto* value = std::getenv (variable);
        ASSERT_NE (value, nullptr) << variable;
        EXPECT_TRUE (juce::File (value).isAChildOf (scratch)) << variable << "=" << value;
    }
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::tempDirectory).isAChildOf (scratch));
    EXPECT_TRUE (GlobalSettings().getMakerSettingsFile().isAChildOf (scratch));
}

TEST (TestProcess, StartsWithTheNewsOffAndAtALoopbackAddress)
{
    GlobalSettings settings;
    EXPECT_FALSE (settings.getMakerBool (GlobalSettings::notificationsKey, true));
    const juce::URL news (settings.getProductString (GlobalSettings::newsServerKey, {}));
    EXPECT_EQ (news.getDomain().upToFirstOccurrenceOf (":", false, false), "127.0.0.1");
}
} // namespace
