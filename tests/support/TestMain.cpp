// Runs the tests with the framework initialised, in a scratch folder of this process's own
// (ctest runs test processes in parallel), so no test reads or writes the user's files,
// another test's, or the maker's news server.
#include "support/TestScratch.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const TestScratch scratch (juce::File (VELMORA_TEST_SCRATCH_ROOT));
    const juce::ScopedJuceInitialiser_GUI juceInit;
    TestScratch::keepSettingsOffline();
    return RUN_ALL_TESTS();
}
