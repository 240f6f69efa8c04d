/*
 * Checks fonts, menus, tooltips and buttons by calling the look-and-feel's methods directly and
 * comparing what they return or paint. The painting tests draw into a transparent image and read
 * single pixels back; the graphics context sits in an inner scope so that it is gone before the
 * pixels are read. The table-driven suites pair a case struct with a printer and a fixture, and
 * each case builds its own look-and-feel. The typefaces outlive a test, because static getters
 * hand out the same objects again.
 */
#include "widgets/KestrelLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using kestrel::KestrelLookAndFeel;

// The last argument clears the image, so an untouched pixel reads as 0 and any paint shows up
// against full transparency.
juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

// Packs the pixel as 0xAARRGGBB, so one comparison covers opacity and colour together.
juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

TEST (KestrelLookAndFeel, TypefacesAreBuiltOnceAndShared)
{
    const auto regular = KestrelLookAndFeel::getRegularTypeface();
    ASSERT_NE (regular, nullptr);
    // Compares the raw pointers: an equal but newly built typeface would fail here.
    EXPECT_EQ (regular.get(), KestrelLookAndFeel::getRegularTypeface().get());
    EXPECT_EQ (regular->getName(), "Open Sans");
    EXPECT_EQ (regular->getStyle(), "Regular");

    const auto bold = KestrelLookAndFeel::getBoldTypeface();
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (bold.get(), KestrelLookAndFeel::getBoldTypeface().get());
    EXPECT_EQ (bold->getName(), "Open Sans");
    EXPECT_EQ (bold->getStyle(), "Bold");
}

struct StyleCase
{
    // JUCE font style bits, combined with a bitwise or.
    int styleFlags;
    bool bold;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// case by its fields.
void PrintTo (const StyleCase& c, std::ostream* os)
{
    *os << "flags " << c.styleFlags << (c.bold ? " bold" : " regular");
}
class TypefaceByStyle : public ::testing::TestWithParam<StyleCase>
{
};

// The bold flag alone selects the bold face. Bold with italic or underline goes back to the
// regular one, so a test of the bold bit by itself would not be enough.
TEST_P (TypefaceByStyle, OnlyExactlyBoldGetsTheBoldFace)
{
    KestrelLookAndFeel laf;
    const auto p = GetParam();
    const auto expected = p.bold ? KestrelLookAndFeel::getBoldTypeface() : KestrelLookAndFeel::getRegularTypeface();
    // The requested family is not Open Sans, which shows that the style flags decide the result
    // and the family name does not.
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font ("Some Other Face", 12.0f, p.styleFlags)).get(), expected.get());
}

INSTANTIATE_TEST_SUITE_P (Table, TypefaceByStyle,
    ::testing::Values (StyleCase{ juce::Font::plain, false }, StyleCase{ juce::Font::bold, true },
        StyleCase{ juce::Font::italic, false }, StyleCase{ juce::Font::bold | juce::Font::italic, false },
        StyleCase{ juce::Font::bold | juce::Font::underlined, false }, StyleCase{ juce::Font::underlined, false }));

