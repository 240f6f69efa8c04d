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

// Times processBlock (or the host's bypass) on the shared stereo input, scaled by gain.
void timeProcessor (benchmark::State& state, VelmoraAudioProcessor& processor, int block, float gain = 1.0f,
                    bool hostBypassed = false)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    velmora::bench::timeEffectBlocks (state, block, [&] (const float* left, const float* right, int n)
    {
        buffer.copyFrom (0, 0, left, n, gain);
        buffer.copyFrom (1, 0, right, n, gain);
        if (hostBypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    });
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

    timeProcessor (state, processor, block);
}
BENCHMARK (processorChain)
    ->ArgNames ({ "model", "hq", "block" })
    ->ArgsProduct ({ { 0, 5, 17 }, { 0, 1 }, { 64, 256 } })
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);

// Input in the denormal range must cost what silence and a normal signal cost: compare the
// rows' CPU (input 0: silence, 1: the noise at 1e-30, 2: the noise as it is).
static void processorInputLevel (benchmark::State& state)
{
    constexpr int block = 256;
    const float scale[] = { 0.0f, 1.0e-30f, 1.0f };
    const auto gain = scale[state.range (0)];
    VelmoraAudioProcessor processor;
    prepared (processor, 0, false, block);

    timeProcessor (state, processor, block, gain);
}
BENCHMARK (processorInputLevel)->ArgName ("input")->DenseRange (0, 2)->MinTime (2.0)->Unit (benchmark::kMicrosecond);

// Hosts announce more than they send: Ardour gives every LV2 a maximum of 8192 and calls with
// its period, and VST3 hosts split at automation points. The cost of a call must follow the
// block sent, not the one announced: compare each row with the row announcing its own block.
static void processorAnnouncedBlock (benchmark::State& state)
{
    const auto announced = (int) state.range (0);
    const auto block = (int) state.range (1);
    VelmoraAudioProcessor processor;
    prepared (processor, 0, false, announced);

    timeProcessor (state, processor, block);
}
BENCHMARK (processorAnnouncedBlock)
    ->ArgNames ({ "announced", "block" })
    ->Args ({ 64, 64 })->Args ({ 1024, 64 })->Args ({ 4096, 64 })->Args ({ 8192, 64 })
    ->Args ({ 256, 256 })->Args ({ 8192, 256 })->Args ({ 8192, 8192 })
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);

// The host's own bypass once its fade has run: the input passes while the meter and the
// equaliser run on silence. Row 0 is the processor at work, row 1 the host's bypass.
static void processorHostBypass (benchmark::State& state)
{
    constexpr int block = 256;
    const auto bypassed = state.range (0) != 0;
    VelmoraAudioProcessor processor;
    prepared (processor, 0, false, block);

    timeProcessor (state, processor, block, 1.0f, bypassed);
}
BENCHMARK (processorHostBypass)->ArgName ("bypassed")->DenseRange (0, 1)->MinTime (2.0)->Unit (benchmark::kMicrosecond);
