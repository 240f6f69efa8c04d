#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

// Shared set-up of the DSP block benchmarks: 48 kHz, stereo, block 64, seeded noise.
namespace velmora::bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

inline juce::AudioBuffer<float> noise (int numSamples = blockSize, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

/** Seeded noise, restored before each pass so that every pass sees the same signal (a block
    processed in place over and over would drift). The copy costs well under 1 ns per sample. */
struct NoiseBlock
{
    explicit NoiseBlock (float level = 0.5f) : input (noise (blockSize, level)), work (input) {}
    void refresh() noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, input, ch, 0, blockSize);
    }
    float* left() noexcept { return work.getWritePointer (0); }
    float* right() noexcept { return work.getWritePointer (1); }

    juce::AudioBuffer<float> input, work;
};

/** Reports "ns/sample": time per stereo sample frame. */
inline void perSample (benchmark::State& state, int numSamples = blockSize)
{
    state.SetItemsProcessed (state.iterations() * numSamples);
    state.counters["ns/sample"] = benchmark::Counter ((double) numSamples,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace velmora::bench
