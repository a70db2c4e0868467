#include "state/UserDataLibrary.h"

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
    options.folderName = info.companyFolder + "/" + info.productName + "/version_" + info.version;
    options.osxLibrarySubFolder = {};
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
