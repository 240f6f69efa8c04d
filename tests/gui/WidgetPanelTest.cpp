// A panel with each widget in each of its states, kept as a screenshot for a person to judge.
#include "gui/KnobTestSupport.h"
#include "gui/Screenshot.h"

#include "core/KestrelParameterFloat.h"
#include "resources/ArtworkNames.h"
#include "widgets/KestrelBubble.h"

#include <BinaryData.h>

namespace
{
using kestrel::KestrelKnob;

juce::Image embeddedImage (const char* name)
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (name, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    return {};
}

/** The large knob strip from the resources, or a drawn stand-in of the same size. */
juce::Image knobStrip()
{
    if (auto strip = embeddedImage ("knob_large_png"); strip.isValid())
        return strip;

    // The frames are stacked downwards, so the strip is 132 pixels wide and 132 * 129 = 17028
    // high. The count has to agree with the 129 passed to attachParameter in the test.
    constexpr int side = 132, frames = 129;
    juce::Image strip (juce::Image::ARGB, side, side * frames, true);
    juce::Graphics g (strip);
    for (int k = 0; k < frames; ++k)
    {
        // Frame k starts at y = k * 132. The margin of 14 leaves a face 104 pixels across, which
        // keeps the outline inside its own frame.
        const juce::Rectangle<float> face (14.0f, (float) (k * side) + 14.0f, side - 28.0f, side - 28.0f);
        g.setColour (juce::Colour (0xff24211e));
        g.fillEllipse (face);
        g.setColour (juce::Colour (0xff8a8176));
        g.drawEllipse (face, 3.0f);
        // The pointer sweeps 270 degrees, measured clockwise from straight up: frame 0 gives -135
        // degrees, frame 64 gives 0 and frame 128 gives +135. Dividing by frames - 1 makes the
        // last frame land exactly on the end stop.
        const auto angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * (float) k / (frames - 1));
        const auto c = face.getCentre();
        g.setColour (juce::Colour (0xffe8dcc4));
        // Screen y grows downwards, hence the minus before the cosine. The length is 132 * 0.33,
        // about 44 pixels, which stays within the face's radius of 52.
        g.drawLine ({ c, c + juce::Point<float> (std::sin (angle), -std::cos (angle)) * (side * 0.33f) }, 6.0f);
    }
    return strip;
}

// Gives the look-and-feel's padlock when there is one, otherwise a shackle and body drawn on a
// transparent 64 by 64 square, so the locked knob has an icon either way.
juce::Image padlockOrStandIn()
{
    if (auto image = kestrel::KestrelLookAndFeel::getPadlockImage(); image.isValid())
        return image;
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xff4a4a4a));
    g.drawRoundedRectangle (18.0f, 6.0f, 28.0f, 36.0f, 12.0f, 6.0f);
    g.setColour (juce::Colour (0xffe8b923));
    g.fillRoundedRectangle (10.0f, 28.0f, 44.0f, 32.0f, 5.0f);
    return image;
}

/** Popup-menu items drawn by the look-and-feel in the states a real menu shows one at a time. */
struct MenuPreview : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        auto& laf = getLookAndFeel();
        laf.drawPopupMenuBackground (g, getWidth(), getHeight());
        // The flags stand in the order in which drawPopupMenuItem takes them; keep both in step,
        // since swapped booleans would still compile.
        struct Row
        {
            const char* text;
            bool separator, active, highlighted, ticked, subMenu;
            const char* shortcut;
        };
        const Row rows[] = {
            { "Edit Value", false, true, false, false, false, "" },
            { "", true, true, false, false, false, "" },
            { "Parameter Lock", false, true, true, false, true, "" },
            { "Lock", false, true, false, true, false, "" },
            { "Unlock All", false, false, false, false, false, "" },
            { "Copy State", false, true, false, false, false, "Ctrl+C" },
        };
        int y = 2;
        for (const auto& r : rows)
        {
            // Separators take 9 pixels and items 24. Starting at 2, the five items and one
            // separator end at y = 131, and the section header of 26 ends at 157, inside the 200
            // the test gives this component.
            const auto h = r.separator ? 9 : 24;
            // Restores the origin after each row. Without it the setOrigin calls would add up and
            // push later rows too far down.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (2, y);
            laf.drawPopupMenuItem (g, { 0, 0, getWidth() - 4, h }, r.separator, r.active, r.highlighted, r.ticked,
                r.subMenu, r.text, r.shortcut, nullptr, nullptr);
            y += h;
        }
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (2, y);
        laf.drawPopupMenuSectionHeader (g, { 0, 0, getWidth() - 4, 26 }, "Section");
    }
};

