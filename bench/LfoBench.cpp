/*
 * Times the two LFOs at 64 getNextValue calls per iteration. Each LFO is set up once, outside the
 * loop, so its state runs on from block to block.
 */
#include "DspBench.h"

#include "dsp/SineLfo.h"
#include "dsp/WavetableLfo.h"

using namespace velmora::bench;

// One control value per sample frame, as the modulation path reads them.
static void sineLfoBlock (benchmark::State& state)
{
    kestrel::SineLfo lfo;
    lfo.setSampleRateAndFrequency ((float) sampleRate, 2.0f);
    float out[blockSize];
    for (auto _ : state)
    {
        for (auto& v : out)
            v = lfo.getNextValue();
        // Marks the array as used; otherwise the compiler could drop the stores and the work being
        // timed.
        benchmark::DoNotOptimize (out);
    }
    perSample (state);
}
BENCHMARK (sineLfoBlock);

static void wavetableLfoBlock (benchmark::State& state)
{
    kestrel::WavetableLfo lfo;
    lfo.prepare (sampleRate);
    lfo.setRate (3.0f);
    float out[blockSize];
    for (auto _ : state)
    {
        for (auto& v : out)
            v = lfo.getNextValue();
        benchmark::DoNotOptimize (out);
    }
    perSample (state);
}
BENCHMARK (wavetableLfoBlock);
