#pragma once

/** Lets a single-threaded host deliver what plug-ins post to the message thread (latency changes
    arrive through an asynchronous update) without running a modal loop. Message thread only. */
class MessagePump
{
public:
    /** Dispatches every message that is already queued, then returns. */
    static void dispatchPending();
};
