/*
 * Feeds mouse input through a set of checks before the slider base class sees it, and turns the
 * resulting value into a filmstrip frame and a text readout. A press may reset the value, open the
 * value editor or open the menu; otherwise a flag is raised, and the press, its drags and its
 * release go on to Slider. Changes from the other side come in through syncFromParameter, which
 * waits while the user drags and sends no notification, so the two directions do not feed each
 * other. The display mode picks the label, a popup or a bubble for the text, the last two being
 * created on demand. Bounds derive from the frame size, so the strip has to be set before the
 * layout is worked out.
 */
#include "KestrelKnob.h"

#include "KestrelBubbleEditValueKnob.h"
#include "KestrelBubbleKnob.h"
#include "KestrelLockMenu.h"
#include "KestrelLookAndFeel.h"
#include "PopupDisplayComponent.h"

namespace kestrel
{
namespace
{
constexpr int labelTimer = 0;

enum MenuItem
{
    lockItem = 1,
    unlockItem = 2,
    lockAllItem = 3,
    unlockAllItem = 4,
    editValueItem = 8
};

// Halves go away from zero: a 65 pixel frame at image scale 2 gives 32.5 and becomes 33, where an
// integer division would give 32.
int roundHalfAway (double x)
{
    return (int) std::round (x);
}

// a parameter with a single position can report 0 / 0
double finiteOrZero (float v)
{
    return std::isfinite (v) ? (double) v : 0.0;
}
} // namespace

KestrelKnob::KestrelKnob()
{
    lockIcon.setImagePlacement (juce::RectanglePlacement::centred);
    lockIcon.setInterceptsMouseClicks (false, false);
}

KestrelKnob::~KestrelKnob()
{
    stopTimer (labelTimer);
    contextMenu.setLookAndFeel (nullptr);

    // an open menu targets this knob; its callback holds only a safe pointer, but the
    // window it sits in must not outlive the knob either
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();

    // These were built with a reference to this knob and may be children of a window that lives
    // on, so they are destroyed here while the knob is still whole.
    valueBubble.reset();
    valuePopup.reset();
    editBubble.reset();
    valueLabel.removeMouseListener (this);
    valueLabel.removeListener (this);
}

//==============================================================================
void KestrelKnob::attachParameter (
    juce::RangedAudioParameter* newParameter, const juce::Image& strip, int frames, int x, int y)
{
    // A null argument leaves an earlier binding and its name in place, which is why the code below
    // tests the member and not the argument.
    if (newParameter != nullptr)
    {
        parameter = newParameter;
        nameText = parameter->getName (50);
    }

    if (getTextBoxPosition() != NoTextBox)
        setTextBoxStyle (NoTextBox, false, 0, 0);
    setSliderStyle (RotaryHorizontalVerticalDrag);

    if (parameter != nullptr)
    {
        // positions k / (N - 1): N steps include both ends; fewer than two steps, or the
        // framework's "continuous" count, leave the value unsnapped
        const auto steps = parameter->getNumSteps();
        const auto continuous = steps < 2 || steps >= juce::AudioProcessor::getDefaultNumParameterSteps();
        // A parameter with 5 steps gets the interval 1 / 4 = 0.25, so the knob rests at 0, 0.25,
        // 0.5, 0.75 or 1.
        setRange (0.0, 1.0, continuous ? 0.0 : 1.0 / (steps - 1));
        rangeLength = 1.0;
        // The value comes from the parameter itself; a notification would report it to the
        // listeners as if the user had turned the knob.
        setValue (parameterValue(), juce::dontSendNotification);
        updateValueText();
        setDoubleClickReturnValue (true, finiteOrZero (parameter->getDefaultValue()), juce::ModifierKeys::altModifier);
        // The mode is read at this moment, so meterMode has to be set before the knob is attached
        // if these three are to stay off.
        if (displayMode != meterMode)
        {
            lockMenuEnabled = true;
            editValueEnabled = true;
            randomLockEnabled = true;
        }
        setTitle (nameText);
    }
    else
    {
        setRange (0.0, 1.0, 0.001);
        rangeLength = 1.0;
        setValue (0.5, juce::dontSendNotification);
        updateValueText();
        setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
    }

    // setFilmstrip works out the frame size that layOut turns into bounds, so the two cannot
    // change places. In labelMode it also puts the parameter's name back over the value text
    // written above.
    setFilmstrip (strip, frames);
    labelGap = displayMode == labelMode ? 10.0f : 0.0f;
    layOut (x, y, 0.0f, 0.0f, labelGap);
}

void KestrelKnob::setFilmstrip (const juce::Image& strip, int frames)
{
    if (strip.isNull() || frames < 1)
    {
        // The frame width and height keep their last values, so a knob that loses its strip does
        // not collapse at the next layout; painting stops because of the null image and the zero
        // count.
        filmstrip = {};
        frameCount = 0;
        lastFrame = 0;
    }
    else
    {
        filmstrip = strip;
        frameCount = frames;
        lastFrame = frames - 1;
        // Frames are stacked from top to bottom and the division drops a remainder: 6400 rows with
        // 100 frames give 64 rows each, and 6450 rows still give 64, with the last 50 left
        // undrawn.
        frameHeight = strip.getHeight() / frames;
        frameWidth = strip.getWidth();
    }

    if (displayMode == labelMode)
        showLabel();
    else
        valueLabel.setVisible (false);
    repaint();
}

// The label starts out with the parameter's name, which updateValueText later replaces with the
// value. A double click opens it for editing, and losing the focus keeps what was typed. As a
// mouse listener the knob also receives the label's mouse events in its own handlers, so the label
// works as part of the knob. Calling this again does not register the knob twice, since JUCE
// ignores a listener it already has.
void KestrelKnob::showLabel()
{
    addAndMakeVisible (valueLabel);
    valueLabel.setFont (knobFont);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setText (nameText, juce::dontSendNotification);
    valueLabel.setEditable (false, true, false);
    valueLabel.addListener (this);
    valueLabel.addMouseListener (this, false);
}

// Derives the bounds from one frame. In labelMode a 64 x 64 frame at scale 1 with a gap of 10 and
// no extra width gives a knob 64 wide and 10 + 64 + 16 = 90 high, with the label at y = 70. Half
// of the extra width becomes the frame's offset, which keeps the picture centred.
void KestrelKnob::layOut (int x, int y, float extraWidth, float newLabelX, float newLabelGap)
{
    labelX = newLabelX;
    labelGap = newLabelGap;

    if (displayMode == labelMode)
    {
        setBounds (x, y, ((int) extraWidth + frameWidth) / imageScale,
            (int) ((newLabelGap + (float) frameHeight) / (float) imageScale + 16.0f));
        frameOffsetX = extraWidth * 0.5f;
        valueLabel.setBounds ((int) labelX, (frameHeight + 6) / imageScale, getWidth(), 16);
    }
    else
    {
        setBounds (
            x, y, roundHalfAway ((double) frameWidth / imageScale), roundHalfAway ((double) frameHeight / imageScale));
    }
}

// Nothing is created here for popupMode or bubbleMode: the parent is only remembered until a popup
// is first needed. The other modes ignore the parent argument, and an unknown mode is stored
// without further effect.
void KestrelKnob::setDisplayMode (int mode, juce::Component* parent)
{
    displayMode = mode;
    switch (mode)
    {
        case labelMode:
            showLabel();
            valueLabel.setBounds ((int) labelX, (int) ((float) frameHeight + labelGap), getWidth(), 16);
            break;
        case popupMode:
        case bubbleMode:
            valueLabel.setVisible (false);
            popupParent = parent;
            popupsToParent = true;
            popupDistance = 10;
            popupArrowSize = mode == popupMode ? 15 : -1;
            break;
        case meterMode:
            valueLabel.setVisible (false);
            popupParent = nullptr;
            setEnabled (false);
            break;
        case noDisplayMode:
            popupParent = nullptr;
            popupsToParent = false;
            editValueEnabled = false;
            break;
        default:
            break;
    }
}

void KestrelKnob::useDoubleScaleImages()
{
    imageScale = 2;
    // layOut halves the extra width to get the offset, so the stored offset is doubled to hand
    // over the same extra width again: an offset of 5 goes in as 10 and comes out as 5.
    layOut (getX(), getY(), frameOffsetX * 2.0f, labelX, labelGap);

    // With a parent the icon becomes the knob's sibling, so its bounds include the knob's position
    // and do not follow a later move. The knob should therefore be placed and added to its parent
    // before this call.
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
    lockIcon.setImage (KestrelLookAndFeel::getPadlockImage(), juce::RectanglePlacement::centred);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setAlwaysOnTop (true);
    visibilityChanged();
}

void KestrelKnob::addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener)
{
    addListener (sliderListener);
    addActionListener (actionListener);
}

