#pragma once

#include "common/ProductInfo.h"

#include <juce_data_structures/juce_data_structures.h>

/** The user preset files: one XML file per preset, directly inside the presets folder.
    Works on files only and knows nothing of the processor. Until a data folder is set, every
    operation fails and the listing is empty. Failures carry the reason in plain words
    ("there is no room left on the disk"). Message thread. */
class PresetLibrary
{
public:
    PresetLibrary() = default;

    /** The file name (without extension) that a typed preset name is saved under: trimmed, with
        the characters that some file system refuses dropped (control characters and
        < > : " / \ | ? *), and "_" put before a name that Windows reserves for a device ("CON",
        "com1.x"); "Preset" when nothing is left. Letters and digits of every script stay, and so
        does every name made only of ASCII letters, digits, space, '_' and '-'. */
    static juce::String sanitisePresetName (const juce::String& name);

    // The save and rename dialogs' name rules. They work on the names as listPresetNames gives
    // them and touch no file, so that the rules hold whoever lists the names.

    /** The listed preset that saving under this name would replace, or empty: the one listed
        under the trimmed name ignoring case, else the one listed under the file name the name is
        saved as (sanitisePresetName), since saving would write that file. */
    static juce::String findExistingPreset (const juce::StringArray& listedNames, const juce::String& name);

    /** True when saving under this name would replace a listed preset (findExistingPreset). */
    static bool userPresetExists (const juce::StringArray& listedNames, const juce::String& name);

    /** A name no listed preset takes, ignoring case: the trimmed base ("MyPreset" when empty), or
        the base followed by the first free number from 1 to 9999, or the base and "_New" once
        those are all taken. */
    static juce::String makeUniquePresetName (const juce::StringArray& listedNames, const juce::String& base);

    /** The name the save dialog offers: the current user preset's, trimmed, so that saving again
        updates it; otherwise (an empty name: a factory preset or none is current) a free name
        (makeUniquePresetName). */
    static juce::String getDefaultSaveName (const juce::StringArray& listedNames, const juce::String& currentUserPresetName);

    /** Reads a preset file of at most StateXml::maxDocumentBytes, that is a regular file, and
        holds one complete document whose parameter values are numbers. Never waits on a FIFO or
        a device. The tree is untouched on failure. */
    static juce::Result readPresetFile (const juce::File& file, juce::ValueTree& tree);

    /** The same checks on a preset file's bytes. */
    static juce::Result parsePreset (const void* data, size_t numBytes, juce::ValueTree& tree);

    /** An invalid or relative folder leaves the library unusable. */
    void setDataFolder (const juce::File& folder);

    juce::File getDataFolder() const { return dataFolder; }
    juce::File getPresetsFolder() const;

    /** Where a preset typed under this name is saved: the presets folder, the sanitised name and
        ".xml". */
    juce::File getPresetFile (const juce::String& name) const;

    /** The file of a listed preset: exactly the name plus ".xml" in the presets folder, so that
        a listed name always acts on the file it was listed for. Invalid for a name that is no
        plain file name. */
    juce::File getListedPresetFile (const juce::String& listedName) const;

    /** Names of the regular *.xml files directly in the presets folder (also through links),
        sorted ignoring case. Never creates the folder. */
    juce::StringArray listPresetNames() const;

    /** Writes the tree's XML under the typed name (getPresetFile), replacing any earlier preset
        of that file name only once every byte of the new one is on the disk. */
    juce::Result writePreset (const juce::String& name, const juce::ValueTree& tree) const;

    /** Reads, deletes or renames the preset listed under this name (getListedPresetFile). A
        rename moves it to the file of the typed new name and never replaces an existing one. */
    juce::Result readPreset (const juce::String& listedName, juce::ValueTree& tree) const;
    juce::Result deletePreset (const juce::String& listedName) const;
    juce::Result renamePreset (const juce::String& listedName, const juce::String& newName) const;

private:
    juce::File dataFolder;
};
