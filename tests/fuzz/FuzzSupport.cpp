/*
 * Keeps one processor alive for the whole run and gives it a starting state drawn from the input's
 * bytes, so loads can be judged by comparing snapshots. The scratch environment is set up before
 * the processor is made, whichever function a target calls first. The state step also sets a flag
 * that the processor's wrapped reload callback reads, so it has to run before the load it governs.
 * Failed checks end the process at once.
 */
#include "FuzzSupport.h"

#include "core/GlobalSettings.h"
#include "core/KestrelParameterChoice.h"
#include "core/VelmoraAudioProcessor.h"

#include <juce_events/juce_events.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

juce::File fuzzScratchFolder()
{
    // The process id keeps parallel runs apart, so one run's settings and cleanup at exit leave
    // another's folder alone.
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("velmora-fuzz-" + juce::String ((int) getpid()));
    return folder;
}

void initialiseFuzzing()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    fuzzScratchFolder().createDirectory();
    // Both variables change before the first settings object below exists, so paths taken from
    // them lead into the scratch folder.
    setenv ("HOME", fuzzScratchFolder().getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", fuzzScratchFolder().getChildFile ("share").getFullPathName().toRawUTF8(), 1);
    // the processors made here start no download, and a switch turned on stays on this machine
    kestrel::GlobalSettings settings;
    settings.loadMakerSettings();
    settings.setMakerInt (kestrel::GlobalSettings::notificationsKey, 0);
    settings.saveMakerSettings();
    settings.loadProductSettings();
    settings.setProductString (kestrel::GlobalSettings::newsServerKey, "http://127.0.0.1:9/");
    settings.saveProductSettings();
    // Never deleted, nor is the processor: the framework's own statics go at exit in an
    // order of their own, and its shutdown after them frees them twice.
    static auto* const juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
    // The folder's static was constructed by the calls above, so it still exists when this handler
    // runs. An abort skips the handler and leaves the folder behind.
    std::atexit ([] { fuzzScratchFolder().deleteRecursively(); });
}

void fuzzCheck (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

namespace
{
bool rebuildModelForThisInput = true;
}

VelmoraAudioProcessor& fuzzProcessor()
{
    initialiseFuzzing();
    static auto* const processor = []
    {
        kestrel::GlobalSettings settings;
        settings.loadMakerSettings();
        settings.setMakerInt (kestrel::GlobalSettings::notificationsKey, 0);
        settings.saveMakerSettings();
        auto* p = new VelmoraAudioProcessor();
        // A model rebuild takes seconds under the sanitizers and reads only the loaded
        // values, already checked here: it runs for one input in sixteen.
        p->stateStore.onModelReload = [reload = p->stateStore.onModelReload] (bool fromPreset)
        {
            // The capture copied the old callback before the assignment replaced it, so this calls
            // the original and not itself.
            if (rebuildModelForThisInput)
                reload (fromPreset);
        };
        return p;
    }();
    return *processor;
}

void giveStateFrom (VelmoraAudioProcessor& processor, const uint8_t* data, size_t size)
{
    juce::uint64 hash = 14695981039346656037ull; // FNV-1a
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    juce::Random random ((juce::int64) hash);
    // An empty input keeps the starting hash, which leaves 5 modulo 16, so it gets no rebuild.
    rebuildModelForThisInput = hash % 16 == 0;

    juce::StringArray locks;
    for (auto* p : processor.getParameters())
    {
        // Going through a choice's text lands on a real choice, not between two. The list must not
        // be empty, as nextInt needs a positive limit.
        if (auto* choice = dynamic_cast<kestrel::KestrelParameterChoice*> (p))
            p->setValueNotifyingHost (p->getValueForText (choice->choices[random.nextInt (choice->choices.size())]));
        else
            p->setValueNotifyingHost (p->isBoolean() ? (float) random.nextInt (2) : random.nextFloat());
        if (random.nextInt (4) == 0)
            locks.add (p->getName (1024));
    }
    processor.lockedParameters = locks;
    processor.lockedParameterText = locks.joinIntoString ("|");
    processor.presetPath = "/previous/" + juce::String::toHexString ((juce::int64) hash) + ".qvp";
    processor.irEditorVisible = random.nextBool();
}

bool StateSnapshot::operator== (const StateSnapshot& other) const
{
    // Values compare exactly, so even a rounding difference counts as a change, and a NaN never
    // matches itself.
    return values == other.values && locks == other.locks && lockText == other.lockText
        && presetPath == other.presetPath && editorVisible == other.editorVisible;
}

StateSnapshot snapshotOf (const VelmoraAudioProcessor& processor)
{
    StateSnapshot s;
    for (auto* p : processor.getParameters())
        s.values.push_back (p->getValue());
    s.locks = processor.lockedParameters;
    s.lockText = processor.lockedParameterText;
    s.presetPath = processor.presetPath;
    s.editorVisible = processor.irEditorVisible;
    return s;
}

void checkParametersInRange (const VelmoraAudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        const auto x = p->getValue();
        fuzzCheck (std::isfinite (x) && x >= 0.0f && x <= 1.0f, "a parameter left 0..1");
        fuzzCheck (! p->isBoolean() || x == 0.0f || x == 1.0f, "a switch between off and on");
    }
}

void checkHostStateRoundTrip (VelmoraAudioProcessor& processor)
{
    const auto before = snapshotOf (processor);
    juce::MemoryBlock saved, again;
    processor.getStateInformation (saved);
    // Replaces everything the snapshot holds between saving and loading, so the comparison shows
    // whether the block carries it all. The model reload is picked again too, now from the saved
    // bytes.
    giveStateFrom (processor, static_cast<const uint8_t*> (saved.getData()), saved.getSize()); // a refusal shows
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    fuzzCheck (snapshotOf (processor) == before, "the saved host state loads back to another state");
    processor.getStateInformation (again);
    fuzzCheck (again == saved, "the reloaded host state saves to other bytes");
}
