/*
 * Checks the randomiser against a real processor with knobs, buttons and a picture box bound to
 * its parameters. The randomiser changes the controls, small listeners pass those changes on to
 * the parameters, and a host log counts the changes and gestures that result. Slider notifications
 * arrive asynchronously, so the message loop has to run before values are read. The tests look at
 * ranges, locks, gestures and repeatability by seed.
 */
#include "editor/Randomiser.h"

#include "core/VelmoraAudioProcessor.h"
#include "widgets/KestrelBox.h"
#include "widgets/KestrelButton.h"
#include "widgets/KestrelKnob.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/** Counts what the host hears: changes and gestures per parameter index. */
struct HostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }
    // Reading with [] adds a zero entry for a missing index, so parameters that were never
    // reported simply count as 0.
    std::map<int, int> changes, begins, ends;
};

/** The window's part: knob values go to the host without a gesture, clicks inside one. */
struct WindowListeners : juce::Slider::Listener, juce::Button::Listener
{
    void sliderValueChanged (juce::Slider* s) override
    {
        // The cast relies on this listener being added to KestrelKnob objects only. The knob's
        // value is handed on as the normalised value that the host call expects.
        if (auto* p = static_cast<kestrel::KestrelKnob*> (s)->getParameter())
            p->setValueNotifyingHost ((float) s->getValue());
    }
    void buttonClicked (juce::Button* b) override
    {
        if (auto* p = static_cast<kestrel::KestrelButton*> (b)->getParameter())
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (b->getToggleState() ? 1.0f : 0.0f);
            p->endChangeGesture();
        }
    }
};

/** The window's controls as the randomiser sees them, bound to a real processor. */
class RandomiserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& p = processor.parameters;
        // The order matters: the tests and the pointers below pick knobs by position, such as 0
        // for input, 3 for drive, 5 for wet, 10 for noise and 20 for the mid frequency. A new
        // entry belongs at the end, or those numbers must follow.
        juce::RangedAudioParameter* knobParameters[] = { p.input, p.inputHighPass, p.inputLowPass, p.drive, p.dry,
            p.wet, p.preDelay, p.stereoWidth, p.emphasis, p.compress, p.noise, p.irPitch, p.irStart, p.irEnd,
            p.irFadeIn, p.irFadeInCurve, p.irFadeOut, p.irFadeOutCurve, p.bassFrequency, p.bassGain, p.midFrequency,
            p.midQ, p.midGain, p.trebleFrequency, p.trebleGain };
        for (auto* parameter : knobParameters)
        {
            auto* knob = knobs.add (new kestrel::KestrelKnob());
            knob->attachParameter (parameter, {}, 0, 0, 0);
            knob->addListener (&window);
            // the impulse-response editor's knobs stay out of the randomiser
            if (parameter->getName (50).startsWith ("IR "))
                knob->setRandomLockEnabled (false);
            controls.knobs.add (knob);
        }
        // Also used by position: 0 is bypass and 3 is phase invert.
        juce::AudioProcessorParameter* buttonParameters[] = { p.bypass, p.decay, p.hq, p.phaseInvert, p.noiseEnvelope,
            p.eqEnable, p.eqMode, p.softClip };
        for (auto* parameter : buttonParameters)
        {
            auto* button = buttons.add (new kestrel::KestrelButton());
            button->attachParameter (parameter, {}, {}, 0, 0);
            button->addListener (&window);
            controls.buttons.add (button);
        }
        buttons[0]->setLockMenuEnabled (false);
        // Locks bypass for all tests, so the randomiser must leave it alone.
        buttons[0]->setLocked (true);

        pictureBox.attachParameter (p.springType, 0, 0, 100, 20);
        controls.pictureBox = &pictureBox;
        controls.input = knobs[0];
        controls.drive = knobs[3];
        controls.noise = knobs[10];
        controls.bassGain = knobs[19];
        controls.midGain = knobs[22];
        controls.trebleGain = knobs[24];
        controls.springType = p.springType;
        controls.bypass = p.bypass;
        controls.modelCount = processor.getModelCount();
        // Added last, so that nothing reported while the controls are being attached gets into the
        // counts.
        processor.addListener (&host);
    }

    // The log is destroyed before the processor, being declared after it, so it has to be taken
    // off the listener list first.
    void TearDown() override { processor.removeListener (&host); }

    // Normalised values in the order of the processor's parameter list, so a position here is also
    // the parameter index used by the host log.
    std::vector<float> values() const
    {
        std::vector<float> v;
        for (auto* parameter : processor.getParameters())
            v.push_back (parameter->getValue());
        return v;
    }

    void run (juce::int64 seed)
    {
        // A fresh generator per call makes the outcome depend on the seed and not on earlier runs.
        juce::Random random (seed);
        Randomiser::randomize (random, controls);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the sliders' async notifications
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    int indexOf (juce::AudioProcessorParameter* parameter) const { return parameter->getParameterIndex(); }

    // Declared before the controls and thus destroyed after them, which keeps the parameters alive
    // while knobs and buttons are still bound to them. The same holds for the window listeners.
    VelmoraAudioProcessor processor;
    WindowListeners window;
    HostLog host;
    juce::OwnedArray<kestrel::KestrelKnob> knobs;
    juce::OwnedArray<kestrel::KestrelButton> buttons;
    kestrel::KestrelBox pictureBox;
    Randomiser::Controls controls;
};

