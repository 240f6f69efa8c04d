#include "support/TestScratch.h"

#include "core/GlobalSettings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
juce::File current;

void pointAt (const char* variable, const juce::File& dir)
{
    dir.createDirectory();
    setenv (variable, dir.getFullPathName().toRawUTF8(), 1);
}
} // namespace

TestScratch::TestScratch (const juce::File& root)
{
    root.createDirectory();
    // mkdtemp: unique even between runs that reuse a process id; the id says whose it is
    auto path = root.getChildFile (juce::String ((int) getpid()) + "-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (path.data()) == nullptr)
    {
        perror ("test scratch folder");
        std::abort();
    }
    current = juce::File (path);
    pointAt ("HOME", current.getChildFile ("home"));
    pointAt ("XDG_DATA_HOME", current.getChildFile ("share"));
    pointAt ("XDG_CONFIG_HOME", current.getChildFile ("home/.config"));
    pointAt ("XDG_CACHE_HOME", current.getChildFile ("home/.cache"));
    pointAt ("TMPDIR", current.getChildFile ("tmp"));
    setenv ("VELMORA_OFFLINE_LOG", current.getChildFile ("refused-off-machine.txt").getFullPathName().toRawUTF8(), 1);
#ifdef VELMORA_OFFLINE_GUARD
    // the child processes load it too (this process has it linked)
    juce::String preload (VELMORA_OFFLINE_GUARD);
    if (const auto* other = std::getenv ("LD_PRELOAD"); other != nullptr && *other != 0)
        preload << ":" << other;
    setenv ("LD_PRELOAD", preload.toRawUTF8(), 1);
#endif
}

TestScratch::~TestScratch()
{
    current.deleteRecursively();
    current = juce::File();
}

juce::File TestScratch::folder()
{
    // before main (a static table's initialiser) there is no folder yet: a file made then
    // would land beside the working directory
    if (current == juce::File())
    {
        std::fputs ("no test scratch folder yet\n", stderr);
        std::abort();
    }
    return current;
}

juce::String TestScratch::refusedOffMachine()
{
    return folder().getChildFile ("refused-off-machine.txt").loadFileAsString();
}

void TestScratch::keepSettingsOffline()
{
    kestrel::GlobalSettings settings;
    settings.loadMakerSettings();
    settings.setMakerInt (kestrel::GlobalSettings::notificationsKey, 0);
    settings.saveMakerSettings();
    settings.loadProductSettings();
    settings.setProductString (kestrel::GlobalSettings::newsServerKey, offlineNewsAddress);
    settings.saveProductSettings();
}

void TestScratch::resetProductSettings()
{
    kestrel::GlobalSettings settings;
    settings.getProductSettingsFile().deleteFile();
    settings.loadProductSettings();
    settings.setProductString (kestrel::GlobalSettings::newsServerKey, offlineNewsAddress);
    settings.saveProductSettings();
}
