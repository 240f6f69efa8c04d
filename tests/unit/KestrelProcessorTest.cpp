/*
 * Drives the processor base class through a minimal subclass that adds a plain gain as its effect.
 * One part checks what holds right after construction: bus layouts, answers to the host, ramps at
 * rest. The other follows the bypass cross-fade, where prepareToPlay has to run first because it
 * sizes the dry buffer and sets the ramp lengths. After that setBypassed starts the ramps, and
 * successive processBlock calls advance them until bypassFadeComplete turns true. The tests read
 * and set the base's public members directly, so renaming or hiding one breaks them.
 */
#include "core/KestrelProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
// The smallest processor over the base: bypass cross-fade on a copy of the input.
class BareProcessor : public KestrelProcessor
{
public:
    // Both buses are stereo and enabled from the start, and processBlock relies on that when it
    // addresses channels 0 and 1 without checking the count.
    BareProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
    }

    void prepareToPlay (double rate, int size) override
    {
        sampleRate = rate;
        blockSize = size;
        // processBlock copies whole blocks into dryBuffer, so size must be at least the largest
        // block passed later.
        resizeInternalBuffers (size);
        // Replaces the ramp lengths set at construction with 20 ms at the given rate, for example
        // 960 samples at 48000 Hz.
        kestrel::prepareFadeRamps ({ &processedFadeIn, &dryFadeIn, &processedFadeOut, &dryFadeOut }, rate, 20.0);
    }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const auto n = buffer.getNumSamples();
        // Once the fade into bypass has ended, the buffer already holds the input, so returning
        // untouched gives a bit-exact pass-through.
        if (bypassFadeComplete)
            return;
        // The copy must come before the gain: applyGain overwrites the buffer in place, and the
        // cross-fade still needs the unprocessed input as its dry side.
        for (int ch = 0; ch < 2; ++ch)
            dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);
        buffer.applyGain (processedGain);
        applyBypassCrossFade (buffer, n);
    }
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    float processedGain = -0.5f; // tells the processed signal from the dry one
};

// A stereo sine whose phase runs on from block to block through offset: sine (64, 64) starts at
// sin (3.2), one step after the sin (3.15) that ends sine (64, 0). The right channel is half the
// left, so mixing up the channels would show.
juce::AudioBuffer<float> sine (int n, int offset = 0)
{
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        const auto v = (float) std::sin (0.05 * (i + offset));
        b.setSample (0, i, v);
        b.setSample (1, i, 0.5f * v);
    }
    return b;
}

// One row of the layout table: channel counts and the expected answer. Zero ins stands for a
// layout without an input bus, not for a disabled one.
struct Layout
{
    int ins, outs;
    bool supported;
};

class KestrelProcessorLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P (KestrelProcessorLayouts, AcceptsMonoOrStereoInToTheRightOutputs)
{
    const auto p = GetParam();
    BareProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    // With zero ins the array stays empty, which is how the rows without an input are expressed.
    if (p.ins > 0)
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (p.ins));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (p.outs));
    EXPECT_EQ (processor.isBusesLayoutSupported (layout), p.supported);
}

// Mono or stereo may go to the same width and mono may widen to stereo. Narrowing 2 to 1, a third
// channel on either side and a missing input are refused.
INSTANTIATE_TEST_SUITE_P (Table, KestrelProcessorLayouts, ::testing::Values (
    Layout { 1, 1, true }, Layout { 1, 2, true }, Layout { 2, 2, true },
    Layout { 2, 1, false }, Layout { 2, 3, false }, Layout { 1, 3, false },
    Layout { 0, 2, false }, Layout { 0, 1, false }, Layout { 3, 3, false }));
} // namespace

TEST (KestrelProcessor, AnswersTheHostsFixedQuestions)
{
    BareProcessor processor;
    EXPECT_EQ (processor.getName(), "Velmora");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // A position is filled in before any host has supplied one. The dereferences here and below
    // need the optionals to hold a value.
    EXPECT_EQ (*processor.positionInfo.getBpm(), 120.0);
    EXPECT_EQ (processor.positionInfo.getTimeSignature()->numerator, 4);
    EXPECT_EQ (processor.positionInfo.getTimeSignature()->denominator, 4);
    EXPECT_FALSE (processor.presetPath.get().isEmpty());
}

