#pragma once

#include "core/GlobalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VelmoraAudioProcessor;

/** The options menu behind the header's "Options" button. It is built afresh before every
    showing, so its ticks are the values of that moment; each item writes its option to the
    settings file at once. Message thread only. */
class OptionsMenu
{
public:
    /** What the items do beyond the processor and the settings: the window's part. */
    struct Actions
    {
        std::function<void (bool leftHanded)> setLeftHanded; // every knob, button and box
        std::function<void (int width, int height)> resizeEditor;
        std::function<void()> refreshBackgroundImages;
        std::function<void()> copyState, pasteState;
        std::function<void()> showAbout;
        std::function<void (const juce::String& url)> openLink;
    };

    struct Step
    {
        const char* text;
        float value;
    };

    static constexpr std::array<int, 10> tailBlockSizes{ 0, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };
    static constexpr std::array<Step, 13> displaySteps{ { { "-30%", -0.3f }, { "-25%", -0.25f }, { "-20%", -0.2f },
        { "-15%", -0.15f }, { "-10%", -0.1f }, { "-5%", -0.05f }, { "0%", 0.0f }, { "+5%", 0.05f }, { "+10%", 0.1f },
        { "+15%", 0.15f }, { "+20%", 0.2f }, { "+25%", 0.25f }, { "+30%", 0.3f } } };
    static constexpr std::array<double, 3> windowSizes{ 0.75, 1.0, 1.25 };

    /** Clears and refills the menu. The actions hold the processor and settings by reference
        and do nothing once owner has gone. settings: the window's own store (maker-wide file). */
    static void fill (juce::PopupMenu& menu, VelmoraAudioProcessor& processor, kestrel::GlobalSettings& settings,
        const Actions& actions, juce::Component* owner);

    /** Which window-size item is ticked for a scale: 0, 1, 2, or -1 for none. */
    static int windowSizeIndex (double scale);
};
