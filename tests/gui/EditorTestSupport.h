#pragma once

#include "gui/MouseDriver.h"
#include "gui/Screenshot.h"
#include "gui/ToleratedXErrors.h"

#include "core/SharedData.h"
#include "core/VelmoraAudioProcessor.h"
#include "editor/VelmoraPluginWindow.h"
#include "editor/VelmoraProcessorEditor.h"

#include <gtest/gtest.h>

#include <optional>

/** A processor with its editor open on the desktop, away from the virtual pointer. */
struct OpenEditor
{
    /** Without a scale the editor opens at the size the processor read from the settings. */
    explicit OpenEditor (std::optional<double> scale = 1.0,
        const std::function<void (VelmoraAudioProcessor&)>& beforeOpening = {});
    ~OpenEditor();

    /** Closes the editor now (the processor stays). */
    void close();

    VelmoraPluginWindow& window() { return *editor->window; }
    /** A point of a component in window (design) coordinates. */
    juce::Point<float> centreOf (juce::Component& c) const;

    VelmoraAudioProcessor processor;
    std::unique_ptr<VelmoraProcessorEditor> editor;
};

/** What a host sees of the processor: value changes and gestures per parameter index. */
struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        values[index].push_back (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    juce::AudioProcessor& processor;
    std::map<int, std::vector<float>> values;
    std::map<int, int> begins, ends;
};

/** The window's pixels in one of its areas, at the design size. */
juce::Image windowPixels (VelmoraPluginWindow& window, juce::Rectangle<int> area);

/** How many pixels of two images of one size differ. */
int differingPixels (const juce::Image& a, const juce::Image& b);

#define SKIP_WITHOUT_DISPLAY()                  \
    if (! haveDisplay())                        \
        GTEST_SKIP() << "no display";           \
    juce::Desktop::getInstance().getDisplays(); \
    installToleratedXErrorHandler()
