#include "VelmoraAudioProcessor.h"

#include "core/PluginIdentity.h"
#include "editor/VelmoraProcessorEditor.h"

VelmoraAudioProcessor::VelmoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

VelmoraAudioProcessor::~VelmoraAudioProcessor() = default;

const juce::String VelmoraAudioProcessor::getName() const
{
    return velmora::identity::name;
}

bool VelmoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    return (in == mono && (out == mono || out == stereo)) || (in == stereo && out == stereo);
}

void VelmoraAudioProcessor::prepareToPlay (double, int) {}

void VelmoraAudioProcessor::releaseResources() {}

void VelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();

    // mono in, stereo out: the right output carries the input too
    if (ins == 1 && outs > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    for (auto ch = std::max (ins, 2); ch < outs; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    return new VelmoraProcessorEditor (*this);
}

void VelmoraAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void VelmoraAudioProcessor::setStateInformation (const void*, int) {}
