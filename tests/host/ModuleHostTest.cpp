/*
 * Runs the built plug-in modules in child processes and compares what comes back with a processor
 * created in this process. One table drives the same tests for each format: identity, parameter
 * list, rendered audio and saved state. A second table feeds the render tool bad arguments and
 * checks how it refuses them. The last test sends raw samples through the lilv host. The audio
 * comparisons hold only because both sides use the same input, rate, block size and random seed.
 */
#include "host/ModuleRun.h"
#include "host/RenderedAudio.h"

#include "core/VelmoraAudioProcessor.h"
#include "tools/render/DemoSignal.h"
#include "unit/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <fstream>

namespace
{
// The format name also becomes part of the test's name and of its output files, so it must be
// unique in the table and fit a GoogleTest name: letters, digits and underscores.
struct Module
{
    const char* format;
    const char* path;
    const char* expectedVersion;  // empty: the format's host does not report one
    const char* expectedCategory; // empty: not checked
};

// GoogleTest prints a failing test's parameter with this; without it the struct would appear as
// raw bytes.
std::ostream& operator<< (std::ostream& os, const Module& m) { return os << m.format; }

const Module modules[] = {
    { "VST3", VELMORA_VST3_MODULE, "1.3.5", "Fx|EQ|Reverb" },
    { "LV2", VELMORA_LV2_MODULE, "", "" },
    { "VST", VELMORA_VST2_MODULE, "1.3.5", "" },
};

// Must agree with the "48000" handed to the tools as text below, or the reference would be
// rendered at another rate than the hosted audio.
constexpr double testRate = 48000.0;

/** What the processor makes of the demo phrase in this process: the reference for every host. */
juce::AudioBuffer<float> inProcessRender (const juce::AudioBuffer<float>& input, int blockSize)
{
    VelmoraAudioProcessor processor;
    // The seed the hosted renders get as well; with another one the two results need not match.
    processor.setRandomSeed (ModuleRun::testSeed);
    processor.setPlayConfigDetails (2, 2, testRate, blockSize);
    processor.prepareToPlay (testRate, blockSize);
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < out.getNumSamples(); pos += blockSize)
    {
        // The last block may be shorter: 48000 samples in blocks of 512 make 93 full blocks and
        // one of 384.
        const auto n = std::min (blockSize, out.getNumSamples() - pos);
        // Refers to the samples of out without copying them, so processBlock replaces the input
        // with its result in place.
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, pos, n);
        processor.processBlock (block, midi);
    }
    processor.releaseResources();
    return out;
}

// Adds nothing to the base class; it ties the tests below to the table of modules.
class HostedModule : public ::testing::TestWithParam<Module> {};

