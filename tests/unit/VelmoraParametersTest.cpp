/*
 * Checks a processor's parameter set against tables of expected values: identity, range, default,
 * and the text a host shows or types back. One table describes the parameters; two smaller ones
 * give text for a value and a value for text, and parameterised fixtures run one test per row.
 * Those fixtures share a static processor, made anew for each suite, which their tests read but
 * don't change. The last two tests stand apart: one checks how the list of spring types is padded,
 * the other moves every parameter and so builds its own processor.
 */
#include "core/SharedData.h"
#include "core/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The processor builds the set; these tests read it back through the host's view too.
class ParameterSet : public ::testing::Test
{
protected:
    // Google Test calls this once before each suite built on this fixture, so every suite starts
    // with a fresh processor behind the same static pointer. The tests must leave its values
    // alone, because the identity test expects the current values still to be the defaults.
    static void SetUpTestSuite() { processor = new VelmoraAudioProcessor(); }
    static void TearDownTestSuite() { delete processor; }

    // Looks up the display name, spaces included ("Input LP"), not the ID. An unknown name gives
    // nullptr, so callers assert on the result before using it.
    static juce::RangedAudioParameter* byName (const juce::String& name)
    {
        for (auto* p : processor->parameters.inMemberOrder())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    static VelmoraAudioProcessor* processor;
};

VelmoraAudioProcessor* ParameterSet::processor = nullptr;

// Selects the branch of the identity test's switch, and with it the expected parameter class and
// step count.
enum Class
{
    floating,
    choice,
    onOff
};

struct Row
{
    // The place in the processor's own set; hostIndex is the place in the host's list. They differ
    // only for members 5 to 11: "Pre-Delay" is 5 here but 11 for the host, and the six after it
    // each move up by one.
    int memberIndex;
    int hostIndex;
    const char* name;
    const char* id;
    Class type;
    float start, end; // real range
    // The default on the host's 0..1 scale; realDefault is the same default after conversion
    // through the range. The two need not be in proportion: "Input" runs from 0 to 4, yet 0.5
    // stands for 1.0.
    float normalisedDefault;
    float realDefault;
    const char* defaultText;
};

// Google Test prints the parameter of a failing test through this operator instead of dumping the
// bytes of the struct.
std::ostream& operator<< (std::ostream& os, const Row& r) { return os << r.name; }

// One row per parameter, in the set's order; a new parameter needs a row here and a new count in
// the host order test. In the EQ rows the value at 0.5 is the geometric mean of the two ends:
// sqrt(20 * 1000) = 141.42 for "Bass Frequency", sqrt(0.1 * 10) = 1 for the gains.
const Row rows[] = {
    { 0, 0, "Input", "Input", floating, 0.0f, 4.0f, 0.5f, 1.0f, "0.0 dB" },
    { 1, 1, "Drive", "Drive", floating, 0.0f, 1.0f, 0.0f, 0.0f, "0%" },
    { 2, 2, "Input LP", "InputLP", floating, 1000.0f, 20000.0f, 1.0f, 20000.0f, "20.0kHz" },
    { 3, 3, "Input HP", "InputHP", floating, 10.0f, 500.0f, 0.0f, 10.0f, "10.00Hz" },
    { 4, 4, "Spring Type", "SpringType", choice, 0.0f, 30.0f, 0.0f, 0.0f, "GBS (mono)" },
    { 5, 11, "Pre-Delay", "Pre-Delay", floating, 0.0f, 1.0f, 0.0f, 0.0f, "0ms" },
    { 6, 5, "Decay", "Decay", onOff, 0.0f, 1.0f, 1.0f, 1.0f, "Long" },
    { 7, 6, "Phase Invert", "PhaseInvert", onOff, 0.0f, 1.0f, 0.0f, 0.0f, "off" },
    { 8, 7, "HQ", "HQ", onOff, 0.0f, 1.0f, 0.0f, 0.0f, "off" },
    { 9, 8, "Noise", "Noise", floating, 0.0f, 1.0f, 0.1f, 0.1f, "10%" },
    { 10, 9, "Noise Envelope", "NoiseEnvelope", onOff, 0.0f, 1.0f, 0.0f, 0.0f, "off" },
    { 11, 10, "Stereo Width", "StereoWidth", floating, 0.0f, 1.0f, 0.5f, 0.5f, "off" },
    { 12, 12, "Emphasis", "Emphasis", floating, 1.0f, 4.0f, 0.0f, 1.0f, "0.0 dB" },
    { 13, 13, "Compress", "Compress", floating, 0.0f, 1.0f, 0.0f, 0.0f, "0%" },
    { 14, 14, "Bass Gain", "BassGain", floating, 0.1f, 10.0f, 0.5f, 1.0f, "0.0 dB" },
    { 15, 15, "Bass Frequency", "BassFrequency", floating, 20.0f, 1000.0f, 0.5f, 141.4214f, "141Hz" },
    { 16, 16, "Mid Gain", "MidGain", floating, 0.1f, 10.0f, 0.5f, 1.0f, "0.0 dB" },
    { 17, 17, "Mid Frequency", "MidFrequency", floating, 500.0f, 5000.0f, 0.5f, 1581.139f, "1.6kHz" },
    { 18, 18, "Mid Q", "MidQ", floating, 0.5f, 2.0f, 0.5f, 1.0f, "1.0" },
    { 19, 19, "Treble Gain", "TrebleGain", floating, 0.1f, 10.0f, 0.5f, 1.0f, "0.0 dB" },
    { 20, 20, "Treble Frequency", "TrebleFrequency", floating, 1000.0f, 20000.0f, 0.5f, 4472.136f, "4.5kHz" },
    { 21, 21, "EQ Mode", "EQMode", onOff, 0.0f, 1.0f, 1.0f, 1.0f, "on" },
    { 22, 22, "EQ Enable", "EQEnable", onOff, 0.0f, 1.0f, 1.0f, 1.0f, "on" },
    { 23, 23, "Soft Clip", "SoftClip", onOff, 0.0f, 1.0f, 0.0f, 0.0f, "off" },
    { 24, 24, "Wet", "Wet", floating, 0.0f, 4.0f, 0.5f, 1.0f, "0.0 dB" },
    { 25, 25, "Dry", "Dry", floating, 0.0f, 4.0f, 0.5f, 1.0f, "0.0 dB" },
    { 26, 26, "Bypass", "Bypass", onOff, 0.0f, 1.0f, 1.0f, 1.0f, "on" },
    { 27, 27, "IR Pitch", "IRPitch", floating, 0.0f, 1.0f, 0.5f, 0.5f, "1.00x" },
    { 28, 28, "IR Start", "IRStart", floating, 0.0f, 1.0f, 0.0f, 0.0f, "0%" },
    { 29, 29, "IR End", "IREnd", floating, 0.0f, 1.0f, 1.0f, 1.0f, "100%" },
    { 30, 30, "IR Fade In", "IRFadeIn", floating, 0.0f, 1.0f, 0.0f, 0.0f, "0%" },
    { 31, 31, "IR Fade In Curve", "IRFadeInCurve", floating, 0.0f, 1.0f, 0.5f, 0.5f, "50%" },
    { 32, 32, "IR Fade Out", "IRFadeOut", floating, 0.0f, 1.0f, 1.0f, 1.0f, "100%" },
    { 33, 33, "IR Fade Out Curve", "IRFadeOutCurve", floating, 0.0f, 1.0f, 0.5f, 0.5f, "50%" },
    { 34, 34, "IR Editor Enable", "IREditorEnable", onOff, 0.0f, 1.0f, 1.0f, 1.0f, "enabled" },
};

class EveryParameter : public ParameterSet, public ::testing::WithParamInterface<Row> {};

TEST_P (EveryParameter, HasItsIdentityRangeAndDefault)
{
    const auto r = GetParam();
    auto* p = processor->parameters[r.memberIndex];
    ASSERT_NE (p, nullptr);
    // Compares pointers, so the host's list and the set must hold the very same object, not two
    // that look alike.
    ASSERT_EQ (processor->getParameters()[r.hostIndex], p);
    EXPECT_EQ (p->getParameterIndex(), r.hostIndex);
    EXPECT_EQ (p->getName (100), r.name);
    EXPECT_EQ (p->getParameterID(), r.id);
    EXPECT_EQ (p->getVersionHint(), 1);
    EXPECT_EQ (p->getLabel(), "");
    EXPECT_TRUE (p->isAutomatable());
    EXPECT_FALSE (p->isMetaParameter());

    const auto& range = p->getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, r.start);
    EXPECT_FLOAT_EQ (range.end, r.end);
    EXPECT_FLOAT_EQ (p->getDefaultValue(), r.normalisedDefault);
    EXPECT_FLOAT_EQ (p->getValue(), r.normalisedDefault);
    // The tolerance is relative with a small fixed part: about 0.2 at 20000 Hz, and 1e-6 where the
    // expected value is 0 and a purely relative one would allow nothing.
    EXPECT_NEAR (range.convertFrom0to1 (r.normalisedDefault), r.realDefault, 1.0e-6f + 1.0e-5f * r.realDefault);
    EXPECT_EQ (p->getCurrentValueAsText(), r.defaultText);

