/*
 * Holds the base state of the processor and blends processed and dry audio when bypass is
 * switched. setBypassed starts a pair of ramps, and applyBypassCrossFade runs that pair over the
 * following blocks until it ends. The caller must fill dryBuffer with the unprocessed block before
 * each cross-fade.
 */
#include "core/KestrelProcessor.h"

#include "core/PluginIdentity.h"

KestrelProcessor::KestrelProcessor() : presetPath (juce::String ("Init"))
{
    kestrel::prepareFadeRamps ({ &processedFadeIn, &dryFadeIn, &processedFadeOut, &dryFadeOut }, 44100.0, 10.0);

    positionInfo.setBpm (120.0);
    positionInfo.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    positionInfo.setTimeInSamples (0);
    positionInfo.setTimeInSeconds (0.0);
    positionInfo.setPpqPosition (0.0);
    positionInfo.setPpqPositionOfLastBarStart (0.0);
    positionInfo.setBarCount (0);
}

KestrelProcessor::~KestrelProcessor() = default;

void KestrelProcessor::setBypassed (bool shouldBypass) noexcept
{
    // Without this, repeating the present state would restart the ramps in the middle of a fade.
    if (shouldBypass == bypassed)
        return;

    bypassed = shouldBypass;
    bypassFadeComplete = false;

    if (shouldBypass)
    {
        processedFadeOut.start();
        dryFadeIn.start();
    }
    else
    {
        processedFadeIn.start();
        dryFadeOut.start();
    }
}

void KestrelProcessor::setParameterLocks (const juce::StringArray& names, const juce::String& text)
{
    // Keeps two writers from interleaving; a reader can still see the new list with the old text
    // between these two assignments.
    const std::lock_guard<std::mutex> lock (parameterLocksWriter);
    lockedParameters = names;
    lockedParameterText = text;
}

void KestrelProcessor::resizeInternalBuffers (int size)
{
    // Old contents are neither kept nor cleared, so write to both buffers before reading them.
    workBuffer.setSize (2, size, false, false, true);
    dryBuffer.setSize (2, size, false, false, true);
}

const juce::String KestrelProcessor::getName() const { return velmora::identity::name; }

bool KestrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // getMainInputChannels() counts a missing bus as zero channels.
    const auto ins = layouts.getMainInputChannels();
    const auto outs = layouts.getMainOutputChannels();
    return (ins == 1 && (outs == 1 || outs == 2)) || (ins == 2 && outs == 2);
}

void KestrelProcessor::applyBypassCrossFade (juce::AudioBuffer<float>& block, int n) noexcept
{
    // Samples beyond the shorter buffer are left as they are.
    n = juce::jmin (n, block.getNumSamples(), dryBuffer.getNumSamples());
    const auto channels = juce::jmin (block.getNumChannels(), dryBuffer.getNumChannels());

    auto fade = [&] (kestrel::FadeRamp& processed, kestrel::FadeRamp& dry)
    {
        processed.process (block, n);
        dry.process (dryBuffer, n);
        for (int ch = 0; ch < channels; ++ch)
            block.addFrom (ch, 0, dryBuffer, ch, 0, n);
    };

    if (bypassed)
    {
        // The flag is not set in a block that still fades, only in the first one that finds both
        // ramps stopped.
        if (processedFadeOut.isRunning() || dryFadeIn.isRunning())
        {
            fade (processedFadeOut, dryFadeIn);
            return;
        }

        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, dryBuffer, ch, 0, n);
        bypassFadeComplete = true;
        return;
    }

    if (processedFadeIn.isRunning() || dryFadeOut.isRunning())
        fade (processedFadeIn, dryFadeOut);
}
