/*
 * Works the plug-in's editor with mouse events and host-style automation, then checks both sides:
 * the values and gestures the host is told of, and what the controls show. A click or drag sets
 * its parameter directly, while changes made to a parameter reach the knobs, label colours and
 * graph by polling, so tests pump messages for about two polls before looking at them. Where
 * gestures are counted, the HostRecorder is attached after the starting state is set, which keeps
 * the preparation out of the counts. The case sound tests also run processBlock, and the lock
 * tests send the window the same action messages the controls send.
 */
#include "gui/EditorTestSupport.h"

namespace
{
// HostRecorder files its gestures and values under this index.
int indexOf (juce::RangedAudioParameter* p)
{
    return p->getParameterIndex();
}

/** What a host does with automation: the value, then the parameter's listeners. */
void automate (juce::RangedAudioParameter* p, float value)
{
    // setValue alone only stores the value; the listeners hear of it from the second call. No
    // gesture is opened. Values are normalised, 0 to 1.
    p->setValue (value);
    p->sendValueChangedMessageToListeners (value);
}

TEST (MainWindowMouse, KnobDragIsOneGestureWithItsValues)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& knob = e.window().inputKnob;
    auto* parameter = e.processor.parameters.input;
    const auto before = parameter->getValue();
    // Attached only now, so nothing sent while the editor opened is counted.
    HostRecorder host (e.processor);

    MouseDriver mouse (*e.editor);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    mouse.down (knob, centre);
    // Screen y grows downward, so -40 is an upward drag, which has to raise the value.
    mouse.dragTo (knob, centre.translated (0.0f, -40.0f), 8);
    mouse.up();
    pumpMessages (100);

    const auto i = indexOf (parameter);
    EXPECT_EQ (host.begins[i], 1);
    EXPECT_EQ (host.ends[i], 1);
    ASSERT_FALSE (host.values[i].empty());
    EXPECT_GT (parameter->getValue(), before + 0.05f);
    // A drag may send many values. The last one must be the value the parameter ended on, or host
    // and plug-in would disagree.
    EXPECT_FLOAT_EQ (host.values[i].back(), parameter->getValue());
    EXPECT_FLOAT_EQ ((float) knob.getValue(), parameter->getValue());
    // Other parameters may appear in the map, but only with a count of zero.
    for (const auto& [index, n] : host.begins)
        EXPECT_TRUE (index == i || n == 0) << "a gesture on parameter " << index;
}

TEST (MainWindowMouse, ScaledWindowDragsTheSame)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.5);
    auto& knob = e.window().bassGainKnob;
    auto* parameter = e.processor.parameters.bassGain;
    const auto before = parameter->getValue();
    HostRecorder host (e.processor);
    MouseDriver mouse (*e.editor);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    mouse.down (knob, centre);
    // The points are in the knob's own coordinates, so the window's scale is not multiplied in.
    // Dragging down has to lower the value.
    mouse.dragTo (knob, centre.translated (0.0f, 30.0f), 6);
    mouse.up();
    EXPECT_LT (parameter->getValue(), before - 0.05f);
    EXPECT_EQ (host.begins[indexOf (parameter)], 1);
    EXPECT_EQ (host.ends[indexOf (parameter)], 1);
}

struct ValueLabel
{
    // Also the case name in gtest, so letters and digits only.
    const char* name;
    // Labels come in pairs for one parameter: the even index sets 0 and the odd index after it
    // sets 1.
    int labelIndex; // in toggleLabels, creation order
    // The name the parameter reports to the host, as parameterNamed compares it.
    const char* parameterName;
    float value;
};
// gtest finds this by argument-dependent lookup when it prints a failing row; without it the row
// would appear as raw bytes.
void PrintTo (const ValueLabel& v, std::ostream* os) { *os << v.name; }

class ValueLabelClick : public ::testing::TestWithParam<ValueLabel>
{
};

// Gives nullptr when no parameter has the name, so the caller has to check before using the
// result.
juce::RangedAudioParameter* parameterNamed (VelmoraAudioProcessor& p, const juce::String& name)
{
    for (auto* parameter : p.parameters.inMemberOrder())
        if (parameter->getName (50) == name)
            return parameter;
    return nullptr;
}

