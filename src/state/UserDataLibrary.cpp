#include "state/UserDataLibrary.h"

#include "state/UserDataFolder.h"

void UserDataLibrary::configure (const ProductInfo& info)
{
    productInfo = info;
    presetLibrary.setDataFolder (UserDataFolder::folderFor (info));
    settingsOptions = UserDataFolder::settingsOptionsFor (info);
    configured = true;
}
