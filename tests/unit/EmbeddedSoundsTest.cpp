// Every sound the plug-in embeds, decoded as the plug-in decodes it: format, channels,
// rate, bit depth and length are what the engines and players are built around.
#include "SoundAnalysis.h"
#include "SoundGenerator.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
using namespace velmora::testing;

// One row feeds several tests: the parameterised decode test, the noise loop test, which picks
// rows by format, and the generator test, which derives file names from the resource names. In
// those names the file's dot has become an underscore.
struct Expected
{
    const char* resource;
    const char* format;
    int channels;
    double rate;
    int bits;
    juce::int64 frames; // -1: not fixed
    int bytes;          // exact for WAV; for Ogg the size to come near
};

// Makes a failing parameter show up by its resource name instead of as raw bytes.
std::ostream& operator<< (std::ostream& os, const Expected& e) { return os << e.resource; }

// A WAV size is frames × channels × bytes per sample plus 44: 181548 × 3 + 44 = 544688. Some rows
// with an odd data length hold one byte more, as 298833 × 3 + 44 = 896543 against 896544, so the
// size does not follow from the other columns alone. FLAC rows carry 0 because their size is not
// compared. The spring numbers have gaps, so loop over the table rather than count.
const Expected sounds[] = {
    { "SpringIR00_wav", "WAV file", 1, 48000, 24, 720957, 2162915 },
    { "SpringIR01_wav", "WAV file", 1, 48000, 24, 181548, 544688 },
    { "SpringIR02_wav", "WAV file", 1, 48000, 24, 643282, 1929890 },
    { "SpringIR03_wav", "WAV file", 1, 48000, 24, 480274, 1440866 },
    { "SpringIR04_wav", "WAV file", 1, 48000, 24, 671403, 2014253 },
    { "SpringIR05_wav", "WAV file", 1, 48000, 24, 241584, 724796 },
    { "SpringIR06_wav", "WAV file", 1, 48000, 24, 479179, 1437581 },
    { "SpringIR07_wav", "WAV file", 1, 48000, 24, 168205, 504659 },
    { "SpringIR08_wav", "WAV file", 2, 48000, 24, 719796, 4318820 },
    { "SpringIR09_wav", "WAV file", 1, 48000, 24, 192000, 576044 },
    { "SpringIR10_wav", "WAV file", 1, 44100, 16, 44694, 89432 },
    { "SpringIR11_wav", "WAV file", 1, 48000, 24, 529363, 1588133 },
    { "SpringIR12_wav", "WAV file", 1, 48000, 24, 278116, 834392 },
    { "SpringIR13_wav", "WAV file", 1, 48000, 24, 298833, 896544 },
    { "SpringIR14_wav", "WAV file", 1, 48000, 24, 314708, 944168 },
    { "SpringIR15_wav", "WAV file", 1, 48000, 24, 282426, 847322 },
    { "SpringIR16_wav", "WAV file", 1, 48000, 24, 594635, 1783950 },
    { "SpringIR17_wav", "WAV file", 2, 48000, 24, 503845, 3023114 },
    { "SpringIR19_wav", "WAV file", 1, 48000, 24, 264000, 792044 },
    { "SpringIR20_wav", "WAV file", 1, 48000, 24, 288000, 864044 },
    { "SpringIR21_wav", "WAV file", 2, 48000, 24, 288000, 1728044 },
    { "SpringIR22_wav", "WAV file", 1, 48000, 24, 432000, 1296044 },
    { "SpringNoise00_flac", "FLAC file", 1, 44100, 16, 345484, 0 },
    { "SpringNoise01_flac", "FLAC file", 1, 44100, 16, 599859, 0 },
    { "SpringNoise02_flac", "FLAC file", 1, 44100, 16, 194968, 0 },
    { "SpringNoise03_flac", "FLAC file", 1, 44100, 16, 269063, 0 },
    { "SpringNoise04_flac", "FLAC file", 1, 44100, 16, 169967, 0 },
    { "SpringNoise05_flac", "FLAC file", 1, 44100, 16, 372308, 0 },
    { "SpringNoise06_flac", "FLAC file", 1, 44100, 16, 243026, 0 },
    { "SpringNoise07_flac", "FLAC file", 1, 44100, 16, 233881, 0 },
    { "SpringNoise09_flac", "FLAC file", 1, 44100, 16, 183664, 0 },
    { "SpringNoise10_flac", "FLAC file", 1, 44100, 16, 109454, 0 },
    { "SpringNoise11_flac", "FLAC file", 1, 44100, 16, 198111, 0 },
    { "SpringNoise13_flac", "FLAC file", 1, 44100, 16, 479168, 0 },
    { "SpringNoise14_flac", "FLAC file", 1, 44100, 16, 228840, 0 },
    { "SpringNoise15_flac", "FLAC file", 1, 44100, 16, 345672, 0 },
    { "SpringNoise16_flac", "FLAC file", 1, 48000, 16, 171221, 0 },
    { "SpringNoise17_flac", "FLAC file", 2, 44100, 16, 97023, 0 },
    { "SpringNoise19_flac", "FLAC file", 1, 44100, 16, 196592, 0 },
    { "CaseSound0_ogg", "Ogg-Vorbis file", 1, 44100, 16, -1, 4988 },
    { "CaseSound1_ogg", "Ogg-Vorbis file", 1, 44100, 16, -1, 5149 },
    { "CaseSound2_ogg", "Ogg-Vorbis file", 1, 44100, 16, -1, 5157 },
    { "CaseSound3_ogg", "Ogg-Vorbis file", 1, 44100, 16, -1, 5123 },
    { "CaseSound4_ogg", "Ogg-Vorbis file", 1, 44100, 16, -1, 4818 },
    { "CaseSound5_ogg", "Ogg-Vorbis file", 1, 44100, 16, -1, 4962 },
    { "BodyHighQuality_wav", "WAV file", 1, 48000, 16, 32, 108 },
    { "BodyWidth_wav", "WAV file", 2, 48000, 16, 36, 188 },
};