/** A click on the middle of a label's word, in the label's coordinates. */
juce::Point<float> onTheWord (KestrelLabel& label)
{
    // A word spanning 10 to 40 gives x = 25. The middle of the bounds would not do, because a
    // label can be wider than its word and does not answer beside it.
    const auto span = label.getTextSpan();
    return { span.getStart() + span.getLength() / 2, 6.0f };
}

TEST_P (ValueLabelClick, SetsItsValueInOneGesture)
{
    SKIP_WITHOUT_DISPLAY();
    const auto& v = GetParam();
    OpenEditor e;
    auto* parameter = parameterNamed (e.processor, v.parameterName);
    ASSERT_NE (parameter, nullptr);
    auto* label = e.window().toggleLabels[v.labelIndex];
    ASSERT_NE (label, nullptr);

    // Starts from the opposite state, so the click has something to change: a label that sets 0
    // begins with the parameter at 1.
    automate (parameter, 1.0f - v.value);
    pumpMessages (120);
    HostRecorder host (e.processor);
    MouseDriver mouse (*e.editor);
    mouse.click (*label, onTheWord (*label));
    const auto i = indexOf (parameter);
    EXPECT_FLOAT_EQ (parameter->getValue(), v.value);
    EXPECT_EQ (host.begins[i], 1);
    EXPECT_EQ (host.ends[i], 1);

    pumpMessages (120); // two polls: the clicked word takes the accent colour
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xffba6b36));
    // Flipping the lowest bit gives the other label of the pair: 4 becomes 5, and 5 becomes 4.
    auto* partner = e.window().toggleLabels[v.labelIndex ^ 1];
    EXPECT_EQ (partner->findColour (juce::Label::textColourId), juce::Colour (0xffd2d2d2));

    // the state already set is sent again, with its gesture
    mouse.pause();
    mouse.click (*label, onTheWord (*label));
    // The counts run on from the first click, so 2 means exactly one more gesture.
    EXPECT_EQ (host.begins[i], 2);
    EXPECT_EQ (host.ends[i], 2);
    EXPECT_FLOAT_EQ (parameter->getValue(), v.value);
}

// Two rows for each parameter, in the order of toggleLabels. A label added or moved there shifts
// the indices here.
INSTANTIATE_TEST_SUITE_P (Table, ValueLabelClick,
    ::testing::Values (ValueLabel { "short", 0, "Decay", 0.0f }, ValueLabel { "long", 1, "Decay", 1.0f },
                       ValueLabel { "phaseOff", 2, "Phase Invert", 0.0f },
                       ValueLabel { "invert", 3, "Phase Invert", 1.0f },
                       ValueLabel { "hqOff", 4, "HQ", 0.0f }, ValueLabel { "hqOn", 5, "HQ", 1.0f },
                       ValueLabel { "envelopeOff", 6, "Noise Envelope", 0.0f },
                       ValueLabel { "envelopeOn", 7, "Noise Envelope", 1.0f },
                       ValueLabel { "eqOff", 8, "EQ Enable", 0.0f }, ValueLabel { "eqOn", 9, "EQ Enable", 1.0f },
                       ValueLabel { "mix", 10, "EQ Mode", 0.0f }, ValueLabel { "wet", 11, "EQ Mode", 1.0f },
                       ValueLabel { "clipOff", 12, "Soft Clip", 0.0f },
                       ValueLabel { "clipOn", 13, "Soft Clip", 1.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (MainWindowMouse, ClickInTheOverlapOfTwoValueLabelsSetsTheWordClicked)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    auto* decay = e.processor.parameters.decay;
    auto* shortLabel = w.toggleLabels[0];
    auto* longLabel = w.toggleLabels[1];
    ASSERT_TRUE (shortLabel->getBounds().intersects (longLabel->getBounds())) << "the boxes overlap by design";

    // the right end of "SHORT" lies inside the box of "LONG", which is on top
    const auto shortEnd = (float) shortLabel->getX() + shortLabel->getTextSpan().getEnd() - 1.5f;
    // Makes sure the chosen point really lies in the overlap; otherwise the click would prove
    // nothing about it.
    ASSERT_GT (shortEnd, (float) longLabel->getX());
    // Starts at LONG, so only a click answered by SHORT can bring the value to 0.
    automate (decay, 1.0f);
    HostRecorder host (e.processor);
    MouseDriver mouse (*e.editor);
    // Aimed at the window and not at a label, which leaves it to hit testing to decide between the
    // two boxes.
    mouse.click (w, { shortEnd, (float) shortLabel->getY() + 6.0f });
    EXPECT_FLOAT_EQ (decay->getValue(), 0.0f);

    // between the words: neither label answers
    const auto gap = ((float) shortLabel->getX() + shortLabel->getTextSpan().getEnd()
                      + (float) longLabel->getX() + longLabel->getTextSpan().getStart())
                     / 2;
    mouse.pause();
    // Halfway between the end of one word and the start of the other: with 50 and 60 the click
    // falls at 55.
    mouse.click (w, { gap, (float) shortLabel->getY() + 6.0f });
    // Still the single gesture of the first click.
    EXPECT_EQ (host.begins[indexOf (decay)], 1);
    EXPECT_FLOAT_EQ (decay->getValue(), 0.0f);
}

TEST (MainWindowMouse, SectionLabelsLetClicksThrough)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    struct Probe : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent& ev) override { component = ev.eventComponent; }
        juce::Component* component = nullptr;
    } probe;
    // With false the probe hears no events of child components, so a label that took the click
    // itself would leave component null.
    w.addMouseListener (&probe, false);
    MouseDriver mouse (*e.editor);
    auto* input = w.sectionLabels[1];
    ASSERT_EQ (input->getText(), "INPUT");
    mouse.click (*input, input->getLocalBounds().getCentre().toFloat());
    // The probe is destroyed before the editor, so the window has to let go of it first.
    w.removeMouseListener (&probe);
    EXPECT_EQ (probe.component, &w);
}

