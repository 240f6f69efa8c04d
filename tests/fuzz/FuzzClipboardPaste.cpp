// Clipboard text, as any bytes another program might offer: text that holds no state of ours
// changes nothing; pasted text leaves every value in range and the locks and preset path as
// they were, and a copy of the result pastes back unchanged. Needs an X display.
#include "FuzzSupport.h"

#include "core/UntrustedXml.h"
#include "core/VelmoraAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzProcessor(); // made here, its construction counts against no input's time limit
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzProcessor();
    // As the window system hands another program's UTF-8 over: unchecked, in a terminated copy.
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    juce::SystemClipboard::copyTextToClipboard (juce::String::fromUTF8 (bytes.c_str(), (int) bytes.size()));

    giveStateFrom (processor, data, size);
    const auto before = snapshotOf (processor);
    const auto element = kestrel::UntrustedXml::parse (juce::SystemClipboard::getTextFromClipboard());
    const auto ours = element != nullptr && element->getTagName().equalsIgnoreCase (VelmoraState::tag());

    fuzzCheck (processor.stateStore.pasteStateFromClipboard() == ours, "a paste reports the other outcome");
    fuzzCheck (! processor.isSuspended(), "processing stays suspended after a paste");
    const auto after = snapshotOf (processor);
    if (! ours)
    {
        fuzzCheck (after == before, "refused clipboard text changed the state");
        return 0;
    }
    fuzzCheck (after.locks == before.locks && after.lockText == before.lockText && after.presetPath == before.presetPath,
        "a paste changed the lock list or the preset path");
    checkParametersInRange (processor);

    processor.stateStore.copyStateToClipboard();
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    giveStateFrom (processor, reinterpret_cast<const uint8_t*> (copied.toRawUTF8()), copied.getNumBytesAsUTF8());
    processor.lockedParameters = after.locks;
    processor.lockedParameterText = after.lockText;
    processor.presetPath = after.presetPath;
    processor.stateStore.pasteStateFromClipboard();
    fuzzCheck (snapshotOf (processor) == after, "a copy of the pasted state pastes back to another state");
    processor.stateStore.copyStateToClipboard();
    fuzzCheck (juce::SystemClipboard::getTextFromClipboard() == copied, "a copy of the pasted state copies to other text");
    return 0;
}
