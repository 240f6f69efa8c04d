#pragma once

#include "dsp/RampedValue.h"

#include <atomic>

namespace kestrel
{
/** Two-channel peak envelope follower with a ramped output gain. process() runs on the audio
    thread; getLevel() may be called from the message thread (the envelopes are atomics). */
struct LevelFollower
{
    LevelFollower() noexcept;
    LevelFollower (const LevelFollower& other) noexcept;
    LevelFollower& operator= (const LevelFollower& other) noexcept;

    /** Reaches 99 % of a step in `ms` milliseconds of updates; 0 ms or less counts as 0.01 ms. */
    static double coefficientFor (double sampleRate, double ms) noexcept;

    void setup (int newSampleRate, double newAttackMs, double newReleaseMs, float outputGain) noexcept;

    /** Updates both envelopes from channels 0 and 1 (both must exist), on every second
        sample: those whose remaining count numSamples - i is even. */
    void process (int numSamples, const float* const* channels) noexcept KESTREL_REALTIME;

    /** One update of the channel 0 envelope; returns the new level. */
    float processSample (float x) noexcept KESTREL_REALTIME;

    void setGain (float g) noexcept { gain.setTarget (g); }

    /** Advances the output gain one step; the mean of both envelopes times the gain, at most 1. */
    float getLevel() noexcept;

    std::atomic<double> levels[2];
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double attackMs = 5.0;
    double releaseMs = 100.0;
    double sampleRate = 44100.0;
    RampedValue gain;

private:
    double follow (double level, float x) const noexcept
    {
        // A non-finite sample would stick in the envelope for good; it counts as silence.
        const auto a = std::isfinite (x) ? (double) std::abs (x) : 0.0;
        const auto k = a > level ? attackCoefficient : releaseCoefficient;
        return (level - a) * k + a;
    }
};
} // namespace kestrel
