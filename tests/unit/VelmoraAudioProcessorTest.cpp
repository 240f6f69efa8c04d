#include "core/VelmoraAudioProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr double rate = 48000.0;

void setNormalised (juce::RangedAudioParameter* p, float v) { p->setValueNotifyingHost (v); }

float lowPassTarget (VelmoraAudioProcessor& v) { return v.inputLowPass.cutoffRamp.getTargetValue(); }

/** Seeded noise with a little tone, the same for every run. */
juce::AudioBuffer<float> testSignal (int channels, int n, float level = 0.5f, int seed = 7)
{
    juce::AudioBuffer<float> b (channels, n);
    juce::Random random (seed);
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
        const auto n = std::min (block, audio.getNumSamples() - pos);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), pos, n);
        processor.processBlock (view, midi);
    }
}

struct Prepared
{
    explicit Prepared (int ins = 2, int outs = 2, int block = 256, std::function<void (VelmoraAudioProcessor&)> setup = {})
    {
        processor.setPlayConfigDetails (ins, outs, rate, block);
        if (setup)
            setup (processor);
        processor.prepareToPlay (rate, block);
    }
    VelmoraAudioProcessor processor;
};

float maxAbsDifference (const juce::AudioBuffer<float>& a, int chA, const juce::AudioBuffer<float>& b, int chB)
{
    float worst = 0.0f;
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        worst = std::max (worst, std::abs (a.getSample (chA, i) - b.getSample (chB, i)));
    return worst;
}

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
    EXPECT_EQ (processor.springTypeChoices.size(), 31);
    EXPECT_EQ (processor.springTypeChoices[30], "off");
}

