#include "state/UserDataFolder.h"

namespace
{
// The data folder below the per-user application-data folder, '/'-separated.
juce::String pathBelowApplicationData (const ProductInfo& info)
{
    return info.companyFolder + "/" + info.productName + "/version_" + info.version;
}

// Invalid when the platform gives no absolute folder: a relative one would put the user's files
// wherever the host happens to run from.
juce::File applicationDataFolder()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto path = appData.getFullPathName();
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? appData : juce::File();
}

// JUCE's own file rule puts the settings file under the home folder itself on Linux; it has to sit
// in the data folder beside the presets. A path relative to the home folder keeps JUCE's separate
// "all users" file (which is only ever read, as a fallback) at a different place from the user's.
juce::String settingsFolderName (const ProductInfo& info)
{
#if JUCE_WINDOWS || JUCE_MAC
    return pathBelowApplicationData (info);
#else
    const auto folder = UserDataFolder::folderFor (info);
    const juce::File home ("~");

    if (folder.isAChildOf (home))
        return folder.getRelativePathFrom (home);

    return folder.getFullPathName();
#endif
}
} // namespace

juce::File UserDataFolder::companyFolderFor (const ProductInfo& info)
{
    const auto appData = applicationDataFolder();
    return appData == juce::File() ? juce::File() : appData.getChildFile (info.companyFolder);
}

juce::File UserDataFolder::folderFor (const ProductInfo& info)
{
    const auto appData = applicationDataFolder();
    return appData == juce::File() ? juce::File() : appData.getChildFile (pathBelowApplicationData (info));
}

juce::PropertiesFile::Options UserDataFolder::settingsOptionsFor (const ProductInfo& info)
{
    juce::PropertiesFile::Options options;
    options.applicationName = info.productName;
    options.filenameSuffix = settingsFileSuffix;
    options.folderName = settingsFolderName (info);
    options.osxLibrarySubFolder = {};
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File UserDataFolder::settingsFileFor (const ProductInfo& info) { return settingsOptionsFor (info).getDefaultFile(); }
