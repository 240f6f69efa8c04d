/*
 * Turns each stereo sample into one peak level in dB, bends it through the soft knee, smooths it
 * with the inherited attack and release, then scales both channels by the resulting gain times the
 * ramped make-up.
 */
#include "dsp/SimpleComp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace chunkware_simple
{
SimpleComp::SimpleComp() noexcept : AttRelEnvelope (0.05, 500.0, 44100.0)
{
    makeupGain.reset (44100.0, 0.01);
    makeupGain.setCurrentAndTargetValue (1.0f);
}

void SimpleComp::setSampleRate (double rate) noexcept
{
    makeupGain.reset (rate, 0.01);
    AttRelEnvelope::setSampleRate (rate);
}

void SimpleComp::processStereoSample (float* left, float* right) noexcept
{
    auto key = (double) std::max (std::abs (*left), std::abs (*right));
    // An inf or NaN key would hold the envelope (and the gain at 0) for good.
    if (! (key <= DBL_MAX))
        key = 0.0;

    // The offset keeps the logarithm finite: a zero key reads as about -500 dB.
    const auto keyDb = std::log (key + dcOffset) * 8.685889638065037;
    auto over = std::max (0.0, keyDb - thresholdDb);
    // With the default knee, an over of 0 gives 0.5 × 10² / 20 = 2.5 and 10 gives 10, so the curve
    // meets the straight line without a jump.
    if (over <= (double) kneeDb)
    {
        const auto k = over + (double) kneeDb;
        over = 0.5 * k * k / (double) kneeWidthDb;
    }

    const auto in = over + dcOffset;
    const auto coefficient = in > envelopeDb ? attack.getCoefficient() : release.getCoefficient();
    envelopeDb = in + coefficient * (envelopeDb - in);

    const auto gain = std::exp ((envelopeDb - dcOffset) * (ratio - 1.0) * 0.11512925464970228);
    const auto g = gain * (double) makeupGain.getNextValue();
    *left = (float) (*left * g);
    *right = (float) (*right * g);
}
} // namespace chunkware_simple
