/*
 * Draws a button from two images picked by its toggle state, and turns presses, wheel moves and a
 * context menu into state changes. attachParameter makes a switch that takes its state from a
 * parameter, setupWithListener a momentary button that a timer puts out shortly after release.
 * Reading the parameter and lighting the momentary button are both silent to listeners. The
 * padlock is a separate component, placed in the parent when there is one, so setLocked and
 * visibilityChanged have to keep it in step with the button.
 */
#include "KestrelButton.h"

#include "KestrelLockMenu.h"
#include "KestrelLookAndFeel.h"

namespace kestrel
{
KestrelButton::KestrelButton() : juce::ImageButton (juce::String())
{
    lockImage = KestrelLookAndFeel::getPadlockImage();
    lockIcon.setImagePlacement (juce::RectanglePlacement::centred);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

KestrelButton::~KestrelButton()
{
    stopTimer();
    contextMenu.setLookAndFeel (nullptr);
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
void KestrelButton::setButtonImages (const juce::Image& normalImage, const juce::Image& downImage)
{
    const juce::Colour none;
    // The transparent overlays leave the images untinted, and the alpha threshold of 0 lets the
    // whole rectangle take clicks, transparent parts included. The call also resizes the button to
    // a valid normal image.
    setImages (true, true, true, normalImage, 1.0f, none, juce::Image(), 1.0f, none, downImage, 1.0f, none, 0.0f);
    imageWidth = normalImage.isNull() ? 0 : normalImage.getWidth();
    imageHeight = normalImage.isNull() ? 0 : normalImage.getHeight();
}

void KestrelButton::attachParameter (juce::AudioProcessorParameter* newParameter, const juce::Image& offImage,
                                     const juce::Image& onImage, int x, int y)
{
    actionButton = false;
    // The 50 by 50 size is provisional: setImageScale below sets the real one from the off image.
    setBounds (x, y, 50, 50);
    setButtonImages (offImage, onImage);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);

    parameter = newParameter;
    if (parameter != nullptr)
    {
        lockMenuEnabled = true;
        // Exactly 0.5 counts as off. The change is silent, since a notified listener would write
        // the value straight back to the parameter.
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
        setTitle (parameter->getName (50));
    }

    setImageScale (imageScale);
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void KestrelButton::setupWithListener (const juce::Image& normalImage, const juce::Image& pressedImage, int x, int y,
                                       juce::Button::Listener* listener)
{
    actionButton = true;
    setBounds (x, y, 50, 50);
    setButtonImages (normalImage, pressedImage);
    if (listener != nullptr)
        addListener (listener); // the framework keeps each listener once
    setClickingTogglesState (false);
    setTriggeredOnMouseDown (true);
}

void KestrelButton::setImageScale (int scale)
{
    if (scale < 1 || scale > 3)
        scale = 1;
    imageScale = scale;
    // Integer division drops the remainder: an image 100 wide at scale 3 gives a button 33 wide.
    setBounds (getX(), getY(), imageWidth / scale, imageHeight / scale);

    // In the parent, the padlock does not move with the button, so call this again after moving
    // the button or adding it to a parent. Adding the icon again just moves it to its new owner,
    // still hidden until visibilityChanged decides.
    if (auto* parent = getParentComponent())
    {
        parent->addChildComponent (lockIcon);
        lockIcon.setBounds (getX() + 2, getY() + 2, 13, 13);
    }
    else
    {
        addChildComponent (lockIcon);
        lockIcon.setBounds (2, 2, 13, 13);
    }
    lockIcon.setImage (lockImage, juce::RectanglePlacement::centred);
    lockIcon.setInterceptsMouseClicks (false, false);
    visibilityChanged();
}

void KestrelButton::syncFromParameter()
{
    if (parameter != nullptr)
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
}

void KestrelButton::addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    if (buttonListener != nullptr)
        addListener (buttonListener);
    if (actionListener != nullptr)
        addActionListener (actionListener);
}

//==============================================================================
void KestrelButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto image = getToggleState() ? getDownImage() : getNormalImage();
    if (image.isNull() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // placed as the framework places a proportional, rescaled image
    const auto area = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                          .appliedTo (image.getBounds().toFloat(), getLocalBounds().toFloat());
    const auto w = juce::roundToInt (area.getWidth()), h = juce::roundToInt (area.getHeight());
    getLookAndFeel().drawImageButton (g, const_cast<juce::Image*> (&image), (getWidth() - w) / 2,
                                      (getHeight() - h) / 2, w, h, juce::Colour(), 1.0f, *this);
}

//==============================================================================
void KestrelButton::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = KestrelLockMenu::swapButtons (e.mods, leftHanded);
    // Such a press stops here: it never reaches the base class, so it neither toggles nor clicks,
    // even with the lock menu off.
    if (mods.isRightButtonDown() || mods.isCtrlDown())
    {
        if (lockMenuEnabled)
            showContextMenu();
        return;
    }

    if (actionButton)
    {
        stopTimer(); // a release just before must not put out this press
        // Lit before the base class runs, because that call already sends the click on the press.
        // Being silent, this line adds no second one.
        setToggleState (true, juce::dontSendNotification);
    }
    ImageButton::mouseDown (e);
}

void KestrelButton::mouseUp (const juce::MouseEvent& e)
{
    // the buttons still held when this one is released, not the one released
    const auto held = juce::ModifierKeys::currentModifiers;
    if (actionButton && ! (held.isRightButtonDown() || held.isCtrlDown()))
        startTimer (80);
    ImageButton::mouseUp (e);
}

void KestrelButton::timerCallback()
{
    setToggleState (false, juce::dontSendNotification);
    stopTimer();
}

void KestrelButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The test for on comes first and wins when the two axes disagree. Setting the state the
    // button already has notifies nobody, so a long scroll reports one change: deltaY 0.2 twice
    // turns it on once.
    if (wheel.deltaY > 0.01f || wheel.deltaX < -0.01f)
        setToggleState (true, juce::sendNotification);
    else if (wheel.deltaY < -0.01f || wheel.deltaX > 0.01f)
        setToggleState (false, juce::sendNotification);
}

