#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** The editor's picture button, showing one of two images chosen by its toggle state alone,
    at a fraction of the images' size. A parameter button flips with each press and offers
    the lock menu; an action button lights while pressed and reports one click. Both react
    to the press, never to Return, and turn on or off with the wheel. It never writes its
    parameter: the window's button listener does. Message thread only. */
class KestrelButton : public juce::ImageButton,
                      public juce::ActionBroadcaster,
                      public juce::Timer
{
public:
    enum MenuItem
    {
        lockItem = 1,
        unlockItem = 2,
        lockAllItem = 3,
        unlockAllItem = 4
    };

    KestrelButton();
    ~KestrelButton() override;

    /** A parameter button (the parameter may be null) at (x, y), sized to the off image. */
    void attachParameter (juce::AudioProcessorParameter* parameter, const juce::Image& offImage,
                          const juce::Image& onImage, int x, int y);
    /** An action button at (x, y) that reports its presses to the listener. */
    void setupWithListener (const juce::Image& normalImage, const juce::Image& pressedImage, int x, int y,
                            juce::Button::Listener* listener);
    /** Shows the images at 1 / scale of their size (scales outside 1 to 3 act as 1) and
        places the padlock over the top-left corner, in the parent when there is one. */
    void setImageScale (int scale);
    void syncFromParameter();

    void addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);
    void setLeftHanded (bool shouldSwapButtons) { leftHanded = shouldSwapButtons; }
    /** Without the lock menu the button counts as locked. */
    void setLockMenuEnabled (bool enabled) { lockMenuEnabled = enabled; }
    void setLocked (bool state);

    void showContextMenu();
    void handleMenuResult (int itemId);

    juce::AudioProcessorParameter* getParameter() const noexcept { return parameter; }
    bool isLocked() const noexcept { return locked; }
    bool isLockMenuEnabled() const noexcept { return lockMenuEnabled; }
    int getImageScale() const noexcept { return imageScale; }
    juce::ImageComponent& getLockIcon() noexcept { return lockIcon; }

    // Component
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

    // Timer
    void timerCallback() override;

protected:
    /** The down image while on, the normal one while off: hover and press change nothing. */
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void setButtonImages (const juce::Image& normalImage, const juce::Image& downImage);

    int imageScale = 1;
    int imageWidth = 1, imageHeight = 1;
    juce::ImageComponent lockIcon { "lockIcon" };
    juce::Image lockImage;
    juce::PopupMenu contextMenu;
    bool lockMenuEnabled = false;
    bool locked = false;
    bool leftHanded = false;
    juce::AudioProcessorParameter* parameter = nullptr;

    bool actionButton = false;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelButton)
};
} // namespace kestrel
