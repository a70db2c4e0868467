// brevalon-userdata-check: saves a user preset and the editor's settings through the product's own
// code (`save`), or loads them back in a fresh process (`load`), printing where the files are. The
// Windows tests run it under Wine to see that per-user files land in the user's roaming
// application-data folder.

#include "common/Parameters.h"
#include "common/ProductInfo.h"
#include "core/BrevalonAudioProcessor.h"
#include "ui/shell/SettingsStore.h"

#include <iostream>

namespace
{
constexpr const char* presetName = "Wine Check";

// Values away from every default, so a load that does nothing cannot pass.
const std::pair<const char*, float> presetValues[] = { { "mode", 0.0f }, { "input", 4.5f }, { "shape", 33.0f }, { "ceiling", -2.5f }, { "mix", 60.0f }, { "oversampling", 1.0f } };

int fail (const juce::String& message)
{
    std::cerr << "brevalon-userdata-check: " << message << std::endl;
    return 1;
}

float plainValue (BrevalonAudioProcessor& processor, const char* id)
{
    auto* value = processor.getParameterTree().getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

int save()
{
    BrevalonAudioProcessor processor;
    for (const auto& [id, value] : presetValues)
        processor.setPlainParameterValue (id, value);

    if (! processor.saveUserPreset (presetName))
        return fail ("saveUserPreset failed");

    SettingsStore settings;
    settings.configure (makeProductInfo());
    if (! settings.setDefaultGuiScalePreset ("125") || ! settings.setGuiScaleAutoSaveEnabled (true))
        return fail ("the settings store refused the writes");

    std::cout << "Preset:       " << processor.getUserDataLibrary().getPresetLibrary().getPresetFile (presetName).getFullPathName() << "\n"
              << "Settings:     " << SettingsStore::getSettingsFile (makeProductInfo()).getFullPathName() << "\n";
    return 0;
}

int load()
{
    BrevalonAudioProcessor processor;
    if (! processor.getUserPresetNames().contains (presetName))
        return fail ("the preset list does not name \"" + juce::String (presetName) + "\"");
    if (! processor.loadUserPreset (presetName))
        return fail ("loadUserPreset failed");

    for (const auto& [id, expected] : presetValues)
        if (std::abs (plainValue (processor, id) - expected) > 1.0e-4f)
            return fail (juce::String (id) + " is " + juce::String (plainValue (processor, id)) + " after the load, not " + juce::String (expected));

    SettingsStore settings;
    settings.configure (makeProductInfo());
    if (settings.getDefaultGuiScalePreset() != GuiScalePreset::percent125 || ! settings.isGuiScaleAutoSaveEnabled())
        return fail ("the settings did not come back");

    std::cout << "Loaded:       " << processor.getCurrentPresetDisplayName() << ", settings 125 % with auto-save on\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc == 2 ? juce::String (argv[1]) : juce::String();

    if (command == "save")
        return save();
    if (command == "load")
        return load();
    return fail ("usage: brevalon-userdata-check save|load");
}
