#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
class KestrelParameterChoice;

/** The selector for a choice parameter: a combo box whose item id is the choice index + 1,
    optionally showing a picture per item instead of the text, with step arrows near its
    edges and the parameter-lock menu. It never writes its parameter: the window's combo-box
    listener does. A few short timers keep the window's poll from undoing a selection the
    user has just made. Message thread only. */
class KestrelBox : public juce::ComboBox,
                   public juce::ActionBroadcaster,
                   public juce::MultiTimer
{
public:
    enum TimerId
    {
        arrowResetTimer = 0, // chevrons back to their hover alpha
        listWatchTimer = 1,  // polls while the list is open
        holdOffTimer = 2,    // the poll leaves the box alone while it runs
        stepLimitTimer = 10, // a step was applied: further steps are deferred
        deferredStepTimer = 11
    };

    enum MenuItem
    {
        lockItem = 5,
        unlockItem = 6,
        lockAllItem = 7,
        unlockAllItem = 8
    };

    KestrelBox();
    ~KestrelBox() override;

    /** Binds the box (the parameter may be null) and places it. Pictures added before this
        switch the picture mode on. */
    void attachParameter (KestrelParameterChoice* parameter, int x, int y, int width, int height);
    /** Adds an item when the text is not empty and the id not 0; a valid image becomes the
        picture of the next item index. */
    void addItemWithImage (const juce::String& text, int itemId, const juce::Image& image);
    void clearItems();

    /** size -1: box height - 8. */
    void setStepArrows (bool enabled, bool fifths, int size);
    /** Rebuilds the chevrons 2 pixels outside the box's edges. */
    void refreshStepArrows();
    void selectPreviousItem();
    void selectNextItem();

    /** The selection as the parameter's normalised value; 0 while unbound. */
    float getNormalisedSelection() const;
    /** Shows the parameter's choice unless the user has just changed the box. */
    void syncFromParameter();

    void addListeners (juce::ComboBox::Listener* boxListener, juce::ActionListener* actionListener);
    void setLeftHanded (bool shouldSwapButtons) { leftHanded = shouldSwapButtons; }
    void setLockMenuEnabled (bool enabled) { lockMenuEnabled = enabled; }
    /** Only a box with the lock menu takes a lock. */
    void setLocked (bool state);
    void setPictureLockIconPosition();

    void showContextMenu();
    void handleMenuResult (int itemId);

    KestrelParameterChoice* getParameter() const noexcept { return parameter; }
    bool isLocked() const noexcept { return locked; }
    bool isLockMenuEnabled() const noexcept { return lockMenuEnabled; }
    bool isShowingItemImages() const noexcept { return showItemImages; }
    bool areStepArrowsEnabled() const noexcept { return stepArrowsEnabled; }
    int getNumItemImages() const noexcept { return itemImages.size(); }
    juce::ImageComponent& getLockIcon() noexcept { return lockIcon; }
    juce::ImageComponent& getItemImageView() noexcept { return itemImageView; }
    juce::Drawable* getLeftArrow() const noexcept { return leftArrow.get(); }
    juce::Drawable* getRightArrow() const noexcept { return rightArrow.get(); }

    // Component
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void resized() override;

    // MultiTimer
    void timerCallback (int timerId) override;

private:
    void adoptLookAndFeel();
    void buildStepArrows();
    void showPictureForSelection();
    void step (bool forward);
    void flashArrow (juce::Drawable* arrow);
    void fadeArrows (float alpha);

    bool leftHanded = false;
    bool lockMenuEnabled = false;
    bool locked = false;
    juce::ImageComponent lockIcon { "lockIcon" };
    juce::Image lockImage;
    juce::PopupMenu contextMenu;
    int pendingIndex = 1;
    juce::Array<juce::Image> itemImages;
    juce::ImageComponent itemImageView;
    bool showItemImages = false;
    std::unique_ptr<juce::Drawable> leftArrow, rightArrow;
    bool stepArrowsEnabled = false;
    bool stepArrowFifths = false;
    int stepArrowSize = 20;
    int stepArrowInset = 0;
    juce::ComponentAnimator arrowAnimator;
    int lastSyncedId = -1;
    KestrelParameterChoice* parameter = nullptr;

    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelBox)
};
} // namespace kestrel
