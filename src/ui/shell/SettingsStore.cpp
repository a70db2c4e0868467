#include "ui/shell/SettingsStore.h"

namespace
{
juce::String makeFolderName (const ProductInfo& info)
{
    return info.companyFolder + "/" + info.productName + "/" + "version_" + info.version;
}

// JUCE's own file rule puts the file under the home folder itself on Linux; here it has to sit in
// the data folder beside the presets. A path relative to the home folder keeps JUCE's separate
// "all users" file (which is only ever read, as a fallback) at a different place from the user's.
juce::String platformFolderName (const ProductInfo& info)
{
#if JUCE_WINDOWS
    return makeFolderName (info);
#else
    const auto folder = SettingsStore::getDataFolder (info);
    const juce::File home ("~");

    if (folder.isAChildOf (home))
        return folder.getRelativePathFrom (home);

    return folder.getFullPathName();
#endif
}
} // namespace

//==============================================================================
juce::File SettingsStore::getDataFolder (const ProductInfo& info)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (makeFolderName (info));
}

juce::File SettingsStore::getSettingsFile (const ProductInfo& info)
{
    return makeOptions (info).getDefaultFile();
}

juce::PropertiesFile::Options SettingsStore::makeOptions (const ProductInfo& info)
{
    juce::PropertiesFile::Options options;
    options.applicationName = info.productName;
    options.filenameSuffix = ".settings";
    options.folderName = platformFolderName (info);
    options.osxLibrarySubFolder = {};
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void SettingsStore::configure (const ProductInfo& info)
{
    productInfo = info;
    properties.setStorageParameters (makeOptions (productInfo));
    ready = true;
}

juce::PropertiesFile* SettingsStore::getUserSettings()
{
    if (! ready)
        return nullptr;

    return properties.getUserSettings();
}

bool SettingsStore::isGuiScaleAutoSaveEnabled()
{
    if (auto* file = getUserSettings())
        return file->getBoolValue (autoSaveKey, false);

    return false;
}

bool SettingsStore::setGuiScaleAutoSaveEnabled (bool shouldBeEnabled)
{
    auto* file = getUserSettings();

    if (file == nullptr)
        return false;

    file->setValue (autoSaveKey, shouldBeEnabled);
    file->saveIfNeeded();
    return true;
}

GuiScalePreset SettingsStore::getDefaultGuiScalePreset()
{
    auto* file = getUserSettings();

    if (file == nullptr)
        return GuiScalePreset::percent100;

    const auto stored = file->getValue (defaultPresetKey, normaliseGuiScalePresetText ("100"));
    return guiScalePresetFromText (normaliseGuiScalePresetText (stored));
}

bool SettingsStore::setDefaultGuiScalePreset (const juce::String& presetText)
{
    auto* file = getUserSettings();

    if (file == nullptr)
        return false;

    file->setValue (defaultPresetKey, normaliseGuiScalePresetText (presetText));
    file->saveIfNeeded();
    return true;
}

//==============================================================================
juce::String normaliseGuiScalePresetText (const juce::String& text)
{
    const auto cleaned = text.trim().toLowerCase();

    for (auto* accepted : { "50", "75", "100", "125", "150" })
        if (cleaned == accepted)
            return cleaned;

    return "100";
}

juce::String guiScalePresetToText (GuiScalePreset preset)
{
    switch (preset)
    {
        case GuiScalePreset::percent50:
            return "50";
        case GuiScalePreset::percent75:
            return "75";
        case GuiScalePreset::percent100:
            return "100";
        case GuiScalePreset::percent125:
            return "125";
        case GuiScalePreset::percent150:
            return "150";
    }

    return "100";
}

GuiScalePreset guiScalePresetFromText (const juce::String& text)
{
    const auto cleaned = text.trim().toLowerCase();

    if (cleaned == "50")
        return GuiScalePreset::percent50;
    if (cleaned == "75")
        return GuiScalePreset::percent75;
    if (cleaned == "125")
        return GuiScalePreset::percent125;
    if (cleaned == "150")
        return GuiScalePreset::percent150;

    return GuiScalePreset::percent100;
}

float guiScalePresetFactor (GuiScalePreset preset)
{
    switch (preset)
    {
        case GuiScalePreset::percent50:
            return 0.5f;
        case GuiScalePreset::percent75:
            return 0.75f;
        case GuiScalePreset::percent100:
            return 1.0f;
        case GuiScalePreset::percent125:
            return 1.25f;
        case GuiScalePreset::percent150:
            return 1.5f;
    }

    return 1.0f;
}
