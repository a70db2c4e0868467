#include "ui/shell/SettingsStore.h"

#include "state/SafeFile.h"
#include "state/StateXml.h"
#include "state/UserDataLibrary.h"

namespace
{
// Reads JUCE's XML properties format: a PROPERTIES root with one VALUE element per key. A file
// that is missing, not a regular file, too large or not such a document leaves the set empty.
void readProperties (const juce::File& file, juce::PropertySet& values)
{
    juce::MemoryBlock contents;
    juce::ValueTree document;

    if (! file.exists() || SafeFile::read (file, StateXml::maxDocumentBytes, contents).failed()
        || StateXml::readTree (contents.getData(), contents.getSize(), document).failed()
        || ! document.hasType ("PROPERTIES"))
        return;

    for (const auto& value : document)
    {
        const auto name = value.getProperty ("name").toString();

        if (value.hasType ("VALUE") && name.isNotEmpty() && value.hasProperty ("val"))
            values.setValue (name, value.getProperty ("val").toString());
    }
}
} // namespace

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
    options = makeOptions (productInfo);
    userSettings.reset();
    commonSettings.reset();
    ready = true;
}

juce::PropertySet* SettingsStore::getUserSettings()
{
    if (! ready)
        return nullptr;

    if (userSettings == nullptr)
    {
        auto commonOptions = options;
        commonOptions.commonToAllUsers = true;
        commonSettings = std::make_unique<juce::PropertySet> (options.ignoreCaseOfKeyNames);
        readProperties (commonOptions.getDefaultFile(), *commonSettings);

        userSettings = std::make_unique<juce::PropertySet> (options.ignoreCaseOfKeyNames);
        readProperties (options.getDefaultFile(), *userSettings);
        userSettings->setFallbackPropertySet (commonSettings.get());
    }

    return userSettings.get();
}

bool SettingsStore::save()
{
    if (userSettings == nullptr)
        return false;

    juce::XmlElement document ("PROPERTIES");
    const auto& values = userSettings->getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", values.getAllKeys()[i]);
        value->setAttribute ("val", values.getAllValues()[i]);
    }

    juce::MemoryOutputStream text;
    document.writeTo (text, juce::XmlElement::TextFormat());

    const auto file = options.getDefaultFile();
    return file.getParentDirectory().createDirectory().wasOk() && SafeFile::replace (file, text.getData(), text.getDataSize()).wasOk();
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
    save();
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
    save();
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
