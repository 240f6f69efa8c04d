/*
 * Turns a combo box into a parameter selector that can be stepped by clicks on its sides, can show
 * a picture per item and carries a lock with its own menu. Clicks, the wheel and step calls change
 * the selection and announce it asynchronously, while syncFromParameter() brings the parameter's
 * value back into the box. Timers keep the two directions apart: during an arrow flash, an open
 * list or a hold-off the sync does nothing. Item images must be added before attachParameter(),
 * which switches to picture mode if it finds any.
 */
#include "KestrelBox.h"

#include "KestrelLockMenu.h"
#include "KestrelLookAndFeel.h"
#include "core/KestrelParameterChoice.h"

namespace kestrel
{
namespace
{
// Solid chevrons on a 320 x 512 view box, filled black so the box can recolour them.
constexpr const char* chevronLeftSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 320 512\" width=\"320\" height=\"512\">"
    "<path fill=\"#000000\" d=\"M238 34L286 82L112 256L286 430L238 478L16 256Z\"/></svg>";
constexpr const char* chevronRightSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 320 512\" width=\"320\" height=\"512\">"
    "<path fill=\"#000000\" d=\"M82 34L304 256L82 478L34 430L208 256L34 82Z\"/></svg>";

// Opacity of the arrows under a resting mouse, and of the one just used until arrowResetTimer
// takes it back to the hover value.
constexpr float hoverAlpha = 0.42f;
constexpr float flashAlpha = 0.9f;
constexpr int fadeMs = 70;

std::unique_ptr<juce::Drawable> parseSvg (const char* svg)
{
    return juce::Drawable::createFromImageData (svg, std::strlen (svg));
}

// The modifiers of a MouseEvent are const, so changing them takes a new event with all other
// values carried over.
juce::MouseEvent withModifiers (const juce::MouseEvent& e, juce::ModifierKeys mods)
{
    return juce::MouseEvent (e.source, e.position, mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                             e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
                             e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown());
}
} // namespace

KestrelBox::KestrelBox()
{
    lockImage = KestrelLookAndFeel::getPadlockImage();
    lockIcon.setImage (lockImage, juce::RectanglePlacement::centred);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setAlwaysOnTop (true);
    addChildComponent (lockIcon);
    lockIcon.setBounds (2, 2, 13, 13);

    itemImageView.setImagePlacement (juce::RectanglePlacement::centred);
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

KestrelBox::~KestrelBox()
{
    for (const auto id : { arrowResetTimer, listWatchTimer, holdOffTimer, stepLimitTimer, deferredStepTimer })
        stopTimer (id);
    arrowAnimator.cancelAllAnimations (false);
    contextMenu.setLookAndFeel (nullptr);

    // the menu window sits in this box's parent and would outlive it
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
void KestrelBox::attachParameter (KestrelParameterChoice* newParameter, int x, int y, int width, int height)
{
    parameter = newParameter;
    setBounds (x, y, width, height);

    setJustificationType (juce::Justification::centred);
    setScrollWheelEnabled (true);
    syncFromParameter();
    lockMenuEnabled = true;

    if (! itemImages.isEmpty())
    {
        showItemImages = true;
        addAndMakeVisible (itemImageView);
        itemImageView.setBounds (0, 0, width, height);
        itemImageView.setInterceptsMouseClicks (false, false);
        itemImageView.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        showPictureForSelection();
    }

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Comes last because it raises the picture above the text label, which it does once
    // showItemImages is set.
    adoptLookAndFeel();
}

// Images are looked up by item position, not by id, so items and images must be added in step. If
// the second of three items had no valid image, selecting it would show the third one's.
void KestrelBox::addItemWithImage (const juce::String& text, int itemId, const juce::Image& image)
{
    if (text.isNotEmpty() && itemId != 0)
        addItem (text, itemId);
    if (image.isValid())
        itemImages.add (image);
}

// Items and images go together, since the position of one is the index of the other.
void KestrelBox::clearItems()
{
    itemImages.clear();
    clear (juce::dontSendNotification);
}

void KestrelBox::addListeners (juce::ComboBox::Listener* boxListener, juce::ActionListener* actionListener)
{
    if (boxListener != nullptr)
        addListener (boxListener); // the framework keeps each listener once
    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void KestrelBox::setPictureLockIconPosition()
{
    lockIcon.setBounds (10, 35, 13, 13);
}

//==============================================================================
void KestrelBox::setStepArrows (bool enabled, bool fifths, int size)
{
    stepArrowsEnabled = enabled;
    stepArrowFifths = fifths;
    stepArrowSize = size;
    if (enabled)
        buildStepArrows();
}

// An inset of -2 starts each arrow's square 2 pixels outside the box. Size, position and colour
// are fixed when the arrows are built, so a change to any of them needs this call to show.
void KestrelBox::refreshStepArrows()
{
    stepArrowInset = -2;
    if (stepArrowsEnabled)
        buildStepArrows();
}

// A size of -1 means the box height less 8: at height 24 the arrows are 16 square with y = 4. Both
// start hidden and transparent, and fadeArrows() brings them in. A drawing that cannot be parsed
// stays null, hence the null checks wherever the arrows are used.
void KestrelBox::buildStepArrows()
{
    const auto size = stepArrowSize == -1 ? getHeight() - 8 : stepArrowSize;
    const auto y = (getHeight() - size) / 2;
    const auto colour = findColour (juce::ComboBox::arrowColourId);

    const auto make = [&] (const char* svg, int x)
    {
        auto arrow = parseSvg (svg);
        if (arrow == nullptr)
            return arrow;
        arrow->setAlwaysOnTop (true); // above the picture, whichever came first
        addChildComponent (*arrow);
        arrow->setTransformToFit (juce::Rectangle<int> (x, y, size, size).toFloat(),
                                  juce::RectanglePlacement::centred);
        arrow->replaceColour (juce::Colours::black, colour);
        arrow->setInterceptsMouseClicks (false, false);
        arrow->setAlpha (0.0f);
        arrow->setVisible (false);
        return arrow;
    };

    // Running fades refer to the old arrows, which the next two assignments delete.
    arrowAnimator.cancelAllAnimations (false);
    leftArrow = make (chevronLeftSvg, stepArrowInset);
    rightArrow = make (chevronRightSvg, getWidth() - stepArrowInset - size);
}

void KestrelBox::fadeArrows (float alpha)
{
    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
        if (arrow != nullptr)
            arrowAnimator.animateComponent (arrow, arrow->getBounds(), alpha, fadeMs, true, 1.0, 1.0);
}

void KestrelBox::flashArrow (juce::Drawable* arrow)
{
    if (! stepArrowsEnabled)
        return;
    if (arrow != nullptr)
        arrow->setAlpha (flashAlpha);
    repaint();
    startTimer (arrowResetTimer, 250);
}

// An arrow is hidden during its own fade as well as before it, so visibility alone would restart
// the fade on each mouse move; isAnimating() prevents that. Being called from mouseMove() too,
// this also catches a mouse that came back while the arrows were still fading out.
void KestrelBox::mouseEnter (const juce::MouseEvent&)
{
    if (stepArrowsEnabled && leftArrow != nullptr && ! leftArrow->isVisible() && ! arrowAnimator.isAnimating())
        fadeArrows (hoverAlpha);
}

void KestrelBox::mouseMove (const juce::MouseEvent& e)
{
    mouseEnter (e);
}

void KestrelBox::mouseExit (const juce::MouseEvent&)
{
    if (stepArrowsEnabled)
        fadeArrows (0.0f);
}

//==============================================================================
void KestrelBox::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = KestrelLockMenu::swapButtons (e.mods, leftHanded);

    if (mods.isRightButtonDown() || mods.isCtrlDown())
    {
        if (lockMenuEnabled)
            showContextMenu();
        return;
    }

    if (stepArrowsEnabled)
    {
        // The event may come from a child such as the text label, so its position is converted to
        // this box first.
        const auto x = e.getEventRelativeTo (this).getPosition().x;
        const auto w = getWidth();
        if (! stepArrowFifths)
        {
            step (x >= w / 2);
            return;
        }

        // At width 100, d is 20: x up to 20 steps back, x from 80 steps forward, and the middle
        // falls through to open the list.
        const auto d = w / 5;
        if (x >= 4 * d || x <= d)
        {
            step (x >= 4 * d);
            return;
        }
    }

    // Blocks the sync while the list is open; the timer polls until the list has closed.
    startTimer (listWatchTimer, 100);
    // The base class gets the swapped modifiers so that it judges the same button as the tests
    // above.
    ComboBox::mouseDown (withModifiers (e, mods));
}

void KestrelBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto before = getSelectedId();
    ComboBox::mouseWheelMove (e, wheel);

    // the change reaches the window asynchronously: a poll in between would put the old
    // choice back, and the window would then write that one
    if (getSelectedId() != before)
        startTimer (holdOffTimer, 1000);

    if (showItemImages)
        showPictureForSelection();
}

void KestrelBox::selectPreviousItem()
{
    step (false);
}

void KestrelBox::selectNextItem()
{
    step (true);
}

void KestrelBox::step (bool forward)
{
    // Started before the selection changes, so that a sync cannot restore the old value before the
    // asynchronous notification has been handled.
    startTimer (holdOffTimer, 1000);

    const auto n = getNumItems();
    const auto i = getSelectedItemIndex();
    auto target = forward ? i + 1 : i - 1;
    // Steps wrap round: of 5 items, forward from index 4 gives 5 and so 0, back from 0 gives -1
    // and so 4. With nothing selected the index is -1, and forward leads to the first item, back
    // to the last.
    if (target < 0)
        target = n - 1;
    else if (target >= n)
        target = 0;

    if (n > 0)
    {
        // the target always counts from the selection shown, so quick clicks do not add up
        if (! isTimerRunning (stepLimitTimer))
        {
            setSelectedId (getItemId (target), juce::sendNotificationAsync);
            startTimer (stepLimitTimer, 100);
        }
        else
        {
            // At most one change per 100 ms goes out at once. From index 2, a click at 0 ms
            // selects 3; clicks at 40 and 80 ms both aim at 4 and restart the timer, so 4 is
            // selected once, at about 180 ms.
            pendingIndex = target;
            startTimer (deferredStepTimer, 100);
        }
    }

    // Just the notification is asynchronous: the selection has already changed here, unless the
    // step was deferred, in which case the timer updates the picture.
    if (showItemImages)
        showPictureForSelection();

    flashArrow (forward ? rightArrow.get() : leftArrow.get());
}

//==============================================================================
float KestrelBox::getNormalisedSelection() const
{
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = parameter->getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue ((float) (getSelectedId() - 1)));
}

void KestrelBox::syncFromParameter()
{
    if (parameter == nullptr || isTimerRunning (arrowResetTimer) || isTimerRunning (listWatchTimer)
        || isTimerRunning (holdOffTimer) || isPopupActive())
        return;

    const auto id = parameter->getIndex() + 1;
    // Both ids must match before the work is skipped. After the user picks an item and the
    // parameter follows, the selection already agrees but lastSyncedId is still old, so one more
    // pass refreshes the picture.
    if (getSelectedId() == id && lastSyncedId == id)
        return;

    lastSyncedId = id;
    // No notification, or a value read from the parameter would be announced as a user's choice.
    setSelectedId (id, juce::dontSendNotification);
    if (showItemImages)
        showPictureForSelection();
    repaint();
}

void KestrelBox::showPictureForSelection()
{
    // No selection (-1) or an item beyond the last image clears the picture.
    const auto index = getSelectedItemIndex();
    itemImageView.setImage (juce::isPositiveAndBelow (index, itemImages.size()) ? itemImages.getReference (index)
                                                                                : juce::Image());
}

void KestrelBox::timerCallback (int timerId)
{
    // These timers repeat until stopped, so each one-shot case must stop its own.
    switch (timerId)
    {
        case arrowResetTimer:
            for (auto* arrow : { leftArrow.get(), rightArrow.get() })
                if (arrow != nullptr && arrow->isVisible())
                    arrow->setAlpha (hoverAlpha);
            stopTimer (arrowResetTimer);
            break;
        case listWatchTimer:
            if (! isPopupActive())
            {
                // The short hold-off lets the choice made in the list be announced before the next
                // sync reads the parameter.
                startTimer (holdOffTimer, 50);
                stopTimer (listWatchTimer);
            }
            break;
        case holdOffTimer:
        case stepLimitTimer:
            stopTimer (timerId);
            break;
        case deferredStepTimer:
            // The items may have changed during the wait, so the index is checked again.
            if (juce::isPositiveAndBelow (pendingIndex, getNumItems()))
                setSelectedId (getItemId (pendingIndex), juce::sendNotificationAsync);
            if (showItemImages)
                showPictureForSelection();
            // A deferred step counts against the rate limit like a direct one.
            startTimer (stepLimitTimer, 100);
            stopTimer (deferredStepTimer);
            break;
        default:
            break;
    }
}

//==============================================================================
void KestrelBox::setLocked (bool state)
{
    // A lock state set before attachParameter() has enabled the lock menu is ignored, not
    // remembered.
    if (! lockMenuEnabled)
        return;
    locked = state;
    lockIcon.setVisible (state);
    lockIcon.toFront (false);
    // Applies the box's own visibility again, so that locking a hidden box does not switch its
    // padlock on.
    visibilityChanged();
}

void KestrelBox::visibilityChanged()
{
    lockIcon.setVisible (isVisible() && locked);
}

void KestrelBox::showContextMenu()
{
    // Rebuilt each time, because the items are made from the current lock state.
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
                                   .withDeletionCheck (*this),
                               [safeThis = juce::Component::SafePointer<KestrelBox> (this)] (int result)
                               {
                                   if (safeThis == nullptr)
                                       return;
                                   // Also reached with result 0 when the menu is dismissed without
                                   // a choice, so the destructor does not close menus on account
                                   // of one that has gone.
                                   safeThis->menuOpen = false;
                                   if (result != 0)
                                       safeThis->handleMenuResult (result);
                               });
}

void KestrelBox::handleMenuResult (int itemId)
{
    // The four ids must be in the same order as in showContextMenu().
    KestrelLockMenu::handleResult (itemId, { lockItem, unlockItem, lockAllItem, unlockAllItem }, *this,
                                   [this] (bool shouldLock) { setLocked (shouldLock); });
}

//==============================================================================
void KestrelBox::lookAndFeelChanged()
{
    ComboBox::lookAndFeelChanged(); // makes a new text label, on top of the other children
    adoptLookAndFeel();
}

void KestrelBox::adoptLookAndFeel()
{
    contextMenu.setLookAndFeel (&getLookAndFeel());

    // the text label covers the box: the hand must show over it too
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (showItemImages)
        itemImageView.toFront (false);
}

juce::MouseCursor KestrelBox::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void KestrelBox::resized()
{
    // In picture mode the image fills the box and the base class's layout of the text label is
    // skipped.
    if (showItemImages)
        itemImageView.setBounds (getLocalBounds());
    else
        ComboBox::resized();
}
} // namespace kestrel
