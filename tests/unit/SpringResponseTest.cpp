// The spring responses are synthesised; these check that each has what makes a real
// tank sound like one: dispersed chirps, an echo train at the round trip, a steady
// decay, a band limit, and that no two models are the same recording.
#include "SoundAnalysis.h"
#include "SoundGenerator.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <map>

namespace
{
using namespace velmora::testing;

// One row of SpringLines.txt, a file name followed by key=value tokens, together with the sound
// decoded from that file. Keys absent from the row leave their field at zero.
struct Line
{
    juce::String file;
    int model = 0, spring = 0, stages = 0;
    double periodMs = 0.0;
    DecodedSound sound;
};

// Each spring's own response, before its tank sums them, made by the generator.
class SpringLines : public ::testing::Test
{
protected:
    // Runs once for the whole suite and calls the generator twice: the first run writes the table,
    // whose rows name the files that the second run makes. Only then can the sounds be decoded.
    static void SetUpTestSuite()
    {
        lines = new std::vector<Line>();
        dir = scratchFolder ("springlines");
        ASSERT_TRUE (runGenerator (dir, { "SpringLines.txt" }));
        juce::StringArray names;
        for (const auto& row : juce::StringArray::fromLines (dir.getChildFile ("SpringLines.txt").loadFileAsString()))
        {
            if (row.isEmpty())
                continue;
            Line line;
            auto tokens = juce::StringArray::fromTokens (row, " ", "");
            line.file = tokens[0];
            for (const auto& t : tokens)
            {
                // "periodMs=33.5" splits into the key and 33.5. The file name, having no equals
                // sign, comes back whole as a key and matches none of those below.
                const auto key = t.upToFirstOccurrenceOf ("=", false, false), value = t.fromFirstOccurrenceOf ("=", false, false);
                if (key == "model") line.model = value.getIntValue();
                if (key == "spring") line.spring = value.getIntValue();
                if (key == "stages") line.stages = value.getIntValue();
                if (key == "periodMs") line.periodMs = value.getDoubleValue();
            }
            names.add (line.file);
            lines->push_back (line);
        }
        ASSERT_TRUE (runGenerator (dir, names));
        // By reference, so that the sound is stored in the shared list and not in a copy.
        for (auto& line : *lines)
            line.sound = decode (dir.getChildFile (line.file));
    }

    // The sounds are held in memory, so the folder is needed only until the suite ends.
    static void TearDownTestSuite()
    {
        dir.deleteRecursively();
        delete lines;
    }

