#include "core/BrevalonAudioProcessor.h"
#include "core/ParameterIds.h"
#include "tests/fuzz/FuzzSupport.h"

#include <iostream>

// Writes real blobs and real preset files, made by the plug-in itself, as the fuzzers' seeds.
// Usage: brevalon-fuzz-seeds STATE_DIR PRESET_DIR (with HOME pointing at a scratch folder).
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: brevalon-fuzz-seeds STATE_DIR PRESET_DIR\n";
        return 2;
    }

    FuzzSupport::initialiseOnce();
    const juce::File stateDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File presetDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    if (! stateDir.createDirectory().wasOk() || ! presetDir.createDirectory().wasOk())
        return 1;

    BrevalonAudioProcessor processor;
    int index = 0;

    const auto writeSeeds = [&]
    {
        const auto blob = FuzzSupport::blobOf (processor);
        const auto name = "seed" + juce::String (index++);

        if (! stateDir.getChildFile (name + ".bin").replaceWithData (blob.getData(), blob.getSize())
            || ! processor.saveUserPreset (name)
            || ! processor.getUserDataLibrary().getPresetLibrary().getPresetFile (name).copyFileTo (presetDir.getChildFile (name + ".xml")))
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

    std::cout << "wrote " << index << " seeds of each kind\n";
    return 0;
}