// The label's component name picks the rule: one name forces a fixed bold font, one leaves the
// label's font alone, and other names get Open Sans in the weight of the label's font.
TEST (KestrelLookAndFeel, LabelFontsFollowTheComponentName)
{
    KestrelLookAndFeel laf;
    const auto regular = KestrelLookAndFeel::getRegularTypeface();

    juce::Label plugin ("pluginName");
    // 11 px goes in and 27 px comes out, so the label's own size has no effect under this name.
    plugin.setFont (juce::Font (11.0f));
    const auto pluginFont = laf.getLabelFont (plugin);
    EXPECT_EQ (pluginFont.getTypefacePtr().get(), KestrelLookAndFeel::getBoldTypeface().get());
    EXPECT_FLOAT_EQ (pluginFont.getHeight(), 27.0f);
    EXPECT_FLOAT_EQ (pluginFont.getExtraKerningFactor(), 0.01f);

    juce::Label ignore ("ignoreFont");
    // Face, height and style all differ from what the other rules return, so equality proves that
    // the font passes through untouched.
    const juce::Font foreign ("Foreign Face", 19.0f, juce::Font::italic);
    ignore.setFont (foreign);
    EXPECT_EQ (laf.getLabelFont (ignore), foreign);

    // another Open Sans font at 20 px keeps 20 px: the same point size in the same face
    juce::Label other ("anything");
    other.setFont (juce::Font (regular).withHeight (20.0f));
    const auto otherFont = laf.getLabelFont (other);
    EXPECT_EQ (otherFont.getTypefacePtr().get(), regular.get());
    // Needs a tolerance because keeping the point size involves a float conversion of the height.
    EXPECT_NEAR (otherFont.getHeight(), 20.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (otherFont.getExtraKerningFactor(), 0.0f);

    juce::Label boldLabel ("x");
    boldLabel.setFont (juce::Font ("KestrelKnob", 14.0f, juce::Font::bold));
    EXPECT_EQ (laf.getLabelFont (boldLabel).getTypefacePtr().get(), KestrelLookAndFeel::getBoldTypeface().get());
    // Only a positive height is required, since this font starts from a different face and no
    // exact converted size is fixed for it.
    EXPECT_GT (laf.getLabelFont (boldLabel).getHeight(), 0.0f);
}

struct ComboCase
{
    const char* name;
    float height;
    // Upper limit on the popup menu's columns, not a fixed number.
    int columns;
};
void PrintTo (const ComboCase& c, std::ostream* os)
{
    *os << '"' << c.name << "\" " << c.height << " px, " << c.columns << " columns";
}
class ComboByName : public ::testing::TestWithParam<ComboCase>
{
};

// positionComboBoxText has to run first: it gives the label the bounds and font that the later
// checks, and the menu options built from the label, depend on.
TEST_P (ComboByName, FontAndColumnsFollowTheName)
{
    KestrelLookAndFeel laf;
    const auto p = GetParam();
    juce::ComboBox box (p.name);
    box.setBounds (0, 0, 120, 30);
    juce::Label label;
    laf.positionComboBoxText (box, label);

    EXPECT_FLOAT_EQ (laf.getComboBoxFont (box).getHeight(), p.height);
    // The box is 30 px high; 1 px off the top and the bottom leaves 28. The width stays the box's
    // full 120.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 120, 28));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), p.height);

    const auto options = laf.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getMaximumNumColumns(), p.columns);
    EXPECT_EQ (options.getMinimumWidth(), 120);
    // Follows the label's height of 28, not the box's 30.
    EXPECT_EQ (options.getStandardItemHeight(), 28);
    EXPECT_EQ (options.getTargetComponent(), &box);
    // The box has no items, so nothing is selected and the id is 0.
    EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
}

INSTANTIATE_TEST_SUITE_P (Table, ComboByName,
    ::testing::Values (ComboCase{ "SpringType", 16.0f, 1 }, ComboCase{ "NoiseType", 16.0f, 2 },
        ComboCase{ "Type", 16.0f, 1 }, ComboCase{ "MaterialSwitch", 16.0f, 1 }, ComboCase{ "Other", 14.0f, 1 },
        ComboCase{ "", 14.0f, 1 }));

// target depth: how many ancestors the target has; expected: which ancestor holds the menu (-1: the options' parent)
struct ParentCase
{
    const char* name;
    int depth;
    int expectedAncestor;
};
void PrintTo (const ParentCase& c, std::ostream* os)
{
    *os << '"' << c.name << "\" depth " << c.depth << " -> ancestor " << c.expectedAncestor;
}
class MenuParent : public ::testing::TestWithParam<ParentCase>
{
};

// chain[0] is the target's direct parent and chain[3] its fourth ancestor. "MaterialSwitch" puts
// the menu in the fourth ancestor if there is one, otherwise in the direct parent; another name
// uses the direct parent at once.
TEST_P (MenuParent, ChosenByNameAndDepth)
{
    KestrelLookAndFeel laf;
    const auto p = GetParam();
    juce::Component chain[5];
    juce::Component target (p.name);
    juce::Component* child = &target;
    for (int i = 0; i < p.depth; ++i)
    {
        // Adding a child does not transfer ownership in JUCE, so stack objects can be linked like
        // this and are destroyed by their own scope.
        chain[i].addAndMakeVisible (child);
        child = &chain[i];
    }
    juce::Component optionsParent;
    const auto options = juce::PopupMenu::Options().withTargetComponent (&target).withParentComponent (&optionsParent);
    auto* expected = p.expectedAncestor < 0 ? &optionsParent : &chain[p.expectedAncestor];
    EXPECT_EQ (laf.getParentComponentForMenuOptions (options), expected);
}

// Depth 4 is the smallest at which chain[3] is linked in; at depth 3 the same name falls back to
// chain[0]. At depth 0 there is no ancestor at all, so the options' parent is used.
INSTANTIATE_TEST_SUITE_P (Table, MenuParent,
    ::testing::Values (ParentCase{ "MaterialSwitch", 5, 3 }, ParentCase{ "MaterialSwitch", 4, 3 },
        ParentCase{ "MaterialSwitch", 3, 0 }, ParentCase{ "Knob", 4, 0 }, ParentCase{ "Knob", 0, -1 },
        ParentCase{ "MaterialSwitch", 0, -1 }));