    switch (r.type)
    {
        case floating:
            EXPECT_NE (dynamic_cast<kestrel::KestrelParameterFloat*> (p), nullptr);
            // This is the step count JUCE reports by default for a parameter without discrete
            // steps.
            EXPECT_EQ (p->getNumSteps(), 2147483647);
            EXPECT_FALSE (p->isDiscrete());
            break;
        case choice:
            EXPECT_NE (dynamic_cast<kestrel::KestrelParameterChoice*> (p), nullptr);
            EXPECT_EQ (p->getNumSteps(), 31);
            EXPECT_TRUE (p->isDiscrete());
            break;
        case onOff:
            EXPECT_NE (dynamic_cast<kestrel::KestrelParameterBool*> (p), nullptr);
            EXPECT_EQ (p->getNumSteps(), 2);
            EXPECT_TRUE (p->isBoolean());
            break;
    }
}

// A host that shows a value and lets the user type it back must land on the same text.
TEST_P (EveryParameter, TypedTextGivesBackTheSameText)
{
    auto* p = processor->parameters[GetParam().memberIndex];
    // Discrete parameters are tried at each of their steps, the others at 1001 points 0.001 apart.
    // Dividing by points - 1 below puts the last point exactly on 1.0.
    const auto points = p->isDiscrete() ? p->getNumSteps() : 1001;
    for (int i = 0; i < points; ++i)
    {
        const auto v = (float) i / (float) (points - 1);
        const auto text = p->getText (v, 1024);
        const auto typed = p->getValueForText (text);
        ASSERT_GE (typed, 0.0f) << text;
        ASSERT_LE (typed, 1.0f) << text;
        if (p->getName (100) == "Spring Type") // eight items read "off"; the first is taken
            continue;
        // At normalised 0.001 "Input" is 4 * 0.001 * 0.001 = 4e-6, about -108 dB, which is shown
        // as the floor. Typing the floor gives 0, and 0 is written as "-inf", so this one text
        // can't come back unchanged.
        if (text == "-100.0 dB") // the floor of the scale: typing it gives silence
            ASSERT_EQ (p->getText (typed, 1024), "-inf");
        else
            ASSERT_EQ (p->getText (typed, 1024), text) << "at normalised " << v;
    }
}