TEST (MainWindowMouse, EqualiserKnobMovesTheCurve)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    // Lets the graph settle before its picture is taken, so later differences come from the drag.
    pumpMessages (300);
    const auto graphArea = w.filterGraph.getBounds();
    const auto before = windowPixels (w, graphArea);

    MouseDriver mouse (*e.editor);
    const auto centre = w.bassGainKnob.getLocalBounds().getCentre().toFloat();
    mouse.down (w.bassGainKnob, centre);
    mouse.dragTo (w.bassGainKnob, centre.translated (0.0f, -50.0f), 10);
    mouse.up();
    pumpMessages (300);
    // Counts pixels over the whole graph area; a handful of stray differences is not enough to
    // pass.
    EXPECT_GT (differingPixels (before, windowPixels (w, graphArea)), 200);
}

TEST (MainWindowPolling, AutomationMovesTheControlWithinTwoPolls)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    auto* input = e.processor.parameters.input;
    const auto frameBefore = w.inputKnob.getCurrentFrame();
    // Picks the distant target, 0.1 from above the middle and 0.9 otherwise. The move is then at
    // least 0.4, enough to demand another knob frame.
    automate (input, input->getValue() > 0.5f ? 0.1f : 0.9f);
    // Two intervals and a little more, so a whole poll falls after the change wherever the timer
    // stood.
    pumpMessages (2 * e.processor.editorPollInterval + 5);
    EXPECT_FLOAT_EQ ((float) w.inputKnob.getValue(), input->getValue());
    EXPECT_NE (w.inputKnob.getCurrentFrame(), frameBefore);
}

TEST (MainWindowPolling, EqualiserOffGreysTheGraph)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    ASSERT_TRUE (w.filterGraph.active);
    automate (e.processor.parameters.eqEnable, 0.0f);
    pumpMessages (2 * e.processor.editorPollInterval + 5);
    EXPECT_FALSE (w.filterGraph.active);
    EXPECT_FALSE (w.filterGraphNumbers.active);

    // on again, but the power off: still grey
    automate (e.processor.parameters.eqEnable, 1.0f);
    // A Bypass value of 0 is the switched-off state, so the graph is active only while both
    // parameters are at 1.
    automate (e.processor.parameters.bypass, 0.0f);
    pumpMessages (2 * e.processor.editorPollInterval + 5);
    EXPECT_FALSE (w.filterGraph.active);
    automate (e.processor.parameters.bypass, 1.0f);
    pumpMessages (2 * e.processor.editorPollInterval + 5);
    EXPECT_TRUE (w.filterGraph.active);
    EXPECT_TRUE (w.filterGraphNumbers.active);
}

