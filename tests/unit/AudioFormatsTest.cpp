/*
 * Decodes a FLAC and an Ogg fixture with JUCE's basic formats and compares the samples with the
 * tone computed from its formula. Each case checks the stream's properties first, then the largest
 * error over both channels against its own tolerance.
 */
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct Fixture
{
    const char* file;
    double tolerance; // lossy formats only approximate the tone
};

class DecodeFixture : public ::testing::TestWithParam<Fixture> {};

// The fixtures hold 0.1 s of 441 Hz at 0.5 (left) and 882 Hz at 0.25 (right).
TEST_P (DecodeFixture, DecodesTheGeneratedTone)
{
    const auto p = GetParam();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto file = juce::File (VELMORA_FIXTURES_DIR).getChildFile (p.file);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr) << file.getFullPathName();
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // 0.1 s at 44100 Hz is 4410 samples; two either way are accepted.
    EXPECT_NEAR ((double) reader->lengthInSamples, 4410.0, 2.0);

    juce::AudioBuffer<float> audio (2, 4410);
    ASSERT_TRUE (reader->read (&audio, 0, 4410, 0, true, true));
    double maxError = 0.0;
    // Leaves out the first 100 and last 110 samples, so errors at the file's ends don't count.
    for (int i = 100; i < 4300; ++i)
    {
        // 441 Hz at 44100 Hz repeats every 100 samples, so the window covers 42 whole cycles on
        // the left and 84 on the right, where the phase is doubled.
        const auto phase = juce::MathConstants<double>::twoPi * 441.0 * i / 44100.0;
        maxError = std::max (maxError, std::abs (audio.getSample (0, i) - 0.5 * std::sin (phase)));
        maxError = std::max (maxError, std::abs (audio.getSample (1, i) - 0.25 * std::sin (2.0 * phase)));
    }
    EXPECT_LT (maxError, p.tolerance);
}

INSTANTIATE_TEST_SUITE_P (Formats, DecodeFixture,
                          ::testing::Values (Fixture { "tone.flac", 1.0e-4 }, Fixture { "tone.ogg", 0.05 }));
} // namespace
