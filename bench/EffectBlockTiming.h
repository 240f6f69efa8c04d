#pragma once

// Timing of a whole stereo effect at 48 kHz, on the input the peer plug-ins get too: seeded
// noise at half scale, blocks back to back.
#include "BlockClock.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace velmora::bench
{
constexpr double effectRate = 48000.0;

struct HalfScaleNoise
{
    static constexpr int length = 1 << 16;
    std::vector<float> left, right;

    static const HalfScaleNoise& get()
    {
        static const HalfScaleNoise noise = []
        {
            HalfScaleNoise n;
            juce::Random random (1);
            for (auto* channel : { &n.left, &n.right })
                for (int i = 0; i < length; ++i)
                    channel->push_back (0.5f * (random.nextFloat() * 2.0f - 1.0f));
            return n;
        }();
        return noise;
    }
};

inline void reportFigures (benchmark::State& state, const BlockClock::Figures& f, int block)
{
    state.counters["thread_cpu_%"] = f.threadCpuPercent;
    state.counters["all_cpu_%"] = f.allCpuPercent;
    state.counters["p99_us"] = f.p99Micros;
    state.counters["worst_us"] = f.worstMicros;
    state.counters["budget_us"] = block / effectRate * 1e6;
}

/** Times `process (inL, inR, n)` once per iteration, on consecutive slices of the noise:
    `thread_cpu_%` is the calling (audio) thread, `all_cpu_%` the whole process (the effect's
    own threads too), `worst_us` the slowest call. */
template <typename Process>
void timeEffectBlocks (benchmark::State& state, int block, Process&& process)
{
    const auto& input = HalfScaleNoise::get();
    BlockClock clock;
    int position = 0;
    clock.start();
    for (auto _ : state)
    {
        clock.time ([&] { process (input.left.data() + position, input.right.data() + position, block); });
        benchmark::ClobberMemory();
        position = (position + block) % (HalfScaleNoise::length - block);
    }
    reportFigures (state, clock.stop ((long long) state.iterations(), block, effectRate), block);
    state.SetItemsProcessed (state.iterations() * block);
}
} // namespace velmora::bench
