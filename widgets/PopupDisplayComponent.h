#pragma once

#include "KestrelKnob.h"

namespace kestrel
{
/** The framework bubble with an arrow that shows a knob's value in popup mode. The knob
    owns it and deletes it when its hide timer fires. */
class KestrelKnob::PopupDisplayComponent : public juce::BubbleComponent, public juce::Timer
{
public:
    PopupDisplayComponent (KestrelKnob& owner, float opacity);

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;
    void timerCallback() override;

private:
    KestrelKnob& owner;
    juce::Font font;
    juce::String text;
    float opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
};
} // namespace kestrel
