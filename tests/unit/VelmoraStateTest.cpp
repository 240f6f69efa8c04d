/*
 * Tests how the plug-in's state is written and read back as an XML element, as the binary block a
 * host stores and as a preset file. A table of XML snippets covers the conversion of older
 * versions and the handling of bad values; further tests cover locks, refused input, the "Init"
 * preset and what the host hears. Many use StateTestProcessor, which lets them see model reloads
 * and host loads, while those that need sound or real model changes use VelmoraAudioProcessor.
 * Some tests near the end load state on a second thread or in the middle of a model change, where
 * the order of preparing, rendering and loading matters.
 */
#include "core/PluginIdentity.h"
#include "core/VelmoraAudioProcessor.h"
#include "core/UntrustedXml.h"
#include "unit/ScopedEnvironment.h"
#include "unit/StateTestProcessor.h"
#include "support/TestScratch.h"
#include "unit/LargestStep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
/** Every parameter away from its default, so that a test tells "kept" from "reset". */
void moveEveryParameter (StateTestProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        // Switches go to the side opposite their default, since 0.37 would read as off and for
        // many of them that is the default already. The model is chosen by name, so the move
        // doesn't depend on its place in the list.
        if (p->isBoolean())
            p->setValueNotifyingHost (p->getDefaultValue() >= 0.5f ? 0.0f : 1.0f);
        else if (p->getName (1024) == "Spring Type")
            p->setValueNotifyingHost (p->getValueForText ("Twin"));
        else
            p->setValueNotifyingHost (0.37f);
    }
}

// What one parameter must hold after a load. Parameters that a fixture doesn't list are still
// checked to be finite and within 0..1.
struct Expect
{
    const char* parameter;
    float value;            // normalised; NaN: check the text instead
    const char* text = "";  // "Spring Type" item
};

struct Fixture
{
    const char* name;
    const char* xml;
    std::vector<Expect> expected;
    // The result expected from loadStateFromXml(). When it is false, all values must also equal
    // those from before the load.
    bool taken = true;
};

std::ostream& operator<< (std::ostream& os, const Fixture& f) { return os << f.name; }

// Marks an entry to be compared by text. NaN is equal to nothing, itself included, so the test has
// to ask std::isnan().
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float previous = 0.37f; // moveEveryParameter's value for the knobs

// A value must be a number as a whole: "0.3dB", an empty text and "nan" all give the default,
// while "+0.25" is read. Finite numbers outside 0..1 are clamped, so "-3" gives 0 and "2" gives 1.
// Attribute names match by letter case, so "input" is ignored beside "Input", but the tag is
// accepted in any case.
class StateFixtures : public ::testing::TestWithParam<Fixture> {};

TEST_P (StateFixtures, LoadAsHostState)
{
    const auto& f = GetParam();
    StateTestProcessor processor;
    moveEveryParameter (processor);
    const auto before = processor.values();

    const auto element = juce::parseXML (f.xml);
    // Fixtures that are to be refused must be well-formed XML too, so that the refusal comes from
    // the state store and not from the parser.
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (processor.stateStore.loadStateFromXml (element.get(), false), f.taken);

    if (! f.taken)
    {
        EXPECT_EQ (processor.values(), before);
    }
    // Runs for refused fixtures as well: "ForeignTag" lists "Input" at its value from before the
    // load.
    for (const auto& e : f.expected)
    {
        auto* p = processor.byName (e.parameter);
        ASSERT_NE (p, nullptr) << e.parameter;
        if (std::isnan (e.value))
            EXPECT_EQ (p->getCurrentValueAsText(), e.text) << e.parameter;
        else
            EXPECT_NEAR (p->getValue(), e.value, 1.0e-6f) << e.parameter;
    }
    // Whatever the text held, the host is never handed a value outside 0..1.
    for (auto* p : processor.getParameters())
    {
        EXPECT_TRUE (std::isfinite (p->getValue()));
        EXPECT_GE (p->getValue(), 0.0f);
        EXPECT_LE (p->getValue(), 1.0f);
    }
}

// Joins string literals, so the argument has to be a literal itself and not a variable.
#define STATE(attributes) "<Velmora_SETTINGS " attributes "/>"

