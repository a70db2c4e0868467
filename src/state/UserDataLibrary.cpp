/*
 * Turns the product identity into a preset folder and settings options, carrying an older
 * version's files over before the preset library is first pointed at the folder.
 */
#include "state/UserDataLibrary.h"

#include "state/UserDataFolder.h"
#include "state/UserDataMigration.h"

void UserDataLibrary::configure (const ProductInfo& info)
{
    productInfo = info;
    const auto folder = UserDataFolder::folderFor (info);
    UserDataMigration::carryOver (folder, info.productName + UserDataFolder::settingsFileSuffix);
    presetLibrary.setDataFolder (folder);
    settingsOptions = UserDataFolder::settingsOptionsFor (info);
    configured = true;
}
