#pragma once

#include "common/ProductInfo.h"
#include "state/UserDataFolder.h"
#include "ui/shell/GuiScalePreset.h"

#include <juce_data_structures/juce_data_structures.h>

/** The per-user editor preferences: which display size new editors open with, and whether a
    display-size choice becomes that default at once. One XML properties file in the product's data
    folder (JUCE's properties format), shared by every instance and editor of this version, with
    JUCE's all-users file of the same name as the fallback for reads. Message thread only.

    The files are read with the same protections as host blobs and presets, since anything may
    stand in their place: only a regular file of at most 1 MiB holding one complete, well-formed
    PROPERTIES document is taken, and anything else is refused as a whole, so the defaults apply.
    Every write replaces the user file in one step, and only once all of it is on the disk.

    Until configure() has run every read returns its default and every write is refused, so an
    editor whose identity is unknown still works, it just remembers nothing. */
class SettingsStore
{
public:
    SettingsStore() = default;

    /** Sets the file location from the identity; opens and creates nothing yet. */
    void configure (const ProductInfo& info);

    bool isConfigured() const noexcept { return ready; }

    bool isGuiScaleAutoSaveEnabled();
    /** Returns false when not configured or the file cannot be opened; the disk write is attempted
        at once, and its own failure is not reported (the value then lives until the store goes). */
    bool setGuiScaleAutoSaveEnabled (bool shouldBeEnabled);

    GuiScalePreset getDefaultGuiScalePreset();
    /** Stores the text normalised to one of the five preset texts. */
    bool setDefaultGuiScalePreset (const juce::String& presetText);

    /** The user file's values, read on first use; null while not configured. */
    juce::PropertySet* getUserSettings();

    /** The options that address this identity's settings file. */
    static juce::PropertiesFile::Options makeOptions (const ProductInfo& info) { return UserDataFolder::settingsOptionsFor (info); }

    /** This identity's settings file, in the data folder beside the user presets. */
    static juce::File getSettingsFile (const ProductInfo& info) { return UserDataFolder::settingsFileFor (info); }

    static constexpr const char* autoSaveKey = "guiScaleAutoSaveEnabled";
    static constexpr const char* defaultPresetKey = "defaultGuiScalePreset";

private:
    /** Writes the user values to the user file; false when the file could not be replaced. */
    bool save();

    ProductInfo productInfo {};
    juce::PropertiesFile::Options options;
    std::unique_ptr<juce::PropertySet> commonSettings;
    std::unique_ptr<juce::PropertySet> userSettings;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsStore)
};

/** Trimmed and lower-cased; one of the display sizes' texts, else that of the default size. */
juce::String normaliseGuiScalePresetText (const juce::String& text);

/** The stored text of a preset; anything outside the display sizes gives the default's. */
juce::String guiScalePresetToText (GuiScalePreset preset);

/** Trimmed and lower-cased, then the matching preset; anything unknown gives the default. */
GuiScalePreset guiScalePresetFromText (const juce::String& text);

/** The size factor applied to the base editor size; unknown values count as 1. */
float guiScalePresetFactor (GuiScalePreset preset);
