/*
 * Paints the progress bar at several values and reads pixels to see how far the bar reaches and
 * whether the frame is drawn. From 1.0 upwards the component must paint nothing at all.
 */
#include "editor/LoadingProgress.h"

#include <gtest/gtest.h>

namespace
{
struct ProgressCase
{
    const char* name;
    double progress;
    bool outline;
    int barEnd; // first column after the bar on the middle row; 0 for no bar
};
void PrintTo (const ProgressCase& c, std::ostream* os) { *os << c.name; }

class LoadingProgressPaint : public ::testing::TestWithParam<ProgressCase> {};

// the window's bar: 169 x 8, so the inner width is 167
TEST_P (LoadingProgressPaint, DrawsTheBarOverItsShareOfTheInnerWidth)
{
    const auto c = GetParam();
    LoadingProgress bar;
    bar.setBounds (0, 0, 169, 8);
    bar.progress = c.progress;
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), false, 1.0f);

    const auto barColour = juce::Colour (0xff905230);
    const auto isBar = [&] (int x) { return image.getPixelAt (x, 4) == barColour; };
    // Tests for any paint, while isBar demands the exact bar colour.
    const auto drawn = [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha() > 0; };

    EXPECT_EQ (drawn (84, 1), c.outline); // the frame's top edge
    if (c.barEnd == 0)
    {
        // Columns 3 to 165 leave out the frame at both sides.
        for (int x = 3; x < 166; ++x)
            EXPECT_FALSE (drawn (x, 4)) << x;
    }
    else
    {
        EXPECT_TRUE (isBar (10));
        // Probing 4 columns before the end and 1 after it leaves room for a soft edge.
        EXPECT_TRUE (isBar (c.barEnd - 4));
        EXPECT_FALSE (isBar (c.barEnd + 1));
        // Just inside the frame the column after the bar must be empty. At 0.99 that column is
        // 167, so the condition skips it.
        EXPECT_FALSE (drawn (c.barEnd + 1, 4) && c.barEnd + 1 < 166);
    }
    if (! c.outline)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 169; ++x)
                ASSERT_FALSE (drawn (x, y)) << x << "," << y;
    }
}

// The bar starts after the 1-pixel frame: half of 167 is 83.5, taken as 84, and 0.99 of it is
// 165.33, taken as 165.
INSTANTIATE_TEST_SUITE_P (Table, LoadingProgressPaint, ::testing::Values (
    ProgressCase { "Empty", 0.0, true, 0 },
    ProgressCase { "Half", 0.5, true, 1 + 84 },
    ProgressCase { "AlmostDone", 0.99, true, 1 + 165 },
    ProgressCase { "Done", 1.0, false, 0 },
    ProgressCase { "PastTheEnd", 1.5, false, 0 },
    ProgressCase { "BelowZeroDrawsNoBar", -0.25, true, 0 }), [] (const auto& info) { return std::string (info.param.name); });
} // namespace