void KestrelKnob::setRandomLockEnabled (bool enabled)
{
    // Switching this off marks the knob as locked for the randomiser at once. Switching it on
    // again leaves that mark until the next setLocked call.
    randomLockEnabled = enabled;
    if (!enabled)
        randomLocked = true;
}

void KestrelKnob::setLocked (bool state)
{
    // Without the lock menu the locked flag keeps its old value; the call can then still change
    // randomLocked, further down.
    if (lockMenuEnabled)
    {
        locked = state;
        // a knob taken out of the randomiser stays out of it, whatever its lock
        randomLocked = state || !randomLockEnabled;
        lockIcon.setVisible (state);
        visibilityChanged();
    }
    else
    {
        lockIcon.setVisible (false);
    }

    if (randomLockEnabled)
        randomLocked = state;
}

double KestrelKnob::parameterValue() const
{
    return finiteOrZero (parameter->getValue());
}

double KestrelKnob::snapToInterval (double value) const
{
    const auto interval = getInterval();
    if (interval <= 0.0)
        return value;
    return juce::jlimit (
        getMinimum(), getMaximum(), getMinimum() + interval * std::floor ((value - getMinimum()) / interval + 0.5));
}

void KestrelKnob::syncFromParameter()
{
    // During a drag the slider's value leads. Taking the parameter's value at that point could
    // pull the knob back under the user's hand.
    if (parameter == nullptr || userInteracting)
        return;

    // compare with the value the slider would hold, so a float step never re-sets every poll
    const auto target = snapToInterval (parameterValue());
    if (getValue() != target)
    {
        setValue (target, juce::dontSendNotification);
        updateValueText();
    }
}

