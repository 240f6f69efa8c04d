/*
 * Drives a whole VelmoraAudioProcessor the way a host would and checks both the sound it returns
 * and the internal state it reaches. Most tests build a Prepared, which fixes the random seed and
 * sets parameters before preparing, then push buffers through render and compare them with a
 * reference run, often for exact equality. Parameter changes travel by two paths, the next
 * processed block or repeated calls of timer callback 1, and tests cover both. A model change is a
 * sequence of states that returns to 0, with a worker thread loading during state 3, so helpers
 * that render through it sleep there to give the worker time. Many expected numbers rest on the 48
 * kHz rate and on exact tick or block counts.
 */
#include "core/VelmoraAudioProcessor.h"

#include "AllocationCounter.h"
#include "ScopedEnvironment.h"
#include "LargestStep.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{
// Some tests derive sample counts from this value and others write them out, such as 960 samples
// for 20 ms (0.020 * 48000), so a different rate means changing both kinds.
constexpr double rate = 48000.0;

// Takes the 0 to 1 position the host uses, not a value in Hz or dB: 0 on "Input LP" means 1000 Hz
// and 1 means 20000 Hz. Callers with a real value convert it with convertTo0to1 first.
void setNormalised (juce::RangedAudioParameter* p, float v) { p->setValueNotifyingHost (v); }

// Reads where the ramp is heading rather than where it is now, so a test sees that a change was
// applied without waiting for the smoothing to finish.
float lowPassTarget (VelmoraAudioProcessor& v) { return v.inputLowPass.cutoffRamp.getTargetValue(); }

/** Seeded noise with a little tone, the same for every run. */
juce::AudioBuffer<float> testSignal (int channels, int n, float level = 0.5f, int seed = 7)
{
    // Noise and tone each contribute at most half of `level`, so no sample exceeds it in
    // magnitude. A level of 10 therefore stands for a signal of up to +20 dB.
    juce::AudioBuffer<float> b (channels, n);
    juce::Random random (seed);
    // Channels are filled one after the other from a single generator, so channel 0 is the same
    // for one or two channels of equal length. Channel 1 gets other noise and twice the tone's
    // frequency, which lets tests tell left from right.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, level * (0.5f * (random.nextFloat() * 2.0f - 1.0f)
                                         + 0.5f * (float) std::sin (0.013 * i * (ch + 1))));
    return b;
}

/** Runs a signal through in blocks of `block` samples (the last may be shorter). */
void render (VelmoraAudioProcessor& processor, juce::AudioBuffer<float>& audio, int block)
{
    juce::MidiBuffer midi;
    for (int pos = 0; pos < audio.getNumSamples(); pos += block)
    {
        // The last piece shrinks to what is left: 24000 samples in blocks of 256 make 93 full
        // calls and one of 192.
        const auto n = std::min (block, audio.getNumSamples() - pos);
        // The view shares the memory of `audio`, so each call replaces its stretch of the input
        // with the output and the caller finds the whole result in the buffer it passed.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), pos, n);
        processor.processBlock (view, midi);
    }
}

/** Prepared at 48 kHz and seeded, so that two of them given the same input render the same. */
struct Prepared
{
    // `setup` runs before prepareToPlay, so the processor is prepared with those parameter values
    // already in place. A model chosen there is built by the preparation, whereas one chosen
    // afterwards goes through the model-change sequence.
    explicit Prepared (int ins = 2, int outs = 2, int block = 256, std::function<void (VelmoraAudioProcessor&)> setup = {})
    {
        // Without a fixed seed two instances start their noise, wobble and modulation differently,
        // and the comparisons that demand a difference of 0 could not hold.
        processor.setRandomSeed (1);
        processor.setPlayConfigDetails (ins, outs, rate, block);
        // The default is an empty std::function, which would throw if called.
        if (setup)
            setup (processor);
        processor.prepareToPlay (rate, block);
    }
    VelmoraAudioProcessor processor;
};

// Compares one chosen channel of each buffer, so a mono result can be held against either side of
// a stereo one. Lengths may differ: the comparison stops at the end of the shorter buffer.
float maxAbsDifference (const juce::AudioBuffer<float>& a, int chA, const juce::AudioBuffer<float>& b, int chB)
{
    float worst = 0.0f;
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        worst = std::max (worst, std::abs (a.getSample (chA, i) - b.getSample (chB, i)));
    return worst;
}

