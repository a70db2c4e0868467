#include "core/BrevalonAudioProcessor.h"
#include "fuzz/FuzzSupport.h"
#include "state/StateBlob.h"
#include "state/StateXml.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Any byte string from a host either restores a complete, well-formed state or changes nothing
// at all.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace FuzzSupport;
    initialiseOnce();

    if (size > StateXml::maxDocumentBytes + 16)
        return 0;

    BrevalonAudioProcessor processor;
    prepare (processor);
    const auto before = blobOf (processor);

    processor.setStateInformation (data, static_cast<int> (size));

    const auto accepted = StateBlob::read (data, static_cast<int> (size)).isValid();

    if (accepted)
    {
        // Only a complete document may change anything.
        const auto declared = juce::ByteOrder::littleEndianInt (data + 4);
        const auto textSize = std::min (size - 8, static_cast<size_t> (declared));
        require (isCompleteDocument (data + 8, textSize), "an incomplete document was accepted");
        require (! processor.canUndo() && ! processor.canRedo(), "history survived a restore");
        checkSane (processor);

        // What was restored saves and restores again unchanged.
        const auto saved = blobOf (processor);
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        require (blobOf (processor) == saved, "restored state does not round-trip");
    }
    else
    {
        require (blobOf (processor) == before, "rejected blob changed the state");
        require (processor.canUndo() && ! processor.canRedo(), "rejected blob changed the history");
    }

    return 0;
}
