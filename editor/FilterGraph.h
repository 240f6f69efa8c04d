#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The equaliser's magnitude response as a glowing curve, one value per pixel column, ±20 dB
    over the component's height, with the area between the curve and 0 dB shaded. Greyed
    while the equaliser or the whole effect is off. Message thread only. */
class FilterGraph : public juce::Component
{
public:
    FilterGraph();
    ~FilterGraph() override;

    /** Response in dB; column i is drawn at x = i. */
    void setValues (const std::vector<float>& newValues);
    void setActive (bool shouldBeActive);

    /** The curve's y for a value in dB at the present height. */
    float yForDecibels (float db) const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool active = true;
    std::unique_ptr<juce::GlowEffect> glow;
    std::vector<float> values;
    juce::Path curve;
    float graphHeight = 120.0f;
    const juce::Colour activeColour { 0xffbe5a22 };
    const juce::Colour inactiveColour { 0xff787a7c };
    juce::Colour colour = activeColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraph)
};
