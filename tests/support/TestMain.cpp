// Runs the tests with the framework initialised and HOME pointed at a scratch folder of this
// process's own (ctest runs test processes in parallel), so no test reads or writes the
// user's real settings, nor another test's.
#include "core/GlobalSettings.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::File scratch;
    if (const auto* home = std::getenv ("VELMORA_TEST_HOME"))
    {
        scratch = juce::File (home).getChildFile (juce::String ((int) getpid()));
        scratch.deleteRecursively();
        scratch.createDirectory();
        setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", scratch.getChildFile ("share").getFullPathName().toRawUTF8(), 1);
    }
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        if (scratch != juce::File())
        {
            // Processors made by the tests (and the plug-ins their child hosts load) must not
            // reach for the maker's news server: the maker-wide switch is off in the scratch home.
            kestrel::GlobalSettings settings;
            settings.loadMakerSettings();
            settings.setMakerInt (kestrel::GlobalSettings::notificationsKey, 0);
            settings.saveMakerSettings();
        }
        result = RUN_ALL_TESTS();
    }
    if (scratch != juce::File())
        scratch.deleteRecursively();
    return result;
}
