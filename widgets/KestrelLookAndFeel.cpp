/*
 * Gives the interface its shared appearance: a colour palette, two embedded typefaces, and the
 * drawing, sizing and placement callbacks that JUCE invokes for its widgets. The constructor
 * stores the palette, and the drawing code reads it back through findColour(), so a colour is
 * normally changed in the table and not where it is used. Fonts are built from the embedded
 * typefaces, with sizes picked per widget. Some callbacks choose a font, a column count or a menu
 * parent by component name, so renaming such a component changes how it looks or behaves. Tooltip
 * measuring and tooltip drawing share one layout function and have to stay in step.
 */
#include "KestrelLookAndFeel.h"

#include "resources/ArtworkNames.h"

#include <BinaryData.h>

namespace kestrel
{
namespace
{
// Looks a font up by its generated resource name. An unknown name trips the debug assertion and
// yields a null typeface, so the names passed in must match the embedded resources exactly.
juce::Typeface::Ptr typefaceFromResource (const char* name)
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (name, size))
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    jassertfalse;
    return {};
}

juce::Font regularFont (float height)
{
    return juce::Font (KestrelLookAndFeel::getRegularTypeface()).withHeight (height);
}

// Climbs the given number of parents. The result is null when the chain ends early, and c itself
// when levels is 0.
juce::Component* ancestor (juce::Component* c, int levels)
{
    for (int i = 0; i < levels && c != nullptr; ++i)
        c = c->getParentComponent();
    return c;
}

// A rounded L-shape filling the bottom-right corner, drawn in black on a 512 x 512 view box.
constexpr const char* cornerResizerSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 512 512\" width=\"512\" height=\"512\">"
    "<path fill=\"#000000\" d=\"m386.54199 38.43001c-48.11 0-87.028 38.918-87.028 87.028v174.056h-174.056"
    "c-48.11 0-87.028 38.918-87.028 87.028s38.918 87.028 87.028 87.028h261.084c48.11 0 87.028-38.918 "
    "87.028-87.028v-261.084c0-48.137-38.891-87.028-87.028-87.028z\"/></svg>";
} // namespace

KestrelLookAndFeel::KestrelLookAndFeel()
{
    struct Entry
    {
        int id;
        juce::uint32 argb;
    };
    // Values are ARGB, with the first two hex digits as opacity: 0xf2 for the bubble background is
    // 242 / 255, about 95 %, while 0x00 paints nothing at all.
    static constexpr Entry colours[] = {
        { juce::PopupMenu::backgroundColourId, 0x00000000 }, // transparent: menu windows become non-opaque
        { juce::PopupMenu::textColourId, 0xff202020 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffd2d2d2 },
        { juce::PopupMenu::highlightedTextColourId, 0xff151515 },
        { juce::PopupMenu::headerTextColourId, 0xff202020 },
        { juce::Label::textColourId, 0xff202020 },
        { juce::Label::textWhenEditingColourId, 0xff202020 },
        { juce::ComboBox::textColourId, 0xffd2d2d2 },
        { juce::ComboBox::arrowColourId, 0xffd2d2d2 },
        { juce::BubbleComponent::backgroundColourId, 0xf2d2d2d2 },
        { juce::BubbleComponent::outlineColourId, 0x73969696 },
        { juce::TooltipWindow::backgroundColourId, 0xffd2d2d2 },
        { juce::TooltipWindow::textColourId, 0xff202020 },
        { juce::TextButton::buttonColourId, 0x80d2d2d2 },
        { juce::TextButton::buttonOnColourId, 0xff3b3b3b },
        { juce::TextButton::textColourOffId, 0xff000000 },
        { juce::TextButton::textColourOnId, 0xff202020 },
        { juce::ToggleButton::textColourId, 0xff202020 },
        { juce::ToggleButton::tickColourId, 0xff202020 },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xff202020 },
        { juce::TextEditor::highlightColourId, 0xffa1a1a1 },
        { juce::TextEditor::highlightedTextColourId, 0xff181818 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::CaretComponent::caretColourId, 0xff535353 },
        { juce::ScrollBar::thumbColourId, 0xffa1a1a1 },
        { juce::ListBox::backgroundColourId, 0x00000000 },
        { juce::ListBox::textColourId, 0xff202020 },
        { juce::Slider::thumbColourId, 0xff788593 },
        { juce::Slider::trackColourId, 0xff35495e },
        { juce::Slider::backgroundColourId, 0xff18191a },
    };
    for (const auto& c : colours)
        setColour (c.id, juce::Colour (c.argb));

    setUsingNativeAlertWindows (true);
}

