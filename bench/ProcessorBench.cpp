#include "core/VelmoraAudioProcessor.h"

#include "ConvolutionBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
VelmoraAudioProcessor& prepared (VelmoraAudioProcessor& processor, int model, bool hq, int block)
{
    auto& p = processor.parameters;
    p.springType->setValueNotifyingHost (p.springType->convertTo0to1 ((float) model));
    p.hq->setValueNotifyingHost (hq ? 1.0f : 0.0f);
    processor.setPlayConfigDetails (2, 2, 48000.0, block);
    processor.prepareToPlay (48000.0, block);
    return processor;
}
} // namespace

// The whole processor, stereo at 48 kHz, on seeded noise at half scale. CPU is a percentage
// of one core per second of audio: `thread_cpu_%` the calling (audio) thread, `all_cpu_%`
// the whole process (the convolvers' tail threads too); `worst_us` the slowest block.
static void processorChain (benchmark::State& state)
{
    const auto model = (int) state.range (0);
    const auto hq = state.range (1) != 0;
    const auto block = (int) state.range (2);
    VelmoraAudioProcessor processor;
    prepared (processor, model, hq, block);

    constexpr int inputLength = 1 << 16;
    juce::AudioBuffer<float> input (2, inputLength);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < inputLength; ++i)
            input.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<double> callMicros;
    callMicros.reserve (1 << 20);
    int position = 0;
    using velmora::bench::cpuSeconds;
    const double thread0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, position, block);
        const auto t0 = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto t1 = std::chrono::steady_clock::now();
        if (callMicros.size() < callMicros.capacity())
            callMicros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
        benchmark::ClobberMemory();
        position = (position + block) % (inputLength - block);
    }
    const double audioSeconds = (double) state.iterations() * block / 48000.0;
    state.counters["thread_cpu_%"] = (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - thread0) / audioSeconds * 100.0;
    state.counters["all_cpu_%"] = (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process0) / audioSeconds * 100.0;
    if (! callMicros.empty())
    {
        std::sort (callMicros.begin(), callMicros.end());
        state.counters["p99_us"] = callMicros[callMicros.size() * 99 / 100];
        state.counters["worst_us"] = callMicros.back();
    }
    state.counters["budget_us"] = block / 48000.0 * 1e6;
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (processorChain)
    ->ArgNames ({ "model", "hq", "block" })
    ->ArgsProduct ({ { 0, 5, 17 }, { 0, 1 }, { 64, 256 } })
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);