TEST_P (HostedModule, ReportsTheIdentity)
{
    const auto m = GetParam();
    const auto run = ModuleRun::render ({ "--module", m.path, "--info" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // A key that was not printed reads as an empty string, so a missing line fails its comparison
    // below.
    const auto f = run.fields();
    EXPECT_EQ (f["name"], "Velmora");
    EXPECT_EQ (f["manufacturer"], "Quorvane");
    // Looks at the first character, which is zero for an empty string, so the LV2 row skips both
    // this check and the category's.
    if (*m.expectedVersion != 0)
    {
        EXPECT_TRUE (f["version"].startsWith (m.expectedVersion)) << f["version"];
    }
    if (*m.expectedCategory != 0)
    {
        EXPECT_EQ (f["category"], m.expectedCategory);
    }
    EXPECT_EQ (f["inputs"], "2");
    EXPECT_EQ (f["outputs"], "2");
}

TEST_P (HostedModule, ListsEveryParameter)
{
    const auto m = GetParam();
    const auto run = ModuleRun::render ({ "--module", m.path, "--list" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Supplies the expected count, so the test needs no change when parameters are added.
    VelmoraAudioProcessor reference;
    int listed = 0;
    // A parameter's line has five fields separated by tabs; whatever else the tool prints is not
    // counted.
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (juce::StringArray::fromTokens (line, "\t", "").size() == 5)
            ++listed;
    // formats may add their own bypass parameter
    EXPECT_GE (listed, reference.getParameters().size()) << run.output;
}

TEST_P (HostedModule, RendersWhatTheProcessorRendersInProcess)
{
    const auto m = GetParam();
    // The format in the name keeps the tests of different formats from overwriting each other's
    // file.
    const auto out = testOutputFile (juce::String ("render-") + m.format + ".wav");
    // no warm-up: the in-process reference gets none either
    const auto run = ModuleRun::render ({ "--module", m.path, "--demo", "1", "--rate", "48000", "--block", "512",
                                          "--warmup", "0", "--out", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto hosted = readWav (out);
    // Rate, length and block size repeat the command's "48000", "1" and "512"; change them
    // together.
    const auto expected = inProcessRender (velmora::tools::makeDemoPhrase (testRate, 1.0), 512);
    // Checked first because maxDifference gives only infinity for unequal shapes, while this shows
    // both lengths.
    ASSERT_EQ (hosted.getNumSamples(), expected.getNumSamples());
    EXPECT_LT (maxDifference (hosted, expected), 1.0e-6f);
    EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f); // not a silent comparison
}

TEST_P (HostedModule, StateSurvivesARoundTrip)
{
    const auto m = GetParam();
    const auto first = testOutputFile (juce::String ("state-a-") + m.format + ".bin");
    const auto second = testOutputFile (juce::String ("state-b-") + m.format + ".bin");
    auto run = ModuleRun::render ({ "--module", m.path, "--save-state", first.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // A new process loads the first file and saves again, so only the file can carry the state
    // across. The two are then compared byte for byte.
    run = ModuleRun::render ({ "--module", m.path, "--state", first.getFullPathName(), "--save-state", second.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::MemoryBlock a, b;
    first.loadFileAsData (a);
    second.loadFileAsData (b);
    EXPECT_EQ (a, b);
}

// Names each case after its format, as in Formats/HostedModule.ReportsTheIdentity/VST3.
INSTANTIATE_TEST_SUITE_P (Formats, HostedModule, ::testing::ValuesIn (modules),
                          [] (const auto& info) { return std::string (info.param.format); });

// One faulty command line. The name becomes the test's name, and the expected text is a fragment
// of the message, not the whole line.
struct BadCall
{
    const char* name;
    std::vector<std::string> arguments;
    const char* expectedText;
};

std::ostream& operator<< (std::ostream& os, const BadCall& c) { return os << c.name; }

class RenderToolRejects : public ::testing::TestWithParam<BadCall> {};

// Names of the table's files, made in the test's own scratch folder when it runs.
constexpr const char* notAWav = "<not-a-wav>";
constexpr const char* anyOutput = "<output>";

// Bad input gives one clear line and a non-zero exit, never a crash.
TEST_P (RenderToolRejects, WithOneClearLine)
{
    juce::StringArray args;
    for (const auto& a : GetParam().arguments)
    {
        if (a == notAWav)
        {
            const auto f = testOutputFile ("not-a-wav.wav");
            // The file exists but holds no WAV header, so opening it works and decoding it does
            // not.
            ASSERT_TRUE (f.replaceWithText ("this is text"));
            args.add (f.getFullPathName());
        }
        else
        {
            args.add (a == anyOutput ? testOutputFile ("x.wav").getFullPathName() : juce::String (a));
        }
    }
    const auto run = ModuleRun::render (args);
    // Greater than zero, not merely different from it: ModuleRun gives -1 for a child that was
    // killed or timed out, and that must not pass as a clean refusal.
    EXPECT_GT (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (GetParam().expectedText)) << run.output;
    // The output includes stderr, so a stray warning beside the message fails this as well.
    EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
}

// Apart from the two rows about the module itself, each names the real VST3 module, which leaves
// the argument under test as the one thing wrong.
INSTANTIATE_TEST_SUITE_P (Arguments, RenderToolRejects, ::testing::Values (
    BadCall { "MissingModule", { "--module", "/nonexistent/Velmora.vst3", "--info" }, "no module at" },
    BadCall { "NoModuleGiven", { "--demo" }, "--module is required" },
    BadCall { "UnknownArgument", { "--module", VELMORA_VST3_MODULE, "--frobnicate" }, "unknown argument" },
    BadCall { "BadBlockSize", { "--module", VELMORA_VST3_MODULE, "--block", "zero" }, "--block wants a number" },
    BadCall { "UnreadableWav", { "--module", VELMORA_VST3_MODULE, "--in", notAWav, "--out", anyOutput }, "cannot read audio" },
    BadCall { "UnknownParameter", { "--module", VELMORA_VST3_MODULE, "--set", "No Such Knob=1" }, "no parameter named" },
    BadCall { "SetWithoutValue", { "--module", VELMORA_VST3_MODULE, "--set", "Gain" }, "--set wants" },
    BadCall { "SeedNotAWholeNumber", { "--module", VELMORA_VST3_MODULE, "--seed", "1.5" }, "--seed wants a whole number" },
    BadCall { "HostBypassBackwards", { "--module", VELMORA_VST3_MODULE, "--host-bypass", "1:0.5" }, "--host-bypass wants" }),
    [] (const auto& info) { return std::string (info.param.name); });

// Our lilv host against the LV2 bundle: the reference LV2 library must hear what we hear.
TEST (LilvHost, RendersTheBundleLikeTheProcessorInProcess)
{
    constexpr int block = 256;
    const auto input = velmora::tools::makeDemoPhrase (testRate, 1.0);
    const auto inFile = testOutputFile ("lilv-in.f32");
    const auto outFile = testOutputFile ("lilv-out.f32");
    {
        // The enclosing braces close the stream, and so write out its buffer, before the child
        // opens the file. Samples are raw floats, left and right alternating.
        std::ofstream s (inFile.getFullPathName().toStdString(), std::ios::binary);
        for (int i = 0; i < input.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto v = input.getSample (ch, i);
                s.write (reinterpret_cast<const char*> (&v), sizeof (v));
            }
    }
    // The command line below carries no seed, so it travels in the environment, which the child
    // inherits.
    const ScopedEnvironment seeded (VelmoraAudioProcessor::randomSeedVariable, juce::String (ModuleRun::testSeed).toRawUTF8());
    const auto run = ModuleRun::run ({ VELMORA_LILV_RENDER, VELMORA_LV2_MODULE, "urn:quorvane:velmora", "48000",
                                       juce::String (block), inFile.getFullPathName(), outFile.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock raw;
    ASSERT_TRUE (outFile.loadFileAsData (raw));
    // Two channels of 4-byte floats: 48000 frames must give 384000 bytes. The loop below relies on
    // this to stay inside the data.
    ASSERT_EQ (raw.getSize(), (size_t) input.getNumSamples() * 2 * sizeof (float));
    const auto* samples = static_cast<const float*> (raw.getData());
    juce::AudioBuffer<float> hosted (2, input.getNumSamples());
    // Separates the channels again: frame 3 of the right channel is at index 3 * 2 + 1 = 7.
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            hosted.setSample (ch, i, samples[i * 2 + ch]);

    const auto expected = inProcessRender (input, block);
    EXPECT_LT (maxDifference (hosted, expected), 1.0e-6f);
}
} // namespace