// The static is filled on the first call and shared from then on, so the font data is loaded once.
// A failed lookup is kept as well and is not retried.
juce::Typeface::Ptr KestrelLookAndFeel::getRegularTypeface()
{
    static const juce::Typeface::Ptr typeface = typefaceFromResource ("OpenSansRegular_ttf");
    return typeface;
}

juce::Typeface::Ptr KestrelLookAndFeel::getBoldTypeface()
{
    static const juce::Typeface::Ptr typeface = typefaceFromResource ("OpenSansBold_ttf");
    return typeface;
}

// Goes through the image cache, so repeated calls need not decode the data again while the cache
// still holds it. A missing resource gives a null image, which callers can test with isValid().
juce::Image KestrelLookAndFeel::getPadlockImage()
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (velmora::artwork::padlockResource, size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

// The smaller dimension is the bar's thickness whichever way it runs, so a 10 x 200 bar keeps a
// thumb of at least 20 px.
int KestrelLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    return 2 * juce::jmin (bar.getWidth(), bar.getHeight());
}

// Builds a new font from the typeface that the given look-and-feel picks. Only the typeface and
// the height carry over: kerning, horizontal scale and underline of the font passed in are
// dropped. The height has to be set again because a font made from a typeface starts at a default
// size.
juce::Font KestrelLookAndFeel::resolvedFont (juce::LookAndFeel& lookAndFeel, const juce::Font& font)
{
    return juce::Font (lookAndFeel.getTypefaceForFont (font)).withHeight (font.getHeight());
}

// The requested typeface name plays no part. The flags must equal bold exactly, so bold combined
// with italic or underline gets the regular typeface.
juce::Typeface::Ptr KestrelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return font.getStyleFlags() == juce::Font::bold ? getBoldTypeface() : getRegularTypeface();
}

//==============================================================================
void KestrelLookAndFeel::drawButtonBackground (
    juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    // The path below is 1 px smaller than the button in each direction, so a button of 1 px or
    // less has nothing to draw.
    if (w - 1.0f <= 0.0f || h - 1.0f <= 0.0f)
        return;

    auto base = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    if (highlighted)
        base = base.darker (0.15f);

    const auto left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    // The half-pixel inset keeps the 1 px outline inside the bounds. A corner is rounded only when
    // neither of its two sides touches a neighbour: a button connected on the right keeps round
    // left corners and gets square right ones, so joined buttons read as one strip.
    juce::Path path;
    path.addRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 6.0f, 6.0f, !(left || top), !(right || top),
        !(left || bottom), !(right || bottom));
    g.setColour (base);
    g.fillPath (path);

    // Taken from this look-and-feel and not from the button, so a colour set on a single button
    // does not alter its outline.
    auto outline = findColour (juce::TextButton::textColourOffId);
    if (down)
        outline = outline.darker (0.2f);
    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

juce::Font KestrelLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return regularFont (16.0f);
}

void KestrelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    // The "on" text colour serves both toggle states; only the enabled state changes the text, by
    // halving its opacity.
    g.setColour (
        button.findColour (juce::TextButton::textColourOnId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto w = button.getWidth(), h = button.getHeight();
    // Indents shrink with the button so small ones keep room for text. At 100 x 24 yIndent is min
    // (4, 12) = 4 and xIndent is min (16, 2 + 24 / 8) = 5, which leaves a text area of 90 x 16.
    const auto yIndent = juce::jmin (4, juce::roundToInt ((float) h * 0.5f));
    const auto xIndent = juce::jmin (juce::roundToInt (font.getHeight()), 2 + juce::jmin (w, h) / 8);
    g.drawFittedText (
        button.getButtonText(), xIndent, yIndent, w - 2 * xIndent, h - 2 * yIndent, juce::Justification::centred, 1);
}

void KestrelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto w = button.getWidth(), h = button.getHeight();
    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, w, h);
    }

    // The tick area grows with the height up to a cap: at 24 px high it is min (18, 14) * 1.1 =
    // 15.4 px, centred by starting at y = 4.3.
    const auto tick = juce::jmin (0.75f * (float) h, 14.0f) * 1.1f;
    drawTickBox (g, button, 4.0f, ((float) h - tick) * 0.5f, tick, tick, button.getToggleState(), button.isEnabled(),
        highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (regularFont (16.0f));
    if (!button.isEnabled())
        g.setOpacity (0.5f);

    // With a 15.4 px tick this is 15, so the text starts at x = 20 and is w - 22 wide, ending 2 px
    // short of the right edge.
    const auto tickWidth = (int) tick;
    g.drawFittedText (
        button.getButtonText(), tickWidth + 5, 0, w - tickWidth - 7, h, juce::Justification::centredLeft, 10);
}

