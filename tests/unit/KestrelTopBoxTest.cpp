/*
 * Paints the editor's decorative components into images and checks single pixels, and asks
 * components whether they catch mouse clicks. Two panel classes go through the same templated
 * helpers, first against fixed expectations and then against each other. The connector test looks
 * for painted and for transparent spots.
 */
#include "editor/DisabledOverlay.h"
#include "editor/InputBandwidthLink.h"
#include "editor/KestrelTopBox.h"
#include "editor/LoadingOverlay.h"
#include "editor/LoadingProgress.h"
#include "editor/RoundedBox.h"
#include "editor/StraightLine.h"
#include "editor/StraightLink.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Fill, outline and highlight each get a pure red, green or blue, so the channels of a pixel tell
// which layers reached it. Box needs a default constructor and these three public colours.
template <typename Box>
juce::Image paintedPanel()
{
    Box box;
    box.fillColour = juce::Colours::red;
    box.outlineColour = juce::Colours::lime;
    box.highlightColour = juce::Colours::blue;
    box.setBounds (0, 0, 322, 29);
    // A scale of 1 keeps one pixel per unit, so the rows in the checks are component coordinates.
    return box.createComponentSnapshot (box.getLocalBounds(), false, 1.0f);
}

template <typename Box>
void expectThreeStepPanel()
{
    const auto image = paintedPanel<Box>();
    // Column 160 is near the middle of the 322-pixel width, away from the corners.
    const auto at = [&] (int y) { return image.getPixelAt (160, y); };
    EXPECT_EQ (at (13), juce::Colours::red);
    EXPECT_EQ (at (25), juce::Colours::red);
    // the outline's bottom edge straddles rows 26 and 27, the highlight's rows 27 and 28
    EXPECT_GT (at (26).getGreen(), 0);
    // Row 28 must be blue alone: the outline's edge stops at row 27, and the fill does not reach
    // this far down.
    EXPECT_EQ (at (28).getGreen(), 0);
    EXPECT_GT (at (28).getBlue(), 0);
    EXPECT_EQ (at (28).getRed(), 0);
}

TEST (KestrelTopBox, FillsRowsOneTo26AndDrawsTheHighlightARowLowerThanTheOutline)
{
    expectThreeStepPanel<kestrel::KestrelTopBox>();
}

TEST (RoundedBox, DrawsAsTheTopBoxDoes)
{
    expectThreeStepPanel<kestrel::RoundedBox>();
    const auto a = paintedPanel<kestrel::KestrelTopBox>(), b = paintedPanel<kestrel::RoundedBox>();
    // Compares the full image, since the checks above look at one column. ASSERT stops at the
    // first differing pixel instead of reporting thousands.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << "," << y;
}

// Holds a factory instead of a component, so the component is built while its test runs and not
// when the table is registered at program start.
struct ClickCase
{
    const char* name;
    std::function<std::unique_ptr<juce::Component>()> make;
    bool takesClicks;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// bytes.
void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.name; }

class DecorationClicks : public ::testing::TestWithParam<ClickCase> {};

// the overlays keep clicks from the controls beneath them; the rest let them through
TEST_P (DecorationClicks, OnlyTheOverlaysKeepClicks)
{
    const auto c = GetParam();
    const auto component = c.make();
    // The call fills both flags; the one for child components is not judged.
    bool self = false, children = false;
    component->getInterceptsMouseClicks (self, children);
    EXPECT_EQ (self, c.takesClicks);
}

// Returning the base pointer gives all instances the same signature, so they fit the one
// std::function type in the table.
template <typename T>
std::unique_ptr<juce::Component> make() { return std::make_unique<T>(); }

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P (Table, DecorationClicks, ::testing::Values (
    ClickCase { "TopBox", make<kestrel::KestrelTopBox>, false },
    ClickCase { "RoundedBox", make<kestrel::RoundedBox>, false },
    ClickCase { "Progress", make<LoadingProgress>, false },
    ClickCase { "DisabledOverlay", make<DisabledOverlay>, true },
    ClickCase { "LoadingOverlay", make<kestrel::LoadingOverlay>, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Connectors, StartWithADotAndUseTheConnectorGrey)
{
    EXPECT_EQ (StraightLine::connectorColour(), juce::Colour (0xff858c92));
    StraightLink link;
    link.setBounds (0, 0, 30, 9);
    const auto image = link.createComponentSnapshot (link.getLocalBounds(), false, 1.0f);
    // Row 4 is the middle of the 9-pixel height. The line at column 20 crosses it but must be thin
    // enough to leave row 7 empty.
    EXPECT_EQ (image.getPixelAt (4, 4), StraightLine::connectorColour()); // inside the dot
    EXPECT_GT (image.getPixelAt (20, 4).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 7).getAlpha(), 0);

    InputBandwidthLink corner;
    corner.setBounds (0, 0, 25, 21);
    const auto c = corner.createComponentSnapshot (corner.getLocalBounds(), false, 1.0f);
    EXPECT_GT (c.getPixelAt (4, 10).getAlpha(), 0); // the upright
    EXPECT_GT (c.getPixelAt (15, 2).getAlpha(), 0); // the top
    // This point lies inside the angle between upright and top, so a filled shape would fail here.
    EXPECT_EQ (c.getPixelAt (15, 10).getAlpha(), 0);
}
} // namespace
