/*
 * Drives the wobble with fixed seeds, so every run draws the same values. prepare must draw rates
 * and ramp lengths within their ranges, and processSample must lower the two channels by separate
 * amounts without exceeding the output gain. The seed is set before prepare because prepare does
 * the drawing.
 */
#include "dsp/GainWobble.h"

#include <gtest/gtest.h>

using kestrel::GainWobble;

TEST (GainWobble, PrepareDrawsRatesAndRampLengths)
{
    for (int seed = 0; seed < 20; ++seed)
    {
        GainWobble w;
        w.random.setSeed (seed);
        w.prepare (48000.0);
        for (auto& lfo : w.wobbleLfos)
        {
            EXPECT_GE (lfo.rate, 2.0f);
            EXPECT_LT (lfo.rate, 5.0f);
        }
        EXPECT_FLOAT_EQ (w.wobbleLfos[0].depth.targetValue, 0.0996f);
        EXPECT_FLOAT_EQ (w.wobbleLfos[1].depth.targetValue, 0.08976f);
        // Seconds times the sample rate: 0.5678 * 48000 is 27254.4 and 0.7678 * 48000 is 36854.4,
        // with one step of slack below for truncation.
        EXPECT_GE (w.gainLeft.stepsToTarget, (int) (0.5678 * 48000.0) - 1);
        EXPECT_LE (w.gainLeft.stepsToTarget, (int) (0.7678 * 48000.0));
        EXPECT_GE (w.gainRight.stepsToTarget, 24000 - 1);
        EXPECT_LE (w.gainRight.stepsToTarget, (int) (0.7 * 48000.0));
        EXPECT_EQ (w.depth.stepsToTarget, 480);
        EXPECT_FALSE (w.gainLeft.isSmoothing());
    }
}

TEST (GainWobble, NeverRaisesAChannelAboveItsOutputGain)
{
    GainWobble w;
    w.random.setSeed (42);
    w.prepare (48000.0);
    float lowest = 1.0f;
    for (int i = 0; i < 48000 * 3; ++i)
    {
        // Unit inputs of opposite sign make l and -r the gains themselves, so one minimum covers
        // both.
        float l = 1.0f, r = -1.0f;
        w.processSample (&l, &r);
        ASSERT_LE (l, 1.0f) << i;
        ASSERT_GE (r, -1.0f) << i;
        lowest = std::min ({ lowest, l, -r });
    }
    EXPECT_GT (lowest, 0.88f); // depth 0.0996 + jitter 0.0096 at most
    EXPECT_LT (lowest, 0.99f); // it does wobble
}

TEST (GainWobble, ChannelsWobbleIndependently)
{
    GainWobble w;
    w.random.setSeed (3);
    w.outputGain = 0.5f;
    w.prepare (44100.0);
    int differ = 0;
    for (int i = 0; i < 44100; ++i)
    {
        float l = 1.0f, r = 1.0f;
        w.processSample (&l, &r);
        ASSERT_LE (l, 0.5f);
        // Chance matches are tolerated, up to 4099 of the 44100 samples.
        differ += l != r ? 1 : 0;
    }
    EXPECT_GT (differ, 40000);
}
