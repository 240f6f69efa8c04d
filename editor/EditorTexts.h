/*
 * Supplies compile-time strings only: each name is an inline constexpr constant, so all source
 * files that include the header share one object, and nothing is allocated or run at start-up.
 * Some entries are whole messages, others are fragments or patterns whose spaces, dots and slashes
 * belong to the value.
 */
#pragma once

// The editor's own wording: labels, menu items, titles and messages in one place.
namespace velmora::texts
{
inline constexpr const char* loadingLabel = "Loading";

// options menu
inline constexpr const char* tailBlockSizeMenu = "Tail Block Size";
inline constexpr const char* automaticTailBlockSize = "Auto";
inline constexpr const char* loadIrInAudioThread = "Load IR in Audio Thread";
inline constexpr const char* reduceCpuLoad = "Reduce CPU Load";
inline constexpr const char* caseSound = "Case Sound";
inline constexpr const char* stateMenu = "Plug-in State";
inline constexpr const char* copyState = "Copy State to Clipboard";
inline constexpr const char* pasteState = "Paste State from Clipboard";
inline constexpr const char* pasteRefusedTitle = "Nothing Pasted";
// The two literals are joined into one string; the space that ends the first keeps "changed." and
// "Copy" apart.
inline constexpr const char* pasteRefusedText =
    "The clipboard holds no Velmora state that can be read safely, so nothing has changed. "
    "Copy the state in Velmora's options menu and paste it again.";
inline constexpr const char* showNotifications = "Show Notifications";
inline constexpr const char* leftHandedMouse = "Left-Handed Mouse";
inline constexpr const char* accelerateGui = "Accelerate GUI";
inline constexpr const char* displayMenu = "Display";
inline constexpr const char* brightnessMenu = "Brightness";
inline constexpr const char* contrastMenu = "Contrast";
inline constexpr const char* resetDisplay = "Reset";
inline constexpr const char* windowSizeMenu = "Window Size";
// The bound is part of the type: a fourth label does not compile until it is raised, and a shorter
// list would leave null pointers at the end.
inline constexpr const char* windowSizes[3] = { "75%", "100%", "125%" };
inline constexpr const char* visitWebsite = "Visit the Velmora Website";
inline constexpr const char* about = "About Velmora";

// social menu, in its order
inline constexpr const char* makerAddress = "www.quorvane.com";
inline constexpr const char* discord = "Join our Discord server";
inline constexpr const char* instagram = "Follow us on Instagram";
inline constexpr const char* bluesky = "Follow us on Bluesky";
inline constexpr const char* facebook = "Follow us on Facebook";
inline constexpr const char* youtube = "Watch us on Youtube";

// the notifications panel's fixed entry
inline constexpr const char* notificationsOffTitle = "Notifications are off";
inline constexpr const char* notificationsOffText = "Turn them on again in the options menu.";
inline constexpr const char* noNewsTitle = "No news";
inline constexpr const char* noNewsText = "Velmora is up to date.";

// preset save and delete
inline constexpr const char* savePresetTitle = "Save Preset";
// Must agree with presetExtension: a file named "Hall" plus ".qvp" matches this wildcard, so
// change both together.
inline constexpr const char* presetPattern = "*.qvp";
inline constexpr const char* presetExtension = ".qvp";
inline constexpr const char* userPresetsFolder = ""; // the presets folder itself
// The slash at each end limits a substring match to a whole folder name: "/factory/a.qvp" contains
// it, "/factory2/a.qvp" does not.
inline constexpr const char* factoryPresetsMarker = "/factory/";
inline constexpr const char* saveErrorTitle = "Preset Not Saved";
inline constexpr const char* presetNameRefused = "Please choose a file name for the preset, not a folder.";
inline constexpr const char* deletePresetTitle = "Delete Preset";
// Ends in a space and has no question mark, because it is only the start of a sentence.
inline constexpr const char* deletePresetQuestion = "Are you sure you want to delete ";
// A template: with Hall in place of NAME it reads: A preset called "Hall" exists already. Replace
// it?
inline constexpr const char* replacePresetQuestion = "A preset called \"NAME\" exists already. Replace it?";
inline constexpr const char* replacePreset = "Replace";
inline constexpr const char* deleteErrorTitle = "Preset Not Deleted";
inline constexpr const char* presetNotDeleted = "This preset could not be deleted: ";
} // namespace velmora::texts
