/*
 * Copies presets and the settings file from the newest older version_* folder into a version
 * folder that has neither. versionOf turns a folder name into a list of integers,
 * newestOlderFolder compares those lists to pick the source, and carryOver copies file by file
 * through copyIfAbsent, which never overwrites.
 */
#include "state/UserDataMigration.h"

#include "state/PresetLibrary.h"
#include "state/SafeFile.h"

#include <optional>
#include <vector>

namespace
{
constexpr const char* versionPrefix = "version_";

// The numeric parts of "version_1.2.3"; nothing for any other name (a folder of another kind, or
// a version with letters, which no release of ours has).
std::optional<std::vector<int>> versionOf (const juce::File& folder)
{
    const auto name = folder.getFileName();
    if (! name.startsWith (versionPrefix))
        return std::nullopt;

    const auto parts = juce::StringArray::fromTokens (name.fromFirstOccurrenceOf (versionPrefix, false, false), ".", "");
    if (parts.isEmpty())
        return std::nullopt;

    std::vector<int> numbers;
    for (const auto& part : parts)
    {
        // Each part must be 1 to 9 digits, so getIntValue cannot overflow an int; a name such as
        // "version_1.2b" yields nothing.
        if (part.isEmpty() || ! part.containsOnly ("0123456789") || part.length() > 9)
            return std::nullopt;
        numbers.push_back (part.getIntValue());
    }
    return numbers;
}

// Copies a regular file to a destination that does not exist yet; a present one is kept.
bool copyIfAbsent (const juce::File& source, const juce::File& destination)
{
    if (destination.exists() || ! SafeFile::isRegularFile (source))
        return false;
    // The destination's folder may not exist yet in a version folder never used before; a failed
    // creation or copy returns false and is not counted.
    return destination.getParentDirectory().createDirectory().wasOk() && source.copyFileTo (destination);
}
} // namespace

juce::File UserDataMigration::newestOlderFolder (const juce::File& versionFolder)
{
    const auto own = versionOf (versionFolder);
    if (! own.has_value())
        return {};

    juce::File newest;
    std::vector<int> newestVersion;
    for (const auto& entry : juce::RangedDirectoryIterator (versionFolder.getParentDirectory(), false, juce::String (versionPrefix) + "*", juce::File::findDirectories))
    {
        const auto candidate = versionOf (entry.getFile());
        // std::vector compares element by element, then by length, so 1.10.0 beats 1.9.2 and 1.2
        // is older than 1.2.0; the strict < skips the folder itself and equal versions.
        if (candidate.has_value() && *candidate < *own && (newest == juce::File() || *candidate > newestVersion))
        {
            newest = entry.getFile();
            newestVersion = *candidate;
        }
    }
    return newest;
}

UserDataMigration::Outcome UserDataMigration::carryOver (const juce::File& versionFolder, const juce::String& settingsFileName)
{
    Outcome outcome;
    PresetLibrary current;
    current.setDataFolder (versionFolder);
    const auto settingsFile = versionFolder.getChildFile (settingsFileName);

    // A folder that already has presets or a settings file counts as used, so nothing is copied
    // once this version has written either; an invalid data folder also stops here.
    if (current.getDataFolder() == juce::File() || ! current.listPresetNames().isEmpty() || settingsFile.exists())
        return outcome;

    const auto source = newestOlderFolder (versionFolder);
    if (source == juce::File())
        return outcome;

    outcome.source = source;
    PresetLibrary older;
    older.setDataFolder (source);
    for (const auto& name : older.listPresetNames())
        if (copyIfAbsent (older.getListedPresetFile (name), current.getListedPresetFile (name)))
            ++outcome.presetsCopied;

    // The settings file is copied whether or not any preset was.
    outcome.settingsCopied = copyIfAbsent (source.getChildFile (settingsFileName), settingsFile);
    return outcome;
}