INSTANTIATE_TEST_SUITE_P (Table, StateFixtures, ::testing::Values (
    Fixture { "Current", STATE ("Version=\"1.3.5\" Pre-Delay=\"0.4\" IRFadeIn=\"0.25\" IRPitch=\"0.3\" SpringType=\"HR-12\""),
        { { "Pre-Delay", 0.4f }, { "IR Fade In", 0.25f }, { "IR Pitch", 0.3f }, { "Spring Type", nan, "HR-12" } } },
    Fixture { "V100HalvesPreDelay", STATE ("Version=\"1.0.0\" Pre-Delay=\"0.4\" IRFadeIn=\"0.25\" SpringType=\"0.13\""),
        { { "Pre-Delay", 0.2f }, { "IR Fade In", 0.25f }, { "Spring Type", nan, "A-199" } } },
    Fixture { "V100MissingPreDelayHalvesTheDefault", STATE ("Version=\"1.0.0\""), { { "Pre-Delay", 0.0f } } },
    Fixture { "V110InvertsAndRoots", STATE ("Version=\"1.1.0\" Pre-Delay=\"0.4\" IRFadeIn=\"0.25\" IRStart=\"0.09\" "
                                             "IRPitch=\"0.3\" IRFadeOut=\"0.2\" IRFadeInCurve=\"0.1\" IRFadeOutCurve=\"0.6\""),
        { { "Pre-Delay", 0.4f }, { "IR Fade In", 0.5f }, { "IR Start", 0.3f }, { "IR Pitch", 0.7f },
          { "IR Fade Out", 0.8f }, { "IR Fade In Curve", 0.9f }, { "IR Fade Out Curve", 0.4f } } },
    Fixture { "V110MissingGivesDefaults", STATE ("Version=\"1.1.0\""),
        { { "IR Pitch", 0.5f }, { "IR Fade Out", 1.0f }, { "IR Start", 0.0f }, { "IR Fade In Curve", 0.5f } } },
    Fixture { "NoVersionGetsBothRules", STATE ("Pre-Delay=\"0.4\" IRFadeIn=\"0.25\" IRPitch=\"0.3\" SpringType=\"0.1\""),
        { { "Pre-Delay", 0.2f }, { "IR Fade In", 0.5f }, { "IR Pitch", 0.7f }, { "Spring Type", nan, "HR-12" } } },
    Fixture { "NoversionSpelledOutExactly", STATE ("Version=\"noversion\" Pre-Delay=\"0.4\" IRFadeIn=\"0.25\""),
        { { "Pre-Delay", 0.2f }, { "IR Fade In", 0.5f } } },
    Fixture { "NoversionInCapitalsIsNoOldVersion", STATE ("Version=\"NOVERSION\" Pre-Delay=\"0.4\" IRFadeIn=\"0.25\""),
        { { "Pre-Delay", 0.4f }, { "IR Fade In", 0.25f } } },
    Fixture { "V115NumberHR12", STATE ("Version=\"1.1.5\" SpringType=\"0.1\" Pre-Delay=\"0.4\""),
        { { "Spring Type", nan, "HR-12" }, { "Pre-Delay", 0.4f } } },
    Fixture { "V115NumberTooLarge", STATE ("Version=\"1.1.5\" SpringType=\"0.9\""), { { "Spring Type", nan, "GBS (mono)" } } },
    Fixture { "V115NumberFirstRows", STATE ("Version=\"1.1.5\" SpringType=\"0.0333\""), { { "Spring Type", nan, "RE-201 (dark)" } } },
    Fixture { "V115NumberLastRow", STATE ("Version=\"1.1.5\" SpringType=\"0.3\""), { { "Spring Type", nan, "RV-1" } } },
    Fixture { "V115NegativeNumber", STATE ("Version=\"1.1.5\" SpringType=\"-1\""), { { "Spring Type", nan, "GBS (mono)" } } },
    Fixture { "V115NonFiniteNumber", STATE ("Version=\"1.1.5\" SpringType=\"nan\""), { { "Spring Type", nan, "GBS (mono)" } } },
    Fixture { "V116Number", STATE ("Version=\"1.1.6\" SpringType=\"0.2\""), { { "Spring Type", nan, "RA-844" } } },
    Fixture { "V117Text", STATE ("Version=\"1.1.7\" SpringType=\"Twin\" Pre-Delay=\"0.4\""),
        { { "Spring Type", nan, "Twin" }, { "Pre-Delay", 0.4f } } },
    Fixture { "OldRe201Name", STATE ("Version=\"1.3.5\" SpringType=\"re-201\""), { { "Spring Type", nan, "RE-201 (dark)" } } },
    Fixture { "UnknownModelGivesFirstItem", STATE ("Version=\"1.3.5\" SpringType=\"Plate\""), { { "Spring Type", nan, "GBS (mono)" } } },
    Fixture { "MissingModelGivesDefault", STATE ("Version=\"1.3.5\""), { { "Spring Type", nan, "GBS (mono)" } } },
    Fixture { "MissingValuesGiveDefaults", STATE ("Version=\"1.3.5\""),
        { { "Input", 0.5f }, { "Noise", 0.1f }, { "Bypass", 1.0f }, { "Decay", 1.0f }, { "HQ", 0.0f } } },
    Fixture { "TagInCapitals", "<VELMORA_SETTINGS Version=\"1.3.5\" Input=\"0.8\"/>", { { "Input", 0.8f } } },
    Fixture { "TagInSmallLetters", "<velmora_settings Version=\"1.3.5\" Input=\"0.8\"/>", { { "Input", 0.8f } } },
    Fixture { "ForeignTag", "<Other_SETTINGS Version=\"1.3.5\" Input=\"0.8\"/>", { { "Input", previous } }, false },
    Fixture { "NonFiniteGivesDefault", STATE ("Version=\"1.3.5\" Input=\"nan\" Drive=\"inf\" Wet=\"1e999\" Dry=\"-inf\" Noise=\"NaN\""),
        { { "Input", 0.5f }, { "Drive", 0.0f }, { "Wet", 0.5f }, { "Dry", 0.5f }, { "Noise", 0.1f } } },
    Fixture { "NotANumberGivesDefault", STATE ("Version=\"1.3.5\" Input=\"loud\" Wet=\"\" Dry=\"0.3dB\""),
        { { "Input", 0.5f }, { "Wet", 0.5f }, { "Dry", 0.5f } } },
    Fixture { "OutOfRangeIsClamped", STATE ("Version=\"1.3.5\" Input=\"-3\" Drive=\"2\" SoftClip=\"7\" HQ=\"-1\" Pre-Delay=\"+0.25\""),
        { { "Input", 0.0f }, { "Drive", 1.0f }, { "Soft Clip", 1.0f }, { "HQ", 0.0f }, { "Pre-Delay", 0.25f } } },
    Fixture { "SwitchesAreOnOrOff", STATE ("Version=\"1.3.5\" SoftClip=\"0.7\" HQ=\"0.3\""),
        { { "Soft Clip", 1.0f }, { "HQ", 0.0f } } },
    Fixture { "OldSqrtOfNegativeGivesDefault", STATE ("Version=\"1.1.0\" IRFadeIn=\"-0.25\""), { { "IR Fade In", 0.0f } } },
    Fixture { "UnknownAttributesIgnored", STATE ("Version=\"1.3.5\" Frobnicate=\"1\" input=\"0.9\" Input=\"0.7\""),
        { { "Input", 0.7f } } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (VelmoraState, WritesEveryParameterInHostOrderThenVersionAndEditor)
{
    StateTestProcessor processor;
    processor.editorVisible = true;
    // Moved off the default item, so that the attribute shows the current model being written, and
    // by name instead of by number.
    processor.byName ("Spring Type")->setValueNotifyingHost (processor.byName ("Spring Type")->getValueForText ("SR-202W"));
    const auto element = processor.stateStore.createStateXml();

    EXPECT_EQ (element->getTagName(), "Velmora_SETTINGS");
    const auto& parameters = processor.getParameters();
    // The two extra attributes are Version and Editor. The lock list and the preset path are not
    // part of this element, as the last two checks confirm; they travel in the host's block.
    ASSERT_EQ (element->getNumAttributes(), parameters.size() + 2);
    // An attribute is named after the display name without its spaces: "Input LP" becomes InputLP,
    // while "Pre-Delay" keeps its hyphen.
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (element->getAttributeName (i), parameters[i]->getName (1024).removeCharacters (" "));
    EXPECT_EQ (element->getAttributeName (11), "Pre-Delay"); // host index 11
    // Values are written normalised, so 20 kHz appears as 1. Noise must read 0.1 and not the
    // longer digits of the float nearest to it.
    EXPECT_EQ (element->getStringAttribute ("InputLP"), "1");
    EXPECT_EQ (element->getStringAttribute ("Noise"), "0.1");
    EXPECT_EQ (element->getStringAttribute ("SpringType"), "SR-202W");
    EXPECT_EQ (element->getStringAttribute ("Version"), "1.3.5");
    EXPECT_EQ (element->getStringAttribute ("Editor"), "1");
    EXPECT_FALSE (element->hasAttribute ("ParameterLock"));
    EXPECT_FALSE (element->hasAttribute ("Preset"));
}

TEST (VelmoraState, EditorFlagTravels)
{
    StateTestProcessor processor;
    const auto on = juce::parseXML (STATE ("Version=\"1.3.5\" Editor=\"1\""));
    processor.stateStore.loadStateFromXml (on.get(), false);
    EXPECT_TRUE (processor.editorVisible);
    // Loaded after a state that switched the flag on, so a missing attribute has to clear it and
    // not just leave it as it was.
    const auto missing = juce::parseXML (STATE ("Version=\"1.3.5\""));
    processor.stateStore.loadStateFromXml (missing.get(), false);
    EXPECT_FALSE (processor.editorVisible);
}

TEST (VelmoraState, APresetKeepsBypassAndLockedParametersAHostLoadDoesNot)
{
    const auto element = juce::parseXML (STATE ("Version=\"1.3.5\" Bypass=\"0\" Input=\"0.9\" Drive=\"0.6\""));
    for (const auto fromPreset : { true, false })
    {
        StateTestProcessor processor;
        // Three cases in one load: "Bypass" is locked and also exempt from presets, "Input" is
        // only locked, "Drive" is neither. The values kept are the defaults of a new processor,
        // 1.0 and 0.5.
        processor.lockedParameters = { "Input", "Bypass" };
        processor.stateStore.loadStateFromXml (element.get(), fromPreset);
        EXPECT_FLOAT_EQ (processor.byName ("Bypass")->getValue(), fromPreset ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ (processor.byName ("Input")->getValue(), fromPreset ? 0.5f : 0.9f);
        EXPECT_FLOAT_EQ (processor.byName ("Drive")->getValue(), 0.6f);
        // Each load asks for exactly one model reload, made while the processor is suspended, and
        // the suspension is lifted afterwards. The recorded flag tells a preset, whose model fades
        // in, from a host state, whose model is built at once.
        ASSERT_EQ (processor.modelReloads.size(), 1u);
        EXPECT_EQ (processor.modelReloads.back(), fromPreset);
        EXPECT_TRUE (processor.suspendedDuringReload);
        EXPECT_FALSE (processor.isSuspended());
    }
}

TEST (VelmoraState, LocksMatchWholeNamesWithTheirSpaces)
{
    const auto element = juce::parseXML (STATE ("Version=\"1.3.5\" InputLP=\"0.2\" InputHP=\"0.3\""));
    StateTestProcessor processor;
    // Neither entry may lock anything: the first lacks the space of "Input LP", the second has the
    // wrong letter case. Both values therefore load even though this counts as a preset.
    processor.lockedParameters = { "InputLP", "input hp" };
    processor.stateStore.loadStateFromXml (element.get(), true);
    EXPECT_FLOAT_EQ (processor.byName ("Input LP")->getValue(), 0.2f);
    EXPECT_FLOAT_EQ (processor.byName ("Input HP")->getValue(), 0.3f);
}

juce::MemoryBlock stateBlock (const juce::String& xml)
{
    // Packs the text the way JUCE hands state to a host: a magic number, a length, then the XML.
    // The parser's result is dereferenced unchecked, so the text must be well formed.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

/** Records what the host hears: every value inside a gesture, none under the callback lock. */
class HostListener : public juce::AudioProcessorListener
{
public:
    explicit HostListener (juce::AudioProcessor& p) : processor (p) {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        // Repeats are kept, so a parameter reported twice makes the count in the test come out too
        // high.
        changed.add (index);
        if (! open.contains (index))
            ++outsideGesture;
        // Another thread must be able to take the lock while the host is told. It only tries,
        // so that a lock held by mistake fails the test instead of hanging it.
        bool taken = false;
        // The probe needs a thread of its own because the callback lock is re-entrant: the thread
        // that holds it would get it again without trouble.
        std::thread probe ([&taken, &lock = processor.getCallbackLock()]
        {
            // Up to 2000 tries with a sleep of 1 ms after each, so roughly two seconds or more. A
            // lock that another thread holds for a moment doesn't count, only one that stays held.
            for (int i = 0; i < 2000 && ! taken; ++i)
            {
                if (lock.tryEnter())
                {
                    lock.exit();
                    taken = true;
                }
                else
                    juce::Thread::sleep (1);
            }
        });
        // The join has to come before the flag is read: it is a plain bool, and joining is what
        // makes the probe's write visible here. It also keeps the notification open, so the lock
        // is tried while the host is being told.
        probe.join();
        if (! taken)
            ++underLock;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { open.addIfNotAlreadyThere (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { open.removeFirstMatchingValue (index); }

    juce::AudioProcessor& processor;
    // `open` holds the indices of parameters with a gesture under way, each at most once, so a
    // single end call closes it.
    juce::Array<int> changed, open;
    int outsideGesture = 0, underLock = 0;
};

/** A folder of its own for the preset files a test writes. */
class ScratchFolder
{
public:
    // The member below gets its value from its own initialiser before this body runs, so the path
    // is already set here.
    ScratchFolder() { folder.createDirectory(); }
    // With false, symbolic links are not followed, so nothing outside the folder is deleted.
    ~ScratchFolder() { folder.deleteRecursively (false); }
    // The random part of the name keeps test runs that share the temporary directory apart.
    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("state-" + juce::Uuid().toString()) };
};

enum class LoadWay { element, hostBlock, presetFile };

struct LoadRow
{
    const char* name;
    LoadWay way;
};

std::ostream& operator<< (std::ostream& os, const LoadRow& r) { return os << r.name; }

class HostHearsALoad : public ::testing::TestWithParam<LoadRow> {};

// Whichever way values arrive, the host hears each inside a gesture and only after the
// callback lock is free again (a host may answer by calling back into the plug-in).
TEST_P (HostHearsALoad, EveryValueInAGestureAfterTheLockIsFree)
{
    const auto way = GetParam().way;
    StateTestProcessor processor;
    ScratchFolder scratch;
    // Only two parameters are named. The others go to their defaults, and the host must hear about
    // those as well, which is why the test below counts all parameters.
    const juce::String xml = STATE ("Version=\"1.3.5\" Input=\"0.9\" Bypass=\"0\"");
    const auto preset = scratch.folder.getChildFile ("Loud.qvp");
    {
        // A second processor writes the file, so that the one under test still has its defaults
        // when the load begins.
        StateTestProcessor maker;
        maker.stateStore.loadStateFromXml (juce::parseXML (xml).get(), false);
        ASSERT_EQ (maker.stateStore.savePresetFile (preset.getFullPathName()), "");
    }

    // Added once the processor is built and the preset written, and removed before the checks, so
    // that it hears nothing but the load.
    HostListener listener (processor);
    processor.addListener (&listener);
    if (way == LoadWay::element)
        processor.stateStore.loadStateFromXml (juce::parseXML (xml).get(), false);
    else if (way == LoadWay::hostBlock)
    {
        const auto block = stateBlock (xml);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
    else
        processor.stateStore.loadPresetFile (preset.getFullPathName());
    processor.removeListener (&listener);

    // a preset leaves "Bypass" alone
    EXPECT_EQ (listener.changed.size(), processor.getParameters().size() - (way == LoadWay::presetFile ? 1 : 0));
    EXPECT_EQ (listener.outsideGesture, 0);
    EXPECT_EQ (listener.underLock, 0);
    EXPECT_FLOAT_EQ (processor.byName ("Input")->getValue(), 0.9f);
}

INSTANTIATE_TEST_SUITE_P (Table, HostHearsALoad, ::testing::Values (
    LoadRow { "Element", LoadWay::element }, LoadRow { "HostBlock", LoadWay::hostBlock },
    LoadRow { "PresetFile", LoadWay::presetFile }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
/** Each parameter to a value of its own, the locks and the path set. */
void giveEveryParameterItsOwnValue (StateTestProcessor& processor)
{
    // The fixed seed hands out the same values on each call, so a failure can be repeated. Random
    // fractions also test whether a float survives being written as text, which round numbers like
    // 0.5 would not.
    juce::Random random (1234);
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->isBoolean() ? (float) random.nextInt (2) : random.nextFloat());
    // The list and its text are two separate members, so both are set here and have to agree; a
    // bar separates the names.
    processor.lockedParameters = { "Input", "Bypass", "Mid Q" };
    processor.lockedParameterText = "Input|Bypass|Mid Q";
    processor.presetPath = "/home/someone/presets/Dark/Long Tail.qvp";
    processor.editorVisible = true;
}

TEST (VelmoraState, HostStateRoundTripKeepsEveryParameterTheLocksAndThePath)
{
    StateTestProcessor first;
    giveEveryParameterItsOwnValue (first);
    juce::MemoryBlock block;
    first.getStateInformation (block);

    StateTestProcessor second;
    second.setStateInformation (block.getData(), (int) block.getSize());
    // Compared without a tolerance: the text in the block must carry each value in full.
    EXPECT_EQ (second.values(), first.values());
    EXPECT_EQ (second.lockedParameters, first.lockedParameters);
    EXPECT_EQ (second.lockedParameterText, first.lockedParameterText);
    EXPECT_EQ (second.presetPath, first.presetPath);
    EXPECT_TRUE (second.editorVisible);
    EXPECT_EQ (second.hostStateLoads, 1);
    ASSERT_FALSE (second.modelReloads.empty());
    EXPECT_FALSE (second.modelReloads.back()); // rebuilt at once

    // Saving again must give the same bytes, which also catches a difference in any part of the
    // block that the checks above don't name.
    juce::MemoryBlock again;
    second.getStateInformation (again);
    EXPECT_EQ (again, block);
}

TEST (VelmoraState, HostStateReadsTheLockListAndThePath)
{
    StateTestProcessor processor;
    // The empty piece between the two bars is dropped from the list, while the text is kept
    // exactly as it came.
    const auto block = stateBlock (STATE ("Version=\"1.3.5\" ParameterLock=\"Input|Mid Q||Bypass\" Preset=\"/p/a.qvp\""));
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.lockedParameters, juce::StringArray ({ "Input", "Mid Q", "Bypass" }));
    EXPECT_EQ (processor.lockedParameterText, "Input|Mid Q||Bypass");
    EXPECT_EQ (processor.presetPath, "/p/a.qvp");

    // This state has neither attribute and is loaded into a processor that holds both, so the load
    // has to clear them.
    const auto none = stateBlock (STATE ("Version=\"1.3.5\""));
    processor.setStateInformation (none.getData(), (int) none.getSize());
    EXPECT_TRUE (processor.lockedParameters.get().isEmpty());
    EXPECT_EQ (processor.presetPath, "");
}

/** Host blocks that hold no state of ours: each must leave everything as it was. */
std::vector<std::pair<const char*, juce::MemoryBlock>> hostileBlocks()
{
    std::vector<std::pair<const char*, juce::MemoryBlock>> blocks;
    // The empty lock list and the other path serve as bait: if a block made from this one were
    // taken in part, the locks or the path of the processor would change.
    const auto good = stateBlock (STATE ("Version=\"1.3.5\" Input=\"0.9\" ParameterLock=\"\" Preset=\"/x.qvp\""));

    blocks.emplace_back ("empty", juce::MemoryBlock());
    // Eight bytes are just the header, the magic number and the length, with no text behind it.
    blocks.emplace_back ("magic only", juce::MemoryBlock (good.getData(), 8));
    auto wrongMagic = good;
    // One flipped bit in the magic number; the remaining bytes are those of a good state.
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;
    blocks.emplace_back ("wrong magic", wrongMagic);
    // The length in the header still promises the whole text, so it can't be relied on beyond the
    // size of the block.
    blocks.emplace_back ("cut in the middle", juce::MemoryBlock (good.getData(), good.getSize() / 2));
    blocks.emplace_back ("foreign tag", stateBlock ("<Other Input=\"0.9\" ParameterLock=\"\" Preset=\"/x.qvp\"/>"));

    // The path would expand to four times ten letters. The tag is ours and the size is small, so
    // the document type declaration is what must get this block refused.
    const juce::String dtd = "<?xml version=\"1.0\"?><!DOCTYPE v [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                             "<Velmora_SETTINGS Preset=\"&b;\" ParameterLock=\"\"/>";
    juce::MemoryBlock withDtd;
    {
        // Written by hand, because stateBlock() parses the text and writes out only the element,
        // without the declaration. The header is the one JUCE uses: the magic number, then the
        // length in bytes, both little-endian. The inner scope matters: the stream trims the block
        // to the bytes written when it is destroyed.
        juce::MemoryOutputStream out (withDtd, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) dtd.getNumBytesAsUTF8());
        out.write (dtd.toRawUTF8(), dtd.getNumBytesAsUTF8());
    }
    blocks.emplace_back ("entities", withDtd);

    // Again our own tag and readable attributes, but with a processing instruction and text inside
    // the element; the block must be refused as a whole.
    const juce::String instruction = "<Velmora_SETTINGS Input=\"0.9\" Preset=\"/x.qvp\"><?p?>x</Velmora_SETTINGS>";
    juce::MemoryBlock withInstruction;
    {
        juce::MemoryOutputStream out (withInstruction, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) instruction.getNumBytesAsUTF8());
        out.write (instruction.toRawUTF8(), instruction.getNumBytesAsUTF8());
    }
    blocks.emplace_back ("processing instruction before text", withInstruction);

    juce::String huge = "<Velmora_SETTINGS Version=\"1.3.5\" Preset=\"";
    // The path alone has maximumBytes characters, so the whole document is over the limit although
    // its XML is well formed.
    huge += juce::String::repeatedString ("x", kestrel::UntrustedXml::maximumBytes);
    huge += "\"/>";
    blocks.emplace_back ("huge", stateBlock (huge));

    // 100000 start tags with no end tag, 300000 bytes in all. A parser that calls itself for each
    // level could use up the stack here, so the block has to be refused before that happens.
    juce::String deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    juce::MemoryBlock nested;
    {
        juce::MemoryOutputStream out (nested, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) deep.length());
        out.write (deep.toRawUTF8(), deep.getNumBytesAsUTF8());
    }
    blocks.emplace_back ("deeply nested", nested);

    auto badUtf8 = good;
    // Byte 20 lies inside the text, as the header ends at byte 8. The value 0xff occurs nowhere in
    // valid UTF-8.
    static_cast<unsigned char*> (badUtf8.getData())[20] = 0xff;
    blocks.emplace_back ("broken UTF-8", badUtf8);

    // Forty variants with one to forty random writes each. Position 8 is the first that can be
    // hit, so the magic number and the length stay intact and the damage reaches the text. The
    // seed makes the damage the same in each run.
    juce::Random random (99);
    for (int i = 0; i < 40; ++i)
    {
        auto junk = good;
        for (int k = 0; k < 1 + i; ++k)
            static_cast<char*> (junk.getData())[8 + random.nextInt ((int) good.getSize() - 8)] = (char) random.nextInt (256);
        blocks.emplace_back ("flipped bytes", junk);
    }
    return blocks;
}

TEST (VelmoraState, ABlockWithoutOurStateChangesNothing)
{
    for (const auto& [name, block] : hostileBlocks())
    {
        // A new processor for each block, so that the load count and the values belong to that
        // block alone.
        StateTestProcessor processor;
        giveEveryParameterItsOwnValue (processor);
        const auto values = processor.values();
        processor.setStateInformation (block.getData(), (int) block.getSize());

        // A flipped byte may leave a readable state: then it must be a whole one of ours.
        if (processor.hostStateLoads == 0)
        {
            EXPECT_EQ (processor.values(), values) << name;
            EXPECT_EQ (processor.lockedParameters, juce::StringArray ({ "Input", "Bypass", "Mid Q" })) << name;
            EXPECT_EQ (processor.presetPath, "/home/someone/presets/Dark/Long Tail.qvp") << name;
        }
        else
        {
            // Among these blocks only a randomly damaged one may still be accepted; any other that
            // counts as a load fails here by its name.
            EXPECT_STREQ (name, "flipped bytes");
        }
        // Holds for accepted and refused blocks alike: no way out of the load may leave the
        // processor suspended.
        EXPECT_FALSE (processor.isSuspended()) << name;
    }
}

TEST (VelmoraState, TheNullElementChangesNothing)
{
    StateTestProcessor processor;
    giveEveryParameterItsOwnValue (processor);
    const auto values = processor.values();
    // Null is what the JUCE parser returns for text it can't read, so its result may be passed on
    // without a check.
    EXPECT_FALSE (processor.stateStore.loadStateFromXml (nullptr, false));
    EXPECT_EQ (processor.values(), values);
    EXPECT_FALSE (processor.isSuspended());
}

//==============================================================================
/** A data folder of its own for each test: the presets, "Init" among them, live in it. */
class PresetState : public ::testing::Test
{
protected:
    PresetState()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("state-" + juce::Uuid().toString()))
        , xdg ("XDG_DATA_HOME", root.getChildFile ("share").getFullPathName().toRawUTF8())
    {
        root.createDirectory();
        // Called before the test body runs, and so before a test makes its first processor.
        TestScratch::keepSettingsOffline(); // the processors made here start no download
    }
    ~PresetState() override { root.deleteRecursively (false); }

    // The preset folder the processors use while XDG_DATA_HOME points below root. The fixture
    // doesn't create it, so a test that writes files by hand has to do that first.
    juce::File presetFolder() const { return root.getChildFile ("share/Quorvane/Presets/Velmora"); }
    juce::File initFile() const { return presetFolder().getChildFile ("Init.qvp"); }

    // Members are initialised in the order they are declared, and xdg takes its value from root,
    // so root must stay first.
    const juce::File root;
    const ScopedEnvironment xdg;
};

TEST_F (PresetState, SaveThenLoadRestoresEveryUnlockedParameterButBypass)
{
    StateTestProcessor first;
    giveEveryParameterItsOwnValue (first);
    // The file comes from a processor with "Bypass" at 0 while the default is 1, so a load that
    // applied it would show up below.
    first.byName ("Bypass")->setValueNotifyingHost (0.0f);
    // Neither this folder nor its parents exist yet; saving has to create them.
    const auto path = presetFolder().getFullPathName() + "/Mine/Wide.qvp";
    ASSERT_EQ (first.stateStore.savePresetFile (path), "");

    StateTestProcessor second;
    second.lockedParameters = { "Mid Q" };
    second.stateStore.loadPresetFile (path);
    EXPECT_EQ (second.presetPath, path);
    const auto& a = first.getParameters();
    const auto& b = second.getParameters();
    for (int i = 0; i < a.size(); ++i)
    {
        const auto name = a[i]->getName (1024);
        if (name == "Bypass" || name == "Mid Q")
            EXPECT_EQ (b[i]->getValue(), b[i]->getDefaultValue()) << name;
        else
            EXPECT_EQ (b[i]->getValue(), a[i]->getValue()) << name;
    }
    // The flag was set in the first processor and false can't pass here, so the preset file
    // carries it too.
    EXPECT_TRUE (second.editorVisible);
    EXPECT_TRUE (second.modelReloads.back()); // the swap goes through the fades
}

TEST_F (PresetState, ARefusedPresetChangesNothingNotEvenThePath)
{
    StateTestProcessor processor;
    giveEveryParameterItsOwnValue (processor);
    const auto values = processor.values();
    // A snapshot of the whole host block covers what values() leaves out, such as the locks and
    // the editor flag.
    juce::MemoryBlock hostState;
    processor.getStateInformation (hostState);
    presetFolder().createDirectory();
    const auto noMarker = presetFolder().getChildFile ("Other.qvp");
    noMarker.replaceWithText ("<Other Input=\"0.9\"/>");
    const auto foreign = presetFolder().getChildFile ("Foreign.qvp");
    foreign.replaceWithText ("<Other_SETTINGS_AND_MORE Input=\"0.9\"/>"); // has the marker, not our tag

    // Five ways to be refused: no marker in the file, the marker but a foreign tag, no such file,
    // a relative path and an empty path. One processor goes through them all, so the state must
    // hold after each.
    for (const auto& path : { noMarker.getFullPathName(), foreign.getFullPathName(),
             presetFolder().getFullPathName() + "/Missing.qvp", juce::String ("relative/a.qvp"), juce::String() })
    {
        processor.stateStore.loadPresetFile (path);
        EXPECT_EQ (processor.presetPath, "/home/someone/presets/Dark/Long Tail.qvp") << path;
        EXPECT_EQ (processor.values(), values) << path;
        juce::MemoryBlock now;
        processor.getStateInformation (now);
        EXPECT_EQ (now, hostState) << path;
    }
}

TEST_F (PresetState, SavingReportsAFailure)
{
    StateTestProcessor processor;
    EXPECT_NE (processor.stateStore.savePresetFile ("relative.qvp"), "");
    EXPECT_NE (processor.stateStore.savePresetFile (""), "");
    presetFolder().createDirectory();
    const auto locked = presetFolder().getChildFile ("Locked.qvp");
    locked.replaceWithText ("old");
    // The save must report the read-only file and also leave its old text in place, so it may not
    // empty the file before it knows that it can write.
    locked.setReadOnly (true);
    EXPECT_NE (processor.stateStore.savePresetFile (locked.getFullPathName()), "");
    EXPECT_EQ (locked.loadFileAsString(), "old");
}

TEST_F (PresetState, WithoutInitEveryParameterStartsAtItsBuiltInDefault)
{
    StateTestProcessor processor;
    for (auto* p : processor.getParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (1024);
    EXPECT_FLOAT_EQ (processor.byName ("Input")->getDefaultValue(), 0.5f);
    // Without a file the path is the bare word "Init"; once an Init preset has been loaded it is
    // the full path of that file.
    EXPECT_EQ (processor.presetPath, "Init");
}

TEST_F (PresetState, InitValuesBecomeTheDefaults)
{
    {
        StateTestProcessor maker (false);
        maker.byName ("Spring Type")->setValueNotifyingHost (maker.byName ("Spring Type")->getValueForText ("Twin"));
        maker.byName ("Input")->setValueNotifyingHost (0.8f);
        maker.byName ("Bypass")->setValueNotifyingHost (0.0f);
        ASSERT_EQ (maker.stateStore.savePresetFile (initFile().getFullPathName()), "");
    }

    // Init is read during construction: the file has to be in place before this line, and the
    // values are checked without any further call.
    StateTestProcessor processor;
    EXPECT_EQ (processor.presetPath, initFile().getFullPathName());
    EXPECT_FLOAT_EQ (processor.byName ("Input")->getValue(), 0.8f);
    EXPECT_FLOAT_EQ (processor.byName ("Input")->getDefaultValue(), 0.8f);
    EXPECT_EQ (processor.byName ("Spring Type")->getCurrentValueAsText(), "Twin");
    EXPECT_EQ (processor.byName ("Bypass")->getDefaultValue(), 1.0f); // a preset never moves Bypass

    // a knob reset and a state without the value both return to "Init"
    processor.byName ("Input")->setValueNotifyingHost (0.1f);
    processor.byName ("Input")->setValueNotifyingHost (processor.byName ("Input")->getDefaultValue());
    EXPECT_FLOAT_EQ (processor.byName ("Input")->getValue(), 0.8f);
    processor.byName ("Input")->setValueNotifyingHost (0.1f);
    // A state with only a version, so each value is missing and falls back to its default, which
    // now comes from Init: 0.8 instead of 0.5 for "Input".
    const auto element = juce::parseXML (STATE ("Version=\"1.3.5\""));
    processor.stateStore.loadStateFromXml (element.get(), false);
    EXPECT_FLOAT_EQ (processor.byName ("Input")->getValue(), 0.8f);
    EXPECT_EQ (processor.byName ("Spring Type")->getCurrentValueAsText(), "Twin");
}

TEST_F (PresetState, TheProcessorRebuildsForHostStateAndFadesForAPreset)
{
    VelmoraAudioProcessor processor;
    const auto block = stateBlock (STATE ("Version=\"1.3.5\" SpringType=\"HR-12\" Decay=\"0\" Input=\"0.7\""));
    processor.setStateInformation (block.getData(), (int) block.getSize());
    // "HR-12" is item 3 of the list. A host state builds its model within the call, so the index
    // has arrived and no change is pending when the call returns.
    EXPECT_EQ (processor.modelIndex.load(), 3);
    EXPECT_EQ (processor.engineSlot.load(), 0);
    EXPECT_EQ (processor.modelChangeState.load(), 0);
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_FLOAT_EQ (processor.parameters.input->getValue(), 0.7f);

    juce::MemoryBlock saved, again;
    processor.getStateInformation (saved);
    {
        VelmoraAudioProcessor other;
        other.setStateInformation (saved.getData(), (int) saved.getSize());
        other.getStateInformation (again);
    }
    EXPECT_EQ (again, saved);

    const auto path = presetFolder().getFullPathName() + "/Twin.qvp";
    processor.parameters.springType->setValueNotifyingHost (processor.parameters.springType->getValueForText ("Twin"));
    ASSERT_EQ (processor.stateStore.savePresetFile (path), "");
    // Goes back to "HR-12" first; otherwise the preset would ask for the model already selected
    // and there would be no change to observe.
    processor.setStateInformation (block.getData(), (int) block.getSize());
    processor.stateStore.loadPresetFile (path);
    // "Twin" is item 14. A preset moves only the target at once, while the index of the sounding
    // model stays behind.
    EXPECT_EQ (processor.getTargetModel(), 14);
    EXPECT_EQ (processor.modelIndex.load(), 3); // the next blocks fade over to it
    EXPECT_EQ (processor.presetPath, path);
}

TEST (VelmoraState, EveryOldModelNumberNamesAModelOfTheTable)
{
    struct Row
    {
        float k;
        const char* text;
    };
    // Old states hold the model as a multiple of 1/30: 0.1 is 3/30 and gives "HR-12", 0.2 is 6/30
    // and gives "RA-844". The last row, 0.31, lies past the highest old number and gives the first
    // model, not the nearest one.
    const Row rows[] = { { 0.0f, "GBS (mono)" }, { 0.0333f, "RE-201 (dark)" }, { 0.0666f, "SR-202W" }, { 0.1f, "HR-12" },
        { 0.1333f, "A-199" }, { 0.1666f, "REV-25" }, { 0.2f, "RA-844" }, { 0.2333f, "Audition" },
        { 0.2666f, "GBS (stereo)" }, { 0.3f, "RV-1" }, { 0.31f, "GBS (mono)" } };
    VelmoraAudioProcessor processor;
    // Checks that the real model names are loaded. Without them the rows below would fail for a
    // reason that has nothing to do with the old numbers.
    ASSERT_TRUE (processor.springTypeChoices.contains ("RE-201 (dark)"));
    for (const auto& row : rows)
    {
        // Puts the choice on its last item, "off", before each row, so that a load which did
        // nothing can't pass for one that chose "GBS (mono)".
        processor.parameters.springType->setValueNotifyingHost (1.0f);
        juce::XmlElement element ("Velmora_SETTINGS");
        element.setAttribute ("Version", "1.1.6");
        // The float is widened to a double before it is written, so 0.3f arrives slightly above
        // 0.3 and must still give "RV-1".
        element.setAttribute ("SpringType", row.k);
        processor.stateStore.loadStateFromXml (&element, true);
        EXPECT_EQ (processor.parameters.springType->getCurrentValueAsText(), row.text) << row.k;
    }
}

/** Seeded noise bursts through the processor, prepared at 48 kHz; state (if any) loaded after
    the preparation, as hosts do while a project plays. */
juce::AudioBuffer<float> renderBursts (VelmoraAudioProcessor& processor, const juce::MemoryBlock* state)
{
    processor.setRandomSeed (1); // the same noise and wobble in every render
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    if (state != nullptr)
        processor.setStateInformation (state->getData(), (int) state->getSize());
    juce::AudioBuffer<float> audio (2, 48000);
    audio.clear();
    juce::Random random (7);
    // Bursts of 600 samples, 12.5 ms, start every 12000 samples, which makes four in the second of
    // audio. The silence between them leaves the reverb tail exposed.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (i % 12000 < 600)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    juce::MidiBuffer midi;
    for (int pos = 0; pos < audio.getNumSamples(); pos += 512)
    {
        // A view on the samples of `audio`, not a copy, so the result lands in place. The last
        // block is shorter: 48000 = 93 * 512 + 384.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, pos, juce::jmin (512, audio.getNumSamples() - pos));
        processor.processBlock (block, midi);
    }
    return audio;
}

TEST_F (PresetState, AHostLoadOfTheSameValuesDuringPlaybackIsNotHeard)
{
    juce::MemoryBlock state;
    {
        // This processor is made like the two below and not touched, so its state holds the values
        // they already have.
        VelmoraAudioProcessor source;
        source.getStateInformation (state);
    }
    VelmoraAudioProcessor plain, loaded;
    const auto expected = renderBursts (plain, nullptr);
    const auto heard = renderBursts (loaded, &state);
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (heard.getSample (ch, i) - expected.getSample (ch, i)));
    // Exact equality is possible because both renders use the same seeds. A tail cut off by a
    // rebuilt engine would show as a difference; the next check makes sure that two silent renders
    // can't pass.
    EXPECT_EQ (worst, 0.0f);
    EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);
}

TEST_F (PresetState, ARefusedInitLeavesTheBuiltInDefaults)
{
    presetFolder().createDirectory();
    initFile().replaceWithText ("<Velmora_SETTINGS Input=\"0.9\""); // cut off
    StateTestProcessor processor;
    EXPECT_FLOAT_EQ (processor.byName ("Input")->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (processor.byName ("Input")->getDefaultValue(), 0.5f);
    EXPECT_EQ (processor.presetPath, "Init");
}
//==============================================================================
// A host loading state on a thread of its own while the editor reads the path and the lock
// list and changes the locks: each read is one whole value that a writer wrote, and the list
// and its text end up agreeing. (The thread sanitizer watches the same run.)
TEST (VelmoraState, PathAndLocksCrossThreadsWhole)
{
    StateTestProcessor processor;
    // These lists hold every value a read may return: the first entry of each is the one from
    // before any load, the next two belong to the blocks, and "Wet" is written by this thread.
    // Anything else is counted as a torn or mixed value.
    const juce::StringArray paths { "Init", "/presets/Dark/A rather long name for one preset file.qvp", "/p/b.qvp" };
    const juce::StringArray texts { "", "Input|Mid Q|Bypass", "Drive", "Wet" };
    juce::MemoryBlock blocks[2];
    for (int i = 0; i < 2; ++i)
        blocks[i] = stateBlock ("<Velmora_SETTINGS Version=\"1.3.5\" ParameterLock=\"" + texts[i + 1] + "\" Preset=\""
                                + paths[i + 1] + "\"/>");

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
            processor.setStateInformation (blocks[i % 2].getData(), (int) blocks[i % 2].getSize());
        done = true;
    });

    int reads = 0, unknown = 0;
    // The loop tests at its end, so there is at least one round of reads even when the host thread
    // finishes first.
    do
    {
        // Counted and checked after the join. A fatal assertion in here would leave the function
        // with the thread still joinable, and destroying such a std::thread ends the program.
        unknown += paths.contains (processor.presetPath.get()) ? 0 : 1;
        unknown += texts.contains (processor.lockedParameterText.get()) ? 0 : 1;
        unknown += texts.contains (processor.lockedParameters.get().joinIntoString ("|")) ? 0 : 1;
        juce::MemoryBlock saved;
        processor.getStateInformation (saved); // a host saving meanwhile
        // Every eighth round this thread writes as well, so two writers compete for the list and
        // its text.
        if (++reads % 8 == 0)
            processor.setParameterLocks ({ "Wet" }, "Wet");
    } while (! done.load());
    host.join();

    EXPECT_EQ (unknown, 0);
    // Either writer may have been the last, so the test can't name the final value, only demand
    // that the list and its text match.
    EXPECT_EQ (processor.lockedParameters.get().joinIntoString ("|"), processor.lockedParameterText.get());
}

juce::AudioBuffer<float> sine (int n, double rate)
{
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate));
    return b;
}