struct TooltipPreview : juce::Component
{
    void paint (juce::Graphics& g) override { getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight()); }
    // Read by the test too, which measures this text to size the component before it is painted.
    juce::String text = "Drive: saturation of the input stage";
};

struct ResizerPreview : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        // The flag goes in as "mouse over" and dragging stays false, so the hover look appears
        // without a pointer on the component.
        getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), hot, false);
    }
    bool hot = false;
};

// The array owns the label, while the parent only shows it, so the array has to live as long as
// the caption should be visible.
void caption (
    juce::Component& parent, juce::OwnedArray<juce::Label>& store, const juce::String& text, int x, int y, int w = 110)
{
    auto* label = store.add (new juce::Label ({}, text));
    label->setColour (juce::Label::textColourId, juce::Colour (0xffd8d0c4));
    label->setFont (juce::Font (13.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setBounds (x, y, w, 18);
    parent.addAndMakeVisible (label);
}

// Builds the whole panel first, then plays the mouse input that leaves short-lived widgets open,
// and takes the screenshot while they are all still up. The knobs are declared after the window,
// the parameter and the listener they are tied to, so they are destroyed before them.
TEST (WidgetPanel, EveryWidgetInEveryStateIsKeptAsAScreenshot)
{
    SKIP_WITHOUT_DISPLAY();
    TestWindow window ({ 20, 20, 900, 560 });
    MouseDriver mouse (window);
    juce::OwnedArray<juce::Label> captions;
    kestrel::KestrelParameterFloat drive (
        juce::ParameterID{ "Drive", 1 }, 0.35f, nullptr, { kestrel::UnitKind::percent, 0.0f, 1.0f });
    WindowStandIn standIn (drive);
    const auto strip = knobStrip();

    KestrelKnob labelKnob, popupKnob, bubbleKnob, editKnob, lockedKnob, meterKnob;
    // The table holds references, as components cannot be copied; each row configures the knob
    // declared above.
    const struct
    {
        KestrelKnob& knob;
        int mode;
        const char* caption;
    } knobs[] = {
        { labelKnob, KestrelKnob::labelMode, "label" },
        { popupKnob, KestrelKnob::popupMode, "popup (drag)" },
        { bubbleKnob, KestrelKnob::bubbleMode, "bubble" },
        { editKnob, KestrelKnob::bubbleMode, "value editor" },
        { lockedKnob, KestrelKnob::bubbleMode, "locked" },
        { meterKnob, KestrelKnob::meterMode, "meter (disabled)" },
    };
    int x = 40;
    for (const auto& k : knobs)
    {
        window.addAndMakeVisible (k.knob);
        k.knob.setDisplayMode (k.mode, &window);
        // The meter is the one knob without a parameter. The other five share a single one.
        k.knob.attachParameter (k.mode == KestrelKnob::meterMode ? nullptr : &drive, strip, 129, x, 60);
        k.knob.addListeners (&standIn, &standIn);
        k.knob.setPopupPlacement (juce::BubbleComponent::below);
        k.knob.useDoubleScaleImages();
        // A caption is 110 wide and starts 22 to the left, so its centre is at x - 22 + 55 = x +
        // 33, the same column as the mouse input on the knobs below.
        caption (window, captions, k.caption, x - 22, 34);
        x += 140;
    }
    lockedKnob.getLockIcon().setImage (padlockOrStandIn(), juce::RectanglePlacement::centred);
    lockedKnob.setLocked (true);

    // The shift-click opens the value editor, and the typed text gives it something to show.
    // Nothing later may close it, since its bubble is asserted just before the screenshot.
    mouse.click (editKnob, { 33.0f, 33.0f }, juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);
    mouse.type ("62%");

    // the look-and-feel's drawing, each state side by side
    caption (window, captions, "menu items", 40, 214, 220);
    MenuPreview menu;
    window.addAndMakeVisible (menu);
    menu.setBounds (40, 234, 220, 200);

    caption (window, captions, "tooltip", 300, 214, 260);
    TooltipPreview tooltip;
    window.addAndMakeVisible (tooltip);
    // Only the size of the result is used. The 1000 by 1000 area is there to leave the tooltip
    // room, and the position is replaced by the panel's own.
    const auto tipBounds = window.lookAndFeel.getTooltipBounds (tooltip.text, { 0, 0 }, { 0, 0, 1000, 1000 });
    tooltip.setBounds (300, 234, tipBounds.getWidth(), tipBounds.getHeight());

    caption (window, captions, "information bubble", 300, 284, 260);
    kestrel::KestrelBubble info;
    window.addAndMakeVisible (info);
    info.setBounds (300, 304, 260, 36);
    info.setText ("Spring tanks modelled from real units");
    info.setVisible (true);
    // The target is the bubble's present bounds, so it stays in place and only its opacity heads
    // for 1. The animation runs on the message loop: the pumps of 100 and 350 ms below outlast its
    // 300 ms.
    info.getAnimator().animateComponent (&info, info.getBounds(), 1.0f, 300, false, 1.0, 1.0);

    juce::Label pluginName ("pluginName", "Velmora");
    pluginName.setColour (juce::Label::textColourId, juce::Colour (0xffe8dcc4));
    window.addAndMakeVisible (pluginName);
    pluginName.setBounds (300, 360, 260, 36);

    juce::TextButton plainButton ("Save"), downButton ("Cancel");
    juce::ToggleButton offToggle ("Show fades"), onToggle ("Case sound");
    onToggle.setToggleState (true, juce::dontSendNotification);
    // The list type is spelled out because text and toggle buttons have different pointer types,
    // from which no common element type would be deduced.
    for (auto* b : std::initializer_list<juce::Component*>{ &plainButton, &downButton, &offToggle, &onToggle })
        window.addAndMakeVisible (b);
    plainButton.setBounds (600, 234, 110, 30);
    downButton.setBounds (720, 234, 110, 30);
    // Asks for the look of a button whose left edge joins a neighbour, beside the plain one.
    downButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    offToggle.setBounds (600, 280, 200, 26);
    onToggle.setBounds (600, 310, 200, 26);
    for (auto* t : { &offToggle, &onToggle })
        t->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffe8dcc4));
    caption (window, captions, "buttons and toggles", 600, 214, 230);

    ResizerPreview coldResizer, hotResizer;
    hotResizer.hot = true;
    window.addAndMakeVisible (coldResizer);
    window.addAndMakeVisible (hotResizer);
    coldResizer.setBounds (600, 360, 24, 24);
    hotResizer.setBounds (640, 360, 24, 24);
    caption (window, captions, "resizer, hover", 600, 386, 120);

    // a bubble from the wheel, a popup left by a drag (it lasts 500 ms after release) and a real
    // context menu, opened inside the window
    pumpMessages (100);
    mouse.wheel (bubbleKnob, { 33.0f, 33.0f }, 0.4f);
    pumpMessages (350);
    mouse.pause();
    mouse.down (popupKnob, { 33.0f, 33.0f });
    mouse.dragTo (popupKnob, { 33.0f, 13.0f });
    // From here the popup's 500 ms are running. The pumps up to the screenshot take 200 ms plus
    // the pauses, so longer waits here could lose the popup from the picture.
    mouse.up();
    mouse.pause();
    // the menu opens at the live pointer, which our events do not move
    juce::Desktop::setMousePosition (lockedKnob.localPointToGlobal (juce::Point<int> (33, 33)));
    pumpMessages (50);
    mouse.click (lockedKnob, { 33.0f, 33.0f }, juce::ModifierKeys::rightButtonModifier);
    pumpMessages (150);

    // These stop the test before an incomplete panel is saved.
    ASSERT_NE (popupKnob.getValuePopup(), nullptr);
    ASSERT_NE (bubbleKnob.getValueBubble(), nullptr);
    ASSERT_NE (editKnob.getEditBubble(), nullptr);
    EXPECT_TRUE (lockedKnob.getLockIcon().isVisible());
    saveScreenshot (window, "widgets");

    // Closes the context menu while the knob it belongs to still exists; the pump lets the
    // dismissal be handled before the locals go.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);
}
} // namespace
