#pragma once

#include "gui/MouseDriver.h"
#include "gui/ToleratedXErrors.h"

#include "widgets/KestrelKnob.h"
#include "widgets/KestrelLookAndFeel.h"

#include <gtest/gtest.h>

/** A strip of plain frames whose red channel is the frame number, so a pixel tells
    which frame is on screen (frames up to 255). */
juce::Image makeNumberedStrip (int frameWidth, int frameHeight, int frames);

/** The frame a knob shows, read back from the pixels at its centre. */
int frameOnScreen (juce::Component& knob);

/** Records what a host sees of one parameter: values and gestures. */
struct HostView : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    std::vector<float> values;
    int begins = 0, ends = 0;
};

/** What the plug-in window does with a knob's callbacks: drags become gestures and every
    value change is sent to the host. */
struct WindowStandIn : juce::Slider::Listener, juce::ActionListener
{
    explicit WindowStandIn (juce::RangedAudioParameter& p)
        : parameter (p)
    {
    }
    void sliderValueChanged (juce::Slider* s) override { parameter.setValueNotifyingHost ((float) s->getValue()); }
    void sliderDragStarted (juce::Slider*) override { parameter.beginChangeGesture(); }
    void sliderDragEnded (juce::Slider*) override { parameter.endChangeGesture(); }
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::RangedAudioParameter& parameter;
    juce::StringArray messages;
};

/** A window on the desktop with the look-and-feel, away from the virtual pointer. */
class TestWindow : public juce::Component
{
public:
    explicit TestWindow (juce::Rectangle<int> bounds = { 20, 20, 800, 520 });
    ~TestWindow() override;
    void paint (juce::Graphics&) override;

    kestrel::KestrelLookAndFeel lookAndFeel;
};

#define SKIP_WITHOUT_DISPLAY()                                                                                         \
 if (!haveDisplay())                                                                                                   \
  GTEST_SKIP() << "no display";                                                                                        \
 juce::Desktop::getInstance().getDisplays();                                                                           \
 installToleratedXErrorHandler()
