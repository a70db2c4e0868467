#include "core/BrevalonAudioProcessor.h"
#include "state/StateBlob.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

// Any byte string from a host either restores a well-formed state or changes nothing at all.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace FuzzSupport;
    initialiseOnce();

    if (size > 1 << 20)
        return 0;

    BrevalonAudioProcessor processor;
    prepare (processor);
    const auto before = blobOf (processor);

    processor.setStateInformation (data, static_cast<int> (size));

    const auto accepted = StateBlob::read (data, static_cast<int> (size)).isValid();

    if (accepted)
    {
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
