/*
 * Loads and saves per-user editor preferences as JUCE XML property documents. configure() must run
 * first: it fixes the file options and drops any sets already loaded. On first use
 * getUserSettings() reads the all-users file and then the user file, and makes the all-users
 * values the fallback for reads. Each setter changes the user set and saves it at once. The free
 * functions at the end convert between GUI scale presets and their stored texts through the
 * displaySizes table.
 */
#include "ui/shell/SettingsStore.h"

#include "state/SafeFile.h"
#include "state/StateXml.h"

namespace
{
// Reads JUCE's XML properties format: a PROPERTIES root with one VALUE element per key. A file
// that is missing, not a regular file, too large or not such a document leaves the set empty.
void readProperties (const juce::File& file, juce::PropertySet& values)
{
    juce::MemoryBlock contents;
    juce::ValueTree document;

    // The checks stop at the first failure, so a file that fails any of them adds nothing at all,
    // never part of a document.
    if (! file.exists() || SafeFile::read (file, StateXml::maxDocumentBytes, contents).failed()
        || StateXml::readTree (contents.getData(), contents.getSize(), document).failed()
        || ! document.hasType ("PROPERTIES"))
        return;

    // Each bad child (wrong type, empty name or no val) is skipped alone while the rest are still
    // taken; a repeated name keeps the later value, because setValue overwrites.
    for (const auto& value : document)
    {
        const auto name = value.getProperty ("name").toString();

        if (value.hasType ("VALUE") && name.isNotEmpty() && value.hasProperty ("val"))
            values.setValue (name, value.getProperty ("val").toString());
    }
}
} // namespace

//==============================================================================
void SettingsStore::configure (const ProductInfo& info)
{
    productInfo = info;
    options = makeOptions (productInfo);
    // Dropping both sets makes the next getUserSettings() read the new identity's files; values
    // set but never saved are lost.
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
        // The copy differs only in commonToAllUsers, so its getDefaultFile() names the all-users
        // file of the same name.
        auto commonOptions = options;
        commonOptions.commonToAllUsers = true;
        commonSettings = std::make_unique<juce::PropertySet> (options.ignoreCaseOfKeyNames);
        readProperties (commonOptions.getDefaultFile(), *commonSettings);

        userSettings = std::make_unique<juce::PropertySet> (options.ignoreCaseOfKeyNames);
        readProperties (options.getDefaultFile(), *userSettings);
        // With this fallback a key missing from the user set is answered from the all-users set,
        // while save() writes only the user set's own properties.
        userSettings->setFallbackPropertySet (commonSettings.get());
    }

    return userSettings.get();
}

bool SettingsStore::save()
{
    // Nothing is written before the first getUserSettings() call, so an unconfigured store never
    // touches the disk.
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
    // The parent folder is created first, because the replace cannot succeed without it; a failure
    // of either step gives false.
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
    // The result of save() is ignored here, so true means only that the value is now held in
    // memory.
    save();
    return true;
}

GuiScalePreset SettingsStore::getDefaultGuiScalePreset()
{
    auto* file = getUserSettings();

    if (file == nullptr)
        return defaultGuiScalePreset;

    // A missing key falls back to the default preset's text, and the stored text is normalised
    // before lookup, so different case or surrounding spaces still match.
    const auto stored = file->getValue (defaultPresetKey, guiScalePresetToText (defaultGuiScalePreset));
    return guiScalePresetFromText (normaliseGuiScalePresetText (stored));
}

bool SettingsStore::setDefaultGuiScalePreset (const juce::String& presetText)
{
    auto* file = getUserSettings();

    if (file == nullptr)
        return false;

    // Normalising before storing means the file only ever holds one of the table's texts, or the
    // default's when the input matched none.
    file->setValue (defaultPresetKey, normaliseGuiScalePresetText (presetText));
    save();
    return true;
}

//==============================================================================
namespace
{
const DisplaySize* findDisplaySize (const juce::String& text)
{
    // The comparison is exact after trimming and lower-casing, so the table's texts only match if
    // they are lower-case themselves.
    const auto cleaned = text.trim().toLowerCase();

    for (const auto& size : displaySizes)
        if (cleaned == size.percentText)
            return &size;

    return nullptr;
}

const DisplaySize& displaySizeOf (GuiScalePreset preset)
{
    for (const auto& size : displaySizes)
        if (size.preset == preset)
            return size;

    // A preset that is not in the table falls back to the entry at the index given by the default
    // preset's enum value.
    return displaySizes[static_cast<size_t> (defaultGuiScalePreset)];
}
} // namespace

juce::String normaliseGuiScalePresetText (const juce::String& text)
{
    const auto* size = findDisplaySize (text);
    // Unknown text gives the default preset's text, never an empty string.
    return guiScalePresetToText (size != nullptr ? size->preset : defaultGuiScalePreset);
}

juce::String guiScalePresetToText (GuiScalePreset preset) { return displaySizeOf (preset).percentText; }

GuiScalePreset guiScalePresetFromText (const juce::String& text)
{
    const auto* size = findDisplaySize (text);
    return size != nullptr ? size->preset : defaultGuiScalePreset;
}

float guiScalePresetFactor (GuiScalePreset preset) { return displaySizeOf (preset).factor; }
