#include "fuzz/FuzzSupport.h"
#include "state/StateXml.h"
#include "ui/shell/SettingsStore.h"

#include <cstddef>
#include <cstdint>

// Any content of the settings file either gives its values or the defaults, never a crash or a
// hang, and what a store writes afterwards reads back the same. Runs with HOME pointing at a
// scratch folder (scripts/fuzz.sh sets it).
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace FuzzSupport;
    initialiseOnce();

    if (size > StateXml::maxDocumentBytes + 16)
        return 0;

    const auto info = makeProductInfo();
    const auto file = SettingsStore::getSettingsFile (info);
    require (file.getParentDirectory().createDirectory().wasOk(), "cannot create the settings folder");
    require (file.replaceWithData (data, size), "cannot write the settings file");

    SettingsStore store;
    store.configure (info);
    const auto preset = store.getDefaultGuiScalePreset();
    const auto autoSave = store.isGuiScaleAutoSaveEnabled();

    // Only a complete document may give anything but the defaults.
    if (preset != GuiScalePreset::percent100 || autoSave)
        require (isCompleteDocument (data, size), "an incomplete settings file was read");

    require (store.setGuiScaleAutoSaveEnabled (! autoSave), "write refused");
    SettingsStore reopened;
    reopened.configure (info);
    require (reopened.isGuiScaleAutoSaveEnabled() == ! autoSave, "written value did not read back");
    require (reopened.getDefaultGuiScalePreset() == preset, "untouched value changed on a write");
    return 0;
}
