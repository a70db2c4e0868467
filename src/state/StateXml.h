#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>

/** Parsing and checking of state and preset XML that comes from outside the plug-in (host
    projects, files in the presets folder). Both may hold anything, so nothing here trusts them. */
class StateXml
{
public:
    /** Upper bound on the '<' characters of a document we agree to parse. JUCE's XML reader and
        ValueTree recurse once per nesting level; this bound keeps that recursion far from the
        stack limit of any host thread. A real state or preset has a dozen elements. */
    static constexpr int maxMarkupCount = 256;

    /** Decodes bytes as UTF-8 text up to the first zero byte (or the end), skipping a leading
        byte-order mark. False for malformed UTF-8, which JUCE's strings would otherwise read
        past the end of. */
    static bool decodeUtf8 (const void* data, size_t numBytes, juce::String& text);

    /** Parses the text into its root element, or returns null. Refuses documents with a DTD
        (entity expansion can recurse without end or read other files) and documents with more
        than maxMarkupCount markup characters, processing instructions after the declaration,
        character references that are unterminated or name no valid character,
        and documents that repeat an attribute within an
        element (not well-formed XML). */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Turns the texts that the plug-in reads as numbers into numbers: every child's "value"
        and the root's saved window size become doubles, the root's three flags become bools.
        JUCE's own conversion of such texts overflows signed integers on long digit runs and
        depends on nothing but luck for what it makes of them. False, with the tree partly
        converted, for an invalid tree or a "value" that is not wholly a finite number: a NaN
        or infinity there would reach the audio thread as a parameter value. */
    static bool normaliseNumbers (juce::ValueTree& tree);
};
