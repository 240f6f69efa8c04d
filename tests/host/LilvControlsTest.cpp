// The modules as hosts see them: the LV2 description a host lists and builds its controls from
// and the values the plug-in tells it (through our lilv host), and the VST2's answers to a
// scanning host.
#include "host/ModuleRun.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace
{
// Full property names are this URI plus a colon and a suffix, such as
// urn:quorvane:velmora:InputLP. Steps sent to the probe and lines read back from it are matched as
// exact text, so both sides depend on this spelling.
const juce::String pluginUri = "urn:quorvane:velmora";
const juce::String stateKey = pluginUri + ":StateString";
const juce::String lv2Core = "http://lv2plug.in/ns/lv2core#";

// The steps follow the fixed arguments in the order given, and that order matters: a value set
// before a "run" step belongs to that block. Callers check exitCode before they parse the output.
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

// The maps are keyed by the full property URI as the probe prints it, so a point's parameter can
// be looked up in ranges directly; attributeFor gives the short form.
struct Description
{
    std::map<juce::String, juce::String> fields; // class, maker-*
    std::map<juce::String, juce::Range<float>> ranges;
    std::map<juce::String, float> defaults;
    std::vector<ScalePoint> points;
};

Description describe()
{
    const auto run = probe ({ "describe" });
    // A fatal ASSERT can't be used in a function that returns a value, so a failed run is recorded
    // here and parsing goes on with whatever was printed.
    EXPECT_EQ (run.exitCode, 0) << run.output;
    Description d;
    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        const auto word = line.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = line.fromFirstOccurrenceOf (" ", false, false);
        const auto f = juce::StringArray::fromTokens (rest, " ", "");
        // The first word picks the kind and the token count guards the indexing. A label may hold
        // spaces, so it is cut from the whole rest after the value: "point
        // urn:quorvane:velmora:SpringType 5 Two Words" gives 5 and "Two Words". Lines that fit
        // none of the three shapes are kept whole in fields.
        if (word == "range" && f.size() == 3)
            d.ranges[f[0]] = { f[1].getFloatValue(), f[2].getFloatValue() };
        else if (word == "default" && f.size() == 2)
            d.defaults[f[0]] = f[1].getFloatValue();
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
            // Data that doesn't decode to XML adds a null pointer rather than being skipped, so
            // the index of a state still matches the index of its save. Callers must check for
            // null.
            states.push_back (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));
        }
    }
    return states;
}

/** The values the plug-in sent in each block, by property. */
std::vector<std::map<juce::String, float>> notifiedPerBlock (const juce::String& output)
{
    // One block is open from the start; each "ran" line closes it and opens the next. Output of
    // notify, ran, notify, ran leaves three entries, and the last, still open, is dropped to give
    // two. A property told twice in one block keeps its later value, and output without "ran"
    // gives an empty vector.
    std::vector<std::map<juce::String, float>> blocks (1);
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto f = juce::StringArray::fromTokens (line, " ", "");
        if (f.size() == 3 && f[0] == "notify")
            blocks.back()[f[1]] = f[2].getFloatValue();
        else if (line == "ran")
            blocks.emplace_back();
    }
    blocks.pop_back();
    return blocks;
}

// Returns the encoded text of the first saved state, undecoded so that it can be handed back to a
// "restore" step, or an empty string if nothing was saved.
juce::String stateText (const juce::String& output)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("state " + stateKey + " "))
            return line.fromLastOccurrenceOf (" ", false, false);
    return {};
}

// Cuts at the last colon because the plug-in's URI has colons of its own:
// urn:quorvane:velmora:SpringType becomes SpringType.
juce::String attributeFor (const juce::String& property)
{
    return property.fromLastOccurrenceOf (":", false, false);
}

// A host's menu sends the value of the scale point a user picks: it must select that item.
TEST (LilvControls, EveryScalePointSelectsWhatItsLabelNames)
{
    const auto d = describe();
    ASSERT_FALSE (d.points.empty());
    // All points go through one probe run, with one save for each, so state i belongs to point i.
    // Nine decimals keep a fractional point value close to the original through the text argument.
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
        // A stored number is the position within the range, from 0 to 1: with a range of 0 to 10,
        // a point at 2.5 must be stored as 0.25. Other text is a choice stored by name and must
        // equal the label.
        if (stored.containsOnly ("0123456789.-e"))
            EXPECT_NEAR (stored.getFloatValue(), (p.value - range.getStart()) / range.getLength(), 1.0e-6f)
                << p.parameter << " point " << p.label << " = " << p.value;
        else
            EXPECT_EQ (stored, p.label) << p.parameter << " point = " << p.value;
    }
}