// An unknown name gives an empty block, so callers can tell a missing resource by its size. The
// block holds its own copy of the data.
juce::MemoryBlock resource (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock {};
}

class EmbeddedSound : public ::testing::TestWithParam<Expected> {};

TEST_P (EmbeddedSound, DecodesWithItsFormatRateAndLength)
{
    const auto e = GetParam();
    const auto data = resource (e.resource);
    ASSERT_GT (data.getSize(), 0u) << "not embedded";
    const auto sound = decode (data.getData(), data.getSize());
    ASSERT_TRUE (sound.ok);
    EXPECT_EQ (sound.format, e.format);
    EXPECT_EQ (sound.numChannels, e.channels);
    EXPECT_EQ (sound.sampleRate, e.rate);
    EXPECT_EQ (sound.bits, e.bits);
    // Ogg rows hold -1, so their length is left to the knock test, which bounds it between 0.2 and
    // 1 second.
    if (e.frames >= 0)
    {
        EXPECT_EQ (sound.frames, e.frames);
    }
    if (juce::String (e.format) == "WAV file")
    {
        EXPECT_EQ ((int) data.getSize(), e.bytes);
    }
    if (juce::String (e.format) == "Ogg-Vorbis file")
    {
        // The margin is 5 % of the listed size: a row of 4988 accepts about 249 bytes either way.
        EXPECT_NEAR ((double) data.getSize(), e.bytes, 0.05 * e.bytes);
    }
}

// gtest accepts only letters, digits and underscores in these test names and needs them unique;
// the resource names meet both conditions.
INSTANTIATE_TEST_SUITE_P (Sounds, EmbeddedSound, ::testing::ValuesIn (sounds),
                          [] (const auto& info) { return std::string (info.param.resource); });

