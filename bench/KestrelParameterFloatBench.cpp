#include "DspBench.h"

#include "core/KestrelParameterFloat.h"

using namespace velmora::bench;

// "Input" as the chain applies it: the ramp as a gain over the block, while at rest and
// while a host automates it every block (a retarget on every read).
static void parameterSmoothedGain (benchmark::State& state)
{
    const auto automated = state.range (0) != 0;
    auto buffer = noise();
    std::atomic<bool> changed { false };
    kestrel::KestrelParameterFloat input ({ "Input", 1 }, 0.5f, [&] (const juce::String&, float) { changed.exchange (true); },
                                          { kestrel::UnitKind::gain, 0.0f, 4.0f });
    input.resetSmoothing (sampleRate, 0.01);
    bool up = false;
    for (auto _ : state)
    {
        if (automated)
            input.setValue ((up = ! up) ? 0.5f : 0.45f);
        input.applySmoothedGain (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (parameterSmoothedGain)->ArgName ("automated")->Arg (0)->Arg (1);

// "Wet" or "EQ Enable" as the chain reads them: one ramp step per sample.
static void parameterNextValue (benchmark::State& state)
{
    kestrel::KestrelParameterFloat wet ({ "Wet", 1 }, 0.5f, nullptr, { kestrel::UnitKind::gain, 0.0f, 4.0f });
    wet.resetSmoothing (sampleRate, 0.01);
    bool up = false;
    for (auto _ : state)
    {
        wet.setValue ((up = ! up) ? 0.5f : 0.45f);
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += wet.getNextSmoothedValue();
        benchmark::DoNotOptimize (sum);
    }
    perSample (state);
}
BENCHMARK (parameterNextValue);