// A host shows what the plug-in tells it on its notify port: every value, whenever the
// plug-in's values are new to the host, and whenever the host asks.
struct Telling
{
    const char* name;
    juce::StringArray steps; // the last block's messages are checked; "STATE" is a saved state
    std::map<juce::String, float> changed; // by property suffix; the rest are at their defaults
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
std::ostream& operator<< (std::ostream& os, const Telling& t) { return os << t.name; }

class LilvValuesReachTheHost : public ::testing::TestWithParam<Telling> {};

TEST_P (LilvValuesReachTheHost, EveryParameterInTheLastBlock)
{
    const auto d = describe();
    // The checks below walk the defaults, so a parameter that has a range but no default would
    // otherwise go unnoticed.
    ASSERT_EQ (d.defaults.size(), d.ranges.size());
    auto steps = GetParam().steps;
    if (const auto at = steps.indexOf ("STATE"); at >= 0)
    {
        // The state comes from a separate probe run, so the instance that restores it never had
        // these values set. 5 and 8000 must agree with the changed values of the AfterStateRestore
        // case.
        const auto saved = probe ({ "set", pluginUri + ":SpringType", "5", "set", pluginUri + ":InputLP", "8000", "run", "save" });
        ASSERT_EQ (saved.exitCode, 0) << saved.output;
        ASSERT_TRUE (stateText (saved.output).isNotEmpty()) << saved.output;
        steps.set (at, stateText (saved.output));
    }
    const auto run = probe (steps);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto blocks = notifiedPerBlock (run.output);
    ASSERT_FALSE (blocks.empty());
    // Only the last block counts: what earlier blocks told can't stand in for a value missing
    // after the restore or request.
    const auto& told = blocks.back();

    for (const auto& [parameter, initial] : d.defaults)
    {
        const auto it = told.find (parameter);
        ASSERT_NE (it, told.end()) << parameter << " was not told";
        const auto changed = GetParam().changed.find (attributeFor (parameter));
        const auto expected = changed != GetParam().changed.end() ? changed->second : initial;
        // The tolerance grows with the value: 8000 may be off by 0.8, while anything of magnitude
        // 1 or less gets 0.0001.
        EXPECT_NEAR (it->second, expected, 1.0e-4f * std::max (1.0f, std::abs (expected))) << parameter;
    }
}

// An empty changed map expects the defaults throughout, so AfterPresetLoad also requires program 0
// to hold the default values. The names become part of the test names, so they must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P (LilvControls, LilvValuesReachTheHost, ::testing::Values (
    Telling { "FirstBlock", { "run" }, {} },
    Telling { "AfterStateRestore", { "run", "run", "restore", stateKey, "STATE", "run" }, { { "SpringType", 5.0f }, { "InputLP", 8000.0f } } },
    Telling { "AfterPresetLoad", { "run", "run", "restore-int", pluginUri + ":Program", "0", "run" }, {} },
    Telling { "WhenAskedForAll", { "run", "set", pluginUri + ":InputLP", "9000", "run", "get", "run" }, { { "InputLP", 9000.0f } } }),
    [] (const auto& info) { return std::string (info.param.name); });

// A host that gives less room than the plug-in asks for hears every value over a few blocks.
TEST (LilvControls, ASmallNotifyBufferTakesTheValuesOverSeveralBlocks)
{
    const auto d = describe();
    const auto run = probe ({ "out-bytes", "1024", "run", "run", "run", "run", "run", "run" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto blocks = notifiedPerBlock (run.output);
    ASSERT_EQ (blocks.size(), 6u);
    // Shows that the small buffer really split the values; if all of them fitted in the first
    // block, the rest of the test would prove nothing.
    EXPECT_LT (blocks[0].size(), d.defaults.size());
    std::map<juce::String, float> told;
    // insert keeps the value told first when a later block repeats a property.
    for (const auto& b : blocks)
        told.insert (b.begin(), b.end());
    for (const auto& [parameter, initial] : d.defaults)
    {
        // The count comes before the lookup because operator[] would add a missing property as 0.
        ASSERT_EQ (told.count (parameter), 1u) << parameter << " was not told";
        EXPECT_NEAR (told[parameter], initial, 1.0e-4f * std::max (1.0f, std::abs (initial))) << parameter;
    }
}

TEST (LilvControls, AskedForOneValueTellsIt)
{
    // The request comes after the second run, so its answer belongs to the third block, blocks[2].
    // 2.5 is exact in binary, which allows the tight comparison below.
    const auto run = probe ({ "run", "set", pluginUri + ":Wet", "2.5", "run", "get", pluginUri + ":Wet", "run" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto blocks = notifiedPerBlock (run.output);
    ASSERT_EQ (blocks.size(), 3u);
    ASSERT_EQ (blocks[2].count (pluginUri + ":Wet"), 1u) << run.output;
    EXPECT_FLOAT_EQ (blocks[2].at (pluginUri + ":Wet"), 2.5f);
}

// What hosts list the plug-in under, and the maker's links (an empty link is the file itself).
TEST (LilvDescription, ListsAReverbByItsMaker)
{
    const auto d = describe();
    // at() throws when the probe printed no such field, which fails the test instead of comparing
    // with an empty string.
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
    // juce::String writes the number in decimal, so both versions must read 66309, which is 1 *
    // 65536 + 3 * 256 + 5.
    EXPECT_EQ (f["effect-version"], juce::String (0x010305));
    EXPECT_EQ (f["category"], "1") << "an effect";
}
} // namespace