TEST (MainWindowPolling, AutomatedGainRedrawsTheCurve)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    pumpMessages (300);
    // A copy, since the graph's own values are replaced when the curve is worked out again.
    const auto before = w.filterGraph.values;
    automate (e.processor.parameters.trebleGain, 0.95f);
    pumpMessages (2 * 115 + 5);
    ASSERT_EQ (w.filterGraph.values.size(), before.size());
    EXPECT_NE (w.filterGraph.values, before);
    // A treble change shows at the end of the curve, so the last value has to rise clearly and not
    // just differ.
    EXPECT_GT (w.filterGraph.values.back(), before.back() + 3.0f) << "more treble";
}

struct EdgeClick
{
    // In the window's own coordinates, so the same limits hold at both scales.
    float x;
    bool plays;
};
class CaseSoundClick : public ::testing::TestWithParam<EdgeClick>
{
};

// Clicks once at the given x and reads from the processor whether a case sound started and which
// of the six is current.
TEST_P (CaseSoundClick, OnlyNearTheEdges)
{
    SKIP_WITHOUT_DISPLAY();
    const auto& c = GetParam();
    for (const auto scale : { 1.0, 1.5 })
    {
        SCOPED_TRACE (scale);
        OpenEditor e (scale);
        e.processor.prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        block.clear();
        e.processor.processBlock (block, midi);
        // Together with the block before it, this gives a quiet start, so a sound playing later
        // comes from the click.
        e.processor.knockPlaying = false;
        const auto index = e.processor.knockIndex;

        MouseDriver mouse (*e.editor);
        mouse.click (e.window(), { c.x, 470.0f });
        block.clear();
        // One more block gives the processor the chance to take up the click before its state is
        // read.
        e.processor.processBlock (block, midi);
        EXPECT_EQ (e.processor.knockPlaying.load(), c.plays);
        // The index wraps round after six: 5 is followed by (5 + 1) % 6 = 0. A click that plays
        // nothing must leave it where it was.
        EXPECT_EQ (e.processor.knockIndex, c.plays ? (index + 1) % 6 : index);

        if (c.plays)
        {
            // each click the next of the six
            mouse.pause();
            mouse.click (e.window(), { c.x, 470.0f });
            e.processor.processBlock (block, midi);
            // Counted from the index before both clicks, so a start at 5 ends at 1.
            EXPECT_EQ (e.processor.knockIndex, (index + 2) % 6);
        }
        e.processor.releaseResources();
    }
}

// The rows stand on both sides of each limit: 21 plays and 22 does not, 1008 does not and 1009
// does. 500 stands for the wide silent middle.
INSTANTIATE_TEST_SUITE_P (Table, CaseSoundClick,
    ::testing::Values (EdgeClick { 0.0f, true }, EdgeClick { 21.0f, true }, EdgeClick { 22.0f, false },
                       EdgeClick { 500.0f, false }, EdgeClick { 1008.0f, false }, EdgeClick { 1009.0f, true },
                       EdgeClick { 1029.0f, true }));

TEST (MainWindowMouse, CaseSoundOptionOffPlaysNothing)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    e.processor.caseSoundEnabled = false;
    e.processor.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    block.clear();
    e.processor.processBlock (block, midi);
    e.processor.knockPlaying = false;
    MouseDriver mouse (*e.editor);
    // x = 5 lies in the left strip where CaseSoundClick expects a sound, so the silence must be
    // due to the option.
    mouse.click (e.window(), { 5.0f, 470.0f });
    e.processor.processBlock (block, midi);
    EXPECT_FALSE (e.processor.knockPlaying.load());
    e.processor.releaseResources();
}

TEST (MainWindowMouse, SwitchClickIsOneGesture)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    auto* hq = e.processor.parameters.hq;
    // The value is normalised, so on and off are told apart at 0.5.
    const auto before = hq->getValue() >= 0.5f;
    HostRecorder host (e.processor);
    MouseDriver mouse (*e.editor);
    mouse.click (w.hqSwitch, w.hqSwitch.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (hq->getValue() >= 0.5f, ! before);
    EXPECT_EQ (host.begins[indexOf (hq)], 1);
    EXPECT_EQ (host.ends[indexOf (hq)], 1);
    // A click sends exactly one value, where a drag may send many.
    ASSERT_EQ (host.values[indexOf (hq)].size(), 1u);

    // the labels follow on the next poll
    pumpMessages (2 * e.processor.editorPollInterval + 5);
    // If HQ was on, the click turned it off and label 4 is accented; otherwise it is label 5.
    const auto* accented = w.toggleLabels[before ? 4 : 5]; // " OFF" or "ON " of HQ
    EXPECT_EQ (accented->findColour (juce::Label::textColourId), juce::Colour (0xffba6b36));
}

