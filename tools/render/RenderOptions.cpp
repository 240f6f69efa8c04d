/*
 * Turns the command line into a checked set of options, or into nothing plus a message saying
 * which argument was wrong. One pass walks the arguments; small helpers shared by the branches
 * fetch an option's value, advance the position and validate it. Rules that involve more than one
 * option are tested after the pass, so the order of arguments doesn't matter to them. Whether
 * files exist or parameter names are known is left to the code that uses the result.
 */
#include "RenderOptions.h"

namespace velmora::tools
{
// Plain text, not built from the parser: a new option or a changed default, such as the 2 seconds
// of warm-up, has to be edited here by hand.
juce::String RenderOptions::usage()
{
    return "usage: velmora-render --module PATH [--in IN.wav | --demo [SECONDS]] [--out OUT.wav]\n"
           "                      [--set \"Name=value\"]... [--state FILE] [--save-state FILE]\n"
           "                      [--rate HZ] [--block N] [--tail SECONDS] [--warmup SECONDS] [--seed N]\n"
           "                      [--host-bypass FROM:TO] [--list] [--info]\n"
           "  PATH is a .vst3 bundle, an .lv2 bundle or a VST2 .so.\n"
           "  --set takes the parameter's own text (\"-6 dB\", \"On\"), an item index for a\n"
           "  choice, or #X for a normalised value X in 0..1.\n"
           "  --warmup runs that many seconds of silent blocks first (default 2), as a host's idle\n"
           "  time in which the plug-in loads its spring responses.\n"
           "  --seed starts the plug-in's noise loops, wobble and modulation from N, so a render\n"
           "  repeats bit for bit; without it each run seeds them at random, as in a host.\n"
           "  --host-bypass switches the host's own bypass on at FROM and off at TO seconds\n"
           "  (at the first block that starts there).";
}

// Stops at the first error. A repeated option overwrites its earlier value, except --set, which
// accumulates in order.
std::optional<RenderOptions> RenderOptions::parse (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    // Records that --demo was given, which the duration can't show because --demo without a number
    // leaves it at its default.
    bool haveDemo = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Captures i by reference, so taking a value also moves the loop past it and it isn't
        // parsed again as an option.
        auto next = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= args.size())
            {
                error = a + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto number = [&] (double& out, double lo, double hi) -> bool
        {
            juce::String v;
            if (! next (v))
                return false;
            // The character test comes first because getDoubleValue() reads a leading number and
            // ignores what follows: "12abc" would otherwise pass as 12. Both bounds are inclusive.
            if (! v.containsOnly ("0123456789.eE+-") || v.isEmpty() || v.getDoubleValue() < lo || v.getDoubleValue() > hi)
            {
                error = a + " wants a number from " + juce::String (lo) + " to " + juce::String (hi) + ", not \"" + v + "\"";
                return false;
            }
            out = v.getDoubleValue();
            return true;
        };
        auto file = [&] (juce::File& out) -> bool
        {
            juce::String v;
            if (! next (v))
                return false;
            // Relative paths resolve against the working directory, while an absolute path is kept
            // as it is.
            out = juce::File::getCurrentWorkingDirectory().getChildFile (v);
            return true;
        };

        juce::String value;
        // Holds the block size before its cast to int, which drops a fraction: 256.7 becomes 256.
        double d = 0.0;
        // An empty return means failure throughout; the helper has already filled in error.
        if (a == "--module") { if (! file (o.module)) return {}; }
        else if (a == "--in") { if (! file (o.input)) return {}; }
        else if (a == "--out") { if (! file (o.output)) return {}; }
        else if (a == "--state") { if (! file (o.stateIn)) return {}; }
        else if (a == "--save-state") { if (! file (o.stateOut)) return {}; }
        else if (a == "--rate") { if (! number (o.sampleRate, 8000.0, 384000.0)) return {}; }
        else if (a == "--block") { if (! number (d, 1.0, 65536.0)) return {}; o.blockSize = (int) d; }
        else if (a == "--tail") { if (! number (o.tailSeconds, 0.0, 600.0)) return {}; }
        else if (a == "--warmup") { if (! number (o.warmupSeconds, 0.0, 60.0)) return {}; }
        else if (a == "--demo")
        {
            // The duration is optional, so the next argument is consumed only if it doesn't start
            // with "--": "--demo 10" takes 10, "--demo --list" keeps the default.
            haveDemo = true;
            if (i + 1 < args.size() && ! args[i + 1].startsWith ("--"))
                if (! number (o.demoSeconds, 0.1, 600.0))
                    return {};
        }
        else if (a == "--set")
        {
            if (! next (value))
                return {};
            // Splits at the first '=', so a value may contain more of them. Testing for <= 0
            // refuses both a missing '=' and an empty name.
            const auto eq = value.indexOfChar ('=');
            if (eq <= 0)
            {
                error = "--set wants \"Name=value\", not \"" + value + "\"";
                return {};
            }
            o.sets.emplace_back (value.substring (0, eq).trim(), value.substring (eq + 1).trim());
        }
        else if (a == "--seed")
        {
            if (! next (value))
                return {};
            const auto digits = value.startsWithChar ('-') ? value.substring (1) : value;
            // Eighteen digits always fit a signed 64-bit integer, whose largest value has
            // nineteen, so the conversion can't overflow. The sign isn't counted.
            if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
            {
                error = "--seed wants a whole number, not \"" + value + "\"";
                return {};
            }
            o.seed = value.getLargeIntValue();
        }
        else if (a == "--host-bypass")
        {
            if (! next (value))
                return {};
            const auto from = value.upToFirstOccurrenceOf (":", false, false);
            const auto to = value.fromFirstOccurrenceOf (":", false, false);
            // Allows no sign, so FROM can't be negative; run() relies on that, taking a start of 0
            // or more to mean that bypass was requested. A second colon fails too: "1:2:3" leaves
            // "2:3" as TO.
            auto isNumber = [] (const juce::String& t) { return t.isNotEmpty() && t.containsOnly ("0123456789."); };
            if (! value.containsChar (':') || ! isNumber (from) || ! isNumber (to) || to.getDoubleValue() <= from.getDoubleValue())
            {
                error = "--host-bypass wants FROM:TO in seconds, FROM before TO, not \"" + value + "\"";
                return {};
            }
            o.hostBypassFrom = from.getDoubleValue();
            o.hostBypassTo = to.getDoubleValue();
        }
        else if (a == "--list") o.listParameters = true;
        else if (a == "--info") o.showInfo = true;
        else
        {
            error = "unknown argument \"" + a + "\"";
            return {};
        }
    }

    if (o.module == juce::File())
    {
        error = "--module is required";
        return {};
    }
    if (haveDemo && o.input != juce::File())
    {
        error = "--in and --demo exclude each other";
        return {};
    }
    return o;
}
} // namespace velmora::tools
