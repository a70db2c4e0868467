/*
 * Writes the fuzzer's bytes as the user preset file "Fuzz", loads it into a processor that
 * prepare() has given history and non-default state, and checks the loader against an independent
 * parse. An accepted file must be a complete document, leave the processor sane, keep master where
 * it was and select "Fuzz" as the current user preset. A rejected file must leave the saved state
 * blob and the undo history exactly as before.
 */
#include "core/BrevalonAudioProcessor.h"
#include "fuzz/FuzzSupport.h"
#include "state/PresetLibrary.h"
#include "state/StateXml.h"

#include <cstddef>
#include <cstdint>

// Any content of a file in the presets folder either loads as a preset or changes nothing.
// Runs with HOME pointing at a scratch folder (scripts/fuzz.sh sets it).
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace FuzzSupport;
    initialiseOnce();

    if (size > StateXml::maxDocumentBytes + 16)
        return 0;

    BrevalonAudioProcessor processor;
    prepare (processor);
    const auto& library = processor.getUserDataLibrary().getPresetLibrary();
    require (library.getPresetsFolder().createDirectory().wasOk(), "cannot create the presets folder");
    require (library.getPresetFile ("Fuzz").replaceWithData (data, size), "cannot write the preset file");

    const auto master = processor.getPlainParameterValue (ParameterIds::master);
    const auto before = blobOf (processor);

    const auto loaded = processor.loadUserPreset ("Fuzz");

    juce::ValueTree tree;
    // Inputs up to 16 bytes over maxDocumentBytes still reach the loader but count as unparsable
    // here, so the loader must reject them too.
    const auto parses = size <= StateXml::maxDocumentBytes && PresetLibrary::parsePreset (data, size, tree).wasOk();
    require (loaded == parses, "load result differs from the parse result");
    require (! processor.isSuspended(), "processing left suspended");

    if (loaded)
    {
        require (isCompleteDocument (data, size), "an incomplete document was loaded");
        checkSane (processor);
        require (processor.getPlainParameterValue (ParameterIds::master) == master, "preset load moved master");
        require (processor.getCurrentPresetDisplayName() == "Fuzz" && processor.isCurrentPresetUser(), "wrong current preset");
    }
    else
    {
        require (blobOf (processor) == before, "rejected preset changed the state");
        // prepare() left one undo step and no redo, so canUndo must still hold after a rejection.
        require (processor.canUndo() && ! processor.canRedo(), "rejected preset changed the history");
    }

    return 0;
}
