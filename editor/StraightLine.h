#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A short vertical connector line that separates controls of one row. Paint only. */
class StraightLine : public juce::Component
{
public:
    StraightLine() = default;

    void paint (juce::Graphics&) override;

    /** The connectors' grey, 0xff727a81 brightened by 0.16. */
    static juce::Colour connectorColour();
    /** Strokes a connector path: 1.25 thick, mitered joints, butt ends. */
    static void strokeConnector (juce::Graphics& g, const juce::Path& path);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StraightLine)
};
