// A preset file, as any bytes: a refused file changes nothing, the preset path included; a
// loaded one keeps "Bypass", the locked parameters and the lock list, leaves every value in
// range, and saves to a preset that loads back to the same values.
#include "FuzzSupport.h"

#include "core/PresetFile.h"
#include "core/VelmoraAudioProcessor.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzProcessor(); // made here, its construction counts against no input's time limit
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzProcessor();
    static const auto folder = fuzzScratchFolder().getChildFile ("Presets");
    static const auto file = folder.getChildFile ("Fuzzed.qvp");
    static const auto copy = folder.getChildFile ("Saved.qvp");
    folder.createDirectory();
    fuzzCheck (file.replaceWithData (data, size), "the input could not be written to a file");

    giveStateFrom (processor, data, size);
    const auto before = snapshotOf (processor);
    const auto element = kestrel::PresetFile::read (file);
    const auto ours = element != nullptr && element->getTagName().equalsIgnoreCase (VelmoraState::tag());

    processor.stateStore.loadPresetFile (file.getFullPathName());
    fuzzCheck (! processor.isSuspended(), "processing stays suspended after a preset load");
    const auto after = snapshotOf (processor);
    if (! ours)
    {
        fuzzCheck (after == before, "a refused preset changed the state");
        return 0;
    }

    fuzzCheck (after.presetPath == file.getFullPathName(), "a loaded preset is not the preset path");
    fuzzCheck (after.locks == before.locks && after.lockText == before.lockText, "a preset changed the lock list");
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (1024);
        if (name == "Bypass" || before.locks.contains (name))
            fuzzCheck (after.values[(size_t) i] == before.values[(size_t) i], "a preset moved Bypass or a locked parameter");
    }
    checkParametersInRange (processor);

    fuzzCheck (processor.stateStore.savePresetFile (copy.getFullPathName()).isEmpty(), "the loaded preset could not be saved");
    processor.stateStore.loadPresetFile (copy.getFullPathName());
    auto reloaded = snapshotOf (processor);
    fuzzCheck (reloaded.presetPath == copy.getFullPathName(), "the saved preset did not load");
    reloaded.presetPath = after.presetPath;
    fuzzCheck (reloaded == after, "the saved preset loads back to other values");
    return 0;
}
