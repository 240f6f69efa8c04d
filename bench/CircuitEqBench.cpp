#include "DspBench.h"

#include "dsp/CircuitEq.h"

using namespace velmora::bench;

// At rest (two fourth-order filters) and with 1 or all 7 controls gliding: targets toggled
// every block, far enough apart that no smoother settles, so every sample recomputes.
static void circuitEqBlock (benchmark::State& state)
{
    const auto moving = (int) state.range (0);
    const auto input = noise();
    auto buffer = input;
    kestrel::CircuitEq eq;
    eq.setSampleRate (sampleRate);
    eq.setBassGain (6.0f);
    eq.setBassFrequency (141.42f);
    eq.setMidGain (-3.0f);
    eq.setMidFrequency (1581.1f);
    eq.setMidQ (1.0f);
    eq.setTrebleGain (4.0f);
    eq.setTrebleFrequency (4472.1f);
    juce::ScopedNoDenormals noDenormals;
    for (int i = 0; i < 200; ++i) // settle
        eq.processBlock (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);

    bool up = false;
    for (auto _ : state)
    {
        if (moving > 0)
        {
            up = ! up;
            eq.setBassFrequency (up ? 1000.0f : 20.0f);
            if (moving > 1)
            {
                eq.setBassGain (up ? 20.0f : -20.0f);
                eq.setMidGain (up ? 20.0f : -20.0f);
                eq.setMidFrequency (up ? 5000.0f : 500.0f);
                eq.setMidQ (up ? 2.0f : 0.5f);
                eq.setTrebleGain (up ? 20.0f : -20.0f);
                eq.setTrebleFrequency (up ? 20000.0f : 1000.0f);
            }
        }
        buffer.makeCopyOf (input, true); // fresh noise: boosted bands would grow without bound in place
        eq.processBlock (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (circuitEqBlock)->ArgName ("moving")->Arg (0)->Arg (1)->Arg (7);

// The editor's graph update: seven display setters and the 270-point curve.
static void circuitEqResponseCurve (benchmark::State& state)
{
    kestrel::CircuitEq eq;
    float db = 0.0f;
    for (auto _ : state)
    {
        db = db > 10.0f ? -10.0f : db + 0.5f;
        eq.setDisplayBassFrequency (141.42f, false);
        eq.setDisplayBassGain (db, false);
        eq.setDisplayMidQ (1.0f, false);
        eq.setDisplayMidFrequency (1581.1f, false);
        eq.setDisplayMidGain (-db, false);
        eq.setDisplayTrebleFrequency (4472.1f, false);
        eq.setDisplayTrebleGain (db);
        benchmark::DoNotOptimize (eq.getResponseDb());
    }
}
BENCHMARK (circuitEqResponseCurve);
