#pragma once

#include "dsp/RampedValue.h"

#include <juce_core/juce_core.h>

namespace kestrel
{
/** A slowly wandering random control signal in 0 … depth: a 1024-point cycle holding two
    random levels (drawn anew at every wrap), read at `rate` cycles per second, smoothed by a
    100 Hz one-pole and scaled by a ramped depth.

    Only the random cycle is ever read, so it is kept as its two levels: entries 0-511 hold
    levels[0] and 512-1024 levels[1]. */
class WavetableLfo
{
public:
    WavetableLfo() noexcept;

    void prepare (double newSampleRate) noexcept;

    /** Ignored when unchanged; below 0.01 Hz becomes 0.01 Hz. */
    void setRate (float hz) noexcept KESTREL_REALTIME;
    /** No comparison and no lower limit. */
    void setRateUnchecked (float hz) noexcept KESTREL_REALTIME;
    void setDepth (float d) noexcept KESTREL_REALTIME { depth.setTarget (d); }

    float getNextValue() noexcept KESTREL_REALTIME;

    /** Restarts the random levels from a seed of the owner's, so a run can be repeated. */
    void setRandomSeed (juce::int64 seed) noexcept
    {
        random.setSeed (seed);
        refill();
    }

    int waveform = 0;
    float tableSize = 1024.0f;
    double smoothingGain = 0.0;
    double smoothingCoefficient = 0.0;
    double smoothedValue = 0.0;
    double smoothingFrequency = 0.45; // cutoff / sample rate
    float phase = 0.0f;               // in table points
    float output = 0.0f;
    int startPhase = 0;
    float rate = 1.0f;
    double sampleRate = 44100.0;
    float increment = 0.0f; // table points per sample
    RampedValue depth;
    float levels[2] {};
    float storedRate = 1.0f;
    juce::Random random; // seeded with the time at construction
    int restartCountdown = 0; // 0: jump to startPhase at the next step; -1: none

private:
    void refill() noexcept;
    void wrapPhase() noexcept;
    void updateIncrement() noexcept { increment = (float) (rate * tableSize / sampleRate); }
};
} // namespace kestrel
