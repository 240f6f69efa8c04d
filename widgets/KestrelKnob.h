#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** The editor's rotary control: a slider that draws one frame of a vertical filmstrip
    chosen from its value and shows the value as a label, a popup or a fading bubble.
    It holds a plain pointer to one host parameter but never writes it itself, except for
    a value typed into its editor bubble: the window turns the slider callbacks into host
    changes. Message thread only. */
class KestrelKnob : public juce::Slider,
                    public juce::ActionBroadcaster,
                    public juce::Label::Listener,
                    public juce::MultiTimer
{
public:
    class PopupDisplayComponent;
    class KestrelBubbleKnob;
    class KestrelBubbleEditValueKnob;

    enum DisplayMode
    {
        labelMode = 0,
        popupMode = 1,
        bubbleMode = 2,
        meterMode = 3, // no value display, the knob disabled
        noDisplayMode = 4
    };

    KestrelKnob();
    ~KestrelKnob() override;

    /** Binds the knob (the parameter may be null) and places its top-left corner at (x, y);
        the size follows from one frame of the strip. */
    void attachParameter (
        juce::RangedAudioParameter* parameter, const juce::Image& filmstrip, int frameCount, int x, int y);
    void setFilmstrip (const juce::Image& filmstrip, int frameCount);
    void setDisplayMode (int mode, juce::Component* popupParent);
    void useDoubleScaleImages();
    void addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener);
    void setPopupPlacement (int placementFlags) { popupPlacement = placementFlags; }
    void setBubbleAlpha (float alpha) { bubbleAlpha = alpha; }
    void setLeftHanded (bool shouldSwapButtons) { leftHanded = shouldSwapButtons; }
    void setFixedEditBubbleWidth() { editBubbleWidth = 50; }
    void setRandomLockEnabled (bool enabled);
    void setLocked (bool state);
    void syncFromParameter();
    void updateValueText();

    /** Opens the value editor bubble with the parameter's text, all selected, focused. */
    void showValueEditor();
    void showContextMenu();
    void handleMenuResult (int itemId);

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    int getDisplayMode() const noexcept { return displayMode; }
    bool isLocked() const noexcept { return locked; }
    bool isRandomLocked() const noexcept { return randomLocked; }
    bool isLockMenuEnabled() const noexcept { return lockMenuEnabled; }
    bool isRandomLockEnabled() const noexcept { return randomLockEnabled; }
    bool isEditValueEnabled() const noexcept { return editValueEnabled; }
    bool isUserInteracting() const noexcept { return userInteracting; }
    int getImageScale() const noexcept { return imageScale; }
    int getEditBubbleWidth() const noexcept { return editBubbleWidth; }
    int getPopupDistance() const noexcept { return popupDistance; }
    int getPopupArrowSize() const noexcept { return popupArrowSize; }
    int getPopupPlacement() const noexcept { return popupPlacement; }
    float getBubbleAlpha() const noexcept { return bubbleAlpha; }

    /** The strip frame that paint() draws for the current value (-1 without a strip). */
    int getCurrentFrame() const;

    juce::Label& getValueLabel() noexcept { return valueLabel; }
    juce::ImageComponent& getLockIcon() noexcept { return lockIcon; }
    juce::Component* getValuePopup() const noexcept;
    juce::Component* getValueBubble() const noexcept;
    juce::Component* getEditBubble() const noexcept;
    juce::TextEditor* getValueEditor() const noexcept;

    // Component
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    // Slider
    juce::String getTextFromValue (double value) override;

    // Label::Listener
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    // MultiTimer
    void timerCallback (int timerId) override;

private:
    friend class PopupDisplayComponent;

    void layOut (int x, int y, float extraWidth, float newLabelX, float newLabelGap);
    void showLabel();
    juce::ModifierKeys effectiveModifiers (const juce::MouseEvent&) const;
    juce::MouseEvent forSlider (const juce::MouseEvent&, juce::ModifierKeys);
    void resetToDefault (const juce::MouseEvent&);
    void addToPopupParent (juce::Component&, bool onlyWhenPopupsToParent);
    void showValuePopup();
    void showValueBubble (int hideAfterMs);
    void deleteValuePopup();
    double snapToInterval (double value) const;
    double parameterValue() const;
    juce::String getEditText() const;

    int imageScale = 1;
    bool popupsToParent = true;
    bool userInteracting = false;
    bool editValueEnabled = false;
    int editBubbleWidth = -1;
    bool lockMenuEnabled = false;
    bool locked = false;
    juce::ImageComponent lockIcon{ "lockIcon" };
    bool randomLockEnabled = false;
    bool randomLocked = false;
    int frameWidth = 0, frameHeight = 0;
    float frameOffsetX = 0.0f;
    float labelX = 0.0f;
    float labelGap = 10.0f;
    bool leftHanded = false;
    juce::Image filmstrip;
    int frameCount = 0;
    int lastFrame = 0;
    double rangeLength = 1.0;
    juce::PopupMenu contextMenu;
    juce::String nameText;
    juce::Label valueLabel;
    juce::Font knobFont{ "KestrelKnob", "Regular", 14.0f };
    juce::RangedAudioParameter* parameter = nullptr;
    int displayMode = popupMode;
    float bubbleAlpha = 0.95f;
    int popupDistance = 10;
    int popupArrowSize = 15;
    std::unique_ptr<PopupDisplayComponent> valuePopup;
    std::unique_ptr<KestrelBubbleKnob> valueBubble;
    std::unique_ptr<KestrelBubbleEditValueKnob> editBubble;
    juce::Component::SafePointer<juce::Component> popupParent; // the window may go before the knob
    int popupPlacement = 15;

    bool sliderDragActive = false; // the slider's own drag started on this mouse-down
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelKnob)
};
} // namespace kestrel
