/*
 * Turns two channels into peak envelopes and reports them as one gain-scaled level. Setup derives
 * a decay factor per direction; the audio calls load an envelope, pass it through follow() and
 * store it back, and getLevel() averages the two. Relaxed atomics give a reader whole values but
 * no ordering between the channels.
 */
#include "dsp/LevelFollower.h"

namespace kestrel
{
LevelFollower::LevelFollower() noexcept
{
    levels[0].store (0.0, std::memory_order_relaxed);
    levels[1].store (0.0, std::memory_order_relaxed);
    attackCoefficient = coefficientFor (sampleRate, attackMs);
    releaseCoefficient = coefficientFor (sampleRate, releaseMs);
    gain.reset (sampleRate, 0.001);
    gain.setTarget (1.0f);
}

LevelFollower::LevelFollower (const LevelFollower& other) noexcept
{
    *this = other;
}

LevelFollower& LevelFollower::operator= (const LevelFollower& other) noexcept
{
    // Atomics can't be copied, so each envelope is loaded and stored by hand.
    for (int c = 0; c < 2; ++c)
        levels[c].store (other.levels[c].load (std::memory_order_relaxed), std::memory_order_relaxed);
    attackCoefficient = other.attackCoefficient;
    releaseCoefficient = other.releaseCoefficient;
    attackMs = other.attackMs;
    releaseMs = other.releaseMs;
    sampleRate = other.sampleRate;
    gain = other.gain;
    return *this;
}

double LevelFollower::coefficientFor (double rate, double ms) noexcept
{
    const auto t = ms > 0.0 ? ms : 0.01;
    const auto updates = rate * t * 0.001;
    // Without a positive rate the envelope follows at once rather than diverging.
    if (! (updates > 0.0) || ! std::isfinite (updates))
        return 0.0;
    // The distance to a steady input shrinks by this factor per update and is 1 % after `updates`
    // of them: 44100 Hz and 5 ms give 220.5 updates and about 0.979.
    return std::pow (0.01, 1.0 / updates);
}

void LevelFollower::setup (int newSampleRate, double newAttackMs, double newReleaseMs, float outputGain) noexcept
{
    sampleRate = (double) newSampleRate;
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    attackCoefficient = coefficientFor (sampleRate, attackMs);
    releaseCoefficient = coefficientFor (sampleRate, releaseMs);
    // The envelopes are left alone, so the level carries on across new settings.
    gain.reset (sampleRate, 0.001);
    gain.setTarget (outputGain);
}

void LevelFollower::process (int numSamples, const float* const* channels) noexcept
{
    // A block of 5 samples updates from indices 1 and 3; a block of one changes nothing.
    auto l0 = levels[0].load (std::memory_order_relaxed);
    auto l1 = levels[1].load (std::memory_order_relaxed);
    const auto* left = channels[0];
    const auto* right = channels[1];

    // Remaining count numSamples - i even: i has the parity of numSamples.
    for (int i = numSamples & 1; i < numSamples; i += 2)
    {
        l0 = follow (l0, left[i]);
        l1 = follow (l1, right[i]);
    }

    levels[0].store (l0, std::memory_order_relaxed);
    levels[1].store (l1, std::memory_order_relaxed);
}

float LevelFollower::processSample (float x) noexcept
{
    const auto l = follow (levels[0].load (std::memory_order_relaxed), x);
    levels[0].store (l, std::memory_order_relaxed);
    return (float) l;
}

float LevelFollower::getLevel() noexcept
{
    const auto g = gain.getNextValue();
    // processSample() moves levels[0] alone, so with levels[1] at 0 this is half that envelope.
    const auto mean = (levels[0].load (std::memory_order_relaxed) + levels[1].load (std::memory_order_relaxed)) / 2.0;
    return (float) std::min (1.0, mean * g);
}
} // namespace kestrel