// The case sounds are opened as the processor opens them: the Ogg reader on a memory
// stream that does not copy the data.
TEST (CaseSounds, AreShortKnocksThatEndInSilence)
{
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        // Must outlive the reader below, whose stream reads straight out of this block.
        const auto data = resource (("CaseSound" + std::to_string (i) + "_ogg").c_str());
        juce::OggVorbisAudioFormat ogg;
        // The final true hands over the stream even when opening fails: createReaderFor then
        // deletes it, and on success the reader owns it.
        std::unique_ptr<juce::AudioFormatReader> reader (
            ogg.createReaderFor (new juce::MemoryInputStream (data.getData(), data.getSize(), false), true));
        ASSERT_NE (reader, nullptr);
        const auto length = (int) reader->lengthInSamples;
        EXPECT_GT (length, (int) (0.2 * reader->sampleRate));
        EXPECT_LT (length, (int) (1.0 * reader->sampleRate));
        juce::AudioBuffer<float> knock (1, length);
        ASSERT_TRUE (reader->read (&knock, 0, length, 0, true, false));
        const auto peakAt = [&]
        {
            int at = 0;
            for (int n = 0; n < length; ++n)
                if (std::abs (knock.getSample (0, n)) > std::abs (knock.getSample (0, at)))
                    at = n;
            return at;
        }();
        EXPECT_LT (peakAt, (int) (0.03 * reader->sampleRate)) << "the blow comes first";
        EXPECT_GT (knock.getMagnitude (0, 0, length), 0.5f);
        // The last 2000 samples are about 45 ms at 44100 Hz. The start index stays in range
        // because the lower length bound above means more than 8820 frames at that rate.
        EXPECT_LT (knock.getMagnitude (0, length - 2000, 2000), 0.01f);
    }
}

// A noise loop plays end to start with no seam: the step across it is like any other.
TEST (NoiseRecordings, LoopWithoutAClickAtALowLevel)
{
    for (const auto& e : sounds)
    {
        if (juce::String (e.format) != "FLAC file")
            continue;
        SCOPED_TRACE (e.resource);
        const auto data = resource (e.resource);
        const auto sound = decode (data.getData(), data.getSize());
        ASSERT_TRUE (sound.ok);
        for (const auto& x : sound.channels)
        {
            // steps sums the squared differences of neighbouring samples and squares the signal's
            // power. The first yields the size of an ordinary step, the yardstick for the seam.
            double steps = 0.0, squares = 0.0;
            for (size_t i = 1; i < x.size(); ++i)
            {
                steps += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
                squares += x[i] * x[i];
            }
            const auto stepRms = std::sqrt (steps / (double) x.size());
            // Looping makes the last sample the neighbour of the first, so their difference is the
            // step at the seam; it must stay under four times the RMS step.
            EXPECT_LT (std::abs (x.front() - x.back()), 4.0 * stepRms);
            const auto rmsDb = 10.0 * std::log10 (squares / (double) x.size());
            // In amplitude, -25 dB is about 0.056 of full scale. The lower bound catches a silent
            // recording, whose logarithm would be minus infinity.
            EXPECT_LT (rmsDb, -25.0);
            EXPECT_GT (rmsDb, -75.0);
            // hum at the mains frequency or its double stands out of the hiss
            const auto rate = sound.sampleRate;
            // Each mains band is set against a neighbour of the same 4 Hz width, so the difference
            // measures a peak above the local noise and not the overall level. Taking the larger
            // one lets a recording pass with hum at either 50 or 60 Hz.
            const auto hum = std::max (bandEnergyDb (x, rate, 48, 52) - bandEnergyDb (x, rate, 40, 44),
                                       bandEnergyDb (x, rate, 58, 62) - bandEnergyDb (x, rate, 66, 70));
            EXPECT_GT (hum, 10.0);
            // hiss shaped by the tank: the band carries far more than the top octaves
            EXPECT_LT (bandEnergyDb (x, rate, 10000, 20000) - bandEnergyDb (x, rate, 300, 3000), -15.0);
        }
    }
}

