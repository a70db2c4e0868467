#pragma once

/** The properties the whole state keeps on its root beside the parameters: the current preset and
    the saved editor size. Stored in hosts' projects and undo snapshots; never renamed. */
namespace StateKeys
{
inline constexpr const char* presetName = "uiCurrentPresetName";
inline constexpr const char* presetIsUser = "uiCurrentPresetIsUser";
inline constexpr const char* presetModified = "uiCurrentPresetModified";
inline constexpr const char* windowWidth = "uiSavedWindowWidth";
inline constexpr const char* windowHeight = "uiSavedWindowHeight";
inline constexpr const char* windowSizeSet = "uiSavedWindowSizeSet";

/** The numbers and the flags among them, as a loaded document's text must be read back. */
inline constexpr const char* numbers[] = { windowWidth, windowHeight };
inline constexpr const char* flags[] = { presetIsUser, presetModified, windowSizeSet };
} // namespace StateKeys