// Stops at the first NaN or infinity of either sign. A buffer without samples counts as finite.
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (VelmoraAudioProcessor, ReportsAnInfiniteTailAndThirtyFiveParameters)
{
    VelmoraAudioProcessor processor;
    EXPECT_EQ (processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    EXPECT_EQ (processor.getParameters().size(), 35);
    // Index 30 is the last of 31 entries and sits one past the models, which is why other tests
    // select "off" by passing getModelCount() as the index.
    EXPECT_EQ (processor.springTypeChoices.size(), 31);
    EXPECT_EQ (processor.springTypeChoices[30], "off");
}

TEST (VelmoraAudioProcessor, BlockCounterRunsOneToAHundredAndWraps)
{
    Prepared p;
    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer midi;
    // The 101st block is the one that shows the wrap: the counter goes from 100 back to 1 and does
    // not pass through 0.
    for (int i = 1; i <= 101; ++i)
    {
        buffer.clear();
        p.processor.processBlock (buffer, midi);
        ASSERT_EQ (p.processor.blockCounter, i <= 100 ? i : 1);
    }
}

//==============================================================================
struct ChannelLayout
{
    const char* name;
    int ins, outs;
};

// GoogleTest uses this operator to print the parameter of a failing case; without it the report
// would show the raw bytes of the struct.
std::ostream& operator<< (std::ostream& os, const ChannelLayout& l) { return os << l.name; }

class VelmoraLayouts : public ::testing::TestWithParam<ChannelLayout> {};

// A mono host block goes through the stereo chain with the input on both channels: mono out
// gets the processed left, stereo out both processed channels.
TEST_P (VelmoraLayouts, MonoInputRunsTheStereoChainOnTheInputTwice)
{
    const auto l = GetParam();
    // Both processors carry the same seed and get the same block size, so the stereo run predicts
    // the tested one to the last bit.
    Prepared reference (2, 2);
    Prepared tested (l.ins, l.outs);

    const auto mono = testSignal (1, 4096);
    juce::AudioBuffer<float> stereoIn (2, 4096);
    stereoIn.copyFrom (0, 0, mono, 0, 0, 4096);
    stereoIn.copyFrom (1, 0, mono, 0, 0, 4096);
    render (reference.processor, stereoIn, 256);

    // A host passes one buffer for input and output, as wide as the larger side: one channel for
    // mono to mono, two for mono to stereo. The second channel starts silent, so what is found
    // there afterwards was written by the processor.
    juce::AudioBuffer<float> hostBuffer (std::max (l.ins, l.outs), 4096);
    hostBuffer.clear();
    hostBuffer.copyFrom (0, 0, mono, 0, 0, 4096);
    render (tested.processor, hostBuffer, 256);

    EXPECT_EQ (maxAbsDifference (hostBuffer, 0, stereoIn, 0), 0.0f);
    if (l.outs == 2)
    {
        EXPECT_EQ (maxAbsDifference (hostBuffer, 1, stereoIn, 1), 0.0f);
    }
    // Two silent outputs would also be equal, so the reference has to carry real signal for the
    // comparisons to mean anything.
    EXPECT_GT (stereoIn.getMagnitude (0, 4096), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraLayouts, ::testing::Values (ChannelLayout { "MonoToMono", 1, 1 },
                                                                    ChannelLayout { "MonoToStereo", 1, 2 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Some hosts send a block before any preparation: the input comes back (extra outputs silent).
class VelmoraUnprepared : public ::testing::TestWithParam<ChannelLayout> {};

// Sets the channel layout but deliberately leaves out prepareToPlay, which is why this test does
// not use Prepared.
TEST_P (VelmoraUnprepared, ABlockBeforePreparationReturnsTheInput)
{
    const auto l = GetParam();
    VelmoraAudioProcessor processor;
    processor.setPlayConfigDetails (l.ins, l.outs, rate, 256);
    // For mono to stereo the second channel is filled with signal as well, though it is no input.
    // The silence expected there can then come only from the processor clearing it.
    const auto input = testSignal (std::max (l.ins, l.outs), 256);
    auto audio = input;
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
    for (int ch = 0; ch < l.ins; ++ch)
        EXPECT_EQ (maxAbsDifference (audio, ch, input, ch), 0.0f) << ch;
    for (int ch = l.ins; ch < l.outs; ++ch)
        EXPECT_EQ (audio.getMagnitude (ch, 0, 256), 0.0f) << ch;
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraUnprepared, ::testing::Values (ChannelLayout { "MonoToMono", 1, 1 },
                                                                       ChannelLayout { "MonoToStereo", 1, 2 },
                                                                       ChannelLayout { "StereoToStereo", 2, 2 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Announced 256, sent 4096 in one call: the same as 16 calls of 256, nothing overflows.
TEST (VelmoraAudioProcessor, BlocksLongerThanAnnouncedAreProcessedInPieces)
{
    for (const auto ins : { 1, 2 })
    {
        // Both are told to expect 256 samples; one gets 16 calls of that size and the other a
        // single call of 4096. With one input the buffer still has two channels, because the
        // output is stereo.
        Prepared pieces (ins, 2, 256);
        Prepared whole (ins, 2, 256);
        auto a = testSignal (2, 4096);
        auto b = a;
        render (pieces.processor, a, 256);
        render (whole.processor, b, 4096);
        EXPECT_EQ (maxAbsDifference (a, 0, b, 0), 0.0f) << ins;
        EXPECT_EQ (maxAbsDifference (a, 1, b, 1), 0.0f) << ins;
    }
}

// Hosts announce more than they send (Ardour: 8192 to every LV2, then its period); the
// announced maximum must change no sample, with every call answered at once.
struct AnnouncedCalls
{
    const char* name;
    int announced;
    // Taken in order and started again from the front, with the last call cut to fit the signal.
    std::vector<int> calls; // repeated until the signal is done
};

std::ostream& operator<< (std::ostream& os, const AnnouncedCalls& c) { return os << c.name; }

class VelmoraAnnouncedBlock : public ::testing::TestWithParam<AnnouncedCalls> {};

TEST_P (VelmoraAnnouncedBlock, OutputEqualsTheProcessorPreparedForItsCalls)
{
    const auto& p = GetParam();
    // This is 24676 samples, not a multiple of 64, so the runs also end on a partial block.
    const int n = 3 * 8192 + 100; // past the first and long tail stages of a 15 s response
    Prepared reference (2, 2, 64);
    Prepared announced (2, 2, p.announced);
    auto expected = testSignal (2, n);
    auto actual = expected;
    render (reference.processor, expected, 64);

    juce::MidiBuffer midi;
    // With the mixed list, whose lengths add up to 13201, the first round leaves 11475 samples.
    // The second round runs up to the 128 and leaves 1274, so its final call of 3000 is cut to
    // 1274.
    for (int pos = 0, call = 0; pos < n; ++call)
    {
        const auto len = std::min (p.calls[(size_t) call % p.calls.size()], n - pos);
        juce::AudioBuffer<float> view (actual.getArrayOfWritePointers(), 2, pos, len);
        announced.processor.processBlock (view, midi);
        pos += len;
    }
    // The two runs split the signal differently, so a tiny deviation is accepted: 5.0e-6 against
    // an input of up to 0.5 is a ratio of 1.0e-5, or -100 dB.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LE (maxAbsDifference (actual, ch, expected, ch), 5.0e-6f) << ch;
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraAnnouncedBlock, ::testing::Values (
    AnnouncedCalls { "Announce8192Send64", 8192, { 64 } },
    AnnouncedCalls { "Announce8192SendMixed", 8192, { 64, 1, 255, 1024, 37, 8192, 500, 128, 3000 } },
    AnnouncedCalls { "Announce8192SendAll", 8192, { 8192 } },
    AnnouncedCalls { "Announce1024Send256", 1024, { 256 } },
    AnnouncedCalls { "Announce64SendMixed", 64, { 64, 1, 17, 64, 200 } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (VelmoraAudioProcessor, TwentyDecibelsInNeverLeaveAboveFifteenDecibels)
{
    // Input, dry and wet gain all stand at the top of their ranges, which drives the sum well into
    // the limit.
    Prepared p (2, 2, 256, [] (VelmoraAudioProcessor& v) {
        setNormalised (v.parameters.input, 1.0f);
        setNormalised (v.parameters.dry, 1.0f);
        setNormalised (v.parameters.wet, 1.0f);
    });
    auto audio = testSignal (2, 8192, 10.0f);
    render (p.processor, audio, 256);
    // 15 dB is a factor of 10^(15/20) = 5.623413. The lower bound of 5.6 in the next check keeps
    // the test from passing on a signal that never got near the limit.
    EXPECT_LE (audio.getMagnitude (0, 8192), 5.623413f);
    EXPECT_GT (audio.getMagnitude (0, 8192), 5.6f); // the clamp is what limits it
}

TEST (VelmoraAudioProcessor, OutputStaysFiniteOnExtremeInput)
{
    Prepared p (2, 2, 256, [] (VelmoraAudioProcessor& v) { setNormalised (v.parameters.drive, 1.0f); });
    juce::AudioBuffer<float> audio (2, 4096);
    for (int i = 0; i < 4096; ++i)
    {
        // The values cover what breaks float arithmetic: 3.0e38 overflows when doubled, 1.0e30
        // overflows when squared, and 1.0e-40 is a denormal. The right channel runs two places
        // ahead, so the first sample pairs 1.0e30 on the left with 1.0e-40 on the right.
        const float values[] = { 1.0e30f, -1.0e30f, 1.0e-40f, 0.0f, 3.0e38f };
        audio.setSample (0, i, values[i % 5]);
        audio.setSample (1, i, values[(i + 2) % 5]);
    }
    render (p.processor, audio, 256);
    EXPECT_TRUE (allFinite (audio));
}

// "Bypass" at 1 means the effect is on; below 0.5 it cross-fades over 20 ms to the input,
// then the input passes bit for bit.
TEST (VelmoraAudioProcessor, CompletedBypassIsBitExact)
{
    Prepared p;
    // Real signal goes through first, so the bypass has to fade away from a running effect with a
    // tail and not from an idle one.
    auto warm = testSignal (2, 2048, 0.5f, 1);
    render (p.processor, warm, 256);

    setNormalised (p.processor.parameters.bypass, 0.0f);
    // 2048 samples are more than twice the 960 that the 20 ms fade takes, so the fade is over
    // before the bit-exact part starts.
    auto fading = testSignal (2, 2048, 0.5f, 2);
    render (p.processor, fading, 256);
    EXPECT_TRUE (p.processor.bypassFadeComplete);

    const auto input = testSignal (2, 4096, 0.5f, 3);
    auto audio = input;
    render (p.processor, audio, 256);
    EXPECT_EQ (maxAbsDifference (audio, 0, input, 0), 0.0f);
    EXPECT_EQ (maxAbsDifference (audio, 1, input, 1), 0.0f);
}

TEST (VelmoraAudioProcessor, SteadyStateProcessingAllocatesNothing)
{
    for (const auto ins : { 1, 2 })
    {
        // Turns on optional stages that do extra work per block, so that their processing is
        // covered by the count too.
        Prepared p (ins, 2, 512, [] (VelmoraAudioProcessor& v) {
            setNormalised (v.parameters.hq, 1.0f);
            setNormalised (v.parameters.stereoWidth, 1.0f);
            setNormalised (v.parameters.noise, 0.5f);
        });
        // Forty blocks run before counting, so that allocations made while starting up are not
        // held against the steady state. The second signal is also built before the counter
        // exists, since its buffer allocates.
        auto audio = testSignal (2, 512 * 40);
        render (p.processor, audio, 512);
        auto more = testSignal (2, 512 * 40, 0.5f, 9);
        velmora::test::AllocationCounter counter;
        render (p.processor, more, 512);
        render (p.processor, more, 2048); // longer than announced
        EXPECT_EQ (counter.count(), 0) << ins;
    }
}

TEST (VelmoraAudioProcessor, PhaseInvertNegatesTheWetSignal)
{
    const auto run = [] (bool invert)
    {
        Prepared p (2, 2, 256, [invert] (VelmoraAudioProcessor& v) {
            // With the dry gain at 0 the output is the wet signal alone; any dry part would keep
            // its sign and spoil the comparison.
            setNormalised (v.parameters.dry, 0.0f);
            setNormalised (v.parameters.phaseInvert, invert ? 1.0f : 0.0f);
        });
        auto audio = testSignal (2, 4096);
        render (p.processor, audio, 256);
        return audio;
    };
    const auto plain = run (false);
    auto inverted = run (true);
    // Changing the sign of a float is exact, so undoing the inversion must give back the plain run
    // with no tolerance at all.
    inverted.applyGain (-1.0f);
    EXPECT_EQ (maxAbsDifference (plain, 0, inverted, 0), 0.0f);
    EXPECT_EQ (maxAbsDifference (plain, 1, inverted, 1), 0.0f);
    EXPECT_GT (plain.getMagnitude (0, 4096), 0.01f);
}

// With no wet signal the equaliser only reaches the output when it runs after the mix.
TEST (VelmoraAudioProcessor, EqModeSetsTheEqualiserBeforeOrAfterTheMix)
{
    const auto run = [] (bool before)
    {
        Prepared p (2, 2, 256, [before] (VelmoraAudioProcessor& v) {
            // The wet gain of 0 hides everything on the wet path. An equaliser placed before the
            // mix is then inaudible, while one placed after it still shapes the dry signal.
            setNormalised (v.parameters.wet, 0.0f);
            setNormalised (v.parameters.bassGain, 1.0f);
            setNormalised (v.parameters.eqMode, before ? 1.0f : 0.0f);
        });
        auto audio = testSignal (2, 8192);
        render (p.processor, audio, 256);
        // The actual dry gain is returned with the audio, so the expected output can be computed
        // from the input instead of relying on the parameter's default.
        return std::pair { audio, p.processor.parameters.dry->get() };
    };
    const auto input = testSignal (2, 8192);

    auto [before, dryGain] = run (true);
    // In the "before" run the whole processor reduces to the input times the dry gain. The "after"
    // run is held against the same expectation and must miss it clearly.
    auto expected = input;
    expected.applyGain (dryGain);
    EXPECT_LT (maxAbsDifference (before, 0, expected, 0), 1.0e-6f);

    auto [after, unused] = run (false);
    EXPECT_GT (maxAbsDifference (after, 0, expected, 0), 0.05f);
}

//==============================================================================
struct Reach
{
    // Must equal the parameter's display name exactly, because the test finds the parameter by it.
    const char* name;
    float normalised;
    // Looks at the DSP object, not at the parameter, and has to be false with the default
    // settings.
    std::function<bool (VelmoraAudioProcessor&)> arrived;
};

std::ostream& operator<< (std::ostream& os, const Reach& r) { return os << r.name; }

class VelmoraParameterReach : public ::testing::TestWithParam<Reach> {};

// A value set by the host reaches its DSP object at the next block.
TEST_P (VelmoraParameterReach, AtTheNextBlock)
{
    const auto r = GetParam();
    Prepared p;
    // If the condition held from the start, the test would pass without the value ever travelling.
    ASSERT_FALSE (r.arrived (p.processor));
    juce::RangedAudioParameter* param = nullptr;
    for (auto* candidate : p.processor.parameters.inMemberOrder())
        if (candidate->getName (100) == r.name)
            param = candidate;
    // Stays null when no parameter carries the name, so a renamed parameter fails here and is not
    // dereferenced.
    ASSERT_NE (param, nullptr);
    setNormalised (param, r.normalised);
    auto audio = testSignal (2, 256);
    render (p.processor, audio, 256);
    EXPECT_TRUE (r.arrived (p.processor));
}

// Times are checked in samples: a full pre-delay is 0.2 * 48000 = 9600, and at three quarters
// width twice the delay is 0.018 * 48000 = 864, so its target is 432. The emphasis value of
// 12.0412 dB is a gain of 4, and 7.0f / 30.0f selects entry 7 of the 31 spring types. "Stereo
// Width" appears twice, so the index is appended to keep the test names unique: StereoWidth3 and
// StereoWidth8.
INSTANTIATE_TEST_SUITE_P (Table, VelmoraParameterReach, ::testing::Values (
    Reach { "Input LP", 0.0f, [] (VelmoraAudioProcessor& v) { return std::abs (lowPassTarget (v) - 1000.0f) < 0.5f; } },
    Reach { "Input HP", 1.0f, [] (VelmoraAudioProcessor& v) { return std::abs (v.inputHighPass.cutoffRamp.getTargetValue() - 500.0f) < 0.01f; } },
    Reach { "Emphasis", 1.0f, [] (VelmoraAudioProcessor& v) { return std::abs (v.emphasisFilter.gainValue - 12.0412) < 1.0e-3; } },
    Reach { "Stereo Width", 1.0f, [] (VelmoraAudioProcessor& v) { return v.width.getTargetValue() == 1.0f && v.widthMix.getTargetValue() == 1.0f; } },
    Reach { "Noise", 1.0f, [] (VelmoraAudioProcessor& v) { return v.noiseGain.getTargetValue() == 1.0f; } },
    Reach { "Bypass", 0.0f, [] (VelmoraAudioProcessor& v) { return v.bypassed; } },
    Reach { "Compress", 1.0f, [] (VelmoraAudioProcessor& v) { return v.compressor.thresholdDb == -50.0 && v.compressor.makeupGain.getTargetValue() == 3.0f; } },
    Reach { "Pre-Delay", 1.0f, [] (VelmoraAudioProcessor& v) { return std::abs (v.preDelay.delayTime.getTargetValue() - 0.2f * (float) rate) < 0.01f; } },
    Reach { "Stereo Width", 0.75f, [] (VelmoraAudioProcessor& v) { return std::abs (2.0f * v.widthDelay.delayTime.getTargetValue() - 0.018f * (float) rate) < 0.01f; } },
    Reach { "Spring Type", 7.0f / 30.0f, [] (VelmoraAudioProcessor& v) { return v.drive.modeA == 4; } },
    Reach { "IR Pitch", 0.75f, [] (VelmoraAudioProcessor& v) { return v.springEngines[v.engineSlot.load()].editValues[1].load() == 0.75f; } },
    Reach { "IR Start", 0.5f, [] (VelmoraAudioProcessor& v) { return v.springEngines[v.engineSlot.load()].editValues[2].load() == 0.25f; } }),
    [] (const auto& info) { return juce::String (info.param.name).removeCharacters (" -").toStdString() + std::to_string (info.index); });

//==============================================================================
// With no blocks arriving, timer 1 applies a change on its 12th tick, then every 41 ticks.
TEST (VelmoraWatchdog, AppliesChangesOnTheTwelfthTickWithoutAudio)
{
    Prepared p;
    auto& v = p.processor;
    auto audio = testSignal (2, 256);
    // A block restarts the watchdog's count, so the ticks below are counted from a known point.
    render (v, audio, 256);

    setNormalised (v.parameters.inputLowPass, 0.0f);
    // The old target of 20000 Hz must survive 11 ticks; an earlier change would mean the timer
    // steps in while blocks may still be on their way.
    for (int tick = 1; tick <= 11; ++tick)
    {
        v.timerCallback (1);
        ASSERT_NEAR (lowPassTarget (v), 20000.0f, 0.5f) << tick;
    }
    v.timerCallback (1);
    EXPECT_NEAR (lowPassTarget (v), 1000.0f, 0.5f);

    setNormalised (v.parameters.inputLowPass, 1.0f);
    // After the first application the wait is 41 ticks, so the second change shows up on tick 53
    // of the silence (12 + 41).
    for (int tick = 1; tick <= 40; ++tick)
    {
        v.timerCallback (1);
        ASSERT_NEAR (lowPassTarget (v), 1000.0f, 0.5f) << tick;
    }
    v.timerCallback (1);
    EXPECT_NEAR (lowPassTarget (v), 20000.0f, 0.5f);
}

TEST (VelmoraWatchdog, EveryBlockRestartsTheCount)
{
    Prepared p;
    auto& v = p.processor;
    setNormalised (v.parameters.inputLowPass, 0.0f);
    v.parametersChanged = false; // as if only the timer could apply it
    for (int tick = 0; tick < 30; ++tick)
    {
        v.timerCallback (1);
        // Blocks follow ticks 0, 5, 10 and so on up to 25, so at most 5 ticks pass in a row
        // without one. That stays below the 12 needed, although 30 ticks run in total, and the
        // cutoff must not move.
        if (tick % 5 == 0)
        {
            juce::AudioBuffer<float> silence (2, 64);
            silence.clear();
            render (v, silence, 64);
        }
    }
    EXPECT_NEAR (lowPassTarget (v), 20000.0f, 0.5f);
}

//==============================================================================
namespace
{
/** The model-change states seen block by block while "Decay" toggles, with the samples spent
    in the fade-out. */
struct SequenceTrace
{
    // Holds one entry per change of state, not one per block, so the length of each phase does not
    // affect the comparison with the expected list.
    std::vector<int> states;
    int fadeOutSamples = 0;
};

// Feeds silence until the sequence has come back to state 0 or maxBlocks have run. The state is
// sampled once per block after processing, so a state that lasted less than a block could go
// unseen; short blocks give the finer trace.
SequenceTrace traceSequence (VelmoraAudioProcessor& v, int block, int maxBlocks)
{
    SequenceTrace trace;
    juce::AudioBuffer<float> audio (2, block);
    for (int b = 0; b < maxBlocks; ++b)
    {
        audio.clear();
        render (v, audio, block);
        const auto s = v.modelChangeState.load();
        if (trace.states.empty() || trace.states.back() != s)
            trace.states.push_back (s);
        // Counts in whole blocks, which makes the result accurate to one block.
        if (s == 1)
            trace.fadeOutSamples += block;
        // A 0 recorded as the first state means that the change has not begun yet; only a 0 that
        // follows another state ends the trace.
        if (s == 0 && trace.states.size() > 1)
            break;
        // Blocks are rendered much faster than real time here, so without the pause all maxBlocks
        // could be used up before the load is done.
        if (s == 3)
            juce::Thread::sleep (1); // let the worker finish
    }
    return trace;
}
} // namespace

struct FadeCase
{
    bool reduceCpuLoad;
    double seconds;
};

class VelmoraModelChange : public ::testing::TestWithParam<FadeCase> {};

TEST_P (VelmoraModelChange, TogglingDecayRunsTheWholeSequenceWithItsFadeLength)
{
    const auto c = GetParam();
    Prepared p;
    auto& v = p.processor;
    // The flag selects the fade length, and the coefficients are recomputed right after it so that
    // the new length is in force before the change starts.
    v.reduceCpuLoad = c.reduceCpuLoad;
    v.updateSmoothingCoefficients();
    const auto slotBefore = v.engineSlot.load();

    // The decay setting goes with the engine slot, so the value is chosen to ask for the slot that
    // is not in use. The same expression triggers a model change in the tests further down.
    setNormalised (v.parameters.decay, slotBefore == 1 ? 0.0f : 1.0f);
    const auto trace = traceSequence (v, 64, 20000);

    // The full cycle passes through each state once and in order, with 1 as the fade-out and 3 as
    // the worker's load. Afterwards the other of the two slots, 0 or 1, is in use.
    EXPECT_EQ (trace.states, (std::vector<int> { 1, 2, 3, 4, 0 }));
    EXPECT_EQ (v.engineSlot.load(), 1 - slotBefore);
    // The fade-out ends within one block of its length.
    EXPECT_NEAR (trace.fadeOutSamples, c.seconds * rate, 64.0 + 1.0);
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraModelChange, ::testing::Values (FadeCase { false, 0.024 }, FadeCase { true, 0.35 }));

TEST (VelmoraModelChangeSequence, SelectingTheModelInUseDoesNothing)
{
    Prepared p;
    auto& v = p.processor;
    // Writes back the value the parameter already has, so the host notification takes place but
    // the choice stays the same.
    setNormalised (v.parameters.springType, v.parameters.springType->getValue());
    const auto trace = traceSequence (v, 64, 50);
    EXPECT_EQ (trace.states, (std::vector<int> { 0 }));
}

TEST (VelmoraModelChangeSequence, CompletesThroughTheWatchdogWithoutAudio)
{
    Prepared p;
    auto& v = p.processor;
    const auto slotBefore = v.engineSlot.load();
    setNormalised (v.parameters.decay, slotBefore == 1 ? 0.0f : 1.0f);

    // Bounded generously: under a sanitizer the worker's load takes seconds.
    for (int tick = 0; tick < 6000 && (v.engineSlot.load() == slotBefore || v.modelChangeState.load() != 0); ++tick)
    {
        // With no blocks at all, the timer callback alone has to carry every step of the sequence.
        // The pause gives the worker real time to load, and 6000 ticks of 5 ms allow it at least
        // 30 seconds.
        v.timerCallback (1);
        juce::Thread::sleep (5);
    }
    EXPECT_EQ (v.engineSlot.load(), 1 - slotBefore);
    EXPECT_EQ (v.modelChangeState.load(), 0);
}

// A change under way when the host resets is carried on, not dropped.
TEST (VelmoraModelChangeSequence, SurvivesAResetHalfWay)
{
    Prepared p;
    auto& v = p.processor;
    const auto slotBefore = v.engineSlot.load();
    setNormalised (v.parameters.decay, slotBefore == 1 ? 0.0f : 1.0f);
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    render (v, audio, 64);
    // The fade-out takes 1152 samples, so a single block of 64 leaves the sequence in its first
    // state, which is where the reset has to hit it.
    ASSERT_EQ (v.modelChangeState.load(), 1);
    v.reset();
    traceSequence (v, 64, 20000);
    EXPECT_EQ (v.engineSlot.load(), 1 - slotBefore);
    EXPECT_EQ (v.modelChangeState.load(), 0);
}

// Destroying the processor right after a load started stops the worker within its wait.
TEST (VelmoraAudioProcessor, DestroysCleanlyWithAModelLoadUnderWay)
{
    for (int i = 0; i < 3; ++i)
    {
        // Held by pointer so that the test decides when the destructor runs, and `v` must not be
        // used after the reset below.
        auto p = std::make_unique<Prepared>();
        auto& v = p->processor;
        setNormalised (v.parameters.decay, v.engineSlot.load() == 1 ? 0.0f : 1.0f);
        juce::AudioBuffer<float> audio (2, 64);
        // Runs until the sequence reaches the load state. No sleep here, unlike in the other
        // loops: the worker should still be busy when the processor is destroyed.
        for (int b = 0; b < 2000 && v.modelChangeState.load() < 3; ++b)
        {
            audio.clear();
            render (v, audio, 64);
        }
        p.reset();
    }
    // The test has nothing to compare; it passes when all three destructions return without a
    // crash or a hang.
    SUCCEED();
}

//==============================================================================
namespace
{
// Only moves the parameter and returns the index it settled on. The load follows later, in
// prepareToPlay or through the model-change sequence, so callers have to run one of them before
// they look at the new model. An index of getModelCount() selects "off".
int setModel (VelmoraAudioProcessor& v, int index)
{
    setNormalised (v.parameters.springType, v.parameters.springType->convertTo0to1 ((float) index));
    return v.parameters.springType->getIndex();
}

/** Feeds `audio` through and runs a started model change to its end. */
void renderThroughChange (VelmoraAudioProcessor& v, juce::AudioBuffer<float>& audio, int block)
{
    // Works like render but pauses during state 3. It does not check that the change finished:
    // with too short a buffer the sequence is still under way on return, so callers verify the
    // state or the model index.
    juce::MidiBuffer midi;
    for (int pos = 0; pos < audio.getNumSamples(); pos += block)
    {
        const auto n = std::min (block, audio.getNumSamples() - pos);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), pos, n);
        v.processBlock (view, midi);
        if (v.modelChangeState.load() == 3)
            juce::Thread::sleep (1); // the worker loads meanwhile
    }
}

using velmora::test::largestStep;

// Both channels carry the same tone, starting at phase 0. With the defaults one sample step is at
// most about 0.3 * 2π * 220 / 48000 = 0.0086, small enough for a click to stand out.
juce::AudioBuffer<float> sine (int n, float level = 0.3f, double hz = 220.0)
{
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        const auto v = level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    return b;
}

// Silences the dry path and the noise, so the output consists of the wet signal alone. It fits the
// `setup` argument of Prepared and can also be called inside a larger setup.
void setDryOnlyWet (VelmoraAudioProcessor& v)
{
    setNormalised (v.parameters.dry, 0.0f);
    setNormalised (v.parameters.noise, 0.0f);
}
} // namespace

// Every instance seeds its noise start, wobble and modulation at random, so two tracks do not
// add up the same hiss; a seed asked for explicitly makes two instances render alike.
struct SeedCase
{
    const char* name;
    bool hq;      // the wobble and modulation on a tone, no noise
    bool seeded;
};

std::ostream& operator<< (std::ostream& os, const SeedCase& c) { return os << c.name; }

class VelmoraSeeds : public ::testing::TestWithParam<SeedCase> {};

TEST_P (VelmoraSeeds, DefaultInstancesDifferAndSeededOnesMatch)
{
    const auto c = GetParam();
    // A seed set in the environment of the test run would make the unseeded instances alike. The
    // variable is removed before the processors are constructed and put back when the test ends.
    const ScopedEnvironment noSeedFromOutside (VelmoraAudioProcessor::randomSeedVariable, nullptr);
    VelmoraAudioProcessor a, b;
    // Prepared is not used because it always sets a seed, which is exactly what this test varies.
    for (auto* v : { &a, &b })
    {
        if (c.seeded)
            v->setRandomSeed (11);
        // Each row isolates one random source: with hq on the noise is off and a tone makes the
        // wobble audible, with hq off the noise plays alone over a silent input.
        setNormalised (v->parameters.hq, c.hq ? 1.0f : 0.0f);
        setNormalised (v->parameters.noise, c.hq ? 0.0f : 1.0f);
        v->setPlayConfigDetails (2, 2, rate, 256);
        v->prepareToPlay (rate, 256);
    }

    auto first = sine (24000, 0.3f);
    if (! c.hq)
        first.clear(); // the noise loop alone
    auto second = first;
    render (a, first, 256);
    render (b, second, 256);

    // Guards the seeded rows, where two silent outputs would match without proving anything.
    ASSERT_GT (first.getMagnitude (0, 24000), 1.0e-4f);
    const auto difference = std::max (maxAbsDifference (first, 0, second, 0), maxAbsDifference (first, 1, second, 1));
    if (c.seeded)
        EXPECT_EQ (difference, 0.0f);
    else
        EXPECT_GT (difference, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraSeeds, ::testing::Values (
    SeedCase { "NoiseStartAtRandom", false, false }, SeedCase { "NoiseStartSeeded", false, true },
    SeedCase { "WobbleAtRandom", true, false }, SeedCase { "WobbleSeeded", true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (VelmoraModelChangeSequence, TheModelGainFollowsTheModelLoaded)
{
    Prepared p;
    auto& v = p.processor;
    // The change has to start from another model, or the sequence would not run and the gain would
    // not need to follow.
    ASSERT_EQ (v.modelIndex.load(), 0);
    setModel (v, 8);
    traceSequence (v, 256, 20000);
    ASSERT_EQ (v.modelIndex.load(), 8);
    // The gain target is compared with the entry in the shared model table, so a new value in the
    // table needs no change here.
    EXPECT_FLOAT_EQ (v.modelGain.getTargetValue(), v.sharedData->getSpringModel (8).wetGain);
}

// After a change from model 0 to model 5 the output is what a fresh instance on model 5 gives.
TEST (VelmoraModelChangeSequence, EndsOnTheNewModelsResponse)
{
    Prepared changed (2, 2, 256, setDryOnlyWet);
    // Chooses the model before preparation, so this instance is built on model 5 directly and
    // never goes through a change.
    Prepared fresh (2, 2, 256, [] (VelmoraAudioProcessor& v) { setDryOnlyWet (v); setModel (v, 5); });
    setModel (changed.processor, 5);

    juce::AudioBuffer<float> silence (2, (int) rate);
    silence.clear();
    renderThroughChange (changed.processor, silence, 256);
    // One second of silence may not be enough for a slow load, so more is fed until the state is 0
    // again, with a limit so that a stuck change fails the assertion below and does not hang the
    // run.
    for (int b = 0; b < 30000 && changed.processor.modelChangeState.load() != 0; ++b)
    {
        juce::AudioBuffer<float> more (2, 256);
        more.clear();
        renderThroughChange (changed.processor, more, 256);
    }
    ASSERT_EQ (changed.processor.modelChangeState.load(), 0);
    ASSERT_EQ (changed.processor.modelIndex.load(), 5);
    // The fresh instance gets a second of silence too, so the start-up ramps of both have settled
    // before their responses are compared.
    silence.clear();
    render (fresh.processor, silence, 256);

    auto a = juce::AudioBuffer<float> (2, 24000);
    a.clear();
    // A single sample of 0.5 on both channels brings out the impulse response, which identifies
    // the loaded model.
    a.setSample (0, 10, 0.5f);
    a.setSample (1, 10, 0.5f);
    auto b = a;
    render (changed.processor, a, 256);
    render (fresh.processor, b, 256);
    const auto peak = b.getMagnitude (0, b.getNumSamples());
    EXPECT_GT (peak, 1.0e-3f);
    // The tolerance scales with the response: 1.0e-4 of its peak is 80 dB below it. The earlier
    // check on the peak keeps the bound from shrinking to nothing.
    EXPECT_LT (maxAbsDifference (a, 0, b, 0), 1.0e-4f * peak);
    EXPECT_LT (maxAbsDifference (a, 1, b, 1), 1.0e-4f * peak);
}

// A sine through a model change: no click. The bound: twice the largest sample step either
// model gives on its own (the new tank builds up from cleared histories, which can step more
// than its steady state), plus one step of the fade (1 / (0.024 fs) times the peak). A swap
// without the fades would step by about the wet peak, several times more.
TEST (VelmoraModelChangeSequence, ChangesModelsWithoutAClick)
{
    const auto steadyStep = [] (int model)
    {
        Prepared p (2, 2, 256, [model] (VelmoraAudioProcessor& v) { setDryOnlyWet (v); setModel (v, model); });
        auto audio = sine ((int) rate);
        render (p.processor, audio, 256);
        // The first 4800 samples, 100 ms, are left out because the sound is still building up.
        // largestStep takes an end position where getMagnitude takes a count, hence the
        // subtraction in the second call.
        return std::pair { largestStep (audio, 4800, audio.getNumSamples()), audio.getMagnitude (4800, audio.getNumSamples() - 4800) };
    };
    const auto [oldStep, oldPeak] = steadyStep (0);
    const auto [newStep, newPeak] = steadyStep (5);

    Prepared p (2, 2, 256, setDryOnlyWet);
    auto audio = sine (3 * (int) rate);
    // Both views lie in the one `audio` buffer, so the step search below also covers the joint
    // between them. The first half second plays the old model, and the remaining 2.5 seconds have
    // to hold the whole change.
    juce::AudioBuffer<float> first (audio.getArrayOfWritePointers(), 2, 0, (int) rate / 2);
    render (p.processor, first, 256);
    setModel (p.processor, 5);
    juce::AudioBuffer<float> rest (audio.getArrayOfWritePointers(), 2, (int) rate / 2, audio.getNumSamples() - (int) rate / 2);
    renderThroughChange (p.processor, rest, 256);
    // Without a completed change there would be no transition to judge, and the step check would
    // pass for the wrong reason.
    ASSERT_EQ (p.processor.modelIndex.load(), 5);

    const auto peak = std::max (oldPeak, newPeak);
    // At 48 kHz the fade takes 0.024 * 48000 = 1152 samples, so it adds at most about peak / 1152
    // per sample.
    const auto bound = std::max (oldStep, newStep) * 2.0f + peak / (0.024f * (float) rate);
    EXPECT_LT (largestStep (audio, 4800, audio.getNumSamples()), bound);
    // Checks the test itself: if the bound came near the peak, even a hard swap between the models
    // could stay under it.
    EXPECT_LT (bound, 0.5f * peak);
}

// Model 18 feeds the mean of both inputs to the tanks (one of them inverted), so swapping
// the inputs changes nothing.
// A host's own bypass mid-signal takes the 20 ms cross-fade of "Bypass" both ways, passes the
// input bit for bit in between and leaves "Bypass" as it was.
TEST (VelmoraAudioProcessor, TheHostsBypassCrossFadesBothWays)
{
    Prepared plain, tested;
    const auto input = sine (72000, 0.3f);
    auto reference = input;
    render (plain.processor, reference, 256);

    // The switch points are multiples of 256 (94 and 188 blocks), so each call lies entirely on
    // one side of a switch and the positions below are exact.
    constexpr int on = 24064, off = 48128, fade = 960; // block starts; 20 ms at 48 kHz
    auto audio = input;
    juce::MidiBuffer midi;
    for (int pos = 0; pos < audio.getNumSamples(); pos += 256)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, pos, std::min (256, audio.getNumSamples() - pos));
        if (pos >= on && pos < off)
            tested.processor.processBlockBypassed (block, midi);
        else
            tested.processor.processBlock (block, midi);
    }
    // The host's bypass uses its own entry point, so the user's parameter must still say that the
    // effect is on.
    EXPECT_EQ (tested.processor.parameters.bypass->getValue(), 1.0f);

    auto slice = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        // Copies the range from `from` up to but not including `to`, since maxAbsDifference has no
        // start position and compares from sample 0.
        juce::AudioBuffer<float> s (2, to - from);
        for (int ch = 0; ch < 2; ++ch)
            s.copyFrom (ch, 0, b, ch, from, to - from);
        return s;
    };
    EXPECT_EQ (maxAbsDifference (slice (audio, 0, on), 0, slice (reference, 0, on), 0), 0.0f);
    // The comparison starts one block after the 960 samples of the fade, at 25280, and demands the
    // exact input up to the point where the host switches back.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (maxAbsDifference (slice (audio, on + fade + 256, off), ch, slice (input, on + fade + 256, off), ch), 0.0f);
    // Once the second fade is over the output must differ from the input again, which shows that
    // the effect came back.
    EXPECT_GT (maxAbsDifference (slice (audio, off + fade + 256, 72000), 0, slice (input, off + fade + 256, 72000), 0), 0.01f);

    // each sample moves at most as far as the processed and dry signals do, plus one fade step
    const auto allowed = largestStep (reference, 0, 72000) + largestStep (input, 0, 72000)
                       + (reference.getMagnitude (0, 72000) + input.getMagnitude (0, 72000)) / (float) fade;
    // The window reaches from one block before the switch to one block after the end of the fade,
    // so both edges of the fade are searched as well as its middle.
    EXPECT_LE (largestStep (audio, on - 256, on + fade + 256), allowed);
    EXPECT_LE (largestStep (audio, off - 256, off + fade + 256), allowed);
}

TEST (VelmoraAudioProcessor, StereoSumModelFeedsTheMeanOfBothInputs)
{
    const auto run = [] (bool swapped)
    {
        // The dry path would carry left and right separately and reveal the swap, so it is turned
        // down.
        Prepared p (2, 2, 256, [] (VelmoraAudioProcessor& v) { setNormalised (v.parameters.dry, 0.0f); setModel (v, 18); });
        auto audio = testSignal (2, 8192);
        if (swapped)
        {
            // The copy is needed because the first copyFrom overwrites the left channel, which the
            // second one still has to read.
            juce::AudioBuffer<float> copy (audio);
            audio.copyFrom (0, 0, copy, 1, 0, 8192);
            audio.copyFrom (1, 0, copy, 0, 0, 8192);
        }
        render (p.processor, audio, 256);
        return audio;
    };
    const auto a = run (false);
    const auto b = run (true);
    EXPECT_EQ (maxAbsDifference (a, 0, b, 0), 0.0f);
    EXPECT_EQ (maxAbsDifference (a, 1, b, 1), 0.0f);
    EXPECT_GT (a.getMagnitude (0, 8192), 0.01f);
}

struct OffSetting
{
    // Compared with the parameters' display names. A name that matches none changes nothing, so
    // the run would equal the plain one whatever the stage does; keep the spelling exact.
    const char* name;
    float normalised;
};

std::ostream& operator<< (std::ostream& os, const OffSetting& s) { return os << s.name; }

class VelmoraWithoutModel : public ::testing::TestWithParam<OffSetting> {};

// With "Spring Type" off, Wet 1 and Dry 0, the stages that run only with a model change nothing.
TEST_P (VelmoraWithoutModel, LeavesTheModelStagesOut)
{
    const auto s = GetParam();
    // A null setting gives the plain reference run; otherwise the one named parameter is moved on
    // top of the same base settings.
    const auto run = [] (const OffSetting* setting)
    {
        Prepared p (2, 2, 256, [setting] (VelmoraAudioProcessor& v) {
            // The index one past the last model is the "off" entry. It is set before preparation,
            // so both runs start without a model.
            setModel (v, v.getModelCount());
            setNormalised (v.parameters.wet, v.parameters.wet->convertTo0to1 (1.0f));
            setNormalised (v.parameters.dry, 0.0f);
            if (setting != nullptr)
                for (auto* param : v.parameters.inMemberOrder())
                    if (param->getName (100) == setting->name)
                        setNormalised (param, setting->normalised);
        });
        auto audio = testSignal (2, 8192);
        render (p.processor, audio, 256);
        return audio;
    };
    const auto plain = run (nullptr);
    const auto changed = run (&s);
    EXPECT_EQ (maxAbsDifference (plain, 0, changed, 0), 0.0f);
    EXPECT_EQ (maxAbsDifference (plain, 1, changed, 1), 0.0f);
    EXPECT_GT (plain.getMagnitude (0, 8192), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraWithoutModel, ::testing::Values (
    OffSetting { "Compress", 1.0f }, OffSetting { "Noise", 1.0f }, OffSetting { "HQ", 1.0f },
    OffSetting { "Stereo Width", 1.0f }, OffSetting { "Pre-Delay", 1.0f }, OffSetting { "Emphasis", 1.0f },
    OffSetting { "Phase Invert", 1.0f }),
    [] (const auto& info) { return juce::String (info.param.name).removeCharacters (" -").toStdString(); });

//==============================================================================
TEST (VelmoraWatchdog, LeavesAnUnchangedResponseAlone)
{
    Prepared p;
    auto& v = p.processor;
    auto& engine = v.springEngines[v.engineSlot.load()];
    // The start time of the last load serves as a marker: as long as it stays the same, no new
    // load has begun.
    const auto loadStart = engine.loadStartMs.load();
    // The timer applies parameters on ticks 12, 53 and 94, so a hundred ticks give it three
    // occasions to reload by mistake.
    for (int tick = 0; tick < 100; ++tick)
        v.timerCallback (1);
    EXPECT_EQ (engine.loadStartMs.load(), loadStart);
    EXPECT_EQ (engine.loadState.load(), -1);
}

// An edit while no audio runs is rebuilt on the watchdog's tick; when audio resumes the wet
// signal fades in from silence rather than the dry signal standing in for it.
TEST (VelmoraWatchdog, RebuildsAnEditedResponseAndFadesItInOnResume)
{
    Prepared p (2, 2, 256, setDryOnlyWet);
    auto& v = p.processor;
    auto warm = sine (4800);
    render (v, warm, 256);
    auto& engine = v.springEngines[v.engineSlot.load()];
    const auto loadStart = engine.loadStartMs.load();

    setNormalised (v.parameters.irPitch, 0.75f);
    // Twelve ticks are just enough for the first application after the last block; one fewer would
    // leave the edit waiting.
    for (int tick = 0; tick < 12; ++tick)
        v.timerCallback (1);
    EXPECT_NE (engine.loadStartMs.load(), loadStart);
    EXPECT_EQ (engine.editValues[1].load(), 0.75f);
    // A disarmed countdown shows that the edit is fully dealt with and no second reload is waiting
    // for the next blocks.
    EXPECT_EQ (engine.reloadCountdown.load(), kestrel::ConvolverEngine::disarmed);

    auto resumed = sine (4800);
    render (v, resumed, 256);
    // The first 8 samples must stay below a fifth of the level reached in the second half of the
    // buffer (samples 2400 to 4799). The check after it makes sure that this level is a real
    // signal.
    EXPECT_LT (resumed.getMagnitude (0, 8), 0.2f * resumed.getMagnitude (2400, 2400));
    EXPECT_GT (resumed.getMagnitude (2400, 2400), 0.01f);
}

// A change made while no audio runs, followed by a host reset, is loaded when audio resumes.
TEST (VelmoraModelChangeSequence, AChangeMadeWhileStoppedSurvivesAReset)
{
    Prepared p;
    auto& v = p.processor;
    // No block runs between the choice and the reset, so the reset meets a change that is
    // requested but not yet begun, unlike the test that resets during the fade-out.
    setModel (v, 3);
    v.reset();
    traceSequence (v, 256, 20000);
    EXPECT_EQ (v.modelIndex.load(), 3);
    EXPECT_EQ (v.builtModelIndex.load(), 3);
    EXPECT_TRUE (v.springEngines[v.engineSlot.load()].loaded.load());
}

// The response keeps its length in seconds at every host rate.
TEST (VelmoraAudioProcessor, ARateChangeRebuildsTheSpringEnginesAtTheNewRate)
{
    VelmoraAudioProcessor v;
    std::vector<double> seconds;
    // The same instance is prepared three times in a row, so each pass after the first has to
    // replace engines built for another rate.
    for (const auto fs : { 44100.0, 48000.0, 96000.0 })
    {
        v.setPlayConfigDetails (2, 2, fs, 256);
        v.prepareToPlay (fs, 256);
        auto& engine = v.springEngines[v.engineSlot.load()];
        EXPECT_EQ (engine.sampleRate.load(), fs);
        seconds.push_back (engine.preparedSeconds.load());
    }
    // All lengths are held against the 96 kHz one, within a millisecond. A response kept at a
    // fixed number of samples would be about twice as long at 48 kHz and fail clearly.
    EXPECT_NEAR (seconds[0], seconds[2], 1.0e-3);
    EXPECT_NEAR (seconds[1], seconds[2], 1.0e-3);
}

TEST (VelmoraAudioProcessor, ARebuildThatThrowsLeavesTheNextOneFree)
{
    Prepared p;
    auto& v = p.processor;
    // Takes the next model and wraps at the end, so the rebuild has a different model to load and
    // the index never lands on "off".
    const auto m = (v.modelIndex.load() + 1) % v.getModelCount();
    {
        // The inner scope ends the forced failure before the second attempt, which needs to
        // allocate normally.
        const velmora::test::NextAllocationFails heapExhausted;
        EXPECT_THROW (v.rebuildEngines (m), std::bad_alloc);
    }
    // The first attempt left by an exception, so this one succeeds only if whatever the rebuild
    // had claimed was released on the way out. The busy flag is checked at the end for the same
    // reason.
    ASSERT_TRUE (v.tryRebuildEngines (m));
    EXPECT_EQ (v.builtModelIndex.load(), m);
    EXPECT_TRUE (v.springEngines[v.engineSlot.load()].loaded.load());
    EXPECT_FALSE (v.springEngines[v.engineSlot.load()].busy.load());
}

// The model switched off by a load that ended while the host was stopped: the prepare that
// follows empties the engines itself, and the first blocks build and destroy nothing.
TEST (VelmoraAudioProcessor, APrepareAfterAModelWasSwitchedOffLeavesTheFirstBlocksNothingToDo)
{
    Prepared p;
    auto& v = p.processor;
    setModel (v, v.getModelCount());
    // Sets by hand what a finished load would have left behind, so that the preparation meets this
    // state without running the whole sequence.
    v.modelIndex = v.getModelCount();
    v.rebuildEngines (v.getModelCount()); // as the model loader does
    v.prepareToPlay (rate, 256);
    // A flag still raised here would leave the work to the audio thread, where the counter below
    // would catch it.
    EXPECT_FALSE (v.springEngines[0].recreateConvolvers.load());
    EXPECT_FALSE (v.springEngines[1].recreateConvolvers.load());

    auto audio = testSignal (2, 256 * 8);
    // Created after the test signal, whose buffer allocates, and before the very first block,
    // because the first blocks are the ones in question.
    const velmora::test::RealtimeViolationCounter counter;
    render (v, audio, 256);
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.deallocations(), 0);
    EXPECT_EQ (counter.threadStarts(), 0);
}

struct TailSize
{
    // `size` is what is asked for and `minimumTail` what both engines should use: zero and
    // negative requests turn into 8192, the others pass through unchanged.
    int size, minimumTail;
};

class VelmoraTailBlockSize : public ::testing::TestWithParam<TailSize> {};

TEST_P (VelmoraTailBlockSize, SetsTheEnginesMinimumTail)
{
    const auto t = GetParam();
    VelmoraAudioProcessor v;
    v.setTailBlockSize (t.size);
    // The processor keeps the request as given, even 0 or -4; the substitution shows only in the
    // engines.
    EXPECT_EQ (v.tailBlockSize.load(), t.size);
    EXPECT_EQ (v.springEngines[0].minimumTailBlockSize.load(), t.minimumTail);
    EXPECT_EQ (v.springEngines[1].minimumTailBlockSize.load(), t.minimumTail);
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraTailBlockSize, ::testing::Values (TailSize { 0, 8192 }, TailSize { -4, 8192 },
                                                                          TailSize { 1024, 1024 }, TailSize { 8192, 8192 }));

// With the host stopped, a new tail size reaches the model in use exactly once: through the
// watchdog's steps, the next preparation or a host-state rebuild, whichever comes first. The
// size in use reloads nothing. Each row ends with the host playing, where a reload would be a
// wet gap.
enum class TailRequestWay
{
    watchdog,
    nextPrepare,
    offAndBackBeforeAStep, // a size chosen while "off" is selected, then the model again
    hostStateOfAnotherModel,
    hostStateOfTheSameModel,
    theSizeInUse
};

struct StoppedTailChange
{
    const char* name;
    TailRequestWay way;
};

class VelmoraTailSizeWhileStopped : public ::testing::TestWithParam<StoppedTailChange> {};

TEST_P (VelmoraTailSizeWhileStopped, ReachesTheModelOnceAndOnlyWhenNew)
{
    Prepared p;
    auto& v = p.processor;
    const auto model = v.modelIndex.load();
    ASSERT_LT (model, v.getModelCount());
    const auto sizeInUse = (int) v.springEngines[1].leftConvolver->getTailBlockSize();
    // The new size has to differ from the present one, or the rows that expect a reload would pass
    // without any.
    ASSERT_NE (sizeInUse, 1024);

    // Produces a genuine host state by saving it from a second processor set to model `m`, then
    // loads it into `v` as a host would when restoring a session.
    const auto hostStateOf = [&v] (int m)
    {
        VelmoraAudioProcessor other;
        setModel (other, m);
        juce::MemoryBlock block;
        other.getStateInformation (block);
        v.setStateInformation (block.getData(), (int) block.getSize());
    };

    auto expectedSize = 1024;
    auto expectedModel = model;
    switch (GetParam().way)
    {
        case TailRequestWay::watchdog:
        {
            v.setTailBlockSize (1024);
            // until the sequence has run and the worker's load is over (bounded generously:
            // under a sanitizer the load takes seconds)
            bool started = false;
            for (int tick = 0; tick < 6000; ++tick)
            {
                v.timerCallback (1);
                // The state is 0 before the sequence starts as well as after it ends, so the loop
                // has to see it leave 0 first. It then also waits for the worker thread, which can
                // still be running when the state is back at 0.
                started = started || v.modelChangeState.load() != 0;
                if (started && v.modelChangeState.load() == 0 && ! v.workerThread.isThreadRunning())
                    break;
                juce::Thread::sleep (5);
            }
            break;
        }
        case TailRequestWay::nextPrepare:
            v.setTailBlockSize (1024);
            v.prepareToPlay (rate, 256);
            break;
        case TailRequestWay::offAndBackBeforeAStep:
            // The size arrives while "off" is selected and the old model returns before anything
            // is processed, so the model choice looks unchanged at the end. The new size must
            // reach the engines all the same.
            setModel (v, v.getModelCount());
            v.setTailBlockSize (1024);
            setModel (v, model);
            v.prepareToPlay (rate, 256);
            break;
        case TailRequestWay::hostStateOfAnotherModel:
            // The remainder keeps the index among the real models, so the restored state does not
            // select "off".
            expectedModel = (model + 3) % v.getModelCount();
            v.setTailBlockSize (1024);
            hostStateOf (expectedModel);
            break;
        case TailRequestWay::hostStateOfTheSameModel:
            v.setTailBlockSize (1024);
            hostStateOf (model);
            break;
        case TailRequestWay::theSizeInUse:
            // Repeats the size already requested, so the engines must keep the convolvers they
            // have.
            v.setTailBlockSize (v.tailBlockSize.load());
            expectedSize = sizeInUse;
            break;
    }

    // Both engines are checked, not just the one in use, because a later decay change switches to
    // the other.
    for (auto& engine : v.springEngines)
        EXPECT_EQ ((int) engine.leftConvolver->getTailBlockSize(), expectedSize);
    EXPECT_EQ (v.modelIndex.load(), expectedModel);
    EXPECT_EQ (v.modelChangeState.load(), 0);

    auto audio = testSignal (2, 256);
    for (int block = 0; block < 40; ++block)
    {
        // A size that was applied but still marked as pending would start a model change in one of
        // these blocks. Checking the state after each of them gives the number of the first one
        // affected.
        render (v, audio, 256);
        ASSERT_EQ (v.modelChangeState.load(), 0) << "a model change began at block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraTailSizeWhileStopped,
                          ::testing::Values (StoppedTailChange { "Watchdog", TailRequestWay::watchdog },
                                             StoppedTailChange { "NextPrepare", TailRequestWay::nextPrepare },
                                             StoppedTailChange { "OffAndBackBeforeAStep", TailRequestWay::offAndBackBeforeAStep },
                                             StoppedTailChange { "HostStateOfAnotherModel", TailRequestWay::hostStateOfAnotherModel },
                                             StoppedTailChange { "HostStateOfTheSameModel", TailRequestWay::hostStateOfTheSameModel },
                                             StoppedTailChange { "TheSizeInUse", TailRequestWay::theSizeInUse }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (VelmoraAudioProcessor, ACaseSoundIsMixedInAndEndsByItself)
{
    Prepared p (2, 2, 256, setDryOnlyWet);
    auto& v = p.processor;
    // Silence goes in before and during the sound, so whatever comes out after the click is the
    // case sound and not a leftover of the input.
    juce::AudioBuffer<float> quiet (2, 4800);
    quiet.clear();
    render (v, quiet, 256);
    v.playCaseSound();
    juce::AudioBuffer<float> knock (2, 4800);
    knock.clear();
    render (v, knock, 256);
    EXPECT_GT (knock.getMagnitude (0, 4800), 1.0e-3f);
    EXPECT_TRUE (allFinite (knock));
    // One more second of blocks lets the sound run out; the flag must drop without anyone stopping
    // it.
    juce::AudioBuffer<float> after (2, (int) rate);
    after.clear();
    render (v, after, 256);
    EXPECT_FALSE (v.knockPlaying.load());
}

// Clicks ('c') and blocks ('b'): each click asks for the next of the six sounds, also when
// no block has run since the last one.
struct KnockCase
{
    const char* name;
    const char* events;
    // The index expected after the last event. Counting starts at 0 and a click moves on by one,
    // so n clicks give n modulo 6: five give 5 and six give 0.
    int soundPlaying;
};

std::ostream& operator<< (std::ostream& os, const KnockCase& k) { return os << k.name; }

class VelmoraCaseSounds : public ::testing::TestWithParam<KnockCase> {};

TEST_P (VelmoraCaseSounds, EachClickTakesTheNextSound)
{
    Prepared p;
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    // Walks the string up to its terminating zero. Several clicks in a row model a user who clicks
    // faster than blocks arrive, and each of them still has to count.
    for (const auto* e = GetParam().events; *e != 0; ++e)
    {
        if (*e == 'c')
            p.processor.playCaseSound();
        else
        {
            block.clear();
            p.processor.processBlock (block, midi);
        }
    }
    EXPECT_EQ (p.processor.knockIndex, GetParam().soundPlaying);
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraCaseSounds, ::testing::Values (
    KnockCase { "OneClick", "cb", 1 }, KnockCase { "TwoClicksBeforeABlock", "ccb", 2 },
    KnockCase { "ThreeClicksWithoutAudio", "bcccb", 3 }, KnockCase { "SixClicksWrap", "cbcbcbcbcbcb", 0 },
    KnockCase { "FiveClicksAtOnce", "cccccb", 5 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Clicks on one thread while blocks run on another: for the thread sanitizer.
TEST (VelmoraAudioProcessor, CaseSoundClicksWhileAudioRuns)
{
    Prepared p;
    auto& v = p.processor;
    std::atomic<bool> done { false };
    std::thread clicks ([&v, &done] {
        // The loop ends after 200 clicks or as soon as the audio side is done, so the join below
        // cannot wait for long.
        for (int i = 0; i < 200 && ! done.load(); ++i)
        {
            v.playCaseSound();
            std::this_thread::yield();
        }
    });
    bool finite = true;
    for (int b = 0; b < 200; ++b)
    {
        auto audio = testSignal (2, 256, 0.1f, b);
        render (v, audio, 256);
        // The result is collected and checked after the join. An ASSERT inside the loop would
        // return from the test with the thread still joinable, and destroying such a std::thread
        // terminates the program.
        finite = finite && allFinite (audio);
    }
    done = true;
    clicks.join();
    EXPECT_TRUE (finite);
}

// Automation from another thread while blocks run and models change: for the thread
// sanitizer; the output stays finite.
TEST (VelmoraAudioProcessor, AutomationFromAnotherThreadDuringModelChanges)
{
    Prepared p;
    auto& v = p.processor;
    std::atomic<bool> done { false };
    std::thread automation ([&v, &done] {
        // The generator belongs to this thread alone and has a fixed seed, so the order of the
        // changes repeats from run to run while their timing against the blocks does not.
        juce::Random random (3);
        const auto& table = v.parameters.inMemberOrder();
        for (int i = 0; i < 400 && ! done.load(); ++i)
        {
            auto* param = table[(size_t) random.nextInt ((int) table.size())];
            // A bypassed processor passes its input through, and the finite check would then say
            // nothing about the effect.
            if (param == v.parameters.bypass)
                continue;
            param->setValueNotifyingHost (random.nextFloat());
            // Now and then the model changes too, with "off" among the choices because the upper
            // limit of nextInt is exclusive. Several of these can fall into a change that is still
            // running.
            if (i % 40 == 0)
                setModel (v, random.nextInt (v.getModelCount() + 1));
            juce::Thread::sleep (1);
        }
    });
    bool finite = true;
    for (int b = 0; b < 600; ++b)
    {
        auto audio = testSignal (2, 256, 0.5f, b);
        render (v, audio, 256);
        finite = finite && allFinite (audio);
    }
    // The flag goes up before the join, so the automation stops at its next pass instead of
    // finishing all 400. `done` and `v` outlive the thread because the join comes before the end
    // of the test.
    done = true;
    automation.join();
    EXPECT_TRUE (finite);
}
