#include "VelmoraProcessorEditor.h"

#include "core/PluginIdentity.h"
#include "core/VelmoraAudioProcessor.h"

VelmoraProcessorEditor::VelmoraProcessorEditor (VelmoraAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setSize (velmora::identity::editorWidth, velmora::identity::editorHeight);
}

VelmoraProcessorEditor::~VelmoraProcessorEditor() = default;

void VelmoraProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d1f22));
}