// Test names may hold only letters, digits and underscores, so the ID "Pre-Delay" turns into
// "PreDelay". The IDs must stay different from each other after this.
INSTANTIATE_TEST_SUITE_P (Table, EveryParameter, ::testing::ValuesIn (rows),
                          [] (const auto& info) { return juce::String (info.param.id).retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").toStdString(); });

TEST_F (ParameterSet, HostSeesThirtyFiveWithPreDelayAfterStereoWidth)
{
    ASSERT_EQ (processor->getParameters().size(), 35);
    EXPECT_EQ (processor->getParameters()[10]->getName (100), "Stereo Width");
    EXPECT_EQ (processor->getParameters()[11]->getName (100), "Pre-Delay");
    // The named member and the access by index must lead to the same parameter.
    EXPECT_EQ (processor->parameters[5], processor->parameters.preDelay);
}

//==============================================================================
struct TextSample
{
    const char* name;
    float normalised;
    const char* text;
};

std::ostream& operator<< (std::ostream& os, const TextSample& s) { return os << s.name << " at " << s.normalised; }

class ParameterText : public ParameterSet, public ::testing::WithParamInterface<TextSample> {};

TEST_P (ParameterText, WritesTheTable)
{
    const auto s = GetParam();
    auto* p = byName (s.name);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getText (s.normalised, 1024), s.text);
}

// Percentages are cut, not rounded: 0.555 gives "55%", and a "Stereo Width" of 0.005 falls to zero
// percent and reads "mono". "Pre-Delay" spans 200 ms, so 0.3 gives 60 ms. Spring types are written
// as item / 30: item 22 is the last model and item 23 the first "off".
INSTANTIATE_TEST_SUITE_P (Table, ParameterText, ::testing::Values (
    TextSample { "Input", 0.25f, "-12.0 dB" },
    TextSample { "Input", 0.0f, "-inf" },
    TextSample { "Wet", 1.0f, "12.0 dB" },
    TextSample { "Emphasis", 1.0f, "12.0 dB" },
    TextSample { "Drive", 0.555f, "55%" },
    TextSample { "Input LP", 0.0f, "1.0kHz" },
    TextSample { "Input HP", 1.0f, "500Hz" },
    TextSample { "Bass Frequency", 1.0f, "1.0kHz" },
    TextSample { "Bass Gain", 0.0f, "-20.0 dB" },
    TextSample { "Treble Gain", 1.0f, "20.0 dB" },
    TextSample { "Spring Type", 1.0f, "off" },
    TextSample { "Spring Type", 18.0f / 30.0f, "GR-1 (stereo sum)" },
    TextSample { "Spring Type", 22.0f / 30.0f, "Synthi" },
    TextSample { "Spring Type", 23.0f / 30.0f, "off" },
    TextSample { "Stereo Width", 0.499f, "49%" },
    TextSample { "Stereo Width", 0.005f, "mono" },
    TextSample { "Stereo Width", 1.0f, "wide" },
    TextSample { "Stereo Width", 0.25f, "25%" },
    TextSample { "Pre-Delay", 0.3f, "60ms" },
    TextSample { "Pre-Delay", 1.0f, "200ms" },
    TextSample { "Mid Q", 0.0f, "0.5" },
    TextSample { "Mid Q", 1.0f, "2.0" },
    TextSample { "IR Pitch", 0.0f, "8.00x" },
    TextSample { "IR Pitch", 0.25f, "4.50x" },
    TextSample { "IR Pitch", 1.0f, "0.50x" },
    TextSample { "Decay", 0.0f, "Short" },
    TextSample { "Bypass", 0.0f, "off" },
    TextSample { "IR Editor Enable", 0.0f, "disabled" }));

struct TypedSample
{
    const char* name;
    const char* text;
    float normalised;
};

std::ostream& operator<< (std::ostream& os, const TypedSample& s) { return os << s.name << " from \"" << s.text << "\""; }

class ParameterTyping : public ParameterSet, public ::testing::WithParamInterface<TypedSample> {};

TEST_P (ParameterTyping, ReadsTheTable)
{
    const auto s = GetParam();
    auto* p = byName (s.name);
    ASSERT_NE (p, nullptr);
    // The tolerance covers the rounding of the figures in the table.
    EXPECT_NEAR (p->getValueForText (s.text), s.normalised, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Table, ParameterTyping, ::testing::Values (
    TypedSample { "Input", "-6", 0.35397f }, // 10^(-0.3) = 0.501
    TypedSample { "Input", "-100", 0.0f },
    TypedSample { "Input", "-inf", 0.0f },
    TypedSample { "Input LP", "1.5k", 0.135347f },
    TypedSample { "Input LP", "1.5 KHZ", 0.135347f },
    TypedSample { "Drive", "55", 0.55f },
    TypedSample { "Spring Type", "off", 23.0f / 30.0f },
    TypedSample { "Spring Type", "RE-201 (dark)", 1.0f / 30.0f },
    TypedSample { "Spring Type", "re-201 (dark)", 0.0f }, // items match letter case
    TypedSample { "Spring Type", "no such model", 0.0f },
    TypedSample { "Stereo Width", "WIDE", 1.0f },
    TypedSample { "Stereo Width", "Mono", 0.0f },
    TypedSample { "Stereo Width", "off", 0.5f },
    TypedSample { "Stereo Width", "25", 0.25f },
    TypedSample { "Pre-Delay", "100", 0.5f },
    TypedSample { "Pre-Delay", "60ms", 0.3f },
    TypedSample { "Mid Q", "2", 1.0f },
    TypedSample { "IR Pitch", "4.50x", 0.25f },
    TypedSample { "IR Pitch", "0.75x", 0.75f },
    TypedSample { "IR Pitch", "1", 0.5f },
    TypedSample { "Decay", "long", 1.0f },
    TypedSample { "Decay", "SHORT", 0.0f },
    TypedSample { "Bypass", "0", 0.0f },
    TypedSample { "IR Editor Enable", "Disabled", 0.0f }));

//==============================================================================
TEST (SpringTypeChoices, PadsTheModelNamesWithOffTo31)
{
    const auto shared = SharedData::getSharedData();
    juce::StringArray names;
    for (const auto& model : shared->models)
        names.add (model.name);
    // 23 models and eight times "off" make 31. The fixed length keeps item i at i / 30 on the
    // host's scale when models are added in the free places.
    ASSERT_EQ (names.size(), 23);
    const auto items = VelmoraParameters::makeSpringTypeChoices (names);
    ASSERT_EQ (items.size(), 31);
    EXPECT_EQ (items[0], "GBS (mono)");
    EXPECT_EQ (items[22], "Synthi");
    for (int i = 23; i < 31; ++i)
        EXPECT_EQ (items[i], "off") << i;

    // 33 names, two more than the padded length: the list must come back neither padded nor cut.
    juce::StringArray many;
    for (int i = 0; i < 33; ++i)
        many.add ("model " + juce::String (i));
    EXPECT_EQ (VelmoraParameters::makeSpringTypeChoices (many), many); // nothing added past 31
}

TEST (VelmoraParameters, EveryChangeRaisesTheProcessorsFlag)
{
    VelmoraAudioProcessor p;
    for (auto* param : p.parameters.inMemberOrder())
    {
        // Cleared for each parameter, so that a flag raised by the one before can't pass for this
        // one's.
        p.parametersChanged = false;
        // A parameter at 0.5, such as "Input", is set to 0.5 again here, so the flag has to rise
        // on the call itself and not only on a different value.
        param->setValueNotifyingHost (1.0f - param->getValue());
        EXPECT_TRUE (p.parametersChanged.load()) << param->getName (100);
    }
}
} // namespace
