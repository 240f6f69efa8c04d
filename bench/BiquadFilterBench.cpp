#include "DspBench.h"

#include "dsp/BiquadFilter.h"

using namespace velmora::bench;

// The emphasis peak at rest, and while its gain or its frequency glides (a redesign per sample).
static void biquadFilterBlock (benchmark::State& state)
{
    const auto ramp = state.range (0); // 0 none, 1 gain, 2 frequency
    NoiseBlock block;
    kestrel::BiquadFilter f;
    f.type = 4;
    f.setFrequency (2000.0);
    f.qValue = 2.5;
    f.gainValue = 6.0;
    f.prepare (sampleRate, 0.01f);
    juce::ScopedNoDenormals noDenormals;
    bool up = false;
    for (auto _ : state)
    {
        if (ramp == 1 && ! f.gainRamp.isSmoothing())
            f.setGainDb ((up = ! up) ? 12.0 : 6.0);
        if (ramp == 2 && ! f.frequencyRamp.isSmoothing())
            f.setFrequency ((up = ! up) ? 3000.0 : 1500.0);
        block.refresh();
        f.process (block.left(), block.right(), blockSize);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (biquadFilterBlock)->ArgName ("ramp")->Arg (0)->Arg (1)->Arg (2);