TEST (MainWindowMouse, InformationButtonOpensThePanelWithTheArrows)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    ASSERT_TRUE (w.infoButton.isVisible());
    EXPECT_FALSE (w.stepBackButton.isVisible());
    MouseDriver mouse (*e.editor);
    mouse.click (w.infoButton, w.infoButton.getLocalBounds().getCentre().toFloat());
    pumpMessages (200);
    EXPECT_TRUE (w.springInfoWindow.isVisible());
    EXPECT_TRUE (w.stepBackButton.isVisible());
    EXPECT_TRUE (w.stepForwardButton.isVisible());
    EXPECT_EQ (w.springInfoWindow.getModelIndex(), e.processor.parameters.springType->getIndex());

    // an arrow steps the model; the host sees one gesture for it
    HostRecorder host (e.processor);
    const auto before = w.nameBox.getSelectedItemIndex();
    mouse.pause();
    mouse.click (w.stepForwardButton, w.stepForwardButton.getLocalBounds().getCentre().toFloat());
    pumpMessages (300);
    // Compares the position in the list, which moves by one step.
    EXPECT_EQ (w.nameBox.getSelectedItemIndex(), before + 1);
    // Item IDs are the model index plus one, as an ID of 0 would mean no selection. The list
    // position is a separate number and need not match the model.
    EXPECT_EQ (e.processor.parameters.springType->getIndex(), w.nameBox.getSelectedId() - 1);
    EXPECT_EQ (host.begins[indexOf (e.processor.parameters.springType)], 1);
    EXPECT_TRUE (w.stepBackButton.isVisible()) << "the poll keeps the arrows";

    // a click on the panel closes it, and the arrows go
    mouse.pause();
    mouse.click (w.springInfoWindow, { 100.0f, 100.0f });
    pumpMessages (300);
    EXPECT_FALSE (w.springInfoWindow.isVisible());
    EXPECT_FALSE (w.stepBackButton.isVisible());
    EXPECT_FALSE (w.stepForwardButton.isVisible());
}

// Follows the edit panel open and then over to the information panel. The arrows serve both, so
// the change must not take them away, while the switch row has to return.
TEST (MainWindowMouse, EditButtonSwapsTheSwitchRowForTheEditRow)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    MouseDriver mouse (*e.editor);
    mouse.click (w.irEditButton, w.irEditButton.getLocalBounds().getCentre().toFloat());
    pumpMessages (150);
    // This flag lives in the processor, not in the window, so it can be set before an editor
    // exists, as EditPanelShowsTheResponseLength does.
    EXPECT_TRUE (e.processor.irEditorVisible);
    EXPECT_TRUE (w.irPitchKnob.isVisible());
    EXPECT_TRUE (w.stepBackButton.isVisible());
    EXPECT_FALSE (w.decaySwitch.isVisible());
    EXPECT_FALSE (w.toggleLabels[0]->isVisible());

    // from the edit panel to the information panel: the arrows stay
    mouse.pause();
    mouse.click (w.infoButton, w.infoButton.getLocalBounds().getCentre().toFloat());
    pumpMessages (200);
    EXPECT_FALSE (e.processor.irEditorVisible);
    EXPECT_TRUE (w.decaySwitch.isVisible());
    EXPECT_TRUE (w.stepBackButton.isVisible());
    EXPECT_TRUE (w.stepForwardButton.isVisible());
}

TEST (MainWindowMouse, PictureBoxChoiceSetsTheModel)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    HostRecorder host (e.processor);
    // The synchronous notification calls the listeners before this returns, so the checks below
    // need no pumped messages.
    w.pictureBox.setSelectedItemIndex (3, juce::sendNotificationSync); // the fourth item
    // The picture list has an order of its own: its fourth item stands for model 18, which the
    // name box holds under ID 19.
    EXPECT_EQ (e.processor.parameters.springType->getIndex(), 18);
    EXPECT_EQ (w.nameBox.getSelectedId(), 19);
    EXPECT_EQ (host.begins[indexOf (e.processor.parameters.springType)], 1);
    EXPECT_EQ (host.ends[indexOf (e.processor.parameters.springType)], 1);
    EXPECT_EQ (w.springInfoWindow.getModelIndex(), 18);

    w.nameBox.setSelectedId (30, juce::sendNotificationSync);
    EXPECT_EQ (e.processor.parameters.springType->getIndex(), 29);
    // Model 29 is shown without the information and edit buttons.
    EXPECT_FALSE (w.infoButton.isVisible());
    EXPECT_FALSE (w.irEditButton.isVisible());
}