void KestrelLookAndFeel::drawTickBox (
    juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool, bool, bool)
{
    // The box takes 70 % of the width it is given, so 15.4 becomes about 10.8 px. Enabled, hover
    // and pressed states are ignored here and do not change the box.
    const auto side = 0.7f * w;
    const juce::Rectangle<float> box (x - 2.0f, y + 0.5f + (h - side) * 0.5f, side, side);
    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.drawRect (box, 1.0f);

    if (ticked)
    {
        // Leaves a 3 px gap to the box on each side; the clamp prevents a negative diameter when
        // the box is under 6 px.
        const auto dot = juce::jmax (side - 6.0f, 0.0f);
        g.setColour (findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (box.getX() + 3.0f, box.getY() + 3.0f, dot, dot);
    }
}

//==============================================================================
void KestrelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colours::transparentBlack);
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    // Uses the highlight colour for the whole panel, because the palette's menu background is
    // fully transparent. withAlpha() replaces that colour's own opacity.
    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (menuHighlightAlpha));
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (juce::Colour (0x73969696));
    g.drawRoundedRectangle (area, 2.0f, 1.0f);
}

void KestrelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
    bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
    const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // A colour given for the item overrides the palette for normal text and the separator, but a
    // highlighted item takes the palette's highlighted text colour instead.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Moves down to the middle row: for a height of 9 it removes round (4.5 - 0.5) = 4 px, and
        // the line fills the fifth row.
        r.removeFromTop (juce::roundToInt ((float) area.getHeight() * 0.5f - 0.5f));
        g.setColour (textColour.withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto x = area.getX(), y = area.getY();
    const auto m = juce::jmax (area.getWidth() - 2, 0);
    const auto o = juce::jmax (area.getHeight() - 2, 0);
    const auto font = getPopupMenuFont();
    g.setFont (font);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .darker (menuHighlightDarken)
                         .withAlpha (menuHighlightAlpha));
        g.fillRoundedRectangle ((float) (x + 5), (float) (y + 3), (float) (m - 8), (float) (o - 4), 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // Must follow the colour choice above, since setColour() would replace the opacity. It dims
    // the text, tick and arrow; the icon is drawn with an explicit opacity of 1.0.
    if (!isActive)
        g.setOpacity (0.5f);

    // Reserves a square column at the left for the icon or tick, whether or not the item has one,
    // so that texts line up. In a 200 x 24 item m is 198, o is 22, side is 22 and 176 px remain.
    const auto side = juce::jmin (m, o);
    auto remaining = m - side;

    if (icon != nullptr)
    {
        icon->drawWithin (g,
            juce::Rectangle<float> (
                (float) (x + 9), (float) (y + 5), (float) juce::jmax (side - 8, 0), (float) juce::jmax (o - 8, 0)),
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        g.fillEllipse ((float) x + (float) juce::jmax (side - 2, 0) * 0.5f + 4.0f,
            (float) y + (float) juce::jmax (o - 2, 0) * 0.5f - 2.0f + menuTickOffsetY, 6.0f, 6.0f);
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the font's ascent, and the width it takes is subtracted from
        // remaining so that the item text stops before it.
        const auto a = 0.65f * font.getAscent();
        const auto d = juce::jmin (remaining, (int) a);
        const auto e = (float) (x + 1 + m - d - 5);
        const auto c = (float) (y + 1) + (float) o * 0.5f;
        juce::Path arrow;
        arrow.addTriangle (e, c - a * 0.5f, e, c + a * 0.5f, e + 0.6f * a, c);
        g.fillPath (arrow);
        remaining -= d;
    }

    // Continuing the 200 x 24 example without a submenu, the text starts 30 px in and is 176 - 9 =
    // 167 px wide. The inner jmin keeps the width from going below zero in very narrow items.
    const auto textArea = juce::Rectangle<float> (
        (float) (x + 1 + side + 7), (float) y, (float) (remaining - juce::jmin (remaining, 9)), (float) o)
                              .toNearestInt();
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the text's rectangle, aligned right at three quarters of the size.
        // menuHighlightAlpha also acts as the horizontal scale here, so changing that constant
        // alters this text along with the menu backgrounds.
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (menuHighlightAlpha));
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

void KestrelLookAndFeel::drawPopupMenuSectionHeader (
    juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setFont (juce::Font (getBoldTypeface()).withHeight (16.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // Bottom-aligned within the top 80 % of the row, which leaves a gap between the heading and
    // the first item below it.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
        (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font KestrelLookAndFeel::getPopupMenuFont()
{
    return regularFont (16.0f).withExtraKerningFactor (0.01f);
}

// Deliberately empty: a menu too long for the screen scrolls without arrows being painted.
void KestrelLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics&, int, int, bool) {}

int KestrelLookAndFeel::getDefaultMenuBarHeight()
{
    return 24;
}

// The target component takes precedence over a parent set in the options. If fewer than four
// ancestors exist, the special case falls through to the direct parent; a target without a parent
// falls back to the options. A null result lets the menu open as its own desktop window.
juce::Component* KestrelLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    if (auto* target = options.getTargetComponent())
    {
        // the material selector sits deep inside its panel; its list opens over the whole window
        if (target->getName() == "MaterialSwitch")
            if (auto* outer = ancestor (target, 4))
                return outer;

        if (auto* parent = target->getParentComponent())
            return parent;
    }
    return options.getParentComponent();
}

int KestrelLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

//==============================================================================
void KestrelLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

juce::Font KestrelLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // These names are matched exactly, including case; any other box gets the 14 px size.
    const auto& name = box.getName();
    const auto large = name == "SpringType" || name == "NoiseType" || name == "Type" || name == "MaterialSwitch";
    return regularFont (large ? 16.0f : 14.0f).withExtraKerningFactor (0.01f);
}

void KestrelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label spans the full width, since no arrow is drawn that needs room. Its height also
    // sets the popup's row height in getOptionsForComboBoxPopupMenu(): a 24 px box gives a 22 px
    // label and 22 px rows.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

juce::PopupMenu::Options KestrelLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (box.getName() == "NoiseType" ? 2 : 1)
        .withStandardItemHeight (label.getHeight());
}

//==============================================================================
juce::Font KestrelLookAndFeel::getLabelFont (juce::Label& label)
{
    // The label's name is checked before its font is used: "pluginName" gets the fixed title font,
    // and "ignoreFont" keeps the label's own font untouched, typeface included.
    const auto& name = label.getName();
    if (name == "pluginName")
        return juce::Font (getBoldTypeface()).withHeight (27.0f).withExtraKerningFactor (0.01f);

    const auto own = label.getFont();
    if (name == "ignoreFont")
        return own;

    // keep the point size: a height set for another typeface keeps its visual size
    const juce::Font resolved (getTypefaceForFont (own));
    // A point size that is not finite or not positive cannot be carried over, so the pixel height
    // is used instead.
    const auto points = own.getHeightInPoints();
    if (!std::isfinite (points) || points <= 0.0f)
        return resolved.withHeight (own.getHeight());
    return resolved.withPointHeight (points);
}

juce::Font KestrelLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return regularFont (14.0f).withExtraKerningFactor (0.01f);
}

