// State through the built VST3 in the framework's host: documents of every version, round
// trips of the lock list and preset path, the "Init" defaults, and renders from saved states.
#include "host/ModuleRun.h"
#include "host/RenderedAudio.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>

namespace
{
// One row of the tool's parameter listing. The text is what the parameter displays, while the two
// floats are the current and default values as the listing prints them, on the normalised scale
// that the fixtures below use.
struct Listed
{
    juce::String text;
    float value = 0.0f, defaultValue = 0.0f;
};

/** The first parameter of each name (the wrapper adds a "Bypass" of its own after ours). */
std::map<juce::String, Listed> listed (const juce::String& output)
{
    std::map<juce::String, Listed> byName;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        // Columns are index, name, text, value and default. Requiring exactly five tab-separated
        // fields with only digits in the first skips any other output the tool prints around the
        // list.
        const auto f = juce::StringArray::fromTokens (line, "\t", "");
        // The count check makes the first row of a name win, so a later "Bypass" from the wrapper
        // cannot replace the plug-in's own.
        if (f.size() == 5 && f[0].containsOnly ("0123456789") && byName.count (f[1]) == 0)
            byName[f[1]] = { f[2], f[3].getFloatValue(), f[4].getFloatValue() };
    }
    return byName;
}

/** What the plug-in's own state block becomes in the framework's VST3 host. */
juce::MemoryBlock asVst3HostState (const juce::MemoryBlock& pluginState)
{
    // Two layers are built here: the plug-in's bytes go in as base64 text under IComponent, and
    // copyXmlToBinary then wraps the whole element in the framework's binary form. pluginElementOf
    // undoes the same two layers in reverse.
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (head, block);
    return block;
}

/** The plug-in's state element inside a state file the VST3 host saved. */
std::unique_ptr<juce::XmlElement> pluginElementOf (const juce::File& hostState)
{
    // Returns null when the file cannot be read, the outer block is not XML, IComponent is absent
    // or its base64 does not decode, and also when the inner bytes are not an XML state. Callers
    // therefore check the pointer before reading attributes.
    juce::MemoryBlock block, inner;
    if (! hostState.loadFileAsData (block))
        return {};
    const auto head = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr
        || ! inner.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
}

// Takes XML text through the plug-in's binary form and the host wrapper into a file that --state
// can load. The XML has to be well formed, because the parse result is dereferenced directly.
// Calls with the same name write to the same file, so each use needs a name of its own.
juce::File stateFile (const juce::String& name, const juce::String& pluginXml)
{
    juce::MemoryBlock plugin;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (pluginXml), plugin);
    const auto f = testOutputFile (name + ".state");
    const auto block = asVst3HostState (plugin);
    f.replaceWithData (block.getData(), block.getSize());
    return f;
}

// One expected reading after a load. The text member is compared only when value is NaN; otherwise
// the number decides and the text is ignored.
struct Expect
{
    const char* parameter;
    float value;           // normalised; NaN: check the text
    const char* text = "";
};

// One saved document and what it must turn into. The name serves as both the gtest suffix and the
// state file name, so it must be unique in the table and made of letters, digits or underscores.
struct Fixture
{
    const char* name;
    const char* xml;
    std::vector<Expect> expected;
};

// gtest uses this to print the row in failure messages; without it the struct would be dumped as
// raw bytes.
std::ostream& operator<< (std::ostream& os, const Fixture& f) { return os << f.name; }

// Marks an expectation as a text check. NaN compares unequal even to itself, which is why the test
// asks std::isnan instead of using ==.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Joins adjacent string literals at compile time, so the argument must itself be a literal with
// its inner quotes escaped, not a variable.
#define STATE(attributes) "<Velmora_SETTINGS " attributes "/>"

class HostedStateFixtures : public ::testing::TestWithParam<Fixture> {};

