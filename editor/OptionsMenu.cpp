/*
 * Fills the options popup menu and decides which window-size item is ticked. fill reads the
 * processor's current values and the maker-wide store for the ticks, and gives each item an action
 * that runs later, when the user picks it. Option items change the processor or the store and then
 * save, while work that belongs to the window goes through the callbacks in Actions. The actions
 * hold plain pointers to the processor and the store, so they run behind a guard that checks the
 * owning window first.
 */
#include "editor/OptionsMenu.h"

#include "core/PluginIdentity.h"
#include "core/VelmoraAudioProcessor.h"
#include "core/platform/LinkLauncher.h"
#include "editor/EditorTexts.h"

namespace
{
namespace t = velmora::texts;
using kestrel::GlobalSettings;

/** Wraps an action so it runs only while the window that built the menu is there. */
std::function<void()> guarded (juce::Component* owner, std::function<void()> action)
{
    // A SafePointer turns null when its component is deleted, but it is null as well when no owner
    // was given. hasOwner keeps the two cases apart: without an owner the action runs every time,
    // with one it is dropped once the owner has gone.
    return [safe = juce::Component::SafePointer<juce::Component> (owner), hasOwner = owner != nullptr,
               action = std::move (action)]
    {
        if (hasOwner && safe == nullptr)
            return;
        action();
    };
}

// Calling an empty std::function throws, so callbacks the window left unset are skipped here.
void call (const std::function<void()>& f)
{
    if (f)
        f();
}
} // namespace

// Maps a free scale to a range, not to an exact size: 0.75 and 0.9 give 0, 1.0 gives 1, 1.25 and
// 1.8 give 2. Below 0.5 or above 2.0 the result is -1 and no size is ticked.
int OptionsMenu::windowSizeIndex (double s)
{
    if (s >= 0.5 && s < 0.99)
        return 0;
    if (s >= 0.99 && s <= 1.01)
        return 1;
    if (s > 1.01 && s <= 2.0)
        return 2;
    return -1;
}