TEST (VelmoraAudioProcessor, BlockCounterRunsOneToAHundredAndWraps)
{
    Prepared p;
    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer midi;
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

std::ostream& operator<< (std::ostream& os, const ChannelLayout& l) { return os << l.name; }

class VelmoraLayouts : public ::testing::TestWithParam<ChannelLayout> {};

// A mono host block goes through the stereo chain with the input on both channels: mono out
// gets the processed left, stereo out both processed channels.
TEST_P (VelmoraLayouts, MonoInputRunsTheStereoChainOnTheInputTwice)
{
    const auto l = GetParam();
    Prepared reference (2, 2);
    Prepared tested (l.ins, l.outs);

    const auto mono = testSignal (1, 4096);
    juce::AudioBuffer<float> stereoIn (2, 4096);
    stereoIn.copyFrom (0, 0, mono, 0, 0, 4096);
    stereoIn.copyFrom (1, 0, mono, 0, 0, 4096);
    render (reference.processor, stereoIn, 256);

    juce::AudioBuffer<float> hostBuffer (std::max (l.ins, l.outs), 4096);
    hostBuffer.clear();
    hostBuffer.copyFrom (0, 0, mono, 0, 0, 4096);
    render (tested.processor, hostBuffer, 256);

    EXPECT_EQ (maxAbsDifference (hostBuffer, 0, stereoIn, 0), 0.0f);
    if (l.outs == 2)
    {
        EXPECT_EQ (maxAbsDifference (hostBuffer, 1, stereoIn, 1), 0.0f);
    }
    EXPECT_GT (stereoIn.getMagnitude (0, 4096), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraLayouts, ::testing::Values (ChannelLayout { "MonoToMono", 1, 1 },
                                                                    ChannelLayout { "MonoToStereo", 1, 2 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Announced 256, sent 4096 in one call: the same as 16 calls of 256, nothing overflows.
TEST (VelmoraAudioProcessor, BlocksLongerThanAnnouncedAreProcessedInPieces)
{
    for (const auto ins : { 1, 2 })
    {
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

TEST (VelmoraAudioProcessor, TwentyDecibelsInNeverLeaveAboveFifteenDecibels)
{
    Prepared p (2, 2, 256, [] (VelmoraAudioProcessor& v) {
        setNormalised (v.parameters.input, 1.0f);
        setNormalised (v.parameters.dry, 1.0f);
        setNormalised (v.parameters.wet, 1.0f);
    });
    auto audio = testSignal (2, 8192, 10.0f);
    render (p.processor, audio, 256);
    EXPECT_LE (audio.getMagnitude (0, 8192), 5.623413f);
    EXPECT_GT (audio.getMagnitude (0, 8192), 5.6f); // the clamp is what limits it
}

TEST (VelmoraAudioProcessor, OutputStaysFiniteOnExtremeInput)
{
    Prepared p (2, 2, 256, [] (VelmoraAudioProcessor& v) { setNormalised (v.parameters.drive, 1.0f); });
    juce::AudioBuffer<float> audio (2, 4096);
    for (int i = 0; i < 4096; ++i)
    {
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
    auto warm = testSignal (2, 2048, 0.5f, 1);
    render (p.processor, warm, 256);

    setNormalised (p.processor.parameters.bypass, 0.0f);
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
        Prepared p (ins, 2, 512, [] (VelmoraAudioProcessor& v) {
            setNormalised (v.parameters.hq, 1.0f);
            setNormalised (v.parameters.stereoWidth, 1.0f);
            setNormalised (v.parameters.noise, 0.5f);
        });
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
            setNormalised (v.parameters.dry, 0.0f);
            setNormalised (v.parameters.phaseInvert, invert ? 1.0f : 0.0f);
        });
        auto audio = testSignal (2, 4096);
        render (p.processor, audio, 256);
        return audio;
    };
    const auto plain = run (false);
    auto inverted = run (true);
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
            setNormalised (v.parameters.wet, 0.0f);
            setNormalised (v.parameters.bassGain, 1.0f);
            setNormalised (v.parameters.eqMode, before ? 1.0f : 0.0f);
        });
        auto audio = testSignal (2, 8192);
        render (p.processor, audio, 256);
        return std::pair { audio, p.processor.parameters.dry->get() };
    };
    const auto input = testSignal (2, 8192);

    auto [before, dryGain] = run (true);
    auto expected = input;
    expected.applyGain (dryGain);
    EXPECT_LT (maxAbsDifference (before, 0, expected, 0), 1.0e-6f);

    auto [after, unused] = run (false);
    EXPECT_GT (maxAbsDifference (after, 0, expected, 0), 0.05f);
}

//==============================================================================
struct Reach
{
    const char* name;
    float normalised;
    std::function<bool (VelmoraAudioProcessor&)> arrived;
};

std::ostream& operator<< (std::ostream& os, const Reach& r) { return os << r.name; }

class VelmoraParameterReach : public ::testing::TestWithParam<Reach> {};

// A value set by the host reaches its DSP object at the next block.
TEST_P (VelmoraParameterReach, AtTheNextBlock)
{
    const auto r = GetParam();
    Prepared p;
    ASSERT_FALSE (r.arrived (p.processor));
    juce::RangedAudioParameter* param = nullptr;
    for (auto* candidate : p.processor.parameters.inMemberOrder())
        if (candidate->getName (100) == r.name)
            param = candidate;
    ASSERT_NE (param, nullptr);
    setNormalised (param, r.normalised);
    auto audio = testSignal (2, 256);
    render (p.processor, audio, 256);
    EXPECT_TRUE (r.arrived (p.processor));
}

INSTANTIATE_TEST_SUITE_P (Table, VelmoraParameterReach, ::testing::Values (
    Reach { "Input LP", 0.0f, [] (VelmoraAudioProcessor& v) { return std::abs (lowPassTarget (v) - 1000.0f) < 0.5f; } },
    Reach { "Input HP", 1.0f, [] (VelmoraAudioProcessor& v) { return std::abs (v.inputHighPass.cutoffRamp.getTargetValue() - 500.0f) < 0.01f; } },
    Reach { "Emphasis", 1.0f, [] (VelmoraAudioProcessor& v) { return std::abs (v.emphasisFilter.gainValue - 12.0412) < 1.0e-3; } },
    Reach { "Stereo Width", 1.0f, [] (VelmoraAudioProcessor& v) { return v.width.getTargetValue() == 1.0f && v.widthMix.getTargetValue() == 1.0f; } },
    Reach { "Noise", 1.0f, [] (VelmoraAudioProcessor& v) { return v.noiseGain.getTargetValue() == 1.0f; } },
    Reach { "Bypass", 0.0f, [] (VelmoraAudioProcessor& v) { return v.bypassed; } }),
    [] (const auto& info) { return juce::String (info.param.name).removeCharacters (" ").toStdString(); });

//==============================================================================
// With no blocks arriving, timer 1 applies a change on its 12th tick, then every 41 ticks.
TEST (VelmoraWatchdog, AppliesChangesOnTheTwelfthTickWithoutAudio)
{
    Prepared p;
    auto& v = p.processor;
    auto audio = testSignal (2, 256);
    render (v, audio, 256);

    setNormalised (v.parameters.inputLowPass, 0.0f);
    for (int tick = 1; tick <= 11; ++tick)
    {
        v.timerCallback (1);
        ASSERT_NEAR (lowPassTarget (v), 20000.0f, 0.5f) << tick;
    }
    v.timerCallback (1);
    EXPECT_NEAR (lowPassTarget (v), 1000.0f, 0.5f);

    setNormalised (v.parameters.inputLowPass, 1.0f);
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
    std::vector<int> states;
    int fadeOutSamples = 0;
};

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
        if (s == 1)
            trace.fadeOutSamples += block;
        if (s == 0 && trace.states.size() > 1)
            break;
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
    v.reduceCpuLoad = c.reduceCpuLoad;
    v.updateSmoothingCoefficients();
    const auto slotBefore = v.engineSlot.load();

    setNormalised (v.parameters.decay, slotBefore == 1 ? 0.0f : 1.0f);
    const auto trace = traceSequence (v, 64, 20000);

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

    for (int tick = 0; tick < 200 && (v.engineSlot.load() == slotBefore || v.modelChangeState.load() != 0); ++tick)
    {
        v.timerCallback (1);
        juce::Thread::sleep (2);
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
        auto p = std::make_unique<Prepared>();
        auto& v = p->processor;
        setNormalised (v.parameters.decay, v.engineSlot.load() == 1 ? 0.0f : 1.0f);
        juce::AudioBuffer<float> audio (2, 64);
        for (int b = 0; b < 2000 && v.modelChangeState.load() < 3; ++b)
        {
            audio.clear();
            render (v, audio, 64);
        }
        p.reset();
    }
    SUCCEED();
}
