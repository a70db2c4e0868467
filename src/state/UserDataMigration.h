#pragma once

#include <juce_core/juce_core.h>

/** Carries a user's presets and settings over to a version of the product that runs for the first
    time. Each version keeps its per-user files in a folder of its own ("version_" + its version,
    beside the other versions' folders: UserDataFolder), so without this an update would start
    with no user presets and default settings. The newest older version's files are copied, never
    moved or deleted (the older version still finds them), and a file already present is kept.
    Message thread (the processor's construction); a few small files. */
class UserDataMigration
{
public:
    struct Outcome
    {
        juce::File source; // the older version's folder copied from; invalid when nothing was
        int presetsCopied = 0;
        bool settingsCopied = false;
    };

    /** When versionFolder (".../version_<version>") has never been used (no presets and no
        settings file named settingsFileName in it), copies the presets and the settings file of
        the newest version_* folder beside it that is older than its own version. */
    static Outcome carryOver (const juce::File& versionFolder, const juce::String& settingsFileName);

    /** The version_* folder beside versionFolder with the highest version below versionFolder's
        own (numeric parts compared in order, so 1.10.0 is newer than 1.9.2); invalid when there is
        none or versionFolder's name holds no version. */
    static juce::File newestOlderFolder (const juce::File& versionFolder);
};