TEST (KestrelLookAndFeel, MenuWithoutTargetUsesTheOptionsParentOrTheDesktop)
{
    KestrelLookAndFeel laf;
    juce::Component parent;
    EXPECT_EQ (
        laf.getParentComponentForMenuOptions (juce::PopupMenu::Options().withParentComponent (&parent)), &parent);
    // A null parent makes JUCE open the menu in its own desktop window.
    EXPECT_EQ (laf.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
}

struct TooltipCase
{
    juce::Point<int> mouse;
    // Expected side of the mouse: left means the tooltip ends before the pointer, above means it
    // ends over it.
    bool left, above;
};
void PrintTo (const TooltipCase& c, std::ostream* os)
{
    *os << "mouse " << c.mouse.x << "," << c.mouse.y;
}
class TooltipQuadrant : public ::testing::TestWithParam<TooltipCase>
{
};

// The parent's centre is (500, 400). A mouse at (900, 100) lies right of it and above it, so the
// tooltip opens to the left with its right edge at 900 - 12 = 888, and downwards with its top at
// 100 + 6 = 106.
TEST_P (TooltipQuadrant, OpensAwayFromTheNearestEdges)
{
    KestrelLookAndFeel laf;
    const auto p = GetParam();
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const auto r = laf.getTooltipBounds ("Tip", p.mouse, parent);
    EXPECT_TRUE (parent.contains (r));
    // The horizontal gap depends on the side, 12 px on the left and 24 px on the right, while the
    // vertical gap is 6 px both ways.
    if (p.left)
        EXPECT_EQ (r.getRight(), p.mouse.x - 12);
    else
        EXPECT_EQ (r.getX(), p.mouse.x + 24);
    if (p.above)
        EXPECT_EQ (r.getBottom(), p.mouse.y - 6);
    else
        EXPECT_EQ (r.getY(), p.mouse.y + 6);
}

INSTANTIATE_TEST_SUITE_P (Table, TooltipQuadrant,
    ::testing::Values (TooltipCase{ { 100, 100 }, false, false }, TooltipCase{ { 900, 100 }, true, false },
        TooltipCase{ { 100, 700 }, false, true }, TooltipCase{ { 900, 700 }, true, true }));

TEST (KestrelLookAndFeel, TooltipWrapsLongTextWithinFourHundredPixels)
{
    KestrelLookAndFeel laf;
    // 80 repeats of five characters make 400 characters, and the parent is 2000 px wide, so the
    // wrap limit sets the width and not the parent.
    const auto r = laf.getTooltipBounds (juce::String::repeatedString ("word ", 80), { 10, 10 }, { 0, 0, 2000, 2000 });
    // The 400 px limit applies to the text; up to 18 px more is allowed for the space around it.
    EXPECT_LE (r.getWidth(), 400 + 18);
    EXPECT_GT (r.getHeight(), 40);
}

TEST (KestrelLookAndFeel, PopupMenuBackgroundHasTransparentCorners)
{
    KestrelLookAndFeel laf;
    auto image = blank (100, 60);
    {
        juce::Graphics g (image);
        laf.drawPopupMenuBackground (g, 100, 60);
    }
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0xa0); // rounded: only the outline's edge reaches the corner
    // The middle is far from the outline, so the fill colour can be compared exactly.
    EXPECT_EQ (argbAt (image, 50, 30), 0xffd2d2d2u);
    EXPECT_LT (image.getPixelAt (50, 0).getRed(), 0xd2); // the faint grey outline over the fill
}

TEST (KestrelLookAndFeel, HighlightedMenuItemIsDarkenedAndDisabledTextIsHalfOpacity)
{
    KestrelLookAndFeel laf;
    auto image = blank (200, 24);
    {
        juce::Graphics g (image);
        // The flags are, in order: separator, active, highlighted, ticked, has submenu.
        laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, true, false, false, "", "", nullptr, nullptr);
    }
    EXPECT_EQ (argbAt (image, 100, 12), 0xffc6c6c6u);
    EXPECT_EQ (argbAt (image, 2, 12), 0u); // outside the inset highlight

    // a disabled ticked item: the dot is drawn at half opacity over nothing
    auto disabled = blank (200, 24);
    {
        juce::Graphics g (disabled);
        laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, false, false, true, false, "", "", nullptr, nullptr);
    }
    // dot at (max(s-2,0)/2 + 4, max(o-2,0)/2 - 2) = (14, 8), 6 x 6: its centre is (17, 11)
    const auto dot = disabled.getPixelAt (17, 11);
    // Half of 255 is 127.5; the tolerance absorbs rounding in the blend.
    EXPECT_NEAR (dot.getAlpha(), 128, 2);
    // Without the highlight flag nothing is painted behind the item.
    EXPECT_EQ (argbAt (disabled, 100, 12), 0u);
}