TEST (MainWindowLocks, LockAllThenUnlockAllLeavesBypass)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    // Calls the window as a control's menu result would, without opening a menu.
    w.actionListenerCallback ("LockParameterAll");
    // 25 knobs, then the eight buttons from the power switch on, then the picture box
    const auto locked = e.processor.lockedParameters.get();
    ASSERT_EQ (locked.size(), 34);
    // The order is fixed: knobs at 0 to 24, buttons at 25 to 32, the picture box at 33, which
    // makes 34.
    EXPECT_EQ (locked[0], "Input");
    EXPECT_EQ (locked[24], "Treble Gain");
    EXPECT_EQ (locked[25], "Bypass");
    EXPECT_EQ (locked[32], "Soft Clip");
    EXPECT_EQ (locked[33], "Spring Type");
    // The text form is the same list joined with "|", and it has to keep step with the list.
    EXPECT_EQ (e.processor.lockedParameterText, locked.joinIntoString ("|"));
    for (auto* knob : w.knobList)
        EXPECT_TRUE (knob->isLocked());
    EXPECT_TRUE (w.decaySwitch.getLockIcon().isVisible());
    EXPECT_FALSE (w.nameBox.isLocked()) << "no lock menu";

    w.actionListenerCallback ("unLockParameterAll");
    // Unlocking everything leaves Bypass as the one remaining entry.
    EXPECT_EQ (e.processor.lockedParameterText, "Bypass");
    for (auto* knob : w.knobList)
        EXPECT_FALSE (knob->isLocked());
    EXPECT_TRUE (w.bypassButton.isLocked());
    EXPECT_FALSE (w.pictureBox.isLocked());
    // the edit row stays out of the randomiser
    EXPECT_TRUE (w.irPitchKnob.isRandomLocked());
    EXPECT_FALSE (w.inputKnob.isRandomLocked());

    w.inputKnob.setLocked (true);
    // The message makes the window gather the locks again. The result follows the order of the
    // controls, so Input comes before Bypass although it was locked later.
    w.actionListenerCallback ("LockParameterUpdate");
    EXPECT_EQ (e.processor.lockedParameterText, "Input|Bypass");
    // An unknown message must leave the stored locks alone.
    w.actionListenerCallback ("SomethingElse");
    EXPECT_EQ (e.processor.lockedParameterText, "Input|Bypass");
}

TEST (MainWindowLocks, StoredLocksShowOneSecondAfterOpening)
{
    SKIP_WITHOUT_DISPLAY();
    // The lambda fills in the stored locks, and the controls are expected to take them over only
    // later.
    OpenEditor e (1.0, [] (VelmoraAudioProcessor& p) { p.lockedParameters = { "Input", "Bass Gain", "Bypass" }; });
    auto& w = e.window();
    pumpMessages (300);
    EXPECT_FALSE (w.inputKnob.isLocked());
    // The first wait ends well short of a second; with this one the total is 1200 and past it.
    pumpMessages (900);
    EXPECT_TRUE (w.inputKnob.isLocked());
    EXPECT_TRUE (w.bassGainKnob.isLocked());
    EXPECT_TRUE (w.inputKnob.getLockIcon().isVisible());
    EXPECT_FALSE (w.driveKnob.isLocked());
}

TEST (MainWindowLocks, LockBeforeTheStoredOnesShowKeepsThem)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.0, [] (VelmoraAudioProcessor& p) { p.lockedParameters = { "Input", "Bypass" }; });
    auto& w = e.window();
    // No messages have been pumped yet, so the stored locks are not on the controls. Gathering the
    // controls' state as it stands would drop Input from the list.
    w.driveKnob.setLocked (true);
    w.actionListenerCallback ("LockParameterUpdate");
    // Drive stands between the stored entries because the order is that of the controls, not of
    // locking.
    EXPECT_EQ (e.processor.lockedParameterText, "Input|Drive|Bypass");
    EXPECT_TRUE (w.inputKnob.isLocked());
}

