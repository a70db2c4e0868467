#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Reading and replacing the small files that a user, or any other program, may have put
    anything in place of: preset files and the settings file. Never waits on a FIFO or a device,
    never reads more than asked, and never leaves a half-written file under the target's name.
    Failure reasons are plain words for the user ("there is no room left on the disk"). Any
    thread. */
class SafeFile
{
public:
    /** True for a regular file, also through symbolic links; false for folders, FIFOs, devices,
        sockets and anything missing. */
    static bool isRegularFile (const juce::File& file);

    /** Reads the whole file. Refused, without waiting and without reading past the cap, unless
        it is a regular file of at most maxBytes. */
    static juce::Result read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents);

    /** Writes the bytes to a hidden file beside the target, flushes them to the disk, checks
        that every byte arrived (its size, then a read-back), and only then moves it over the
        target in one step. On any failure the target stays as it was and the hidden file is
        removed. */
    static juce::Result replace (const juce::File& target, const void* data, size_t numBytes);

    /** The reason for a failed file operation, by the system's error number. */
    static juce::String describeError (int errorNumber);
};
