// The effect chain through the built modules in the framework's hosts: what the settings do to
// the audio, measured on the rendered files.
#include "host/ModuleRun.h"
#include "host/RenderedAudio.h"

#include "core/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct Format
{
    const char* name;
    const char* path;
    // How a render bypasses. LV2: a lookup by name finds the host's own "Bypass" first, and a
    // value set before preparation does not reach the plug-in through the framework's LV2 host,
    // so the host's bypass is switched on at the first block instead.
    std::vector<const char*> bypassArguments;
};

std::ostream& operator<< (std::ostream& os, const Format& f) { return os << f.name; }

const Format formats[] = { { "VST3", VELMORA_VST3_MODULE, { "--set", "Bypass=#0" } },
                           { "LV2", VELMORA_LV2_MODULE, { "--host-bypass", "0:60" } } };

constexpr double rate = 48000.0;

juce::File writeInput (const juce::String& name, const juce::AudioBuffer<float>& audio)
{
    const auto file = testOutputFile (name);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

/** Seeded noise and a tone, 1 s, stereo. */
juce::AudioBuffer<float> testInput (float level)
{
    juce::AudioBuffer<float> b (2, (int) rate);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, level * (0.4f * (random.nextFloat() * 2.0f - 1.0f) + 0.6f * (float) std::sin (0.02 * i * (ch + 1))));
    return b;
}

/** Renders `input` with the settings ("Name=value"). Without warm-up two renders with the same
    settings give the same samples; a host that sends the settings with the first block (LV2)
    then ramps them in over its first 10 ms. Empty on failure, with the tool's output in `log`. */
juce::AudioBuffer<float> render (const Format& f, const juce::File& input, const juce::StringArray& sets,
                                 const juce::String& tag, juce::String& log, const char* warmup = "0",
                                 const juce::StringArray& more = {})
{
    const auto out = testOutputFile ("chain-" + juce::String (f.name) + "-" + tag + ".wav");
    juce::StringArray args { "--module", f.path, "--in", input.getFullPathName(), "--rate", "48000", "--block", "256",
                             "--warmup", warmup, "--out", out.getFullPathName() };
    args.addArray (more);
    for (const auto& s : sets)
        args.addArray ({ "--set", s });
    const auto run = ModuleRun::render (args);
    log = run.output;
    return run.exitCode == 0 ? readWav (out) : juce::AudioBuffer<float> {};
}

juce::String normalised (juce::RangedAudioParameter* p, float plain) { return "#" + juce::String (p->convertTo0to1 (plain), 6); }

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, float sign = 1.0f)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - sign * b.getSample (ch, i)));
    return worst;
}

double energy (const juce::AudioBuffer<float>& b)
{
    double e = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            e += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return e;
}

/** Energy below about 300 Hz (lows) or above about 3 kHz (highs), split by one-pole filters. */
double bandEnergy (const juce::AudioBuffer<float>& b, bool highs)
{
    const auto k = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * (highs ? 3000.0 : 300.0) / rate);
    double e = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        double low = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto x = (double) b.getSample (ch, i);
            low += k * (x - low);
            const auto y = highs ? x - low : low;
            e += y * y;
        }
    }
    return e;
}

double sideEnergy (const juce::AudioBuffer<float>& b)
{
    double e = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const auto s = (double) b.getSample (0, i) - b.getSample (1, i);
        e += s * s;
    }
    return e;
}

class HostedChain : public ::testing::TestWithParam<Format> {};
} // namespace

// +20 dB in with Input, Dry and Wet at their maximum: nothing leaves above +15 dB.
TEST_P (HostedChain, NeverExceedsTheOutputClamp)
{
    juce::String log;
    const auto in = writeInput (juce::String ("chain-loud-") + GetParam().name + ".wav", testInput (10.0f));
    const auto out = render (GetParam(), in, { "Input=#1", "Dry=#1", "Wet=#1" }, "clamp", log);
    ASSERT_GT (out.getNumSamples(), 0) << log;
    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 5.623413f);
    EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 5.0f);
}

// Once the 20 ms fade into bypass ("Bypass" below 0.5, or the host's own) has run, the input
// passes bit for bit.
TEST_P (HostedChain, CompletedBypassIsBitExact)
{
    juce::String log;
    const auto input = testInput (0.5f);
    const auto in = writeInput (juce::String ("chain-bypass-") + GetParam().name + ".wav", input);
    juce::StringArray bypass;
    for (const auto* a : GetParam().bypassArguments)
        bypass.add (a);
    const auto out = render (GetParam(), in, {}, "bypass", log, "0", bypass);
    ASSERT_GT (out.getNumSamples(), 0) << log;
    EXPECT_EQ (maxDifference (out, input, 2048), 0.0f);
}

// The host's own bypass switched on and off mid-signal takes the 20 ms cross-fade both ways:
// no sample moves further than the processed and dry signals do plus one step of the fade,
// the input passes bit for bit in between, and the effect is heard again afterwards.
TEST_P (HostedChain, TheHostsBypassCrossFadesBothWays)
{
    constexpr int length = 72000, on = 24064, off = 48128, fade = 960; // block starts after 0.5 s and 1 s
    juce::AudioBuffer<float> input (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            input.setSample (ch, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate + ch));
    const auto in = writeInput (juce::String ("chain-host-bypass-") + GetParam().name + ".wav", input);
    juce::String log;
    const auto plain = render (GetParam(), in, {}, "host-bypass-plain", log);
    ASSERT_EQ (plain.getNumSamples(), length) << log;
    const auto out = render (GetParam(), in, {}, "host-bypass", log, "0", { "--host-bypass", "0.5:1" });
    ASSERT_EQ (out.getNumSamples(), length) << log;

    auto worst = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
    {
        float w = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < to; ++i)
                w = std::max (w, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return w;
    };
    auto largestStep = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        float w = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from + 1; i < to; ++i)
                w = std::max (w, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));
        return w;
    };
    EXPECT_EQ (worst (out, plain, 0, on), 0.0f);
    EXPECT_EQ (worst (out, input, on + fade + 256, off), 0.0f);
    EXPECT_GT (worst (out, input, off + fade + 256, length), 0.01f);

    const auto allowed = largestStep (plain, 0, length) + largestStep (input, 0, length)
                       + (plain.getMagnitude (0, length) + input.getMagnitude (0, length)) / (float) fade;
    EXPECT_LE (largestStep (out, on - 256, on + fade + 256), allowed);
    EXPECT_LE (largestStep (out, off - 256, off + fade + 256), allowed);
}