using velmora::test::largestStep;

void setModel (VelmoraAudioProcessor& v, int index)
{
    // The host side takes normalised values, so the item index goes through the range first: item
    // 8 becomes 8 / 30.
    v.parameters.springType->setValueNotifyingHost (v.parameters.springType->convertTo0to1 ((float) index));
}

/** Wet only, no noise: what is heard is the model alone. */
void prepareWetOnly (VelmoraAudioProcessor& v, int model)
{
    // The parameters are set before prepareToPlay(), so that playback is prepared with this model
    // and mix already chosen.
    v.parameters.dry->setValueNotifyingHost (0.0f);
    v.parameters.noise->setValueNotifyingHost (0.0f);
    setModel (v, model);
    v.setPlayConfigDetails (2, 2, 48000.0, 256);
    v.prepareToPlay (48000.0, 256);
}

/** Blocks of `audio` from pos on, until the end or until stop() holds after a block. */
int renderBlocks (VelmoraAudioProcessor& v, juce::AudioBuffer<float>& audio, int pos, std::function<bool()> stop = {})
{
    juce::MidiBuffer midi;
    for (; pos < audio.getNumSamples(); pos += 256)
    {
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, pos, juce::jmin (256, audio.getNumSamples() - pos));
        v.processBlock (view, midi);
        if (stop && stop())
            return pos + view.getNumSamples();
        // Rendering runs faster than real time. Without this pause the loop could use up the audio
        // before the worker has finished loading.
        if (v.modelChangeState.load() == 3)
            juce::Thread::sleep (1); // the worker loads meanwhile
    }
    return audio.getNumSamples();
}

