#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** A free-standing rounded text bubble. Its owner gives it bounds and fades it in with
    getAnimator(); a click fades it out, and a change message tells the owner it has gone.
    Message thread only. */
class KestrelBubble : public juce::Component, public juce::ChangeBroadcaster
{
public:
    KestrelBubble();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** Nothing while fully transparent; otherwise hides at once (behind a fading copy when
        showing) and sends a change message. */
    void fadeOut();

    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::Font font{ 14.0f };
    juce::String text;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelBubble)
};
} // namespace kestrel