    // Static because the framework builds a new fixture object for each test, while the generated
    // lines are shared by all of them.
    static std::vector<Line>* lines;
    static juce::File dir;
};
std::vector<Line>* SpringLines::lines = nullptr;
juce::File SpringLines::dir;

TEST_F (SpringLines, EveryModelHasItsSpringCount)
{
    std::map<int, int> counts;
    for (const auto& line : *lines)
        ++counts[line.model];
    // Comparing whole maps catches a missing model, a wrong count and an unexpected model alike.
    // Number 18 is not in use, so a line for it would fail.
    const std::map<int, int> expected { { 0, 6 }, { 1, 3 }, { 2, 2 }, { 3, 2 }, { 4, 3 }, { 5, 1 }, { 6, 1 }, { 7, 1 },
                                        { 8, 6 }, { 9, 3 }, { 10, 1 }, { 11, 2 }, { 12, 3 }, { 13, 3 }, { 14, 3 },
                                        { 15, 3 }, { 16, 2 }, { 17, 4 }, { 19, 2 }, { 20, 3 }, { 21, 3 }, { 22, 2 } };
    EXPECT_EQ (counts, expected);
}

TEST_F (SpringLines, FirstArrivalDelayRisesWithFrequency)
{
    const std::vector<double> bands { 300, 450, 650, 900, 1200, 1600, 2000, 2500, 3000 };
    juce::String report;
    for (const auto& line : *lines)
    {
        SCOPED_TRACE (line.file.toStdString());
        ASSERT_TRUE (line.sound.ok);
        // the first arrival ends before the first echo of the lowest band returns
        const auto t = groupDelayMs (line.sound.channels[0], line.sound.sampleRate, bands, 1.2 * line.periodMs);
        for (size_t i = 1; i < t.size(); ++i)
            EXPECT_GT (t[i], t[i - 1]) << bands[i - 1] << " Hz to " << bands[i] << " Hz";
        // The rise between neighbouring bands could be tiny and still pass above; this demands a
        // real chirp, with 3000 Hz at least 10 ms behind 300 Hz.
        EXPECT_GE (t.back() - t.front(), 10.0);
        report << line.file << " arrival300=" << juce::String (t.front(), 2) << " arrival3000=" << juce::String (t.back(), 2)
               << " spreadMs=" << juce::String (t.back() - t.front(), 2) << "\n";
    }
    artefactFolder().getChildFile ("spring-dispersion.txt").replaceWithText (report);
}

TEST_F (SpringLines, EchoesRepeatAtTheRoundTrip)
{
    juce::String report;
    for (const auto& line : *lines)
    {
        SCOPED_TRACE (line.file.toStdString());
        ASSERT_TRUE (line.sound.ok);
        // The search range is the same for every spring and so does not lean on the expected
        // answer; only the span, ten round trips, follows it. For a 40 ms period that is 400 ms of
        // sound, and the result must lie within 2 ms, which rules out a peak at twice the period.
        const auto period = echoPeriodMs (line.sound.channels[0], line.sound.sampleRate, 15.0, 100.0, 10.0 * line.periodMs);
        EXPECT_NEAR (period, line.periodMs, 0.05 * line.periodMs);
        report << line.file << " givenMs=" << juce::String (line.periodMs, 2) << " measuredMs=" << juce::String (period, 2) << "\n";
    }
    artefactFolder().getChildFile ("spring-period.txt").replaceWithText (report);
}

// The summed responses, as embedded.
struct Model
{
    // The number in the resource name, not the position in the list: with 18 left out, the entry
    // at position 18 is model 19.
    int index;
    const char* resource;
};

std::vector<Model> models()
{
    std::vector<Model> m;
    static const char* names[] = { "SpringIR00_wav", "SpringIR01_wav", "SpringIR02_wav", "SpringIR03_wav", "SpringIR04_wav",
                                   "SpringIR05_wav", "SpringIR06_wav", "SpringIR07_wav", "SpringIR08_wav", "SpringIR09_wav",
                                   "SpringIR10_wav", "SpringIR11_wav", "SpringIR12_wav", "SpringIR13_wav", "SpringIR14_wav",
                                   "SpringIR15_wav", "SpringIR16_wav", "SpringIR17_wav", "SpringIR19_wav", "SpringIR20_wav",
                                   "SpringIR21_wav", "SpringIR22_wav" };
    // The prefix is eight characters long, so characters 8 and 9 are the digits: "SpringIR08_wav"
    // gives 8.
    for (auto* n : names)
        m.push_back ({ juce::String (n).substring (8, 10).getIntValue(), n });
    return m;
}

// An unknown resource name gives a sound with ok false and no channels, which the callers'
// assertions stop at before touching a channel.
DecodedSound embedded (const char* resource)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resource, size);
    return data != nullptr ? decode (data, (size_t) size) : DecodedSound {};
}

// Lets the test framework print a parameter by its resource name instead of as raw bytes.
std::ostream& operator<< (std::ostream& os, const Model& m) { return os << m.resource; }

class SpringResponse : public ::testing::TestWithParam<Model> {};

