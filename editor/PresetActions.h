#pragma once

#include "core/GlobalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kestrel
{
class ComboboxSubmenu;
}

/** What the header's "Save Preset" and "Delete Preset" buttons do: a save chooser that starts
    in the presets folder and saves wherever the user points it, and a confirmation that names
    the preset it deletes. Delete removes the very file the confirmation named. The file chooser and the boxes are asynchronous; their callbacks do
    nothing once this object has gone. Message thread only. */
class PresetActions
{
public:
    /** window: the component the boxes belong to. */
    PresetActions (
        kestrel::ComboboxSubmenu& presetSelector, kestrel::GlobalSettings& settings, juce::Component& window);
    ~PresetActions();

    /** Writes the state to a preset file: empty on success, else the reason for the user. */
    std::function<juce::String (const juce::String& path)> savePreset;
    /** After a successful save, with the file's full path (the processor's preset path). */
    std::function<void (const juce::String& path)> onSaved;

    void chooseSavePresetFile();
    void savePresetToChosenFile (const juce::FileChooser& chooser);
    void confirmDeletePreset();
    /** Deletes the confirmed file when it is still a listed preset, then clears the selection
        and rebuilds the list a second later. */
    void deleteSelectedPreset (const juce::File& confirmed);

    /** The preset file a chosen path names, in the folder chosen, ".qvp" added when missing;
        an empty File, with the reason, when the name is no name or a folder's. */
    static juce::File presetFileFor (const juce::File& chosen, juce::String& whyRefused);

    /** The chooser of the last Save Preset click. */
    std::unique_ptr<juce::FileChooser> saveChooser;
    /** The desktop's own dialog (zenity or kdialog, started without a shell) when present;
        tests use the framework's. */
    bool useNativeChooser = true;

private:
    void save (const juce::File& file);
    void showMessage (const juce::String& title, const juce::String& text);

    kestrel::ComboboxSubmenu& presetSelector;
    kestrel::GlobalSettings& settings;
    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetActions)
    JUCE_DECLARE_NON_COPYABLE (PresetActions)
};
