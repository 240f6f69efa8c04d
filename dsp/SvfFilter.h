#pragma once

#include "dsp/RampedValue.h"

namespace kestrel
{
/** Two-channel TPT (zero-delay feedback, trapezoidal) state-variable filter with eight output
    modes and ramped cutoff, resonance and gain. The fields are the owners' interface: the
    processor sets its input filters' modes directly.

    Modes: 0 low-pass, 1 band-pass, 2 high-pass, 3 unity-gain band-pass, 4 band boost,
    5 notch, 6 all-pass, 7 peak (lp - hp); any other mode outputs silence. */
class SvfFilter
{
public:
    /** Ignored when unchanged (a running ramp keeps running) or not a usable rate. Ends the
        ramps at their targets; the integrator states are kept. */
    void setSampleRate (double rate) noexcept;

    /** Clears the states and resets the ramps. Does not recompute g and r: call
        updateCoefficients() (or a setter that does) afterwards. */
    void reset() noexcept;

    /** Ramped over rampSeconds; clamped to [1, maxCutoff] Hz. */
    void setCutoff (float hz) noexcept KESTREL_REALTIME;
    /** No ramp; coefficients are not recomputed. */
    void setCutoffImmediate (float hz) noexcept KESTREL_REALTIME;
    /** Clamped to [0, 1]; 1 gives an undamped filter. Coefficients are not recomputed. */
    void setResonanceImmediate (float value) noexcept KESTREL_REALTIME;
    void updateCoefficients() noexcept KESTREL_REALTIME;

    /** One step of one channel with the present coefficients; *sample is read, not written. */
    float processSample (const float* sample, int channel) noexcept KESTREL_REALTIME;
    /** As processSample, advancing the ramps first when channel is 0. */
    float processSampleSmoothed (const float* sample, int channel) noexcept KESTREL_REALTIME;
    /** In place; the ramps advance once per sample pair. */
    void processStereo (float* left, float* right, int numSamples) noexcept KESTREL_REALTIME;

    static float mapLogarithmic (float t, float low, float high) noexcept;
    static float mapLinear (float x, float x0, float x1, float y0, float y1) noexcept;

    int mode = 0;
    float cutoff = 1000.0f;
    float resonance = 0.5f;
    float q = 1.0f;
    float gain = 0.01f; // linear gain of mode 4, taken from gainRamp
    double sampleRate = 44100.0;
    float g = 1.0f; // tan (pi cutoff / sampleRate)
    float r = 1.0f; // damping 1 / (2 q)
    float modeGain = 0.0f;
    float s1[2] {};
    float s2[2] {};
    RampedValue cutoffRamp;
    RampedValue resonanceRamp;
    RampedValue gainRamp;
    float maxCutoff = 22000.0f;
    float rampSeconds = 0.01f;

private:
    float clampCutoff (float hz) const noexcept;
    void advanceRamps() noexcept;
    static float qFor (float res) noexcept { return 1.0f / (2.0f * (1.0f - res)); }
};
} // namespace kestrel
