#pragma once

#include "dsp/DelayLine.h"
#include "dsp/RampedValue.h"
#include "dsp/SineLfo.h"
#include "dsp/WavetableLfo.h"

namespace kestrel
{
/** The "HQ" modulation: a short stereo delay (3 samples plus a sweep of up to 2 ms) swept by a
    sine whose rate wanders under a random oscillator, read with four-point Hermite
    interpolation. With `enable` at 0 or less the signal passes unchanged while the lines fill. */
class ModulatedDelay
{
public:
    ModulatedDelay() noexcept;

    /** Also prepares rateLfo and resets enable with a 10 ms ramp. */
    void prepare (double newSampleRate) noexcept;

    void setDepth (float d) noexcept KESTREL_REALTIME;
    void setRate (float hz) noexcept KESTREL_REALTIME;

    /** One stereo sample in place. */
    void processSample (float* left, float* right) noexcept KESTREL_REALTIME;

    SineLfo sine;
    DelayLine lines[2];
    RampedValue sineRate;
    RampedValue modulationDepth;
    double sampleRate = 44100.0;
    int maxSweep = 1; // samples
    float rateValue = 1.0f;
    float depthValue = 0.05f;
    float lastSine = 0.0f;
    float delaySamples = 0.0f;
    WavetableLfo rateLfo;
    RampedValue enable;

private:
    static float readAndPush (DelayLine& line, float delay, float x) noexcept;
};
} // namespace kestrel
