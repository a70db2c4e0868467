#include "state/UserDataLibrary.h"

namespace
{
// JUCE's own file rule puts the settings file under the home folder itself on Linux; it has to sit
// in the data folder beside the presets. A path relative to the home folder keeps JUCE's separate
// "all users" file (which is only ever read, as a fallback) at a different place from the user's.
juce::String settingsFolderName (const ProductInfo& info)
{
#if JUCE_WINDOWS || JUCE_MAC
    return info.companyFolder + "/" + info.productName + "/version_" + info.version;
#else
    const auto folder = PresetLibrary::dataFolderFor (info);
    const juce::File home ("~");

    if (folder.isAChildOf (home))
        return folder.getRelativePathFrom (home);

    return folder.getFullPathName();
#endif
}
} // namespace

void UserDataLibrary::configure (const ProductInfo& info)
{
    productInfo = info;
    presetLibrary.setDataFolder (PresetLibrary::dataFolderFor (info));
    settingsOptions = makeSettingsOptions (info);
    configured = true;
}

juce::PropertiesFile::Options UserDataLibrary::makeSettingsOptions (const ProductInfo& info)
{
    juce::PropertiesFile::Options options;
    options.applicationName = info.productName;
    options.filenameSuffix = ".settings";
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
