#pragma once

#include "dsp/RampedValue.h"
#include "dsp/WavetableLfo.h"

#include <juce_core/juce_core.h>

namespace kestrel
{
/** Slow random amplitude modulation of each channel ("HQ"): each gain follows
    1 - (oscillator + jitter) × depth, so it never exceeds outputGain. */
class GainWobble
{
public:
    GainWobble() noexcept;

    /** Draws new oscillator rates (2 … 5 Hz) and gain ramp lengths from `random`. */
    void prepare (double sampleRate) noexcept;

    void processSample (float* left, float* right) noexcept KESTREL_REALTIME;
    void process (float* left, float* right, int numSamples) noexcept KESTREL_REALTIME;

    float outputGain = 1.0f;
    juce::Random random; // this object's own generator, seeded at random
    WavetableLfo wobbleLfos[2];
    RampedValue gainLeft;
    RampedValue gainRight;
    RampedValue depth;

private:
    float nextUnit() noexcept { return std::min (0.9999999f, random.nextFloat()); }
};
} // namespace kestrel
