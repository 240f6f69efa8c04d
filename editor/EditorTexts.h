#pragma once

// The editor's own wording: labels, menu items, titles and messages in one place.
namespace velmora::texts
{
inline constexpr const char* loadingLabel = "Loading";
} // namespace velmora::texts