TEST (KestrelProcessor, ConstructsRampsAtRestForTenMilliseconds)
{
    BareProcessor processor;
    // Ten milliseconds at 44100 Hz are 441 samples, so a ramp from 0 to 1 moves by 1/441 per
    // sample. prepareToPlay is not called, so this is the constructed state.
    EXPECT_FLOAT_EQ (processor.processedFadeIn.step, 1.0f / 441.0f);
    EXPECT_FALSE (processor.processedFadeIn.isRunning());
    EXPECT_FALSE (processor.dryFadeIn.isRunning());
    EXPECT_FALSE (processor.processedFadeOut.isRunning());
    EXPECT_FALSE (processor.dryFadeOut.isRunning());
    EXPECT_EQ (processor.processedFadeOut.fadingOut, 1);
    EXPECT_EQ (processor.dryFadeIn.fadingOut, 0);
}

TEST (KestrelProcessor, LeavingBypassWhenNotBypassedChangesNothing)
{
    BareProcessor processor;
    // A real exit from bypass resets this flag to false, as the cross-fade test shows, so a flag
    // that stays true proves the call did nothing.
    processor.bypassFadeComplete = true; // a value the call must keep
    processor.setBypassed (false);
    EXPECT_TRUE (processor.bypassFadeComplete);
    EXPECT_FALSE (processor.processedFadeIn.isRunning());
    EXPECT_FALSE (processor.dryFadeOut.isRunning());
}

TEST (KestrelProcessor, ResizesBothBuffersToStereoBlocks)
{
    BareProcessor processor;
    processor.resizeInternalBuffers (300);
    EXPECT_EQ (processor.workBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor.workBuffer.getNumSamples(), 300);
    EXPECT_EQ (processor.dryBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 300);
    // Shrinking must show in the reported length as well, not just growing.
    processor.resizeInternalBuffers (100);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 100);
}

// 20 ms at 48 kHz is 960 samples: the fade into bypass ends within them, and from then on the
// block is the input bit for bit; leaving bypass fades the processed signal back in as long.
TEST (KestrelProcessor, BypassCrossFadesThenPassesTheInputExactly)
{
    constexpr int block = 64;
    BareProcessor processor;
    processor.prepareToPlay (48000.0, block);
    juce::MidiBuffer midi;

    processor.setBypassed (true);
    EXPECT_TRUE (processor.processedFadeOut.isRunning());
    EXPECT_TRUE (processor.dryFadeIn.isRunning());

    int pos = 0;
    // Starting last at 0 matches the sine's first value, so the first sample does not count as a
    // jump.
    float worstStep = 0.0f, last = 0.0f;
    for (; pos < 2048; pos += block)
    {
        auto in = sine (block, pos);
        // processBlock works in place, so the input is kept apart for the comparison below.
        auto out = in;
        processor.processBlock (out, midi);
        for (int i = 0; i < block; ++i)
        {
            worstStep = std::max (worstStep, std::abs (out.getSample (0, i) - last));
            last = out.getSample (0, i);
        }
        // The 960-sample fade fills 15 blocks of 64 and ends where block 15 begins; checking from
        // 1024 leaves one block of margin.
        if (pos >= 1024)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i)) << pos + i;
        }
    }
    EXPECT_TRUE (processor.bypassFadeComplete);
    EXPECT_LT (worstStep, 0.06f); // the sine's own step is 0.05: no jump from -0.5x to x

    // pos, last and worstStep carry over, so the sine runs on unbroken and a click at the moment
    // of switching back would be measured too.
    processor.setBypassed (false);
    EXPECT_FALSE (processor.bypassFadeComplete);
    for (; pos < 4096; pos += block)
    {
        auto in = sine (block, pos);
        auto out = in;
        processor.processBlock (out, midi);
        for (int i = 0; i < block; ++i)
        {
            worstStep = std::max (worstStep, std::abs (out.getSample (0, i) - last));
            last = out.getSample (0, i);
        }
        // The fade back ends at 2048 + 960 = 3008, and the check starts one block later, at 3072.
        // From there the output must be the processed signal alone, with no dry share left.
        if (pos >= 2048 + 1024)
        {
            for (int i = 0; i < block; ++i)
                ASSERT_FLOAT_EQ (out.getSample (0, i), -0.5f * in.getSample (0, i));
        }
    }
    EXPECT_LT (worstStep, 0.06f);
}

TEST (KestrelProcessor, CrossFadeAllocatesNothing)
{
    BareProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto buffer = sine (256);
    juce::MidiBuffer midi;
    // The counter starts after the set-up, because preparing the processor and making the buffers
    // may allocate.
    velmora::test::AllocationCounter counter;
    processor.setBypassed (true);
    // Eight blocks of 256 are 2048 samples, well past the 960 of the fade, so the loop covers the
    // running ramps, their end and the early return. The output is fed back as input, which is
    // harmless as no sample is checked.
    for (int i = 0; i < 8; ++i)
        processor.processBlock (buffer, midi);
    processor.setBypassed (false);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (counter.count(), 0);
}
