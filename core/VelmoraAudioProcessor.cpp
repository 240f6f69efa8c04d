#include "VelmoraAudioProcessor.h"

#include "core/SpringModelNamesStandIn.h"
#include "editor/VelmoraProcessorEditor.h"

VelmoraAudioProcessor::VelmoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    setBypassed (false);
    parameters.build (*this, VelmoraParameters::makeSpringTypeChoices (velmora::standInSpringModelNames()),
                      [this] (const juce::String&, float) { parametersChanged.exchange (true); });
}

VelmoraAudioProcessor::~VelmoraAudioProcessor() = default;

void VelmoraAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = maximumExpectedSamplesPerBlock >= 1 ? maximumExpectedSamplesPerBlock : 256;
    resizeInternalBuffers (blockSize);
    kestrel::prepareFadeRamps ({ &processedFadeIn, &dryFadeIn, &processedFadeOut, &dryFadeOut }, sampleRate, 20.0);
    reset();
}

void VelmoraAudioProcessor::releaseResources() {}

void VelmoraAudioProcessor::reset() {}

void VelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto ch = juce::jmin (ins, 2); ch < juce::jmin (outs, buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, numSamples);

    if (++blockCounter > 100)
        blockCounter = 1;

    playHead = getPlayHead();
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            positionInfo = *position;

    if (buffer.getNumChannels() < juce::jmax (ins, 1) || (ins == 2 && buffer.getNumChannels() < 2))
        return;

    // A host may send more than it announced: the chain runs on pieces of at most blockSize.
    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - pos);

        if (ins == 2 && outs == 2)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, pos, n);
            processCore (block, n);
        }
        else if (ins == 1)
        {
            workBuffer.copyFrom (0, 0, buffer, 0, pos, n);
            workBuffer.copyFrom (1, 0, buffer, 0, pos, n);
            processCore (workBuffer, n);
            buffer.copyFrom (0, pos, workBuffer, 0, 0, n);
            if (outs >= 2 && buffer.getNumChannels() >= 2)
                buffer.copyFrom (1, pos, workBuffer, 1, 0, n);
        }
    }
}

void VelmoraAudioProcessor::processCore (juce::AudioBuffer<float>& block, int n) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (bypassFadeComplete)
        return;

    for (int ch = 0; ch < 2; ++ch)
        dryBuffer.copyFrom (ch, 0, block, ch, 0, n);

    applyBypassCrossFade (block, n);
}

juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    return new VelmoraProcessorEditor (*this);
}

void VelmoraAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void VelmoraAudioProcessor::setStateInformation (const void*, int) {}

void VelmoraAudioProcessor::timerCallback (int) {}