// A preset chosen while the worker loads the model of an earlier change: the change under way
// runs on through its fades and the preset's model follows, with no jump in the wet signal.
TEST_F (PresetState, APresetDuringAModelLoadSwapsWithoutAClick)
{
    constexpr double rate = 48000.0;
    float steadyStep = 0.0f, peak = 0.0f;
    // The models that take part below: 0 sounds first, 5 is asked for, 8 comes with the preset.
    // Each is rendered alone to learn the largest step it makes without any change. The first 4800
    // samples, 0.1 s, are left out so that the onset doesn't count.
    for (const auto model : { 0, 5, 8 })
    {
        VelmoraAudioProcessor alone;
        prepareWetOnly (alone, model);
        auto audio = sine ((int) rate, rate);
        renderBlocks (alone, audio, 0);
        steadyStep = std::max (steadyStep, largestStep (audio, 4800, audio.getNumSamples()));
        peak = std::max (peak, audio.getMagnitude (4800, audio.getNumSamples() - 4800));
    }

    VelmoraAudioProcessor v;
    // Model 8 is selected here only to get it into the preset file. The processor is then reset,
    // set to model 0 and prepared again, so that the run starts from there.
    prepareWetOnly (v, 8);
    const auto path = presetFolder().getFullPathName() + "/Eight.qvp";
    ASSERT_EQ (v.stateStore.savePresetFile (path), "");
    v.reset();
    setModel (v, 0);
    v.prepareToPlay (rate, 256);

    // 20 seconds is an upper limit. The last render stops as soon as model 8 is in place, and if
    // that never happens the check on the index fails.
    auto audio = sine (20 * (int) rate, rate);
    // A view on the first half second of the same buffer, so the position returned for it is valid
    // in `audio` too.
    juce::AudioBuffer<float> first (audio.getArrayOfWritePointers(), 2, 0, (int) rate / 2);
    auto pos = renderBlocks (v, first, 0);
    setModel (v, 5);
    pos = renderBlocks (v, audio, pos, [&] { return v.modelChangeState.load() == 3; });
    // Fatal, because the preset has to arrive while the worker is loading; in any other state the
    // rest would test a different case.
    ASSERT_EQ (v.modelChangeState.load(), 3);
    v.stateStore.loadPresetFile (path);
    const auto end = renderBlocks (v, audio, pos, [&] { return v.modelChangeState.load() == 0 && v.modelIndex.load() == 8; });
    ASSERT_EQ (v.modelIndex.load(), 8);
    EXPECT_EQ (v.modelChangeState.load(), 0);

    // as in a single change: twice the steady step of the models, plus one step of the fade
    const auto bound = steadyStep * 2.0f + peak / (0.024f * (float) rate);
    EXPECT_LT (largestStep (audio, 4800, end), bound);
    // Guards the bound itself: if it came near the peak, a plain click would pass the check above.
    EXPECT_LT (bound, 0.5f * peak);
}