TEST (MainWindowOpening, FiftyOpeningsWhileAudioRuns)
{
    SKIP_WITHOUT_DISPLAY();
    VelmoraAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    // Atomic because the audio thread reads it while this thread clears it.
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 128);
        juce::MidiBuffer midi;
        juce::Random random (3);
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    block.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);
            processor.processBlock (block, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Each tenth editor, starting with the first, stays long enough to poll; the others are
        // closed almost at once, which tries opening and closing in quick succession.
        pumpMessages (i % 10 == 0 ? 150 : 20);
        // Called while the editor still exists. The processor then forgets it, and the next
        // createEditorIfNeeded makes a new one instead of returning the old pointer.
        processor.editorBeingDeleted (editor.get());
    }
    running = false;
    // The thread uses the processor by reference, so it has to end before the resources are
    // released and the processor goes.
    audio.join();
    processor.releaseResources();
}
} // namespace

namespace
{
TEST (MainWindowPolling, EngineBroadcastReloadsTheWaveform)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    // a response of its own in the engine in use, as a model load leaves one
    juce::AudioBuffer<float> response (2, 4800), expected;
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-0.001f * (float) i));
    // The decay setting chooses the engine in use: 1 when it is on, 0 when it is off.
    auto& engine = e.processor.springEngines[e.processor.parameters.decay->get() ? 1 : 0];
    ASSERT_TRUE (engine.prepare (response, 48000.0, 48000.0, 256.0, 1.0f));
    // The engine's own copy is the measure, since its length need not be that of the response
    // handed in.
    engine.copyPreparedIr (expected);
    ASSERT_GT (expected.getNumSamples(), 1000);
    auto& view = e.window().springEditWindow.getWaveformView().getInner();
    // Emptied first, so that samples found later can only have come from a reload.
    view.setAudioBuffer (juce::AudioBuffer<float> (1, 0), 48000.0, 1.0f);
    ASSERT_EQ (view.getBuffer().getNumSamples(), 0);

    // Both engines broadcast, so the result does not hang on which one is in use.
    e.processor.springEngines[0].sendChangeMessage();
    e.processor.springEngines[1].sendChangeMessage();
    // Change messages are delivered asynchronously by the message loop, so nothing happens until
    // it runs.
    pumpMessages (150);
    EXPECT_EQ (view.getBuffer().getNumSamples(), expected.getNumSamples());
}

TEST (MainWindowPolling, EditPanelShowsTheResponseLength)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.0, [] (VelmoraAudioProcessor& p) { p.irEditorVisible = true; });
    pumpMessages (150);
    EXPECT_TRUE (e.window().irLengthLabel.isVisible());
    EXPECT_EQ (e.window().irLengthLabel.getText(), SpringEditWindow::getIrLengthText (e.processor));
    // The comparison above uses the panel's own formatting function, so the wording is pinned down
    // here separately.
    EXPECT_TRUE (e.window().irLengthLabel.getText().startsWith ("Total Length: "));
    // Keeps a picture to look at; the test does not compare it with anything.
    saveScreenshot (*e.editor, "editor-edit-panel");
}
} // namespace

namespace
{
// Changes a parameter while the editor is hidden, checks that the controls stay as they were, then
// shows the editor and expects them to catch up.
TEST (MainWindowPolling, HiddenWindowPollsNothingUntilItShows)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.0, [] (VelmoraAudioProcessor& p) { p.lockedParameters = { "Drive", "Bypass" }; });
    auto& w = e.window();
    e.editor->setVisible (false); // as a minimised host window
    auto* input = e.processor.parameters.input;
    const auto before = w.inputKnob.getValue();
    automate (input, input->getValue() > 0.5f ? 0.1f : 0.9f);
    // Longer than the one second after which stored locks appear in a visible window.
    pumpMessages (1300);
    // An exact comparison is right here, because the knob must not have been touched at all.
    EXPECT_DOUBLE_EQ (w.inputKnob.getValue(), before);
    EXPECT_FALSE (w.driveKnob.isLocked()) << "the one-shot lock timer waits too";

    e.editor->setVisible (true);
    // Polling picks up the value set while hidden, without a new change from the host.
    pumpMessages (2 * e.processor.editorPollInterval + 5);
    EXPECT_FLOAT_EQ ((float) w.inputKnob.getValue(), input->getValue());
    pumpMessages (1000); // the lock timer's next tick
    EXPECT_TRUE (w.driveKnob.isLocked());
}
} // namespace
