#pragma once

#include "KestrelKnob.h"

namespace kestrel
{
/** The bubble under a knob in which the user types a value. Return sets the knob's
    parameter inside one change gesture, so hosts record it; Escape and focus loss fade
    the bubble out after a short delay. Owned by its knob. */
class KestrelKnob::KestrelBubbleEditValueKnob : public juce::Component,
                                                public juce::Timer,
                                                public juce::TextEditor::Listener
{
public:
    KestrelBubbleEditValueKnob (KestrelKnob& owner, float targetAlpha);
    ~KestrelBubbleEditValueKnob() override;

    /** Places the bubble under the knob and puts the text in the editor. */
    void showText (const juce::String& newText);

    void fadeIn();
    void fadeOut();
    bool isFading() { return animator.isAnimating (this); }

    juce::TextEditor& getEditor() noexcept { return editor; }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

private:
    KestrelKnob& owner;
    juce::TextEditor editor;
    float targetAlpha;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelBubbleEditValueKnob)
};
} // namespace kestrel
