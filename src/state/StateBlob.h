#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The host blob that carries the state tree in a project: the bytes "VC2!", the length N of
    the XML text as a little-endian 32-bit number, the state tree as single-line UTF-8 XML with
    its declaration, and a zero byte; N + 9 bytes in all. */
class StateBlob
{
public:
    static constexpr int headerSize = 8;

    /** Replaces the contents of destData with the blob of the tree. */
    static void write (const juce::ValueTree& tree, juce::MemoryBlock& destData);

    /** The tree a blob holds, or an invalid tree when the bytes are not a usable blob: too
        short, wrong magic, a length of zero or less, XML text beyond 1 MiB or not one complete,
        well-formed document, or values of our parameters that are not finite numbers. A length
        beyond the data present is cut to the data present. The root tag is not checked. */
    static juce::ValueTree read (const void* data, int sizeInBytes);
};