// A host loading state on its own thread while the watchdog (no audio) runs the editor's model
// changes on the worker: the two take turns, and the engines end on the selected model.
TEST_F (PresetState, AHostLoadOnItsOwnThreadTakesTurnsWithTheWatchdogsModelLoads)
{
    VelmoraAudioProcessor v;
    v.setPlayConfigDetails (2, 2, 48000.0, 256);
    v.prepareToPlay (48000.0, 256);
    const juce::MemoryBlock blocks[] = { stateBlock (STATE ("Version=\"1.3.5\" SpringType=\"HR-12\" Decay=\"0\"")),
                                         stateBlock (STATE ("Version=\"1.3.5\" SpringType=\"Twin\" Decay=\"1\"")) };

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        // Six loads 5 ms apart that alternate between two models, so each one asks for a real
        // change.
        for (int i = 0; i < 6; ++i)
        {
            v.setStateInformation (blocks[i % 2].getData(), (int) blocks[i % 2].getSize());
            juce::Thread::sleep (5);
        }
        done = true;
    });
    // The seed repeats the choice of models, not the timing between the threads, which differs
    // from run to run.
    juce::Random random (11);
    for (int tick = 0; ! done.load(); ++tick)
    {
        // A new model on every tenth tick, so that changes from this side fall before, between and
        // during the host's loads.
        if (tick % 10 == 0)
            setModel (v, random.nextInt (v.getModelCount()));
        v.watchdogTicks = 11;
        // Called by hand, since no message loop or audio callback in this test would move the
        // change along.
        v.timerCallback (1);
        juce::Thread::sleep (2);
    }
    host.join();

    // Goes on ticking until no change is pending, the worker is idle and the index has reached its
    // target. The limit of 3000 rounds with 2 ms of sleep, about six seconds, lets a change that
    // is stuck fail the checks below instead of hanging the test.
    for (int tick = 0; tick < 3000 && (v.modelChangeState.load() != 0 || v.workerThread.isThreadRunning()
                                       || v.modelIndex.load() != v.getTargetModel()); ++tick)
    {
        v.watchdogTicks = 11;
        v.timerCallback (1);
        juce::Thread::sleep (2);
    }
    EXPECT_EQ (v.modelChangeState.load(), 0);
    EXPECT_EQ (v.modelIndex.load(), v.getTargetModel());
    EXPECT_EQ (v.engineSlot.load(), v.getTargetSlot());
    // The index alone proves little: the model built, the slot in use and the engine's loaded flag
    // must all agree with it.
    EXPECT_EQ (v.builtModelIndex.load(), v.modelIndex.load());
    EXPECT_TRUE (v.springEngines[v.engineSlot.load()].loaded.load());
}
} // namespace
