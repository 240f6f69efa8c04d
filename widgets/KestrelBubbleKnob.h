#pragma once

#include "KestrelKnob.h"

namespace kestrel
{
/** The rounded value bubble under a knob in bubble mode; it fades in and out and never
    takes the mouse. Owned by its knob, shown in the knob's popup parent. */
class KestrelKnob::KestrelBubbleKnob : public juce::Component, public juce::Timer
{
public:
    KestrelBubbleKnob (KestrelKnob& owner, float targetAlpha);

    /** Sets the text and places the bubble centred under the knob. */
    void showText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** Only from fully transparent: a fade-in during a fade-out does nothing. */
    void fadeIn (bool quick);
    void fadeOut (bool quick);
    bool isFading() { return animator.isAnimating (this); }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    juce::ComponentAnimator animator;
    KestrelKnob& owner;
    juce::Font font;
    juce::String text;
    float targetAlpha;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelBubbleKnob)
};
} // namespace kestrel