TEST_F (RandomiserTest, ChangesOnlyUnlockedControlsWithinTheirRanges)
{
    auto& p = processor.parameters;
    knobs[5]->setLocked (true);   // "Wet"
    knobs[20]->setLocked (true);  // "Mid Frequency"
    buttons[3]->setLocked (true); // "Phase Invert"

    const auto hq = indexOf (p.hq);
    // The bypass lock comes from SetUp and three more from the lines above. The IR knobs have
    // random locking switched off, and irEditorEnable has no control in this fixture.
    const juce::Array<int> frozen{ indexOf (p.bypass), indexOf (p.wet), indexOf (p.midFrequency),
        indexOf (p.phaseInvert), indexOf (p.irPitch), indexOf (p.irStart), indexOf (p.irEnd), indexOf (p.irFadeIn),
        indexOf (p.irFadeInCurve), indexOf (p.irFadeOut), indexOf (p.irFadeOutCurve), indexOf (p.irEditorEnable) };
    const juce::Array<int> scaled55{ indexOf (p.input), indexOf (p.drive) };
    const juce::Array<int> scaled65{ indexOf (p.bassGain), indexOf (p.midGain), indexOf (p.trebleGain) };
    const auto noise = indexOf (p.noise);

    const auto before = values();
    // Counts, per parameter, the runs whose value differs from that of the run before, not from
    // the start.
    std::vector<int> changedRuns (before.size(), 0);
    auto previous = before;
    for (int seed = 1; seed <= 50; ++seed)
    {
        run (seed);
        const auto now = values();
        for (size_t i = 0; i < now.size(); ++i)
        {
            const auto index = (int) i;
            if (frozen.contains (index))
            {
                ASSERT_EQ (now[i], before[i]) << processor.getParameters()[index]->getName (50);
            }
            if (now[i] != previous[i])
                ++changedRuns[i];
        }
        // The largest draw is 0.99, so input and drive scaled by 0.55 reach at most 0.5445, and
        // the three gains scaled by 0.65 at most 0.6435. The small addition allows for float
        // rounding.
        EXPECT_LE (now[(size_t) scaled55[0]], 0.5445f + 1.0e-6f);
        EXPECT_LE (now[(size_t) scaled55[1]], 0.5445f + 1.0e-6f);
        for (const auto g : scaled65)
            EXPECT_LE (now[(size_t) g], 0.6435f + 1.0e-6f);
        EXPECT_LT (now[(size_t) noise], 0.45f);
        const auto model = p.springType->getIndex();
        EXPECT_GE (model, 0);
        EXPECT_LT (model, processor.getModelCount()); // a model, never "off"
        // the other knobs sit on hundredths (snapped to their steps where they have them)
        EXPECT_LE (now[(size_t) indexOf (p.compress)], 0.99f + 1.0e-6f);
        previous = now;
    }
    // every unlocked control moved in some run
    for (size_t i = 0; i < before.size(); ++i)
        if (!frozen.contains ((int) i))
        {
            EXPECT_GT (changedRuns[i], 0) << processor.getParameters()[(int) i]->getName (50);
        }
    // A switch that moved only once or twice in 50 runs would pass the check above; this asks for
    // more than five changes.
    EXPECT_GT (changedRuns[(size_t) hq], 5);
}

TEST_F (RandomiserTest, TheHostSeesGesturesOnlyForSwitchesAndTheSpringModel)
{
    run (7);
    auto& p = processor.parameters;
    juce::Array<int> withGestures{ indexOf (p.springType) };
    // Takes in the buttons except the locked bypass. A switch that happens to keep its state need
    // not show a gesture, so the loop below only rejects gestures from other parameters.
    for (auto* b : buttons)
        if (b != buttons[0])
            withGestures.add (indexOf (b->getParameter()));
    for (const auto& [index, count] : host.begins)
    {
        EXPECT_TRUE (withGestures.contains (index)) << processor.getParameters()[index]->getName (50);
        // A gesture left open would show up here as more begins than ends.
        EXPECT_EQ (count, host.ends[index]);
    }
    EXPECT_EQ (host.begins[indexOf (p.springType)], 1);
    EXPECT_GT (host.changes[indexOf (p.springType)], 0);
    EXPECT_GT (host.changes[indexOf (p.input)], 0); // knobs reached the host, without a gesture
    // Uses count and not [], which would insert the very entry whose absence is being tested.
    EXPECT_EQ (host.begins.count (indexOf (p.input)), 0u);
}

TEST_F (RandomiserTest, ALockedPictureBoxKeepsTheModel)
{
    auto& p = processor.parameters;
    // Converts model index 5 to the normalised value that the call takes. The model is set before
    // the lock and must still be 5 after ten seeds.
    p.springType->setValueNotifyingHost (p.springType->convertTo0to1 (5.0f));
    pictureBox.setLocked (true);
    for (int seed = 1; seed <= 10; ++seed)
        run (seed);
    EXPECT_EQ (p.springType->getIndex(), 5);
}

TEST_F (RandomiserTest, TheSameSeedGivesTheSameValues)
{
    run (1234);
    const auto first = values();
    // Moves the controls elsewhere in between, so the last run has to reach the same values from a
    // different starting state.
    run (99);
    run (1234);
    EXPECT_EQ (values(), first);
}
} // namespace
