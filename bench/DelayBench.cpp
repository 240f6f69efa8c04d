/*
 * Times four stereo processors, one benchmark each, on blocks of noise. Each iteration refreshes
 * the noise, processes it in place and then forces the writes to count as observed, so the refresh
 * is part of the measured time. Processor state carries over from one iteration to the next, and
 * perSample is called once after the loop.
 */
#include "DspBench.h"

#include "dsp/FeedbackDelay.h"
#include "dsp/GainWobble.h"
#include "dsp/ModulatedDelay.h"
#include "dsp/StereoWidth.h"

using namespace velmora::bench;

// The pre-delay at 100 ms, at rest or gliding to a new time.
static void feedbackDelayBlock (benchmark::State& state)
{
    const bool moving = state.range (0) != 0;
    NoiseBlock block;
    kestrel::FeedbackDelay d;
    d.prepare (sampleRate);
    d.setDelaySamples (4800.0f);
    // Ends the ramp to the starting delay, so that the resting case does not begin with a glide.
    d.delayTime.finishRamp();
    bool up = false;
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        // A new target is set only once the last glide has ended. The flag flips first, so the
        // targets run 9600, 4800, 9600 and so on.
        if (moving && ! d.delayTime.isSmoothing())
            d.setDelaySamples ((up = ! up) ? 9600.0f : 4800.0f);
        block.refresh();
        d.processStereo (block.left(), block.right(), blockSize);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (feedbackDelayBlock)->ArgName ("moving")->Arg (0)->Arg (1);

static void stereoWidthBlock (benchmark::State& state)
{
    NoiseBlock block;
    kestrel::RampedValue width;
    // Current and target value are equal, so this measures a constant width without a ramp.
    width.setCurrentAndTargetValue (0.8f);
    for (auto _ : state)
    {
        block.refresh();
        kestrel::processStereoWidth (width, block.left(), block.right(), blockSize);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (stereoWidthBlock);

static void modulatedDelayBlock (benchmark::State& state)
{
    NoiseBlock block;
    kestrel::ModulatedDelay m;
    m.prepare (sampleRate);
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        block.refresh();
        auto* l = block.left();
        auto* r = block.right();
        // The processor is called once per sample with a pointer into each channel, so the cost of
        // the calls is included.
        for (int i = 0; i < blockSize; ++i)
            m.processSample (l + i, r + i);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (modulatedDelayBlock);

static void gainWobbleBlock (benchmark::State& state)
{
    NoiseBlock block;
    kestrel::GainWobble w;
    // A fixed seed makes runs repeatable; it is set before prepare() so that numbers drawn there
    // would follow from it too.
    w.random.setSeed (1);
    w.prepare (sampleRate);
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        block.refresh();
        w.process (block.left(), block.right(), blockSize);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (gainWobbleBlock);
