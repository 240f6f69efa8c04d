// The engine's audio path with a 15 s stereo response: per-block times as the host sees them.
#include "bench/ConvolutionBenchSupport.h"
#include "dsp/ConvolverEngine.h"

namespace
{
using namespace velmora::bench;

// Times engine.process() in place on looping noise. Unlike timeBlocks it does not compare the
// output with direct convolution, so it only shows speed.
void convolverEngineBlock (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const bool paced = state.range (1) != 0;
    const int length = 15 * 48000;
    juce::AudioBuffer<float> ir (2, length);
    const auto left = decayingNoise ((size_t) length, 31, 15.0);
    const auto right = decayingNoise ((size_t) length, 32, 15.0);
    ir.copyFrom (0, 0, left.data(), length);
    ir.copyFrom (1, 0, right.data(), length);

    kestrel::ConvolverEngine engine;
    // On failure the run is marked as an error and left before the timed loop.
    if (! engine.prepare (ir, convolutionRate, convolutionRate, block, -1.0f))
    {
        state.SkipWithError ("prepare failed");
        return;
    }
    // With a decay time of 1e9 seconds the envelope is practically flat, so the level stays the
    // same over the whole loop.
    const auto input = decayingNoise (1 << 16, 33, 1e9);
    juce::AudioBuffer<float> buffer (2, block);
    std::vector<double> callMicros;
    // Reserving up front keeps push_back from allocating during the run; calls beyond 1048576 are
    // not recorded.
    callMicros.reserve (1 << 20);
    int position = 0;
    juce::ScopedNoDenormals noDenormals;
    // Created after prepare() so that only the measured part runs at raised priority; its
    // destructor restores the old policy.
    const RealtimeCaller realtimeCaller (paced);
    const auto period = std::chrono::nanoseconds ((long long) (block / convolutionRate * 1e9));
    auto deadline = std::chrono::steady_clock::now();
    // Read after the set-up so that preparing the engine is not charged to the figures.
    const double thread0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
    {
        if (paced)
            std::this_thread::sleep_until (deadline += period);
        // process() overwrites the buffer, so it is refilled each time. The copies lie outside the
        // per-call times but inside the CPU figures.
        buffer.copyFrom (0, 0, input.data() + position, block);
        buffer.copyFrom (1, 0, input.data() + position, block);
        const auto t0 = std::chrono::steady_clock::now();
        engine.process (buffer, block);
        const auto t1 = std::chrono::steady_clock::now();
        if (callMicros.size() < callMicros.capacity())
            callMicros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        // 65536 is a multiple of 64, 256 and 512, so a block never reads past the end: 65024 + 512
        // wraps to 0.
        position = (position + block) % (1 << 16);
    }
    const double audioSeconds = (double) state.iterations() * block / convolutionRate;
    state.counters["thread_cpu_%"] = (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - thread0) / audioSeconds * 100.0;
    // The process clock also counts other threads, so the excess over the thread figure is work
    // done off the calling thread.
    state.counters["all_cpu_%"] = (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process0) / audioSeconds * 100.0;
    std::sort (callMicros.begin(), callMicros.end());
    state.counters["p50_us"] = callMicros[callMicros.size() / 2];
    state.counters["p99_us"] = callMicros[callMicros.size() * 99 / 100];
    state.counters["worst_us"] = callMicros.back();
    // The time one block lasts, about 1333 us at block 64; a call that takes longer misses real
    // time.
    state.counters["budget_us"] = block / convolutionRate * 1e6;
    state.SetItemsProcessed (state.iterations() * block);
}
// freewheeling, then paced at real time for 10 s of audio (per-block times as a host sees them)
BENCHMARK (convolverEngineBlock)->ArgNames ({ "block", "paced" })->Args ({ 64, 0 })->Args ({ 256, 0 })->Args ({ 512, 0 })
    ->Unit (benchmark::kMicrosecond)->MinTime (3.0);
BENCHMARK (convolverEngineBlock)->ArgNames ({ "block", "paced" })->Args ({ 64, 1 })->Iterations (7500)->Unit (benchmark::kMicrosecond);
BENCHMARK (convolverEngineBlock)->ArgNames ({ "block", "paced" })->Args ({ 256, 1 })->Iterations (1875)->Unit (benchmark::kMicrosecond);
// 937.5 blocks would make ten seconds, so this run is 256 samples short of it.
BENCHMARK (convolverEngineBlock)->ArgNames ({ "block", "paced" })->Args ({ 512, 1 })->Iterations (937)->Unit (benchmark::kMicrosecond);
} // namespace
