/*
 * Delays a stereo signal by a few samples that a sine sweeps, reading between the stored samples.
 * For each sample the enable ramp sets depth and rate, the rate drives the sine, and the sine
 * gives one delay shared by both lines. Each line is read before the new sample is pushed.
 */
#include "dsp/ModulatedDelay.h"

#include <cmath>

namespace kestrel
{
ModulatedDelay::ModulatedDelay() noexcept
{
    sineRate.setTarget (1.0f);
    modulationDepth.setTarget (0.05f);
    enable.setTarget (1.0f);
}

void ModulatedDelay::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    sine.setSampleRateAndFrequency ((float) newSampleRate, 2.0f);
    // Truncated to whole samples: 44100 Hz gives 88.
    maxSweep = (int) ((float) newSampleRate * 0.002f);
    sineRate.reset (newSampleRate, 0.01);
    modulationDepth.reset (newSampleRate, 0.05);
    sineRate.setTarget (rateValue);
    modulationDepth.setTarget (depthValue);
    rateLfo.prepare (newSampleRate);
    enable.reset (newSampleRate, 0.01);
}

void ModulatedDelay::setDepth (float d) noexcept
{
    depthValue = d;
    modulationDepth.setTarget (d);
}

void ModulatedDelay::setRate (float hz) noexcept
{
    rateValue = hz;
    sineRate.setTarget (hz);
}

float ModulatedDelay::readAndPush (DelayLine& line, float delay, float x) noexcept
{
    constexpr auto n = (float) DelayLine::length;
    // The ring holds 400 samples: a sweep reaching further back (very high rates or depths)
    // is held at the longest delay it can read.
    if (! (delay >= 0.0f))
        delay = 0.0f;
    else if (delay > n - 4.0f)
        delay = n - 4.0f;

    auto t = (float) line.writePosition - 1.0f - delay;
    // Wraps into the ring: writePosition 2 and delay 7.4 give -6.4, then 393.6, so k = 393 and c =
    // 0.6. Adding n to a tiny negative t can round to n itself, hence the second test.
    if (t < 0.0f)
        t += n;
    if (t >= n)
        t -= n;

    const auto k = (int) t;
    const auto c = t - (float) k;
    const auto* e = line.entries.data() + k;
    const auto y0 = e[0], y1 = e[1], y2 = e[2], y3 = e[3];
    line.push (x);

    // Cubic through y1 at c = 0 and y2 at c = 1; y0 and y3 shape the slopes.
    const auto c0 = y1;
    const auto c1 = (y2 - y0) / 2.0f;
    const auto c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const auto c3 = (y3 - y0) / 2.0f + 1.5f * (y1 - y2);
    return ((c3 * c + c2) * c + c1) * c + c0;
}

void ModulatedDelay::processSample (float* left, float* right) noexcept
{
    const auto e = enable.getNextValue();
    if (e > 0.0f)
    {
        // While enable is above 0, this replaces whatever setDepth() and setRate() stored.
        depthValue = e * 0.05f;
        modulationDepth.setTarget (depthValue);
        rateValue = rateLfo.getNextValue() + 0.2f;
        sineRate.setTarget (rateValue);
    }

    if (sineRate.isSmoothing())
        sine.setFrequency (sineRate.getNextValue());

    const auto s = sine.getNextValue();
    lastSine = s;
    // With maxSweep 88, depth 0.05 and s = 1 this is 7.4 samples; s = -1 gives -1.4, which
    // readAndPush holds at 0.
    const auto d = s * modulationDepth.getNextValue() * (float) maxSweep + 3.0f;
    delaySamples = d;

    if (e <= 0.0f)
    {
        lines[0].push (*left);
        lines[1].push (*right);
        return;
    }

    *left = readAndPush (lines[0], d, *left);
    *right = readAndPush (lines[1], d, *right);
}
} // namespace kestrel
