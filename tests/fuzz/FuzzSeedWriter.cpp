#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "fuzz/FuzzSupport.h"
#include "ui/shell/SettingsStore.h"

#include <iostream>

namespace
{
// The same bytes cut inside the root's start tag, inside the first child and before the root's
// closing tag: documents that must never be taken.
bool writeCuts (const juce::File& dir, const juce::String& name, const juce::MemoryBlock& whole, size_t textStart)
{
    const juce::String text (static_cast<const char*> (whole.getData()) + textStart, whole.getSize() - textStart);
    const auto root = text.indexOf ("<PARAMETERS");
    const int cuts[] = { root + 12, text.indexOf (root + 1, "<") + 6, text.lastIndexOf ("</") + 3 };
    int k = 0;

    for (auto cut : cuts)
    {
        if (cut <= 0 || cut >= text.length())
            continue;

        juce::MemoryBlock part (whole.getData(), textStart + static_cast<size_t> (cut));

        // A blob states the length of its text.
        if (textStart == 8)
        {
            const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (cut));
            part.copyFrom (&length, 4, 4);
        }

        if (! dir.getChildFile (name + "-cut" + juce::String (k++) + (textStart == 8 ? ".bin" : ".xml")).replaceWithData (part.getData(), part.getSize()))
            return false;
    }

    return true;
}
} // namespace

// Writes real blobs, preset files and settings files, made by the plug-in itself and cut short,
// as the fuzzers' seeds.
// Usage: brevalon-fuzz-seeds STATE_DIR PRESET_DIR SETTINGS_DIR (with HOME pointing at a scratch
// folder).
int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: brevalon-fuzz-seeds STATE_DIR PRESET_DIR SETTINGS_DIR\n";
        return 2;
    }

    FuzzSupport::initialiseOnce();
    const juce::File stateDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File presetDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::File settingsDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    if (! stateDir.createDirectory().wasOk() || ! presetDir.createDirectory().wasOk() || ! settingsDir.createDirectory().wasOk())
        return 1;

    BrevalonAudioProcessor processor;
    int index = 0;

    const auto writeSeeds = [&]
    {
        const auto blob = FuzzSupport::blobOf (processor);
        const auto name = "seed" + juce::String (index++);

        const auto presetFile = processor.getUserDataLibrary().getPresetLibrary().getPresetFile (name);
        juce::MemoryBlock preset;

        if (! stateDir.getChildFile (name + ".bin").replaceWithData (blob.getData(), blob.getSize())
            || ! processor.saveUserPreset (name)
            || ! presetFile.copyFileTo (presetDir.getChildFile (name + ".xml"))
            || ! presetFile.loadFileAsData (preset)
            || ! writeCuts (stateDir, name, blob, 8)
            || ! writeCuts (presetDir, name, preset, 0))
            std::exit (1);
    };

    writeSeeds();

    processor.loadFactoryPreset ("Parallel Smash");
    processor.setSavedWindowSize (1422.0f, 948.0f);
    writeSeeds();

    processor.getParameterTree().getParameter (ParameterIds::master)->setValueNotifyingHost (0.2f);
    processor.setCurrentPreset ("Name with <markup> & \"quotes\"", true, true);
    writeSeeds();

    // A restored state keeps its root properties in the parameter tree, so presets saved
    // afterwards carry them too.
    const auto blob = FuzzSupport::blobOf (processor);
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    writeSeeds();

    // Settings files as the editor writes them.
    const auto info = makeProductInfo();
    SettingsStore store;
    store.configure (info);
    juce::MemoryBlock settings;

    if (! store.setGuiScaleAutoSaveEnabled (true) || ! store.setDefaultGuiScalePreset ("125")
        || ! SettingsStore::getSettingsFile (info).loadFileAsData (settings)
        || ! settingsDir.getChildFile ("settings.xml").replaceWithData (settings.getData(), settings.getSize())
        || ! settingsDir.getChildFile ("settings-cut.xml").replaceWithData (settings.getData(), settings.getSize() - 20))
        return 1;

    std::cout << "wrote " << index << " seeds of each kind\n";
    return 0;
}