// With no dry signal, "Phase Invert" negates the whole output.
TEST_P (HostedChain, PhaseInvertFlipsTheWetSignal)
{
    juce::String log;
    const auto in = writeInput (juce::String ("chain-phase-") + GetParam().name + ".wav", testInput (0.5f));
    const auto plain = render (GetParam(), in, { "Dry=#0" }, "phase-plain", log);
    ASSERT_GT (plain.getNumSamples(), 0) << log;
    const auto flipped = render (GetParam(), in, { "Dry=#0", "Phase Invert=#1" }, "phase-flipped", log);
    ASSERT_GT (flipped.getNumSamples(), 0) << log;
    EXPECT_EQ (maxDifference (plain, flipped, 2048, -1.0f), 0.0f);
    EXPECT_GT (plain.getMagnitude (0, plain.getNumSamples()), 0.01f);
}

// "Spring Type" off, Wet 1, Dry 0: compression, noise, HQ and width do nothing. The warm-up
// lets a host that sends the settings with the first block finish the model change first.
TEST_P (HostedChain, WithoutAModelTheModelStagesAreInactive)
{
    VelmoraAudioProcessor reference;
    const auto wetOne = "Wet=" + normalised (reference.parameters.wet, 1.0f);
    const auto off = "Spring Type=" + juce::String (reference.getModelCount());
    juce::String log;
    const auto in = writeInput (juce::String ("chain-off-") + GetParam().name + ".wav", testInput (0.5f));
    const auto plain = render (GetParam(), in, { off, wetOne, "Dry=#0" }, "off-plain", log, "2");
    ASSERT_GT (plain.getNumSamples(), 0) << log;
    const auto busy = render (GetParam(), in, { off, wetOne, "Dry=#0", "Compress=#1", "Noise=#1", "HQ=#1", "Stereo Width=#1" },
                              "off-busy", log, "2");
    ASSERT_GT (busy.getNumSamples(), 0) << log;
    EXPECT_EQ (maxDifference (plain, busy, 0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedChain, ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
enum class Measure { energy, lows, highs, side };

struct Audible
{
    const char* setting;
    Measure measure;
    bool rises;
    float inputLevel = 0.25f;
};

struct AudibleCase
{
    Format format;
    Audible audible;
};

std::ostream& operator<< (std::ostream& os, const AudibleCase& c) { return os << c.format.name << " " << c.audible.setting; }

double measure (Measure m, const juce::AudioBuffer<float>& b)
{
    return m == Measure::energy ? energy (b) : m == Measure::side ? sideEnergy (b) : bandEnergy (b, m == Measure::highs);
}

const Audible audibles[] = {
    { "Input=#1", Measure::energy, true },       { "Dry=#0", Measure::energy, false },
    { "Wet=#0", Measure::energy, false },        { "Input LP=#0", Measure::highs, false },
    { "Input HP=#1", Measure::lows, false },     { "Treble Gain=#1", Measure::highs, true },
    { "Bass Gain=#1", Measure::lows, true },     { "Stereo Width=#0", Measure::side, false },
    { "Stereo Width=#1", Measure::side, true },  { "Noise=#1", Measure::energy, true, 0.0f },
    { "Emphasis=#1", Measure::energy, true },
};

std::vector<AudibleCase> audibleCases()
{
    std::vector<AudibleCase> cases;
    for (const auto& f : formats)
        for (const auto& a : audibles)
            cases.push_back ({ f, a });
    return cases;
}

class HostedParameterEffect : public ::testing::TestWithParam<AudibleCase> {};
} // namespace

// Each setting moves the output the way its name says, against the default settings.
TEST_P (HostedParameterEffect, MovesTheOutputItsWay)
{
    const auto c = GetParam();
    juce::String log;
    const auto tag = juce::String (c.audible.setting).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01");
    const auto in = writeInput ("chain-effect-" + juce::String (c.format.name) + "-" + tag + ".wav", testInput (c.audible.inputLevel));
    const auto plain = render (c.format, in, {}, "effect-plain-" + tag, log);
    ASSERT_GT (plain.getNumSamples(), 0) << log;
    const auto changed = render (c.format, in, { c.audible.setting }, "effect-" + tag, log);
    ASSERT_GT (changed.getNumSamples(), 0) << log;
    const auto before = measure (c.audible.measure, plain);
    const auto after = measure (c.audible.measure, changed);
    if (c.audible.rises)
        EXPECT_GT (after, before * 1.05) << before << " -> " << after;
    else
        EXPECT_LT (after, before * 0.95) << before << " -> " << after;
}

INSTANTIATE_TEST_SUITE_P (Table, HostedParameterEffect, ::testing::ValuesIn (audibleCases()),
                          [] (const auto& info) {
                              return std::string (info.param.format.name) + "_"
                                     + juce::String (info.param.audible.setting).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01").toStdString();
                          });
