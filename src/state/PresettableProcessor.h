#pragma once

#include <juce_core/juce_core.h>

/** The preset-and-undo side of the processor, the only view of it that the menu bar has.
    All operations run on the message thread. */
class PresettableProcessor
{
public:
    /** What the presets button and a saved state show while no preset is loaded. */
    static constexpr const char* placeholderPresetName = "Presets";

    virtual ~PresettableProcessor() = default;

    virtual juce::StringArray getFactoryPresetNames() const = 0;
    virtual juce::StringArray getUserPresetNames() const = 0;
    virtual void loadFactoryPreset (const juce::String& name) = 0;
    virtual bool saveUserPreset (const juce::String& name) = 0;
    virtual bool loadUserPreset (const juce::String& name) = 0;
    virtual bool deleteUserPreset (const juce::String& name) = 0;
    virtual bool renameUserPreset (const juce::String& oldName, const juce::String& newName) = 0;
    virtual juce::String getCurrentPresetName() const = 0;
    /** The current name, followed by " *" once a parameter has moved since it was loaded or saved. */
    virtual juce::String getCurrentPresetDisplayName() const = 0;
    virtual bool isCurrentPresetUser() const = 0;

    /** Why the last save, load, rename or delete that returned false failed, in plain words
        ("there is no room left on the disk"); empty when no reason is known. */
    virtual juce::String getLastPresetError() const { return {}; }

    virtual bool canUndo() const { return false; }
    virtual bool canRedo() const { return false; }
    virtual void undo() {}
    virtual void redo() {}
};
