// Runs the tests with the framework initialised, in a scratch folder of this process's own
// (ctest runs test processes in parallel), so no test reads or writes the user's files,
// another test's, or reaches the maker's news server.
#include "support/TestScratch.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
/** After the last test: anything that tried to leave the machine fails the run. */
class StaysOnTheMachine : public ::testing::Environment
{
public:
    void TearDown() override
    {
        const auto refused = TestScratch::refusedOffMachine();
        EXPECT_TRUE (refused.isEmpty()) << refused;
    }
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const TestScratch scratch (juce::File (VELMORA_TEST_SCRATCH_ROOT));
    const juce::ScopedJuceInitialiser_GUI juceInit;
    TestScratch::keepSettingsOffline();
    ::testing::AddGlobalTestEnvironment (new StaysOnTheMachine);
    return RUN_ALL_TESTS();
}