void OptionsMenu::fill (juce::PopupMenu& menu, VelmoraAudioProcessor& processor, GlobalSettings& settings,
    const Actions& actions, juce::Component* owner)
{
    auto* p = &processor;
    auto* s = &settings;
    const auto add = [owner] (juce::PopupMenu& m, const juce::String& text, bool ticked, std::function<void()> action)
    { m.addItem (text, true, ticked, guarded (owner, std::move (action))); };

    menu.clear();

    // convolution tail block size
    juce::PopupMenu tail;
    for (size_t i = 0; i < tailBlockSizes.size(); ++i)
    {
        // Size 0 stands for the automatic choice and is shown as text; the separator after index 0
        // sets it apart from the fixed sizes.
        const auto size = tailBlockSizes[i];
        add (tail, size == 0 ? juce::String (t::automaticTailBlockSize) : juce::String (size),
            p->tailBlockSize.load() == size,
            [p, size]
            {
                p->setTailBlockSize (size); // the model reloads through its fades
                p->saveGlobalSettings();
            });
        if (i == 0)
            tail.addSeparator();
    }
    menu.addSubMenu (t::tailBlockSizeMenu, tail);

    add (menu, juce::translate (t::loadIrInAudioThread), p->loadIrInAudioThread.load(),
        [p]
        {
            // Flips the value found at click time, not the one the tick showed.
            p->loadIrInAudioThread = !p->loadIrInAudioThread.load();
            p->saveGlobalSettings();
        });
    add (menu, juce::translate (t::reduceCpuLoad), p->reduceCpuLoad.load(),
        [p]
        {
            p->reduceCpuLoad = !p->reduceCpuLoad.load();
            p->updateSmoothingCoefficients();
            p->saveGlobalSettings();
        });
    add (menu, t::caseSound, p->caseSoundEnabled.load(),
        [p]
        {
            p->caseSoundEnabled = !p->caseSoundEnabled.load();
            p->saveGlobalSettings();
        });
    menu.addSeparator();

    juce::PopupMenu state;
    add (state, t::copyState, false, [copy = actions.copyState] { call (copy); });
    add (state, t::pasteState, false, [paste = actions.pasteState] { call (paste); });
    menu.addSubMenu (t::stateMenu, state);
    menu.addSeparator();

    // maker-wide switches, read from the file as it is now
    s->loadMakerSettings();
    // Captured by the action below, which writes the opposite of the value shown in the menu,
    // whatever the store holds by then.
    const auto notificationsOn = s->getMakerBool (GlobalSettings::notificationsKey, true);
    add (menu, t::showNotifications, notificationsOn,
        [s, notificationsOn]
        {
            s->loadMakerSettings();
            s->setMakerInt (GlobalSettings::notificationsKey, notificationsOn ? 0 : 1);
            s->saveMakerSettings();
        });
    add (menu, t::leftHandedMouse, p->leftHandedMouse,
        [p, s, apply = actions.setLeftHanded]
        {
            s->loadMakerSettings();
            p->leftHandedMouse = !p->leftHandedMouse;
            s->setMakerInt (GlobalSettings::leftHandedMouseKey, p->leftHandedMouse ? 1 : 0);
            s->saveMakerSettings();
            if (apply)
                apply (p->leftHandedMouse);
        });
    menu.addSeparator();

    // Building the menu also updates the processor: its copy is replaced by the stored value, or
    // by false when none is stored.
    p->accelerateGui = s->getMakerBool (GlobalSettings::accelerateGuiKey, false);
    add (menu, t::accelerateGui, p->accelerateGui,
        [p, s]
        {
            p->accelerateGui = !p->accelerateGui;
            s->loadMakerSettings();
            s->setMakerInt (GlobalSettings::accelerateGuiKey, p->accelerateGui ? 1 : 0);
            s->saveMakerSettings();
        });

    // display: brightness and contrast re-render the shared images
    const auto refresh = actions.refreshBackgroundImages;
    juce::PopupMenu display, brightness, contrast;
    for (const auto& step : displaySteps)
    {
        const auto value = step.value;
        // The comparison is exact, so a tick appears only when the processor holds the very
        // constant of a step; a value between two steps ticks nothing.
        add (brightness, step.text, p->brightness == value,
            [p, value, refresh]
            {
                p->brightness = value;
                p->saveGlobalSettings();
                call (refresh);
            });
        add (contrast, step.text, p->contrast == value,
            [p, value, refresh]
            {
                p->contrast = value;
                p->saveGlobalSettings();
                call (refresh);
            });
    }
    display.addSubMenu (t::brightnessMenu, brightness);
    display.addSubMenu (t::contrastMenu, contrast);
    display.addSeparator();
    add (display, t::resetDisplay, false,
        [p, refresh]
        {
            p->brightness = 0.0f;
            p->contrast = 0.0f;
            p->saveGlobalSettings();
            call (refresh);
        });
    menu.addSubMenu (t::displayMenu, display);

    juce::PopupMenu sizes;
    const auto ticked = windowSizeIndex (p->windowSize);
    for (int i = 0; i < (int) windowSizes.size(); ++i)
    {
        const auto scale = windowSizes[(size_t) i];
        add (sizes, t::windowSizes[i], ticked == i,
            [p, scale, resize = actions.resizeEditor]
            {
                // the editor's resize handling sets windowSize from the new width
                if (resize)
                    resize ((int) (scale * velmora::identity::editorWidth),
                        (int) (scale * velmora::identity::editorHeight));
                // Saved after the resize, so that the file gets the new windowSize.
                p->saveGlobalSettings();
            });
    }
    menu.addSubMenu (t::windowSizeMenu, sizes);
    menu.addSeparator();

    add (menu, t::visitWebsite, false,
        [open = actions.openLink]
        {
            if (open)
                open (kestrel::LinkLauncher::productPage);
            else
                kestrel::LinkLauncher::open (kestrel::LinkLauncher::productPage);
        });
    add (menu, t::about, false, [about = actions.showAbout] { call (about); });
}
