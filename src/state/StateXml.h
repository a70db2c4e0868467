#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

/** Reading of state and preset XML that comes from outside the plug-in (host projects, files in
    the presets folder, the settings file). All of it may hold anything, so nothing here trusts it:
    a document is taken only when it is complete and well formed, and the work is linear in its
    size, so any input up to the size cap is decided in a few milliseconds. Any thread. */
class StateXml
{
public:
    /** Largest document, in bytes, that we agree to read; a real one is well under 2 KiB. */
    static constexpr size_t maxDocumentBytes = size_t { 1 } << 20;

    /** Bounds on the elements of a document, on their nesting and on all their attributes
        together. The trees that JUCE builds from a document are copied, compared and freed
        recursively, and their properties are found by a linear search; these keep all of that
        small. A real state has a dozen elements, two levels and 28 attributes. */
    static constexpr int maxElements = 256;
    static constexpr int maxDepth = 32;
    static constexpr int maxAttributes = 1024;

    /** Reads UTF-8 bytes, up to the first zero byte and after an optional byte-order mark, as one
        complete, well-formed document, and sets the tree from its root element as JUCE's
        ValueTree::fromXml would (the tag becomes the type, attributes become properties,
        text is dropped). Refused, with the tree untouched: malformed UTF-8, more than
        maxDocumentBytes, a missing root or anything after it but comments and white space,
        unclosed or mismatched tags, repeated attributes, a DTD, processing instructions other
        than the leading XML declaration, unknown entities, character references to no valid
        character, and documents beyond the element, depth or attribute bounds. */
    static juce::Result readTree (const void* data, size_t numBytes, juce::ValueTree& tree);

    /** Turns the texts that the plug-in reads as numbers into numbers: the "value" of every
        "PARAM" child whose "id" names one of our parameters becomes a double, and the root's
        saved window size and three flags become a double and bools. Other children are left as
        they are, whatever they hold. Refused, with the tree partly converted, for an invalid
        tree or a parameter "value" that is not wholly a finite number: a NaN or infinity there
        would reach the audio thread. */
    static juce::Result normaliseNumbers (juce::ValueTree& tree);
};