void KestrelKnob::updateValueText()
{
    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

juce::String KestrelKnob::getTextFromValue (double value)
{
    if (parameter == nullptr)
        return "na";
    return parameter->getText ((float) value, 4);
}

// Reads the parameter and not the slider, and asks for up to 12 characters where the readout asks
// for 4, so the editor can start from a more exact text than the one on display.
juce::String KestrelKnob::getEditText() const
{
    if (parameter == nullptr)
        return "na";
    return parameter->getText (parameter->getValue(), 12);
}

int KestrelKnob::getCurrentFrame() const
{
    if (filmstrip.isNull() || frameCount < 1)
        return -1;
    const auto position = (getValue() - getMinimum()) / rangeLength;
    if (!std::isfinite (position))
        return 0;
    // The cast cuts off the fraction: with 128 frames a value of 0.5 gives 63.5 and so frame 63,
    // and frame 127 appears only at the very top of the range. The clamp keeps the index inside
    // the strip.
    return juce::jlimit (0, lastFrame, (int) (position * lastFrame));
}

juce::Component* KestrelKnob::getValuePopup() const noexcept
{
    return valuePopup.get();
}

juce::Component* KestrelKnob::getValueBubble() const noexcept
{
    return valueBubble.get();
}

juce::Component* KestrelKnob::getEditBubble() const noexcept
{
    return editBubble.get();
}

juce::TextEditor* KestrelKnob::getValueEditor() const noexcept
{
    return editBubble != nullptr ? &editBubble->getEditor() : nullptr;
}

//==============================================================================
void KestrelKnob::paint (juce::Graphics& g)
{
    if (filmstrip.isNull() || frameCount < 1)
        return;

    const juce::Rectangle<int> destination ((int) frameOffsetX, 0, frameWidth / imageScale, frameHeight / imageScale);
    // The size tests also keep the scale factors below from dividing by zero.
    if (!g.getClipBounds().intersects (destination) || frameWidth < 1 || frameHeight < 1)
        return;

    const auto frame = getCurrentFrame();
    // A clipped image refers to the strip's pixels without copying them, so cutting out a frame on
    // each paint costs little. Frame 3 of a strip with 64 rows per frame starts at row 192.
    const auto source = filmstrip.getClippedImage ({ 0, frame * frameHeight, frameWidth, frameHeight });
    g.drawImageTransformed (source,
        juce::AffineTransform::scale (
            (float) destination.getWidth() / (float) frameWidth, (float) destination.getHeight() / (float) frameHeight)
            .translated ((float) destination.getX(), 0.0f));
}

void KestrelKnob::visibilityChanged()
{
    // When the icon is the knob's sibling, hiding the knob does not hide it, so the knob's
    // visibility and the lock are combined here.
    lockIcon.setVisible (isVisible() && locked);
}

void KestrelKnob::lookAndFeelChanged()
{
    Slider::lookAndFeelChanged();
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

//==============================================================================
juce::ModifierKeys KestrelKnob::effectiveModifiers (const juce::MouseEvent& e) const
{
    auto mods = e.mods;
    if (leftHanded)
    {
        // The else keeps the second swap from undoing the first. With both buttons down the right
        // one is tested first and the result is left alone; with neither down the modifiers pass
        // unchanged.
        if (mods.isRightButtonDown())
            mods = mods.withoutFlags (juce::ModifierKeys::rightButtonModifier)
                       .withFlags (juce::ModifierKeys::leftButtonModifier);
        else if (mods.isLeftButtonDown())
            mods = mods.withoutFlags (juce::ModifierKeys::leftButtonModifier)
                       .withFlags (juce::ModifierKeys::rightButtonModifier);
    }
    return mods;
}

juce::MouseEvent KestrelKnob::forSlider (const juce::MouseEvent& e, juce::ModifierKeys mods)
{
    // An event from the label carries the label's coordinates, while Slider expects the knob's:
    // with the label at (0, 70), a press at (5, 3) becomes (5, 73). A new event is built because
    // the modifiers of an existing one are const.
    const auto local = e.getEventRelativeTo (this);
    return juce::MouseEvent (local.source, local.position, mods, local.pressure, local.orientation, local.rotation,
        local.tiltX, local.tiltY, local.eventComponent, local.originalComponent, local.eventTime,
        local.mouseDownPosition, local.mouseDownTime, local.getNumberOfClicks(), local.mouseWasDraggedSinceMouseDown());
}

void KestrelKnob::resetToDefault (const juce::MouseEvent& e)
{
    // the framework's return-to-value: one drag start and end around the change
    if (isEnabled())
        Slider::mouseDoubleClick (e);
}

void KestrelKnob::addToPopupParent (juce::Component& c, bool onlyWhenPopupsToParent)
{
    // The value displays obey popupsToParent, while the editor bubble passes false and goes to the
    // parent regardless. If the parent is unset or already destroyed, the component is left
    // without one.
    if (popupParent != nullptr && (popupsToParent || !onlyWhenPopupsToParent))
        popupParent->addChildComponent (c);
}

void KestrelKnob::showValuePopup()
{
    if (valuePopup == nullptr)
    {
        valuePopup = std::make_unique<PopupDisplayComponent> (*this, bubbleAlpha);
        valuePopup->setAllowedPlacement (popupPlacement);
        addToPopupParent (*valuePopup, true);
    }
    valuePopup->stopTimer(); // a hide pending from the last release must not cut into this use
    valuePopup->setVisible (true);
    valuePopup->setText (getTextFromValue (getValue()));
}

void KestrelKnob::deleteValuePopup()
{
    valuePopup.reset();
}

void KestrelKnob::showValueBubble (int hideAfterMs)
{
    const auto text = getTextFromValue (getValue());
    if (valueBubble == nullptr)
    {
        valueBubble = std::make_unique<KestrelBubbleKnob> (*this, bubbleAlpha);
        addToPopupParent (*valueBubble, true);
        valueBubble->showText (text);
        valueBubble->fadeIn (false);
        return; // a new bubble stays until the next mouse-up, exit or wheel event
    }

    valueBubble->showText (text);
    if (valueBubble->getAlpha() < bubbleAlpha)
        valueBubble->fadeIn (false);
    if (hideAfterMs > 0)
        valueBubble->startTimer (hideAfterMs);
    else
        valueBubble->stopTimer(); // held while the user works the knob
}

void KestrelKnob::showValueEditor()
{
    const auto text = getEditText();
    if (editBubble == nullptr)
    {
        editBubble = std::make_unique<KestrelBubbleEditValueKnob> (*this, bubbleAlpha);
        addToPopupParent (*editBubble, false);
        editBubble->showText (text);
        editBubble->fadeIn();
    }
    else
    {
        editBubble->showText (text);
        if (editBubble->getAlpha() < bubbleAlpha)
            editBubble->fadeIn();
    }

    auto& editor = editBubble->getEditor();
    editor.selectAll();
    // JUCE gives the focus only to a component that is on screen, and the bubble may have no
    // parent or sit in a hidden window.
    if (editBubble->isShowing())
        editor.grabKeyboardFocus();
}

//==============================================================================
void KestrelKnob::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so that each early return below leaves it false. mouseDrag and mouseUp then
    // keep the rest of that gesture from Slider, which never saw its press.
    sliderDragActive = false;
    if (!isEnabled())
        return;

    const auto mods = effectiveModifiers (e);

    // The order settles combined presses: Alt wins over Shift, and Shift over the right button.
    // With the value editor disabled, Shift is passed over and the press is judged by its button.
    if (mods.isAltDown())
    {
        resetToDefault (e);
        return;
    }

    if (mods.isShiftDown() && editValueEnabled)
    {
        showValueEditor();
        return;
    }

    if (mods.isRightButtonDown() && (editValueEnabled || lockMenuEnabled || randomLockEnabled))
    {
        showContextMenu();
        return;
    }

    if (editValueEnabled && editBubble != nullptr)
        editBubble->startTimer (150);

    if (displayMode == popupMode)
    {
        if (valuePopup == nullptr)
            showValuePopup();
    }
    else if (displayMode == bubbleMode)
    {
        if (editBubble != nullptr)
            editBubble->startTimer (250);
        showValueBubble (0);
    }

    sliderDragActive = true;
    Slider::mouseDown (forSlider (e, mods));
}

void KestrelKnob::mouseDrag (const juce::MouseEvent& e)
{
    // Holds off syncFromParameter until mouseUp clears it. A press without movement does not set
    // it.
    userInteracting = true;
    if (!isEnabled())
        return;

    const auto mods = effectiveModifiers (e);
    if (sliderDragActive)
        Slider::mouseDrag (forSlider (e, mods));

    // Slider has handled a forwarded drag by now, so the readouts below show the new value and not
    // the one before it.
    if (displayMode == popupMode)
    {
        showValuePopup();
        valuePopup->repaint();
    }
    else if (displayMode == bubbleMode && !mods.isShiftDown())
    {
        if (editBubble != nullptr)
            editBubble->startTimer (150);
        showValueBubble (0);
    }
    else if (displayMode == labelMode)
    {
        updateValueText();
    }

    // only a real drag closes the editor: a shaky shift-click must leave it open
    if (sliderDragActive && editValueEnabled && editBubble != nullptr)
        editBubble->fadeOut();
}

void KestrelKnob::mouseUp (const juce::MouseEvent& e)
{
    userInteracting = false;

    if (displayMode == popupMode && valuePopup != nullptr)
        valuePopup->startTimer (500);
    else if (displayMode == bubbleMode && valueBubble != nullptr)
        valueBubble->startTimer (500);

    // A release reaches Slider only if its press did. The buttons are swapped as in mouseDown, so
    // a left-handed release matches its press.
    if (sliderDragActive)
    {
        sliderDragActive = false;
        Slider::mouseUp (forSlider (e, effectiveModifiers (e)));
    }
}

void KestrelKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    // A double click on the label arrives here as well, through the mouse listener. That one opens
    // the label's text editor and must leave the value alone.
    if (e.eventComponent == this)
        resetToDefault (e);

    if (displayMode == bubbleMode && valueBubble != nullptr)
    {
        valueBubble->showText (getTextFromValue (getValue()));
        if (valueBubble->getAlpha() < bubbleAlpha)
            valueBubble->fadeIn (false);
        valueBubble->startTimer (600);
    }
}

void KestrelKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (displayMode == labelMode)
        updateValueText();

    if (parameter != nullptr && parameter->isDiscrete())
    {
        const auto steps = parameter->getNumSteps();
        if (steps >= 2) // fewer than two positions: nothing to step to
        {
            const auto step = 1.0 / (steps - 1);
            auto direction = wheel.deltaY > 0.0f ? 1.0 : -1.0;
            if (wheel.isReversed)
                direction = -direction;
            // With 5 steps a move up from 0.5 gives round (0.75 / 0.25) * 0.25 = 0.75. Rounding
            // brings a value that lay between two positions back onto the grid, and the clamp
            // holds 1.0 where the next position would be 1.25.
            const auto value =
                juce::jlimit (getMinimum(), getMaximum(), std::round ((getValue() + direction * step) / step) * step);
            // as the slider's own wheel does: the window sees one drag, so the host one gesture
            const ScopedDragNotification gesture (*this);
            setValue (value, juce::sendNotificationSync);
        }
        updateValueText();
    }
    else
    {
        Slider::mouseWheelMove (e, wheel);
    }

    if (displayMode == popupMode)
    {
        // A popup created by this event gets no hide timer and stays until a later wheel event, a
        // mouse-up or an exit starts one.
        if (valuePopup == nullptr)
        {
            showValuePopup();
        }
        else
        {
            showValuePopup();
            valuePopup->startTimer (500);
        }
    }
    else if (displayMode == bubbleMode)
    {
        if (editValueEnabled && editBubble != nullptr)
            editBubble->startTimer (150);
        showValueBubble (600);
    }
}

