// What typeface the text of a component is drawn in, read from the glyphs its paint draws
// (no screenshot): a font made by name or size resolves through the default look-and-feel, so
// text under the plug-in's look-and-feel can still come out in the system font.
#include "editor/FilterGraphNumbers.h"
#include "widgets/KestrelLookAndFeel.h"
#include "widgets/KestrelTopNotificationAmount.h"
#include "widgets/NotificationList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace
{
using kestrel::KestrelLookAndFeel;

/** What a paint drew: the typeface of every glyph and every fill colour, in order. */
struct Drawn
{
    std::set<juce::Typeface*> glyphTypefaces;
    std::vector<juce::Colour> fills;
};

/** Paints like the software renderer and notes what it draws. */
class DrawRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit DrawRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        drawn.glyphTypefaces.insert (getFont().getTypefacePtr().get());
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    void setFill (const juce::FillType& fill) override
    {
        drawn.fills.push_back (fill.colour);
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    Drawn drawn;
};

/** The component under a parent that carries the plug-in's look-and-feel, as in the editor. */
struct UnderLookAndFeel
{
    explicit UnderLookAndFeel (juce::Component& c) : child (c)
    {
        parent.setLookAndFeel (&lookAndFeel);
        parent.setSize (400, 200);
        parent.addAndMakeVisible (child);
    }
    ~UnderLookAndFeel()
    {
        parent.removeChildComponent (&child);
        parent.setLookAndFeel (nullptr);
    }

    Drawn paint()
    {
        juce::Image image (juce::Image::ARGB, child.getWidth(), child.getHeight(), true);
        DrawRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            child.paintEntireComponent (g, false);
        }
        return recorder.drawn;
    }

    KestrelLookAndFeel lookAndFeel;
    juce::Component parent;
    juce::Component& child;
};

struct TextCase
{
    const char* name;
    std::function<std::unique_ptr<juce::Component>()> make;
    bool bold, regular; // the typefaces its text is drawn in
};
void PrintTo (const TextCase& c, std::ostream* os) { *os << c.name; }

class TextTypeface : public ::testing::TestWithParam<TextCase> {};

TEST_P (TextTypeface, IsTheLookAndFeelsOwn)
{
    const auto& c = GetParam();
    auto component = c.make();
    UnderLookAndFeel under (*component);
    if (auto* entry = dynamic_cast<kestrel::NotificationList::NotificationEntry*> (component.get()))
        entry->setContent ("Update available", "Version 1.2 is out.", "#", "other");

    const auto drawn = under.paint().glyphTypefaces;
    std::set<juce::Typeface*> expected;
    if (c.bold)
        expected.insert (KestrelLookAndFeel::getBoldTypeface().get());
    if (c.regular)
        expected.insert (KestrelLookAndFeel::getRegularTypeface().get());
    EXPECT_EQ (drawn, expected);
}

INSTANTIATE_TEST_SUITE_P (Table, TextTypeface, ::testing::Values (
    TextCase { "NotificationEntry", []
               {
                   auto e = std::make_unique<kestrel::NotificationList::NotificationEntry>();
                   e->setSize (282, 64);
                   return std::unique_ptr<juce::Component> (std::move (e));
               }, true, true },
    TextCase { "NotificationBadge", []
               {
                   auto b = std::make_unique<kestrel::KestrelTopNotificationAmount>();
                   b->setSize (16, 14);
                   b->count = 1;
                   b->textColour = juce::Colours::white;
                   return std::unique_ptr<juce::Component> (std::move (b));
               }, false, true },
    TextCase { "FilterGraphNumbers", []
               {
                   auto n = std::make_unique<FilterGraphNumbers>();
                   n->setSize (268, 20);
                   return std::unique_ptr<juce::Component> (std::move (n));
               }, false, true }));

// A row filled before it joins the panel takes the panel's typefaces once it does.
TEST (TextTypeface, ANotificationRowFilledBeforeItJoinsThePanelFollowsIt)
{
    kestrel::NotificationList::NotificationEntry entry;
    entry.setSize (282, 64);
    entry.setContent ("Update available", "Version 1.2 is out.", "#", "other");
    UnderLookAndFeel under (entry);
    EXPECT_EQ (under.paint().glyphTypefaces,
               (std::set<juce::Typeface*> { KestrelLookAndFeel::getBoldTypeface().get(),
                                            KestrelLookAndFeel::getRegularTypeface().get() }));
}

TEST (NotificationPanel, AHoveredRowIsFilledWithTheLightenedHighlight)
{
    kestrel::NotificationList::NotificationEntry entry;
    entry.setSize (282, 64);
    UnderLookAndFeel under (entry);
    entry.setContent ("t", "x", "#", "other");
    entry.hovered = true;
    const auto fills = under.paint().fills;
    ASSERT_FALSE (fills.empty());
    // 255 - (255 - 0xd2) × 0.9259259, truncated, at alpha 242
    EXPECT_EQ (fills.front(), juce::Colour (0xf2d5d5d5));
}
} // namespace
