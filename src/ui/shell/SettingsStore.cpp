#include "ui/shell/SettingsStore.h"

#include "state/UserDataLibrary.h"

//==============================================================================
juce::File SettingsStore::getDataFolder (const ProductInfo& info)
{
    return PresetLibrary::dataFolderFor (info);
}

juce::File SettingsStore::getSettingsFile (const ProductInfo& info)
{
    return makeOptions (info).getDefaultFile();
}

juce::PropertiesFile::Options SettingsStore::makeOptions (const ProductInfo& info)
{
    return UserDataLibrary::makeSettingsOptions (info);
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
