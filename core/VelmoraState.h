#pragma once

#include "core/KestrelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The processor's settings as one XML element, Velmora_SETTINGS: an attribute per
    parameter in host order, "Version" and "Editor"; host state adds the lock list and the
    preset path. It travels in the host project, in preset files and on the clipboard, and
    values stored by older versions are migrated when read. Every text read is untrusted:
    a document that is refused, or whose element has another tag, changes nothing.
    Message thread (some hosts call the state functions from a thread of their own). */
class VelmoraState
{
public:
    /** editorVisible: the processor's flag for the impulse-response editor ("Editor"). */
    VelmoraState (KestrelProcessor& processor, std::atomic<bool>& editorVisible);

    /** The element's tag, matched ignoring case when read. */
    static juce::String tag();

    /** Under the callback lock. No lock list, no preset path. */
    std::unique_ptr<juce::XmlElement> createStateXml() const;

    /** Sets every parameter from the element (a preset keeps "Bypass" and the locked
        parameters) with processing suspended; the host hears of the values after the
        callback lock is released, each inside a change gesture. false, with nothing
        changed, for a null element or a foreign tag. */
    bool loadStateFromXml (const juce::XmlElement* element, bool fromPreset);

    void getStateInformation (juce::MemoryBlock& destData) const;
    /** A block that holds no state element of ours leaves everything as it was: parameters,
        locks and preset path. */
    void setStateInformation (const void* data, int sizeInBytes);

    /** The element as text (declaration, 60 columns, CR LF), without locks or preset path. */
    void copyStateToClipboard() const;
    /** false, with nothing changed, when the clipboard holds no state element of ours or
        text that UntrustedXml refuses (too large, a DTD or entities). */
    bool pasteStateFromClipboard();

    /** Loads a preset file; a refused file (see kestrel::PresetFile::read) changes nothing,
        presetPath included. Paths keep their "/". */
    void loadPresetFile (const juce::String& path);
    /** Empty on success (the file was written and reads back as written), else the reason. */
    juce::String savePresetFile (const juce::String& path) const;
    /** Construction only: "Init.qvp" in the user data folder, whose values then become
        every parameter's default; without it every parameter goes to its default. */
    void loadDefaultPreset();

    /** Called once a load has set the values, processing still suspended: a preset's model
        swap goes through the fades of the next blocks (true); host state and the clipboard
        rebuild the model at once, on the calling thread (false). */
    std::function<void (bool fromPreset)> onModelReload;
    /** Called after host state has loaded: the impulse-response edit values go to the engine. */
    std::function<void()> onHostStateLoaded;

    /** What a load sets, per parameter in the given (host) order: the normalised value,
        migrated, finite and within 0..1 (switches 0 or 1), or nothing where the parameter
        keeps its value. Reads only the element and the parameters' names and defaults. */
    static std::vector<std::optional<float>> valuesFor (const juce::XmlElement& element,
        const juce::Array<juce::AudioProcessorParameter*>& parameters, bool fromPreset,
        const juce::StringArray& lockedParameters);

private:
    static bool isStateElement (const juce::XmlElement& element);

    KestrelProcessor& processor;
    std::atomic<bool>& editorVisible;

    JUCE_DECLARE_NON_COPYABLE (VelmoraState)
};
