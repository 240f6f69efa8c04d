#pragma once

#include "widgets/KestrelBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The about box: a light rounded panel centred in the component, with the logo, the
    product name and version, the credits and the maker's notice. The component covers the
    whole window, so any click outside the logo band closes it; repeated clicks on the logo
    bring up a bubble. Message thread only. */
class AboutWindow : public juce::Component
{
public:
    AboutWindow();
    ~AboutWindow() override;

    /** Lays out, fades in over 35 ms and starts the click counts again, the bubble hidden. */
    void showAnimated();

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::Rectangle<int> getPanelBounds() const noexcept { return { panelX, panelY, panelWidth, panelHeight }; }
    /** Where a click counts as a click on the logo, in this component's coordinates. */
    juce::Rectangle<int> getLogoBand() const noexcept { return { panelX, panelY + 11, panelWidth, 48 }; }
    kestrel::KestrelBubble& getBubble() noexcept { return easterBubble; }
    const juce::Label& getVersionLabel() const noexcept { return versionLabel; }
    const juce::Label& getNoticeLabel() const noexcept { return noticeLabel; }
    const std::array<juce::Label, 8>& getCreditLabels() const noexcept { return creditLabels; }
    const juce::Drawable* getLogo() const noexcept { return logoDrawable.get(); }

    /** The bubble's texts at the clicks that change it (the first shows at the fourth click). */
    static constexpr int bubbleTextClicks[5] = { 6, 8, 10, 38, 42 };
    static juce::String bubbleText (int clicks);

private:
    void layoutContent();

    std::unique_ptr<juce::Drawable> logoDrawable;
    juce::Label nameLabel;
    juce::Label versionLabel;
    std::array<juce::Label, 8> creditLabels; // the four headings, then the four values
    juce::Label noticeLabel;
    kestrel::KestrelBubble easterBubble;
    juce::ComponentAnimator animator;
    const int panelWidth = 240, panelHeight = 354;
    int panelX = 1, panelY = 1;
    int closeClickCount = 0;
    int closeClicksNeeded = 1;
    int logoClickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
