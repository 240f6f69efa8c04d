/*
 * Times DriveStage::process on 64-frame stereo blocks of the same noise, for two fixed settings,
 * each with the curve amounts either left alone or kept moving.
 */
#include "DspBench.h"

#include "dsp/DriveStage.h"

using namespace velmora::bench;

// The model rows with the most work: type 2 on both curves (split), and type 0 with sinh
// (parallel); amounts at rest or moving, "Drive" at 0.5.
static void driveStageBlock (benchmark::State& state)
{
    const bool sine = state.range (0) == 0;
    const bool moving = state.range (1) != 0;
    NoiseBlock block;
    kestrel::DriveStage d;
    d.prepare (sampleRate);
    const kestrel::DriveSettings settings = sine ? kestrel::DriveSettings { 2, 2, 0.61f, 0.5f, 0.73f, 1.0f, false }
                                                 : kestrel::DriveSettings { 0, 1, 0.47f, 0.19f, 0.49f, 1.0f, true };
    d.applySettings (settings);
    kestrel::RampedValue drive;
    // Current and target are set together, so this ramp stays at rest and only the curve amounts
    // move in the "moving" rows.
    drive.setCurrentAndTargetValue (0.5f);
    juce::ScopedNoDenormals noDenormals;
    bool up = false;
    for (auto _ : state)
    {
        // The amounts get a new target only once amountA's ramp has ended, alternating between the
        // base value plus 0.05 and the base itself.
        if (moving && ! d.amountA.isSmoothing())
        {
            up = ! up;
            d.setCurveA (settings.amountA + (up ? 0.05f : 0.0f), false);
            d.setCurveB (settings.amountB + (up ? 0.05f : 0.0f), false);
        }
        block.refresh();
        d.process (block.left(), block.right(), blockSize, drive);
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (driveStageBlock)->ArgNames ({ "tanh", "moving" })->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 0 })->Args ({ 1, 1 });
