#include "render/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce::detail
{
// JUCE's own per-message dispatcher on Linux; the public loops that wrap it need modal loops,
// which this build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

void MessagePump::dispatchPending()
{
    // Bounded, so a plug-in that keeps posting cannot hold the render forever.
    for (int i = 0; i < 10000; ++i)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            break;
}