TEST_P (SpringResponse, DecaysSteadilyBandLimitedWithoutDcOrClipping)
{
    const auto sound = embedded (GetParam().resource);
    ASSERT_TRUE (sound.ok);
    const auto duration = (double) sound.frames / sound.sampleRate;
    juce::String report;
    for (const auto& x : sound.channels)
    {
        const auto edc = energyDecayDb (x);
        const auto t5 = timeToDb (edc, sound.sampleRate, -5.0), t20 = timeToDb (edc, sound.sampleRate, -20.0);
        const auto t35 = timeToDb (edc, sound.sampleRate, -35.0), t50 = timeToDb (edc, sound.sampleRate, -50.0);
        // A level that is never reached comes back as -1. Since the curve never rises, reaching
        // -50 dB means the three earlier levels were reached too.
        ASSERT_GT (t50, 0.0) << "never 50 dB down";
        // The backward sum always plunges at the very end, where no energy is left to add. A tail
        // cut short would reach -50 dB only there, so the last 5 % does not count.
        EXPECT_LT (t50, 0.95 * duration);
        // Compares the slope from -5 to -20 dB with that from -35 to -50 dB. If the first 15 dB
        // take 0.5 s and the last take 1 s, the rates are 30 and 15 dB per second, and the ratio
        // of 0.5 fails as a decay that slows down.
        const auto early = 15.0 / (t20 - t5), late = 15.0 / (t50 - t35); // dB per second
        EXPECT_GT (late / early, 0.6);
        EXPECT_LT (late / early, 1.6);

        const auto inBand = bandEnergyDb (x, sound.sampleRate, 300.0, 3000.0);
        const auto above = bandEnergyDb (x, sound.sampleRate, 6000.0, sound.sampleRate / 2.0);
        // Both energies come from the same signal, so their unknown reference cancels out. -30 dB
        // allows a thousandth of the in-band energy above 6 kHz.
        EXPECT_LT (above - inBand, -30.0);

        double sum = 0.0, squares = 0.0, peak = 0.0;
        for (auto v : x)
        {
            sum += v;
            squares += v * v;
            peak = std::max (peak, std::abs (v));
        }
        const auto rms = std::sqrt (squares / (double) x.size());
        // The offset is judged against the signal's own level, so a quiet response gets no easier
        // limit: an rms of 0.1 allows a mean of 0.0001.
        EXPECT_LT (std::abs (sum / (double) x.size()), 1.0e-3 * rms);
        EXPECT_LT (peak, 0.99);
        // The reported t60 is extrapolated from the stretch between -20 and -35 dB: 15 dB in 0.5 s
        // is reported as 2 s.
        report << "t60=" << juce::String (60.0 / (15.0 / (t35 - t20)), 2) << "s band=" << juce::String (above - inBand, 1)
               << "dB peak=" << juce::String (peak, 3) << "\n";
    }
    artefactFolder().getChildFile ("spring-model-" + juce::String (GetParam().index).paddedLeft ('0', 2) + ".txt")
        .replaceWithText (report);
    writeSpectrogram (sound.channels[0], sound.sampleRate, 1.0,
                      artefactFolder().getChildFile ("spectrogram-" + juce::String (GetParam().index).paddedLeft ('0', 2) + ".png"));
}

// Test names must be unique, which the distinct model numbers ensure.
INSTANTIATE_TEST_SUITE_P (Models, SpringResponse, ::testing::ValuesIn (models()),
                          [] (const auto& info) { return "Model" + std::to_string (info.param.index); });

TEST (SpringResponses, StereoModelsHaveDecorrelatedChannels)
{
    for (const auto* resource : { "SpringIR08_wav", "SpringIR17_wav", "SpringIR21_wav" })
    {
        const auto sound = embedded (resource);
        ASSERT_EQ (sound.numChannels, 2) << resource;
        // The peak over all lags is used, so a second channel that is merely a delayed or inverted
        // copy of the first would score about 1 and fail.
        EXPECT_LT (maxCrossCorrelation (sound.channels[0], sound.channels[1]), 0.5) << resource;
    }
}

TEST (SpringResponses, NoTwoModelsCorrelate)
{
    // the first second holds the direct chirps and the early echoes, where two
    // recordings of one tank would match
    std::vector<std::pair<int, std::vector<double>>> heads;
    for (const auto& m : models())
    {
        auto sound = embedded (m.resource);
        ASSERT_TRUE (sound.ok);
        auto head = sound.channels[0];
        // As many samples as the rate make one second. The minimum keeps a shorter response from
        // being padded.
        head.resize (std::min (head.size(), (size_t) sound.sampleRate));
        heads.emplace_back (m.index, std::move (head));
    }
    std::vector<std::vector<double>> signals;
    for (const auto& h : heads)
        signals.push_back (h.second);
    // The spectra keep the order of heads, so one index serves both. Preparing them once means 22
    // forward transforms for the 231 pairs, each of which then needs just one inverse.
    const auto spectra = correlationSpectra (signals);
    for (size_t a = 0; a < heads.size(); ++a)
        for (size_t b = a + 1; b < heads.size(); ++b)
            EXPECT_LT (maxCrossCorrelation (spectra[a], spectra[b]), 0.5)
                << "models " << heads[a].first << " and " << heads[b].first;
}
} // namespace