void KestrelKnob::mouseEnter (const juce::MouseEvent&)
{
    // While the pointer is over the knob, the label is refreshed every 200 ms and so also shows
    // changes the user did not make.
    if (displayMode == labelMode)
        startTimer (labelTimer, 200);
}

void KestrelKnob::mouseExit (const juce::MouseEvent&)
{
    if (displayMode == popupMode && valuePopup != nullptr)
        valuePopup->startTimer (500);
    else if (displayMode == bubbleMode && valueBubble != nullptr)
        valueBubble->startTimer (500);
    else if (displayMode == labelMode && !valueLabel.isBeingEdited())
        startTimer (labelTimer, 450);
}

void KestrelKnob::timerCallback (int timerId)
{
    if (timerId != labelTimer)
        return;

    // The polling ends itself here: a refresh would get in the way of text being typed, and it
    // serves no purpose once the pointer has left. The label is asked separately because the first
    // test does not count child components.
    if (valueLabel.isBeingEdited() || !(isMouseOverOrDragging() || valueLabel.isMouseOver()))
    {
        stopTimer (labelTimer);
        return;
    }
    updateValueText();
}

//==============================================================================
void KestrelKnob::labelTextChanged (juce::Label* label)
{
    const auto value = parameter != nullptr ? parameter->getValueForText (label->getText()) : 0.0f;
    // The new value is stored at once and only the notification is deferred, so the next line can
    // already show the snapped value in the parameter's own wording. That text is set without
    // notification and does not lead back into this handler.
    setValue (value, juce::sendNotificationAsync);
    updateValueText();
}

