#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
class KestrelBox;
class KestrelButton;
class KestrelKnob;
} // namespace kestrel

/** The header's "Randomizer": new values for every control that is not locked against it.
    Knobs move through their sliders (the window's listener passes the values on, without
    gestures); switches click through their buttons; the spring model goes to the host inside
    a gesture. Locked knobs, locked buttons (so never "Bypass"), and a locked picture box keep
    their values. Message thread only. */
class Randomiser
{
public:
    struct Controls
    {
        juce::Array<kestrel::KestrelKnob*> knobs;     // the parameter knobs
        juce::Array<kestrel::KestrelButton*> buttons; // the power switch first, then the parameter switches
        kestrel::KestrelBox* pictureBox = nullptr;    // bound to "Spring Type"
        kestrel::KestrelKnob* input = nullptr;
        kestrel::KestrelKnob* drive = nullptr;
        kestrel::KestrelKnob* bassGain = nullptr;
        kestrel::KestrelKnob* midGain = nullptr;
        kestrel::KestrelKnob* trebleGain = nullptr;
        kestrel::KestrelKnob* noise = nullptr;
        juce::RangedAudioParameter* springType = nullptr;
        juce::AudioProcessorParameter* bypass = nullptr;
        int modelCount = 0; // models only: "off" is never chosen
    };

    static constexpr float levelFactor = 0.55f; // "Input" and "Drive"
    static constexpr float gainFactor = 0.65f;  // the three equaliser gains
    static constexpr float noiseFactor = 0.45f;

    static void randomize (juce::Random& random, const Controls& controls);
};