TEST (KestrelLookAndFeel, SeparatorIsOneFaintRow)
{
    KestrelLookAndFeel laf;
    auto image = blank (100, 11);
    {
        juce::Graphics g (image);
        laf.drawPopupMenuItem (g, { 0, 0, 100, 11 }, true, true, false, false, false, "", "", nullptr, nullptr);
    }
    // Scans one column of the 11 px high item. The line must lie in row 11 / 2 = 5 and nowhere
    // else, with an alpha of about 0.3 * 255.
    int rows = 0;
    for (int y = 0; y < 11; ++y)
        if (image.getPixelAt (50, y).getAlpha() > 0)
        {
            ++rows;
            EXPECT_EQ (y, 5);
            EXPECT_NEAR (image.getPixelAt (50, y).getAlpha(), 77, 1);
        }
    EXPECT_EQ (rows, 1);
    // The line is inset and does not reach the item's left end.
    EXPECT_EQ (image.getPixelAt (2, 5).getAlpha(), 0);
}

TEST (KestrelLookAndFeel, TinyTextButtonDrawsNoBackground)
{
    KestrelLookAndFeel laf;
    // One size is too narrow and the other too flat, so each dimension is tested by itself. The
    // image is larger than the button, which also catches paint outside its bounds.
    for (const auto size : { juce::Point<int> (1, 20), juce::Point<int> (20, 1) })
    {
        juce::TextButton button;
        button.setSize (size.x, size.y);
        auto image = blank (20, 20);
        {
            juce::Graphics g (image);
            laf.drawButtonBackground (g, button, juce::Colours::red, false, false);
        }
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ (argbAt (image, x, y), 0u);
    }
}

TEST (KestrelLookAndFeel, ButtonBackgroundAlphaAndSquareConnectedCorners)
{
    KestrelLookAndFeel laf;
    juce::TextButton button;
    button.setSize (60, 30);
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    auto image = blank (60, 30);
    {
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, juce::Colours::white, false, false);
    }
    // 0.9 * 255 is 229.5, hence 230 with a tolerance of 1.
    EXPECT_NEAR (image.getPixelAt (30, 15).getAlpha(), 230, 1); // 0.9 of opaque
    // Columns 1 and 58 mirror each other in a 60 px wide button, so a difference between them
    // comes from the connected edge alone.
    EXPECT_GT (image.getPixelAt (1, 1).getAlpha(), 100);        // square corner on the connected side
    EXPECT_LT (image.getPixelAt (58, 1).getAlpha(), 100);       // rounded on the other
}

TEST (KestrelLookAndFeel, CornerResizerBrightensUnderTheMouse)
{
    KestrelLookAndFeel laf;
    // Draws each state into a fresh image so that the two cannot blend. It returns the whole
    // colour, which lets one state be checked by alpha and the other by its full ARGB value.
    const auto alphaAt = [&] (bool over)
    {
        auto image = blank (20, 20);
        {
            juce::Graphics g (image);
            laf.drawCornerResizer (g, 20, 20, over, false);
        }
        return image.getPixelAt (16, 16);
    };
    const auto off = alphaAt (false), on = alphaAt (true);
    EXPECT_NEAR (off.getAlpha(), 0x4c, 2);
    EXPECT_EQ (on.getARGB(), 0xffd3d3d3u);
    // the L-shape leaves the top-left corner empty
    auto image = blank (20, 20);
    {
        juce::Graphics g (image);
        laf.drawCornerResizer (g, 20, 20, true, false);
    }
    EXPECT_EQ (argbAt (image, 3, 3), 0u);
}

TEST (KestrelLookAndFeel, TickBoxFillsOnlyWhenTicked)
{
    KestrelLookAndFeel laf;
    juce::ToggleButton button;
    // Samples the middle of the box as drawn, not of the rectangle passed in: 8 + 7 = 15 across,
    // and 13.5 + 7 = 20.5 down, which falls in row 20.
    const auto centre = [&] (bool ticked)
    {
        auto image = blank (40, 40);
        {
            juce::Graphics g (image);
            laf.drawTickBox (g, button, 10.0f, 10.0f, 20.0f, 20.0f, ticked, true, false, false);
        }
        return image.getPixelAt (15, 20).getAlpha(); // box is (8, 13.5, 14, 14)
    };
    EXPECT_EQ (centre (false), 0);
    EXPECT_EQ (centre (true), 255);
}
} // namespace
