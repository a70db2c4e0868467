#pragma once

#include "core/ProductInfo.h"

#include <juce_data_structures/juce_data_structures.h>

/** The user preset files: one XML file per preset, directly inside the presets folder.
    Works on files only and knows nothing of the processor. Until a data folder is set, every
    operation fails and the listing is empty. Message thread. */
class PresetLibrary
{
public:
    PresetLibrary() = default;

    /** The per-user application-data folder, then company, product and "version_" + version;
        an invalid File when the platform gives no absolute application-data folder. */
    static juce::File dataFolderFor (const ProductInfo& info);

    /** Trims white space, then keeps only ASCII letters, digits, space, '_' and '-'; "Preset"
        when nothing is left. The result is a plain file name: no separators, no "..". */
    static juce::String sanitisePresetName (const juce::String& name);

    /** Reads a preset document. False, with the tree untouched, for text that is not a usable
        preset: no root element, a DTD, too much markup, or non-finite parameter values. */
    static bool parsePresetText (const juce::String& text, juce::ValueTree& tree);

    /** An invalid or relative folder leaves the library unusable. */
    void setDataFolder (const juce::File& folder);

    juce::File getDataFolder() const { return dataFolder; }
    juce::File getPresetsFolder() const;
    juce::File getPresetFile (const juce::String& name) const;

    /** Names of the *.xml files directly in the presets folder, sorted ignoring case. Never
        creates the folder. */
    juce::StringArray listPresetNames() const;

    /** Writes the tree's XML beside the target and then moves it over the target, so a write
        that fails midway leaves any earlier file of that name intact. */
    bool writePreset (const juce::String& name, const juce::ValueTree& tree) const;
    bool readPreset (const juce::String& name, juce::ValueTree& tree) const;
    bool deletePreset (const juce::String& name) const;

    /** Fails when the old file is missing, the new name is blank, or a file or folder already
        has the new file name. */
    bool renamePreset (const juce::String& oldName, const juce::String& newName) const;

private:
    juce::File dataFolder;
};
