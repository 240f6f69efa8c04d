/*
 * Runs the header's two preset dialogs: saving the state to a chosen file and deleting the
 * selected preset. A save goes from the chooser through presetFileFor, which checks and completes
 * the name, and a possible replace question to the savePreset callback; the selector and onSaved
 * hear of it only when that returns no error. A delete goes from the confirmation to
 * deleteSelectedPreset. The chooser and the questions return at once and go on in callbacks that
 * hold a weak reference to this object.
 */
#include "editor/PresetActions.h"

#include "core/platform/Platform.h"
#include "editor/EditorTexts.h"
#include "widgets/ComboboxSubmenu.h"

namespace t = velmora::texts;
using kestrel::Platform;

PresetActions::PresetActions (kestrel::ComboboxSubmenu& selector, kestrel::GlobalSettings& s, juce::Component& w)
    : presetSelector (selector)
    , settings (s)
    , window (&w)
{
}

PresetActions::~PresetActions() = default;

juce::File PresetActions::presetFileFor (const juce::File& chosen, juce::String& why)
{
    // Set first so that the early returns below carry the reason; cleared only on success.
    why = t::presetNameRefused;
    if (chosen == juce::File() || chosen.isDirectory())
        return {};

    auto name = chosen.getFileName();
    if (name.containsOnly (".") || name.trim().isEmpty())
        return {};
    // "Dark.v2" has another extension and becomes "Dark.v2.qvp"; the test ignores case, so
    // "Dark.QVP" stays as it is.
    if (!chosen.hasFileExtension (t::presetExtension))
        name << t::presetExtension;

    const auto file = chosen.getParentDirectory().getChildFile (name);
    // Checked again because the completed name can be a folder although the typed one was not.
    if (file.isDirectory())
        return {};
    why.clear();
    return file;
}

void PresetActions::chooseSavePresetFile()
{
    const auto folder = settings.getUserDataFolder();
    const juce::File selected (presetSelector.getCurrentPresetFile());
    auto initial = folder;
    if (selected != juce::File())
    {
        // A factory preset, or a selected file that no longer exists, is offered under its own
        // name in the user presets folder; an existing user preset is offered in place. The path
        // is lower-cased for the test, so the marker must be lower case.
        initial = folder.getChildFile (t::userPresetsFolder).getChildFile (selected.getFileName());
        if (!selected.getFullPathName().toLowerCase().contains (t::factoryPresetsMarker) && selected.existsAsFile())
            initial = selected;
    }

    // Held in a member because the chooser has to outlive this call; the next click replaces it.
    saveChooser = std::make_unique<juce::FileChooser> (t::savePresetTitle, initial, t::presetPattern, useNativeChooser);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
        | juce::FileBrowserComponent::warnAboutOverwriting;
    saveChooser->launchAsync (flags,
        [self = juce::WeakReference<PresetActions> (this)] (const juce::FileChooser& chooser)
        {
            if (self != nullptr)
                self->savePresetToChosenFile (chooser);
        });
}

void PresetActions::savePresetToChosenFile (const juce::FileChooser& chooser)
{
    const auto chosen = chooser.getResult();
    if (chosen.getFullPathName().isEmpty())
        return; // cancelled

    juce::String why;
    const auto file = presetFileFor (chosen, why);
    if (file == juce::File())
    {
        showMessage (t::saveErrorTitle, why);
        return;
    }

    // the chooser asked about the name as typed; a name that gained its extension may exist too
    if (file.getFileName() != chosen.getFileName() && file.exists())
    {
        // Typing "Hall" when "Hall.qvp" exists leads here. The box returns at once, so the save
        // happens in the callback, where result 0 means cancel.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, t::savePresetTitle,
            juce::String (t::replacePresetQuestion).replace ("NAME", file.getFileNameWithoutExtension()),
            t::replacePreset, {}, window.getComponent(),
            juce::ModalCallbackFunction::create (
                [self = juce::WeakReference<PresetActions> (this), file] (int result)
                {
                    if (self != nullptr && result != 0)
                        self->save (file);
                }));
        return;
    }
    save (file);
}

void PresetActions::save (const juce::File& file)
{
    // Without a savePreset callback the title text serves as the error, so nothing is reported as
    // saved.
    const auto error = savePreset ? savePreset (file.getFullPathName()) : juce::String (t::saveErrorTitle);
    if (error.isNotEmpty())
    {
        showMessage (t::saveErrorTitle, error);
        return;
    }
    presetSelector.setCurrentPreset (file.getFullPathName(), true);
    if (onSaved)
        onSaved (file.getFullPathName());
}

void PresetActions::confirmDeletePreset()
{
    const juce::File file (presetSelector.getCurrentPresetFile());
    if (file == juce::File())
        return; // nothing selected: nothing to name, nothing to delete

    // The callback keeps its own copy of the file, so a selection changed while the box is open
    // does not change what is deleted.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, t::deletePresetTitle,
        t::deletePresetQuestion + file.getFileNameWithoutExtension() + "?", {}, {}, window.getComponent(),
        juce::ModalCallbackFunction::create (
            [self = juce::WeakReference<PresetActions> (this), file] (int result)
            {
                if (self != nullptr && result != 0)
                    self->deleteSelectedPreset (file);
            }));
}

void PresetActions::deleteSelectedPreset (const juce::File& confirmed)
{
    // only a file the selector lists, and still a file: a link goes, not what it leads to
    const auto listed = presetSelector.getPresetFiles().contains (confirmed);
    // Stops at the first failed test, so deleteFile is reached only for a listed, regular file.
    const auto deleted = listed && Platform::isRegularFile (confirmed) && confirmed.deleteFile();
    presetSelector.buildPresetMenu (true);
    if (!deleted)
        showMessage (t::deleteErrorTitle, t::presetNotDeleted + confirmed.getFileNameWithoutExtension());
}

void PresetActions::showMessage (const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, text, {}, window.getComponent());
}
