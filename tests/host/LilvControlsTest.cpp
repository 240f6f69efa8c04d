// The modules as hosts see them: the LV2 description a host lists and builds its controls from
// (through our lilv host), and the VST2's answers to a scanning host.
#include "host/ModuleRun.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace
{
const juce::String pluginUri = "urn:quorvane:velmora";
const juce::String stateKey = pluginUri + ":StateString";
const juce::String lv2Core = "http://lv2plug.in/ns/lv2core#";

ModuleRun probe (const juce::StringArray& steps)
{
    juce::StringArray command { VELMORA_LILV_PROBE, VELMORA_LV2_MODULE, pluginUri, "48000", "512" };
    command.addArray (steps);
    return ModuleRun::run (command);
}

struct ScalePoint
{
    juce::String parameter;
    float value = 0.0f;
    juce::String label;
};

struct Description
{
    std::map<juce::String, juce::String> fields; // class, maker-*
    std::map<juce::String, juce::Range<float>> ranges;
    std::vector<ScalePoint> points;
};

Description describe()
{
    const auto run = probe ({ "describe" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    Description d;
    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        const auto word = line.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = line.fromFirstOccurrenceOf (" ", false, false);
        const auto f = juce::StringArray::fromTokens (rest, " ", "");
        if (word == "range" && f.size() == 3)
            d.ranges[f[0]] = { f[1].getFloatValue(), f[2].getFloatValue() };
        else if (word == "point" && f.size() >= 3)
            d.points.push_back ({ f[0], f[1].getFloatValue(), rest.fromFirstOccurrenceOf (f[1] + " ", false, false) });
        else if (word.isNotEmpty() && rest.isNotEmpty())
            d.fields[word] = rest;
    }
    return d;
}

/** Every "state" line's plug-in element, in order. */
std::vector<std::unique_ptr<juce::XmlElement>> savedStates (const juce::String& output)
{
    std::vector<std::unique_ptr<juce::XmlElement>> states;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto f = juce::StringArray::fromTokens (line, " ", "");
        if (f.size() == 4 && f[0] == "state" && f[1] == stateKey)
        {
            juce::MemoryBlock block;
            block.fromBase64Encoding (f[3]);
            states.push_back (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));
        }
    }
    return states;
}

juce::String attributeFor (const juce::String& property)
{
    return property.fromLastOccurrenceOf (":", false, false);
}

// A host's menu sends the value of the scale point a user picks: it must select that item.
TEST (LilvControls, EveryScalePointSelectsWhatItsLabelNames)
{
    const auto d = describe();
    ASSERT_FALSE (d.points.empty());
    juce::StringArray steps;
    for (const auto& p : d.points)
        steps.addArray ({ "set", p.parameter, juce::String (p.value, 9), "run", "save" });
    const auto run = probe (steps);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto states = savedStates (run.output);
    ASSERT_EQ (states.size(), d.points.size()) << run.output;

    for (size_t i = 0; i < d.points.size(); ++i)
    {
        const auto& p = d.points[i];
        ASSERT_NE (states[i], nullptr);
        const auto range = d.ranges.at (p.parameter);
        EXPECT_TRUE (range.getStart() <= p.value && p.value <= range.getEnd()) << p.parameter << " " << p.value;
        const auto stored = states[i]->getStringAttribute (attributeFor (p.parameter));
        if (stored.containsOnly ("0123456789.-e"))
            EXPECT_NEAR (stored.getFloatValue(), (p.value - range.getStart()) / range.getLength(), 1.0e-6f)
                << p.parameter << " point " << p.label << " = " << p.value;
        else
            EXPECT_EQ (stored, p.label) << p.parameter << " point = " << p.value;
    }
}

// What hosts list the plug-in under, and the maker's links (an empty link is the file itself).
TEST (LilvDescription, ListsAReverbByItsMaker)
{
    const auto d = describe();
    EXPECT_EQ (d.fields.at ("class"), lv2Core + "ReverbPlugin");
    EXPECT_EQ (d.fields.at ("maker-name"), "Quorvane");
    for (const auto* link : { "maker-email", "maker-homepage" })
        EXPECT_FALSE (d.fields.at (link).startsWith ("file:")) << link << " " << d.fields.at (link);
}

TEST (Vst2Scan, AnswersWhatAScannerRecords)
{
    const auto run = ModuleRun::run ({ VELMORA_VST2_PROBE, VELMORA_VST2_MODULE });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto f = run.fields();
    EXPECT_EQ (f["name"], "Velmora");
    EXPECT_EQ (f["vendor"], "Quorvane");
    // 1.3.5 as the framework encodes it for VST2: a byte per part
    EXPECT_EQ (f["vendor-version"], juce::String (0x010305));
    EXPECT_EQ (f["effect-version"], juce::String (0x010305));
    EXPECT_EQ (f["category"], "1") << "an effect";
}
} // namespace
