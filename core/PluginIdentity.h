#pragma once

// The plug-in's identity, fixed for good: hosts key projects and presets on these.
namespace velmora::identity
{
inline constexpr const char* name = "Velmora";
inline constexpr const char* manufacturer = "Quorvane";
inline constexpr const char* manufacturerCode = "Qvrn";
inline constexpr const char* pluginCode = "VeMo";
inline constexpr const char* version = "1.3.5";
inline constexpr int versionHex = 0x010305;
inline constexpr const char* vst3Categories = "Fx|EQ|Reverb";
inline constexpr const char* bundleId = "com.Quorvane.Velmora";
inline constexpr const char* lv2Uri = "urn:quorvane:velmora";
inline constexpr int editorWidth = 1030;
inline constexpr int editorHeight = 500;
} // namespace velmora::identity
