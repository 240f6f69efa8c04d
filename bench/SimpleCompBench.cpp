/*
 * Times the compressor on noise blocks restored before each pass, with its parameters set once
 * ahead of the loop.
 */
#include "DspBench.h"

#include "dsp/SimpleComp.h"

using namespace velmora::bench;

// Set up as the processor does, "Compress" at 0.5.
static void simpleCompBlock (benchmark::State& state)
{
    NoiseBlock block;
    chunkware_simple::SimpleComp c;
    c.setSampleRate (sampleRate);
    c.setRatio (0.4942);
    c.setAttack (10.0);
    c.setRelease (120.0);
    c.setThreshold (-25.0);
    c.makeupGain.setTarget (1.5f);
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        block.refresh();
        auto* l = block.left();
        auto* r = block.right();
        // One call handles one stereo frame, so any per-call overhead counts 64 times per block.
        for (int i = 0; i < blockSize; ++i)
            c.processStereoSample (l + i, r + i);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (simpleCompBlock);
