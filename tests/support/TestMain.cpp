// Runs the tests with the framework initialised and HOME pointed at a scratch folder,
// so no test reads or writes the user's real settings.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (const auto* home = std::getenv ("VELMORA_TEST_HOME"))
    {
        const juce::File dir (home);
        dir.createDirectory();
        setenv ("HOME", home, 1);
        setenv ("XDG_DATA_HOME", dir.getChildFile ("share").getFullPathName().toRawUTF8(), 1);
    }
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