bool KestrelButton::keyPressed (const juce::KeyPress&)
{
    // The base class would click on Return; false also lets the key travel on to the parent.
    return false;
}

//==============================================================================
void KestrelButton::setLocked (bool state)
{
    // Without the lock menu any call stores true, even setLocked (false), and leaves the padlock
    // alone.
    locked = lockMenuEnabled ? state : true;
    if (lockMenuEnabled)
    {
        lockIcon.setVisible (state);
        lockIcon.toFront (false);
        visibilityChanged();
    }
}

void KestrelButton::visibilityChanged()
{
    // A padlock placed in the parent is not hidden along with the button, so its visibility is
    // worked out here from all three conditions.
    lockIcon.setVisible (isVisible() && lockMenuEnabled && locked);
}

void KestrelButton::lookAndFeelChanged()
{
    ImageButton::lookAndFeelChanged();
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void KestrelButton::showContextMenu()
{
    contextMenu.clear();
    contextMenu.setLookAndFeel (&getLookAndFeel());
    if (lockMenuEnabled)
        KestrelLockMenu::addItems (contextMenu, *this, locked, { lockItem, unlockItem, lockAllItem, unlockAllItem });

    if (contextMenu.getNumItems() == 0)
        return;

    menuOpen = true;
    contextMenu.showMenuAsync (juce::PopupMenu::Options()
                                   .withTargetComponent (this)
                                   .withMousePosition()
                                   .withStandardItemHeight (24)
                                   .withDeletionCheck (*this),
                               [safeThis = juce::Component::SafePointer<KestrelButton> (this)] (int result)
                               {
                                   // The menu answers later, when the button may be gone. A result
                                   // of 0 means it was closed without a choice.
                                   if (safeThis == nullptr)
                                       return;
                                   safeThis->menuOpen = false;
                                   if (result != 0)
                                       safeThis->handleMenuResult (result);
                               });
}

void KestrelButton::handleMenuResult (int itemId)
{
    // Takes the same id list as showContextMenu, so the two must change together.
    KestrelLockMenu::handleResult (itemId, { lockItem, unlockItem, lockAllItem, unlockAllItem }, *this,
                                   [this] (bool shouldLock) { setLocked (shouldLock); });
}
} // namespace kestrel
