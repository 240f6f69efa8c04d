#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** The editor's one look-and-feel: dark text on light grey, the two embedded Open Sans
    typefaces for every font it resolves, and fonts and menu placement chosen by the
    component name of the widget being drawn. Message thread only, except the two
    typeface accessors, which any thread may call. */
class KestrelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KestrelLookAndFeel();
    ~KestrelLookAndFeel() override = default;

    /** Built once per process from the embedded data; every call hands out the same typeface. */
    static juce::Typeface::Ptr getRegularTypeface();
    static juce::Typeface::Ptr getBoldTypeface();
    /** font in the typeface lookAndFeel gives it, at its height: a font made by name or size
        alone would resolve through the default look-and-feel instead. */
    static juce::Font resolvedFont (juce::LookAndFeel& lookAndFeel, const juce::Font& font);

    /** The closed padlock shown over locked controls, decoded once and shared by all of them
        (a null image while the resource is missing). */
    static juce::Image getPadlockImage();

    // ScrollBar
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (
        juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (
        juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
        bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // PopupMenu
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
        bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
        const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (
        juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    int getDefaultMenuBarHeight() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSize() override;

    // ComboBox
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
        int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    // Label
    juce::Font getLabelFont (juce::Label&) override;

    // Slider
    juce::Font getSliderPopupFont (juce::Slider&) override;

    // ResizableWindow
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (
        const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    const float menuHighlightDarken = 0.06f;
    const float menuHighlightAlpha = 1.0f; // also the shortcut font's horizontal scale
    const float menuTickOffsetY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelLookAndFeel)
};
} // namespace kestrel
