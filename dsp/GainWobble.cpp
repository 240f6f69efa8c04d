/*
 * Modulates the volume of two channels, each with its own oscillator and random jitter. prepare()
 * draws the rates and ramp lengths, so it comes before processing; for each sample new targets are
 * computed and the long gain ramps chase them, which smooths the jitter. Both channels share one
 * depth ramp.
 */
#include "dsp/GainWobble.h"

namespace kestrel
{
GainWobble::GainWobble() noexcept
{
    gainLeft.setTarget (1.0f);
    gainRight.setTarget (1.0f);
    depth.setTarget (1.0f);
}

void GainWobble::prepare (double sampleRate) noexcept
{
    const float depths[2] { 0.0996f, 0.08976f };
    for (int i = 0; i < 2; ++i)
    {
        wobbleLfos[i].prepare (sampleRate);
        // 2, 3 or 4, plus a fraction below 1: draws of 1 and 0.3 give a rate of 3.3.
        const auto whole = (float) (random.nextInt (3) + 2);
        wobbleLfos[i].setRate (whole + nextUnit());
        wobbleLfos[i].setDepth (depths[i]);
    }

    const auto r1 = nextUnit();
    const auto r2 = nextUnit();
    // Ramps last about 0.57 to 0.77 s on the left and 0.5 to 0.7 s on the right.
    gainLeft.reset (sampleRate, 0.2 * r1 + 0.5678);
    gainRight.reset (sampleRate, 0.2 * r2 + 0.5);
    depth.reset (sampleRate, 0.01);
}

void GainWobble::processSample (float* left, float* right) noexcept
{
    // Re-aimed every sample, the linear ramps act as one-pole low-passes on the targets.
    const auto r1 = nextUnit();
    const auto dp = depth.getNextValue();
    const auto l1 = wobbleLfos[0].getNextValue();
    // With l1 = 0.05, r1 = 0.5 and dp = 1 the target is 0.9452.
    gainLeft.setTarget (1.0f - (l1 + r1 * 0.0096f) * dp);

    const auto r2 = nextUnit();
    const auto l2 = wobbleLfos[1].getNextValue();
    gainRight.setTarget (1.0f - (l2 + r2 * 0.0088f) * dp);

    *left = *left * gainLeft.getNextValue() * outputGain;
    *right = *right * gainRight.getNextValue() * outputGain;
}

void GainWobble::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        processSample (left + i, right + i);
}
} // namespace kestrel
