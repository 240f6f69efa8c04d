/*
 * Times the filter's stereo block call with the cutoff left at 5000 or sent back and forth.
 */
#include "DspBench.h"

#include "dsp/SvfFilter.h"

using namespace velmora::bench;

// At rest (no ramp) and while the cutoff glides (one tanf per sample).
static void svfFilterBlock (benchmark::State& state)
{
    const bool ramping = state.range (0) != 0;
    NoiseBlock block;
    kestrel::SvfFilter f;
    f.setSampleRate (sampleRate);
    f.setCutoff (5000.0f);
    juce::ScopedNoDenormals noDenormals;
    bool up = false;
    for (auto _ : state)
    {
        // Checked once per block, so a glide finishes before the next begins; the targets
        // alternate, 8000 first and then 2000.
        if (ramping && ! f.cutoffRamp.isSmoothing())
            f.setCutoff ((up = ! up) ? 8000.0f : 2000.0f);
        block.refresh();
        f.processStereo (block.left(), block.right(), blockSize);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (svfFilterBlock)->ArgName ("ramping")->Arg (0)->Arg (1);
