// The parameter list that each built module shows the framework's hosts, against the set
// the processor builds in this process.
#include "host/ModuleRun.h"

#include "core/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Checks that each built module exposes the same parameters as a VelmoraAudioProcessor constructed
// here. A render run prints the module's list, the parser turns it into rows, and the test takes
// out the format's own bypass before comparing row by row. The name table below links the two
// sides: the processor must match it in order first, and then its names check or look up the
// module's rows. Adding, renaming or moving a parameter therefore means editing this table and the
// counts in the test.
const char* const hostOrder[] = {
    "Input", "Drive", "Input LP", "Input HP", "Spring Type", "Decay", "Phase Invert", "HQ", "Noise",
    "Noise Envelope", "Stereo Width", "Pre-Delay", "Emphasis", "Compress", "Bass Gain", "Bass Frequency",
    "Mid Gain", "Mid Frequency", "Mid Q", "Treble Gain", "Treble Frequency", "EQ Mode", "EQ Enable",
    "Soft Clip", "Wet", "Dry", "Bypass", "IR Pitch", "IR Start", "IR End", "IR Fade In", "IR Fade In Curve",
    "IR Fade Out", "IR Fade Out Curve", "IR Editor Enable",
};

struct Listed
{
    juce::String name, text;
    float value = 0.0f, defaultValue = 0.0f;
};

// Returns an empty list when the run fails; output carries the run's text back so the caller's
// size assertion can show it.
std::vector<Listed> listParameters (const char* module, juce::String& output)
{
    const auto run = ModuleRun::render ({ "--module", module, "--list" });
    output = run.output;
    std::vector<Listed> list;
    if (run.exitCode != 0)
        return list;
    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        const auto f = juce::StringArray::fromTokens (line, "\t", "");
        // The index must equal the number of rows so far, which skips other printed lines and
        // exposes gaps: with indices 0, 1, 3 the last is dropped, and the count comes up short.
        if (f.size() == 5 && f[0].containsOnly ("0123456789") && f[0].getIntValue() == (int) list.size())
            list.push_back ({ f[1], f[2], f[3].getFloatValue(), f[4].getFloatValue() });
    }
    return list;
}

struct Format
{
    const char* name;
    const char* module;
    int hostBypassIndex; // where the format's own "Bypass" appears; -1: none
    bool inHostOrder;    // LV2 hosts list parameters by URI, not by index
    bool reportsTexts;   // LV2 has no text call: its host writes plain numbers
    bool reportsDefaults;
};

std::ostream& operator<< (std::ostream& os, const Format& f) { return os << f.name; }

class HostedParameters : public ::testing::TestWithParam<Format> {};

TEST_P (HostedParameters, MatchTheProcessorsSet)
{
    const auto f = GetParam();
    juce::String output;
    auto listed = listParameters (f.module, output);
    ASSERT_EQ (listed.size(), f.hostBypassIndex >= 0 ? 36u : 35u) << output;

    if (f.hostBypassIndex >= 0)
    {
        // the wrapper's own switch, off by default; ours stays "on" = processing
        EXPECT_EQ (listed[(size_t) f.hostBypassIndex].name, "Bypass");
        EXPECT_EQ (listed[(size_t) f.hostBypassIndex].value, 0.0f);
        // Without this, LV2's switch at 0 would be the first match when the processor's own
        // "Bypass" is looked up by name. VST3's sits last, at 35, so indices 0 to 34 hold either
        // way.
        listed.erase (listed.begin() + f.hostBypassIndex);
    }

    VelmoraAudioProcessor reference;
    const auto& params = reference.getParameters();
    ASSERT_EQ (params.size(), 35);
    for (int i = 0; i < 35; ++i)
    {
        const auto* p = params[i];
        ASSERT_EQ (p->getName (100), hostOrder[i]);
        const auto found = f.inHostOrder ? listed.begin() + i
                                         : std::find_if (listed.begin(), listed.end(), [&] (const Listed& l) { return l.name == hostOrder[i]; });
        ASSERT_NE (found, listed.end()) << hostOrder[i];
        EXPECT_EQ (found->name, hostOrder[i]) << "index " << i;
        // For LV2 this still compares the texts of discrete parameters; only continuous ones are
        // left out.
        if (f.reportsTexts || p->isDiscrete())
        {
            EXPECT_EQ (found->text, p->getCurrentValueAsText()) << hostOrder[i];
        }
        if (f.inHostOrder)
        {
            // The module's value has been through printed text, hence a tolerance rather than
            // equality.
            EXPECT_NEAR (found->value, p->getValue(), 1.0e-5f) << hostOrder[i];
        }
        if (f.reportsDefaults)
        {
            EXPECT_NEAR (found->defaultValue, p->getDefaultValue(), 1.0e-5f) << hostOrder[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedParameters, ::testing::Values (
    Format { "VST3", VELMORA_VST3_MODULE, 35, true, true, true },
    Format { "VST", VELMORA_VST2_MODULE, -1, true, true, false },
    Format { "LV2", VELMORA_LV2_MODULE, 0, false, false, false }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
