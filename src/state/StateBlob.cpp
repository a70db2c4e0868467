/*
 * Writes the state tree with JUCE's XML-to-binary helper and reads such a blob back by checking
 * its eight-byte header, then handing the text to StateXml for parsing and number normalising.
 */
#include "state/StateBlob.h"

#include "state/StateXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr juce::uint32 magicNumber = 0x21324356; // "VC2!" read little-endian
} // namespace

void StateBlob::write (const juce::ValueTree& tree, juce::MemoryBlock& destData)
{
    destData.reset();

    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

juce::ValueTree StateBlob::read (const void* data, int sizeInBytes)
{
    // At least one byte of text must follow the header.
    if (data == nullptr || sizeInBytes < headerSize + 1)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return {};

    // Read as a signed number, so a length with the top bit set comes out negative and is refused
    // below.
    const auto declaredLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (declaredLength <= 0)
        return {};

    // A declared length past the data is cut: with 100 bytes present and 200 declared, 92 bytes go
    // on, and readTree stops at the first zero byte among them.
    const auto textLength = std::min (sizeInBytes - headerSize, static_cast<int> (declaredLength));
    juce::ValueTree tree;

    if (StateXml::readTree (bytes + headerSize, static_cast<size_t> (textLength), tree).failed()
        || StateXml::normaliseNumbers (tree).failed())
        return {};

    return tree;
}
