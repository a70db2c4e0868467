#pragma once

#include "common/ProductInfo.h"
#include "state/PresetLibrary.h"

#include <juce_data_structures/juce_data_structures.h>

/** The processor's view of the per-user data folder (UserDataFolder): the user preset library
    and the options of the settings file, both derived from the product identity. Built with
    default options; usable once configure() has been given the identity (the last step of the
    processor's construction). The settings keys themselves are read and written only by the
    editor's own store, which builds the same options. Message thread. */
class UserDataLibrary
{
public:
    UserDataLibrary() = default;

    /** Derives the data folder and the settings-file options from the identity. When this
        version's folder has never been used, first copies an older version's presets and
        settings into it (UserDataMigration); creates nothing on disk otherwise. */
    void configure (const ProductInfo& info);

    bool isConfigured() const noexcept { return configured; }

    PresetLibrary& getPresetLibrary() noexcept { return presetLibrary; }
    const PresetLibrary& getPresetLibrary() const noexcept { return presetLibrary; }
    const juce::PropertiesFile::Options& getSettingsOptions() const noexcept { return settingsOptions; }
    const ProductInfo& getProductInfo() const noexcept { return productInfo; }

private:
    ProductInfo productInfo {};
    PresetLibrary presetLibrary;
    juce::PropertiesFile::Options settingsOptions;
    bool configured = false;
};
