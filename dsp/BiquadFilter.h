#pragma once

#include "dsp/RampedValue.h"

namespace kestrel
{
/** Stereo second-order filter (transposed direct form II, double precision) designed by the
    bilinear transform, with frequency, Q and gain ramped per sample. The fields are the
    owners' interface. Types: 0 low-pass, 1 high-pass, 2 band-pass, 3 notch, 4 peak,
    5 low shelf, 6 high shelf; any other type keeps the present coefficients. */
class BiquadFilter
{
public:
    BiquadFilter() noexcept;

    /** Clears the state and designs from the requested values with no ramp running.
        A rate of 4 Hz or less (or not a number) is ignored. */
    void prepare (double newSampleRate, float rampSeconds) noexcept;

    /** Ramped; clamped to [1, maxFrequency] Hz. */
    void setFrequency (double hz) noexcept KESTREL_REALTIME;
    void setQ (double newQ) noexcept KESTREL_REALTIME;
    void setGainDb (double dB) noexcept KESTREL_REALTIME;
    void setType (int t) noexcept KESTREL_REALTIME;

    /** Coefficients from type, normalisedFrequency, q and gainDb; the clamped frequency and Q
        are written back. */
    void design() noexcept KESTREL_REALTIME;

    /** In place, both channels. */
    void process (float* left, float* right, int numSamples) noexcept KESTREL_REALTIME;

    int type = 0;
    double b0[2] { 1.0, 1.0 }, b1[2] {}, b2[2] {};
    double a1[2] {}, a2[2] {};
    double normalisedFrequency = 0.4999;
    double q = 0.707;
    double gainDb = 0.0;
    double z1[2] {}, z2[2] {};
    double frequencyHz = 20000.0;
    double qValue = 0.707;
    double gainValue = 0.0;
    RampedDouble frequencyRamp;
    RampedDouble qRamp;
    RampedDouble gainRamp;
    double maxFrequency = 22000.0;
    double sampleRate = 44100.0;

private:
    void advanceRamps() noexcept;

    // tan and pow of the last design: a ramp of one value leaves the other unchanged.
    double cachedFrequency = -1.0, cachedK = 0.0;
    double cachedGain = -1.0, cachedV = 1.0;
};
} // namespace kestrel