//==============================================================================
void KestrelLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // The drawable is parsed anew on each paint, so it is black again every time and
    // replaceColour() below finds the colour it looks for.
    auto drawable = juce::Drawable::createFromImageData (cornerResizerSvg, std::strlen (cornerResizerSvg));
    if (drawable == nullptr)
        return;

    // Opaque under the mouse, otherwise at 0x4c, which is 76 / 255 or about 30 % opacity.
    drawable->replaceColour (juce::Colours::black, isMouseOver ? juce::Colour (0xffd3d3d3) : juce::Colour (0x4cd3d3d3));
    if (w - 4 > 0 && h - 4 > 0)
        drawable->setTransformToFit (
            { 2.0f, 2.0f, (float) (w - 4), (float) (h - 4) }, juce::RectanglePlacement::stretchToFit);
    drawable->draw (g, 1.0f);
}

void KestrelLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}

//==============================================================================
juce::TextLayout KestrelLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

juce::Rectangle<int> KestrelLookAndFeel::getTooltipBounds (
    const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    // The colour has no effect on the size, so any would do for measuring. The padding is 18 px
    // across and 9 px down in total: a 100 x 20 layout gives a 118 x 29 tooltip.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 18.0f);
    const auto h = (int) (layout.getHeight() + 9.0f);
    // Opens towards the centre of the parent area. In an area from 0 to 800, a pointer at x = 500
    // puts a 118 px tip at 500 - 118 - 12 = 370, and one at 200 puts it at 224. The vertical
    // position follows the same rule with a 6 px gap.
    const auto x =
        screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6 : screenPos.y + 6;
    // Shifts the box back inside the area, and shrinks it if it is larger than the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void KestrelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (
        0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 3.0f, 1.0f);
    // The layout is centred in the full tooltip size, which spreads the padding added in
    // getTooltipBounds() evenly around the text.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}
} // namespace kestrel
