#include "core/VelmoraAudioProcessor.h"

#include "EffectBlockTiming.h"

#include <benchmark/benchmark.h>

namespace
{
VelmoraAudioProcessor& prepared (VelmoraAudioProcessor& processor, int model, bool hq, int block)
{
    auto& p = processor.parameters;
    p.springType->setValueNotifyingHost (p.springType->convertTo0to1 ((float) model));
    p.hq->setValueNotifyingHost (hq ? 1.0f : 0.0f);
    processor.setPlayConfigDetails (2, 2, velmora::bench::effectRate, block);
    processor.prepareToPlay (velmora::bench::effectRate, block);
    return processor;
}
} // namespace

// The whole processor, stereo at 48 kHz, on the same input and clocks as the peer plug-ins.
static void processorChain (benchmark::State& state)
{
    const auto model = (int) state.range (0);
    const auto hq = state.range (1) != 0;
    const auto block = (int) state.range (2);
    VelmoraAudioProcessor processor;
    prepared (processor, model, hq, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    velmora::bench::timeEffectBlocks (state, block, [&] (const float* left, const float* right, int n)
    {
        buffer.copyFrom (0, 0, left, n);
        buffer.copyFrom (1, 0, right, n);
        processor.processBlock (buffer, midi);
    });
}
BENCHMARK (processorChain)
    ->ArgNames ({ "model", "hq", "block" })
    ->ArgsProduct ({ { 0, 5, 17 }, { 0, 1 }, { 64, 256 } })
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);
