#include "widgets/ComboboxSubmenu.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
/** A presets folder of the given size in a scratch data folder, for the life of the object. */
struct ScratchPresets
{
    ScratchPresets (int folders, int presetsPerFolder)
    {
        if (const auto* old = std::getenv ("XDG_DATA_HOME"))
            previous = old;
        scratch.deleteRecursively();
        setenv ("XDG_DATA_HOME", scratch.getFullPathName().toRawUTF8(), 1);
        const auto root = kestrel::GlobalSettings().getUserDataFolder();
        for (int f = 0; f <= folders; ++f)
        {
            const auto folder = f == folders ? root : root.getChildFile ("Bank " + juce::String (f + 1));
            folder.createDirectory();
            for (int p = 0; p < presetsPerFolder; ++p)
                folder.getChildFile ("Preset " + juce::String (p + 1) + ".qvp").replaceWithText ("<Velmora_SETTINGS/>");
        }
    }

    ~ScratchPresets()
    {
        scratch.deleteRecursively();
        if (previous.isNotEmpty())
            setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
    }

    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("velmora-preset-bench-" + juce::String (juce::Time::currentTimeMillis()));
    juce::String previous;
};
} // namespace

// One walk of the presets folder and the menu made from it: what every pick, "next" and
// "previous" costs on the message thread. Arguments: folders, presets in each and in the root.
static void presetMenuWalk (benchmark::State& state)
{
    const ScratchPresets presets ((int) state.range (0), (int) state.range (1));
    kestrel::ComboboxSubmenu selector;
    for (auto _ : state)
    {
        selector.buildPresetMenu (false);
        benchmark::DoNotOptimize (selector.getNextId());
    }
    state.counters["presets"] = selector.getNextId() - 1;
}
BENCHMARK (presetMenuWalk)->Args ({ 4, 10 })->Args ({ 20, 25 })->Unit (benchmark::kMicrosecond);

// "next" through the whole list: one walk plus the lookup of the new file each time.
static void presetSelectNext (benchmark::State& state)
{
    const ScratchPresets presets ((int) state.range (0), (int) state.range (1));
    kestrel::ComboboxSubmenu selector;
    selector.buildPresetMenu (false);
    for (auto _ : state)
        selector.selectNextPreset();
}
BENCHMARK (presetSelectNext)->Args ({ 20, 25 })->Unit (benchmark::kMicrosecond);