// The engines normalise a response to unit energy; what is left is the shape: gain per
// frequency after that normalisation.
std::vector<double> normalisedGainDb (const std::vector<double>& h, const std::vector<double>& hz, double rate)
{
    // Dividing by the root of the energy removes the scale: a lone sample of 2 has energy 4 and
    // gives 2 / 2 = 1, which is 0 dB at every frequency. A response of zeros gives NaN, which
    // fails the callers' comparisons.
    double energy = 0.0;
    for (auto v : h)
        energy += v * v;
    std::vector<double> out;
    for (auto f : hz)
    {
        // A direct Fourier sum, costing one pass over h per frequency. That is cheap for the 32
        // and 36 samples of the body filters but slow for a spring response of several hundred
        // thousand.
        std::complex<double> acc;
        for (size_t n = 0; n < h.size(); ++n)
            acc += h[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * (double) n / rate);
        out.push_back (20.0 * std::log10 (std::abs (acc) / std::sqrt (energy)));
    }
    return out;
}

TEST (BodyResponses, HighQualityBodyKeepsTheLevelAndSoftensTheTop)
{
    const auto data = resource ("BodyHighQuality_wav");
    const auto sound = decode (data.getData(), data.getSize());
    ASSERT_TRUE (sound.ok);
    const auto& h = sound.channels[0];
    const auto g = normalisedGainDb (h, { 100, 1000, 3500, 18000 }, sound.sampleRate);
    EXPECT_NEAR (g[0], 0.0, 1.25);
    EXPECT_NEAR (g[1], 0.0, 1.25);
    EXPECT_GT (g[2], g[1]) << "presence lift";
    EXPECT_LT (g[3], g[1] - 3.0) << "top roll-off";
    // minimum phase: the energy is at the front, so no delay is added
    EXPECT_LE (std::distance (h.begin(), std::max_element (h.begin(), h.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); })), 2);
}

TEST (BodyResponses, WidthFiltersAreFlatAndUnrelated)
{
    const auto data = resource ("BodyWidth_wav");
    const auto sound = decode (data.getData(), data.getSize());
    ASSERT_TRUE (sound.ok);
    std::vector<double> hz;
    for (double f = 100.0; f <= 16000.0; f *= 1.1)
        hz.push_back (f);
    for (const auto& h : sound.channels)
        for (auto g : normalisedGainDb (h, hz, sound.sampleRate))
            EXPECT_NEAR (g, 0.0, 3.0);
    const auto& l = sound.channels[0];
    const auto& r = sound.channels[1];
    // The ratio tested below is the correlation at zero delay: 1 for equal or inverted channels, 0
    // for unrelated ones. Both channels come from one file and so have the same length, which lets
    // one index serve both.
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (size_t n = 0; n < l.size(); ++n)
    {
        lr += l[n] * r[n];
        ll += l[n] * l[n];
        rr += r[n] * r[n];
    }
    EXPECT_LT (std::abs (lr) / std::sqrt (ll * rr), 0.7);
    EXPECT_NEAR (ll / rr, 1.0, 0.01) << "one normalisation serves both";
}

// The build generates these once; a second run must give the same bytes.
TEST (SoundAssets, GenerationIsDeterministic)
{
    juce::StringArray names;
    for (const auto& e : sounds)
        names.add (juce::String (e.resource).replaceCharacter ('_', '.'));
    const auto dir = scratchFolder ("determinism");
    ASSERT_TRUE (runGenerator (dir, names));
    for (const auto& e : sounds)
    {
        const auto fresh = dir.getChildFile (juce::String (e.resource).replaceCharacter ('_', '.'));
        // Fresh for each file, since loadFileAsData appends to what the block already holds.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (fresh.loadFileAsData (bytes)) << e.resource;
        EXPECT_TRUE (bytes == resource (e.resource)) << e.resource;
    }
    // Not reached when an ASSERT above fails, so the generated files then stay behind.
    dir.deleteRecursively();
}
} // namespace
