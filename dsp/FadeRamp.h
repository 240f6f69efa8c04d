#pragma once

#include "dsp/Realtime.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrel
{
/** A gain from 1 down to `floor` (fade-out) or from `floor` up to 1 (fade-in), applied in
    place to whole buffers. The owner picks the direction with `fadingOut`. */
struct FadeRamp
{
    float step = 0.01f; // gain change per sample
    float gain = 1.0f;
    float floor = 0.0f; // lowest gain of a fade-out
    int fadingOut = 0;  // 1: fades out; 0: fades in

    /** Starts the fade from its far end. */
    void start() noexcept KESTREL_REALTIME { gain = fadingOut != 0 ? 1.0f : floor; }

    /** Puts the ramp at rest at its near end. */
    void finish() noexcept KESTREL_REALTIME { gain = fadingOut != 0 ? floor : 1.0f; }

    bool isRunning() const noexcept { return fadingOut != 0 ? gain > floor : gain < 1.0f; }

    /** Scales samples 0 … numSamples-1 of every channel. A fade-out at rest keeps scaling by
        its floor; a fade-in at rest leaves the samples untouched. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept KESTREL_REALTIME;
};

/** Builds a cross-fade set: ramps 0 and 1 fade in, 2 and 3 fade out, all at rest, with a
    step that covers the fade in `milliseconds`. Floors are kept. */
void prepareFadeRamps (FadeRamp* const (&ramps)[4], double sampleRate, double milliseconds) noexcept;
void prepareFadeRamps (FadeRamp (&ramps)[4], double sampleRate, double milliseconds) noexcept;
} // namespace kestrel
