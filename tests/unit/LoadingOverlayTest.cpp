/*
 * Checks the loading overlay's dot animation by calling its timer callback directly, and its look
 * by reading pixels from a snapshot.
 */
#include "editor/LoadingOverlay.h"

#include <gtest/gtest.h>

namespace
{
TEST (LoadingOverlay, DotsCountUpToThreeThenStartAgain)
{
    kestrel::LoadingOverlay overlay;
    const char* expected[] = { "", ".", "..", "...", "", "." };
    for (int tick = 0; tick < 6; ++tick)
    {
        // Read before the tick, so the first entry is the constructed state and the fourth tick
        // wraps from three dots to none.
        EXPECT_EQ (overlay.dots, juce::String (expected[tick])) << tick;
        overlay.timerCallback();
    }
}

TEST (LoadingOverlay, StartsHiddenOnTopAndDrawsTheLabelInTheLeftHalf)
{
    kestrel::LoadingOverlay overlay;
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    overlay.setBounds (0, 0, 1030, 500);
    const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds(), false, 1.0f);
    // A spot clear of frame and text, used as the reference that the checks below compare with.
    const auto veil = image.getPixelAt (500, 100);
    EXPECT_EQ (veil.getAlpha(), 0x8c);
    EXPECT_NEAR (veil.getRed(), 0xc9, 1);
    // the dashed frame: a dash from the corner, a gap after 12
    EXPECT_NE (image.getPixelAt (13, 7), veil);
    EXPECT_EQ (image.getPixelAt (25, 7), veil);
    // the label ends where the dots' box begins (565)
    int rightmostText = -1;
    for (int x = 20; x < 1010; ++x) // inside the frame
        for (int y = 230; y < 270; ++y)
            if (image.getPixelAt (x, y) != veil)
                rightmostText = juce::jmax (rightmostText, x);
    // Proves a label was found at all, as the search starts from -1.
    EXPECT_GT (rightmostText, 450);
    EXPECT_LE (rightmostText, 565);
}
} // namespace
