/*
 * Delays one or two channels through a ring that is written backwards, so older samples lie at
 * higher indices. For each sample the write position steps down, input plus fed-back output is
 * stored, and the tap at the ramped delay is read with interpolation. Writing before reading lets
 * a delay of 0 return the sample just stored. The last output is kept between calls so that
 * feedback carries on across buffers.
 */
#include "dsp/FeedbackDelay.h"

namespace kestrel
{
FeedbackDelay::FeedbackDelay() : buffer (2, ringSize)
{
    buffer.clear();
    feedback.setCurrentAndTargetValue (0.0f);
}

void FeedbackDelay::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    delayTime.reset (newSampleRate, delayRampSeconds);
    feedback.reset (newSampleRate, 0.01);
    lastOutput[0] = lastOutput[1] = 0.0f;
}

namespace
{
// A non-finite sample would circulate through the feedback path for good.
inline float ringInput (float x, float fb, float last, bool clip) noexcept
{
    // last is the previous output, so feedback adds one sample to the loop: a delay of 100 repeats
    // every 101 samples.
    auto in = fb * last + x;
    if (clip)
        in = juce::jlimit (-1.0f, 1.0f, in);
    return std::isfinite (in) ? in : 0.0f;
}
} // namespace

FeedbackDelay::Tap FeedbackDelay::nextTap() noexcept
{
    auto d = delayTime.getNextValue();
    // The negated comparison also catches NaN, whose cast to int below would be undefined.
    if (! (std::abs (d) < (float) (1 << 30))) // huge or not a number: wrap it into the ring
        d = std::isfinite (d) ? std::fmod (d, (float) ringSize) : 0.0f;

    // A delay of 100.25 gives index writePosition + 100 and fraction 0.25: the callers mix 0.75 of
    // that sample with 0.25 of the next older one.
    const auto whole = (int) d;
    return { (writePosition + whole) & mask, d - (float) whole };
}

void FeedbackDelay::processStereoSample (float* left, float* right) noexcept
{
    processStereo (left, right, 1);
}

void FeedbackDelay::processStereo (float* left, float* right, int numSamples) noexcept
{
    buffer.setNotClear();
    auto* const ring0 = buffer.getWritePointer (0);
    auto* const ring1 = buffer.getWritePointer (1);
    // Locals: the ring writes could alias the members and force reloads every sample.
    auto last0 = lastOutput[0], last1 = lastOutput[1];

    for (int i = 0; i < numSamples; ++i)
    {
        // Masked every step: an unbounded count would overflow after 2^31 samples.
        writePosition = (writePosition + mask) & mask;
        const auto fb = feedback.getNextValue();
        ring0[writePosition] = ringInput (left[i], fb, last0, clip);
        ring1[writePosition] = ringInput (right[i], fb, last1, clip);

        const auto tap = nextTap();
        const auto next = (tap.index + 1) & mask;
        left[i] = last0 = (1.0f - tap.fraction) * ring0[tap.index] + tap.fraction * ring0[next];
        right[i] = last1 = (1.0f - tap.fraction) * ring1[tap.index] + tap.fraction * ring1[next];
    }

    lastOutput[0] = last0;
    lastOutput[1] = last1;
}

void FeedbackDelay::processMono (float* samples, int numSamples) noexcept
{
    // Channel 1 of the ring and lastOutput[1] keep their contents, while the write position shared
    // with the stereo path moves on.
    buffer.setNotClear();
    auto* const ring = buffer.getWritePointer (0);
    auto last = lastOutput[0];

    for (int i = 0; i < numSamples; ++i)
    {
        writePosition = (writePosition + mask) & mask;
        ring[writePosition] = ringInput (samples[i], feedback.getNextValue(), last, clip);
        const auto tap = nextTap();
        samples[i] = last = (1.0f - tap.fraction) * ring[tap.index] + tap.fraction * ring[(tap.index + 1) & mask];
    }

    lastOutput[0] = last;
}
} // namespace kestrel
