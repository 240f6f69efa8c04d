#include "core/VelmoraAudioProcessor.h"

#include <benchmark/benchmark.h>

// One block through the whole processor, stereo at 48 kHz.
static void processorBlock (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    VelmoraAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, n);
    processor.prepareToPlay (48000.0, n);
    juce::AudioBuffer<float> buffer (2, n);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (processorBlock)->Arg (64)->Arg (512)->Arg (4096);
