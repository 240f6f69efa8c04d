/*
 * Checks that crossfadeToDry() adds the dry samples to the first n of the block and leaves later
 * ones alone.
 */
#include "dsp/CrossfadeToDry.h"

#include <gtest/gtest.h>

TEST (CrossfadeToDry, AddsTheDryCopyAndMarksBothBuffersInUse)
{
    juce::AudioBuffer<float> block (2, 8), dry (2, 8);
    block.clear();
    dry.clear();
    kestrel::crossfadeToDry (block, dry, 8); // silent dry: unchanged
    // clear() had set this flag in both buffers; it must drop even though the samples are still
    // zero.
    EXPECT_FALSE (block.hasBeenCleared());
    EXPECT_FALSE (dry.hasBeenCleared());
    EXPECT_EQ (block.getMagnitude (0, 8), 0.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i)
        {
            block.setSample (ch, i, 0.25f * (float) i);
            dry.setSample (ch, i, ch == 0 ? 1.0f : -1.0f);
        }
    kestrel::crossfadeToDry (block, dry, 5);
    EXPECT_EQ (block.getSample (0, 4), 2.0f);
    EXPECT_EQ (block.getSample (1, 4), 0.0f);
    EXPECT_EQ (block.getSample (0, 5), 1.25f); // past n: untouched
}