void KestrelKnob::editorShown (juce::Label* label, juce::TextEditor&)
{
    label->setBounds ((int) labelX + (getWidth() / 2 - 70 / 2), (frameHeight + 6) / imageScale, getWidth(), 16);
}

void KestrelKnob::editorHidden (juce::Label* label, juce::TextEditor&)
{
    label->setTopLeftPosition ((int) labelX, label->getY());
    startTimer (labelTimer, 50);
}

//==============================================================================
void KestrelKnob::showContextMenu()
{
    contextMenu.clear();
    contextMenu.setLookAndFeel (&getLookAndFeel());

    if (editValueEnabled)
        contextMenu.addItem (editValueItem, "Edit Value");
    if (editValueEnabled && lockMenuEnabled)
        contextMenu.addSeparator();
    if (lockMenuEnabled)
    {
        juce::PopupMenu lockMenu;
        KestrelLockMenu::addItems (lockMenu, *this, locked, { lockItem, unlockItem, lockAllItem, unlockAllItem });
        contextMenu.addSubMenu ("Parameter Lock", lockMenu);
    }

    // With randomLockEnabled alone a right press gets this far although no entry was added.
    if (contextMenu.getNumItems() == 0)
        return;

    menuOpen = true;
    contextMenu.showMenuAsync (juce::PopupMenu::Options()
                                   .withTargetComponent (this)
                                   .withMousePosition()
                                   .withStandardItemHeight (24)
                                   .withDeletionCheck (*this),
        [safeThis = juce::Component::SafePointer<KestrelKnob> (this)] (int result)
        {
            if (safeThis == nullptr)
                return;
            // This also runs when the menu is dismissed without a choice, where the result is 0.
            // If the flag stayed set, the destructor would later close menus that have nothing to
            // do with this knob.
            safeThis->menuOpen = false;
            if (result != 0)
                safeThis->handleMenuResult (result);
        });
}

void KestrelKnob::handleMenuResult (int itemId)
{
    if (itemId == editValueItem)
        showValueEditor();
    else
        KestrelLockMenu::handleResult (itemId, { lockItem, unlockItem, lockAllItem, unlockAllItem }, *this,
                                       [this] (bool shouldLock) { setLocked (shouldLock); });
}
} // namespace kestrel
