#pragma once

#include "common/ProductInfo.h"

#include <juce_data_structures/juce_data_structures.h>

/** Where one version of the product keeps its per-user files: the platform's per-user
    application-data folder, then company, product and "version_" + version, so that two versions
    never read each other's presets or settings. The presets folder and the settings file both sit
    in it. Path arithmetic only: creates and reads nothing. Any thread. */
class UserDataFolder
{
public:
    /** What the settings file's name adds to the product name. */
    static constexpr const char* settingsFileSuffix = ".settings";

    /** The per-user application-data folder / company: every file the company's products keep
        per user; an invalid File when the platform gives no absolute application-data folder. */
    static juce::File companyFolderFor (const ProductInfo& info);

    /** companyFolderFor / product / "version_" + version; invalid when the company folder is. */
    static juce::File folderFor (const ProductInfo& info);

    /** The options that address the settings file through JUCE's PropertiesFile: product name +
        settingsFileSuffix in folderFor, per user, XML, never sharing a process lock. */
    static juce::PropertiesFile::Options settingsOptionsFor (const ProductInfo& info);

    /** The file settingsOptionsFor addresses. */
    static juce::File settingsFileFor (const ProductInfo& info);
};
