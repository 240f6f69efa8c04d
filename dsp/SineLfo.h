#pragma once

#include "dsp/Realtime.h"

namespace kestrel
{
/** Unipolar sine oscillator (output 0…1) whose frequency may change every sample. */
struct SineLfo
{
    void setSampleRateAndFrequency (float rate, float hz) noexcept
    {
        sampleRate = rate;
        frequency = hz;
    }

    /** 0 Hz or less is stored as 0.0001 Hz. */
    void setFrequency (float hz) noexcept KESTREL_REALTIME { frequency = hz > 0.0f ? hz : 0.0001f; }

    /** The value at the present phase, then one step. */
    float getNextValue() noexcept KESTREL_REALTIME;

    float sampleRate = 44100.0f;
    float frequency = 1.0f;
    float phase = 0.0f; // radians, [0, 2 pi]

private:
    void wrapPhase() noexcept;
};
} // namespace kestrel