TEST_P (HostedStateFixtures, LoadThroughTheVst3Host)
{
    const auto& f = GetParam();
    // The document is loaded and listed in one child process, so the listing shows the values
    // after the plug-in has converted them, not the attributes as written.
    const auto run = ModuleRun::render ({ "--module", VELMORA_VST3_MODULE, "--state",
                                          stateFile (f.name, f.xml).getFullPathName(), "--list" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto values = listed (run.output);
    for (const auto& e : f.expected)
    {
        // Checked before at(), so that a missing parameter fails with the whole listing shown
        // rather than with an out_of_range exception.
        ASSERT_EQ (values.count (e.parameter), 1u) << e.parameter << "\n" << run.output;
        const auto& v = values.at (e.parameter);
        if (std::isnan (e.value))
            EXPECT_EQ (v.text, e.text) << e.parameter;
        else
            EXPECT_NEAR (v.value, e.value, 1.0e-5f) << e.parameter;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, HostedStateFixtures, ::testing::Values (
    Fixture { "Current", STATE ("Version=\"1.3.5\" Pre-Delay=\"0.4\" IRFadeIn=\"0.25\" SpringType=\"HR-12\" Input=\"0.8\""),
        { { "Pre-Delay", 0.4f }, { "IR Fade In", 0.25f }, { "Spring Type", nan, "HR-12" }, { "Input", 0.8f } } },
    Fixture { "V100", STATE ("Version=\"1.0.0\" Pre-Delay=\"0.4\" IRFadeIn=\"0.25\""),
        { { "Pre-Delay", 0.2f }, { "IR Fade In", 0.25f } } },
    Fixture { "V110", STATE ("Version=\"1.1.0\" Pre-Delay=\"0.4\" IRFadeIn=\"0.25\" IRPitch=\"0.3\""),
        { { "Pre-Delay", 0.4f }, { "IR Fade In", 0.5f }, { "IR Pitch", 0.7f } } },
    Fixture { "NoVersion", STATE ("Pre-Delay=\"0.4\" IRFadeIn=\"0.25\" SpringType=\"0.1\""),
        { { "Pre-Delay", 0.2f }, { "IR Fade In", 0.5f }, { "Spring Type", nan, "HR-12" } } },
    Fixture { "V115Number", STATE ("Version=\"1.1.5\" SpringType=\"0.9\""), { { "Spring Type", nan, "GBS (mono)" } } },
    Fixture { "V116Number", STATE ("Version=\"1.1.6\" SpringType=\"0.2\""), { { "Spring Type", nan, "RA-844" } } },
    Fixture { "OldRe201", STATE ("Version=\"1.3.5\" SpringType=\"RE-201\""), { { "Spring Type", nan, "RE-201 (dark)" } } },
    Fixture { "TagInCapitals", "<VELMORA_SETTINGS Version=\"1.3.5\" Input=\"0.8\"/>", { { "Input", 0.8f } } },
    Fixture { "ForeignTag", "<Other_SETTINGS Version=\"1.3.5\" Input=\"0.8\" Bypass=\"0\"/>",
        { { "Input", 0.5f }, { "Bypass", 1.0f } } },
    Fixture { "NonFinite", STATE ("Version=\"1.3.5\" Input=\"nan\" Wet=\"inf\" SoftClip=\"7\""),
        { { "Input", 0.5f }, { "Wet", 0.5f }, { "Soft Clip", 1.0f } } },
    Fixture { "LockedAndBypassChangeOnAHostLoad", STATE ("Version=\"1.3.5\" ParameterLock=\"Input|Bypass\" Input=\"0.9\" Bypass=\"0\""),
        { { "Input", 0.9f }, { "Bypass", 0.0f } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (HostedState, SaveThenLoadKeepsEveryParameterTheLocksAndThePath)
{
    const auto first = stateFile ("round-trip-in", STATE ("Version=\"1.3.5\" Input=\"0.8\" SpringType=\"Twin\" HQ=\"1\" "
                                                          "ParameterLock=\"Input|Bypass\" Preset=\"/presets/Dark/Tail One.qvp\""));
    const auto second = testOutputFile ("round-trip-out.state");
    const auto third = testOutputFile ("round-trip-again.state");
    // The --set values go on top of the loaded document and must be in the saved file too. A "#"
    // marks a normalised value: "Wet=#0.3" is read back below as 0.3, while "Mid Q=1.5" is given
    // without the mark.
    auto run = ModuleRun::render ({ "--module", VELMORA_VST3_MODULE, "--state", first.getFullPathName(),
                                    "--set", "Mid Q=1.5", "--set", "Wet=#0.3", "--save-state", second.getFullPathName(), "--list" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto before = listed (run.output);

    // No --set this time, so the edited values can only come from the file that the first run
    // saved.
    run = ModuleRun::render ({ "--module", VELMORA_VST3_MODULE, "--state", second.getFullPathName(),
                               "--save-state", third.getFullPathName(), "--list" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto after = listed (run.output);
    // Equal sizes come first: the loop walks the names in before, so an extra parameter in after
    // would otherwise go unnoticed.
    ASSERT_EQ (after.size(), before.size());
    // Values are compared exactly, not within a tolerance, so a save and load may not shift even
    // the last printed digit.
    for (const auto& [name, v] : before)
        EXPECT_EQ (after.at (name).value, v.value) << name;
    EXPECT_EQ (after.at ("Spring Type").text, "Twin");
    EXPECT_NEAR (after.at ("Wet").value, 0.3f, 1.0e-6f);

    // The second file shows that the lock list and path were taken from the hand-written document;
    // the third shows that they also survive being loaded from a file the plug-in wrote itself.
    for (const auto& f : { second, third })
    {
        const auto element = pluginElementOf (f);
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getStringAttribute ("ParameterLock"), "Input|Bypass");
        EXPECT_EQ (element->getStringAttribute ("Preset"), "/presets/Dark/Tail One.qvp");
        EXPECT_EQ (element->getStringAttribute ("Version"), "1.3.5");
    }
}

TEST (HostedState, AStateThatIsNotOursChangesNothing)
{
    juce::MemoryBlock junk;
    junk.setSize (3000);
    // A fixed seed gives the same 3000 bytes on every run, so a failure can be repeated.
    juce::Random random (5);
    random.fillBitsRandomly (junk.getData(), junk.getSize());
    const auto f = testOutputFile ("junk.state");
    // The outer wrapper is valid and only the inner block is noise, so the bytes get past the
    // host's own format and it is the plug-in's state that is unreadable.
    const auto block = asVst3HostState (junk);
    f.replaceWithData (block.getData(), block.getSize());

    const auto plain = ModuleRun::render ({ "--module", VELMORA_VST3_MODULE, "--list" });
    const auto loaded = ModuleRun::render ({ "--module", VELMORA_VST3_MODULE, "--state", f.getFullPathName(), "--list" });
    ASSERT_EQ (loaded.exitCode, 0) << loaded.output;
    // The run without any state is the baseline, and each of its values must match exactly after
    // the junk was loaded.
    for (const auto& [name, v] : listed (plain.output))
        EXPECT_EQ (listed (loaded.output).at (name).value, v.value) << name;
}

TEST (HostedState, InitValuesAreTheDefaultsTheHostSees)
{
    // The child processes share this test's data folder (XDG_DATA_HOME).
    const auto data = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
    ASSERT_TRUE (data.isDirectory() || data.createDirectory());
    const auto init = data.getChildFile ("Quorvane/Presets/Velmora/Init.qvp");
    init.getParentDirectory().createDirectory();
    // Input and Spring Type differ from the built-in defaults so that their effect shows. Bypass
    // is written as 0 on purpose, since the check below expects it to stay at 1.
    ASSERT_TRUE (init.replaceWithText (juce::parseXML (STATE ("Version=\"1.3.5\" Input=\"0.8\" SpringType=\"Twin\" Bypass=\"0\""))->toString()));

    const auto run = ModuleRun::render ({ "--module", VELMORA_VST3_MODULE, "--list" });
    // Removed before the first assertion that could return early; a file left behind would change
    // the defaults for later tests that use the same data folder.
    init.deleteFile();
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto values = listed (run.output);
    EXPECT_NEAR (values.at ("Input").value, 0.8f, 1.0e-6f);
    // Checking defaultValue as well as value separates a real change of default from a preset that
    // was merely loaded over the old one.
    EXPECT_NEAR (values.at ("Input").defaultValue, 0.8f, 1.0e-6f);
    EXPECT_EQ (values.at ("Spring Type").text, "Twin");
    EXPECT_NEAR (values.at ("Spring Type").defaultValue, 14.0f / 30.0f, 1.0e-6f);
    EXPECT_EQ (values.at ("Bypass").value, 1.0f); // a preset never moves Bypass
    // Init says nothing about Noise, so its value and its default must still agree.
    EXPECT_EQ (values.at ("Noise").defaultValue, values.at ("Noise").value);
}

struct RenderRow
{
    const char* name;
    std::vector<const char*> sets; // "Name=value" for --set
};

std::ostream& operator<< (std::ostream& os, const RenderRow& r) { return os << r.name; }

class HostedStateRenders : public ::testing::TestWithParam<RenderRow> {};

// A failed load is not reported but gives an empty block, so callers need a size check before they
// compare two results.
juce::MemoryBlock fileBytes (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return bytes;
}

// Settings given on the command line and saved as state, then that state loaded by a second
// run: the two renders are the same file, bit for bit (noise loops included).
TEST_P (HostedStateRenders, AStateSavedFromSettingsRendersTheSameBits)
{
    const auto& row = GetParam();
    const auto name = juce::String (row.name);
    // Every output carries the row name, which keeps rows from overwriting each other's files.
    const auto state = testOutputFile ("render-" + name + ".state");
    const auto fromSettings = testOutputFile ("render-" + name + "-settings.wav");
    const auto fromState = testOutputFile ("render-" + name + "-state.wav");

    juce::StringArray first { "--module", VELMORA_VST3_MODULE, "--demo", "1", "--out", fromSettings.getFullPathName(),
                              "--save-state", state.getFullPathName() };
    // The flag and its setting are added as two separate arguments, so names with spaces such as
    // "Spring Type" need no quoting.
    for (auto* set : row.sets)
        first.addArray ({ "--set", set });
    auto run = ModuleRun::render (first);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    run = ModuleRun::render ({ "--module", VELMORA_VST3_MODULE, "--demo", "1", "--out", fromState.getFullPathName(),
                               "--state", state.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto a = fileBytes (fromSettings), b = fileBytes (fromState);
    // Two missing or nearly empty files would compare equal, so the render must first have a
    // plausible size.
    ASSERT_GT (a.getSize(), 1000u);
    // The comparison covers the whole file, header included. The sample difference is worked out
    // only for the failure message, to tell a rounding error from a different sound.
    EXPECT_TRUE (a == b) << "largest difference " << maxDifference (readWav (fromSettings), readWav (fromState));

    // the settings are heard: the defaults render something else
    const auto plain = testOutputFile ("render-" + name + "-defaults.wav");
    run = ModuleRun::render ({ "--module", VELMORA_VST3_MODULE, "--demo", "1", "--out", plain.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Without this, a tool that ignored both --set and --state would pass the byte comparison.
    EXPECT_GT (maxDifference (readWav (fromState), readWav (plain)), 0.01f);
}

// Noise is above zero in each row, so identical bytes also require the noise to repeat from one
// process to the next. Row names end up in test and file names and must stay unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P (Table, HostedStateRenders, ::testing::Values (
    RenderRow { "ShortHr12WithNoise", { "Spring Type=HR-12", "Decay=0", "Noise=#0.5", "Input=#0.61", "Wet=#0.7",
                                        "Pre-Delay=#0.2", "Mid Q=#0.3" } },
    RenderRow { "TwinHqWideNoiseFollowingTheInput", { "Spring Type=Twin", "Noise=#0.8", "Noise Envelope=1", "HQ=1",
                                                      "Stereo Width=#0.9", "Compress=#0.4" } },
    RenderRow { "StereoSumEqAfterTheMix", { "Spring Type=GR-1 (stereo sum)", "Noise=#0.3", "EQ Mode=0", "Bass Gain=#0.8",
                                            "Phase Invert=1" } }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
