#include "render/WavFileWriter.h"

namespace
{
// The header JUCE's WAV writer gives a mono or stereo file below 4 GiB: RIFF, a JUNK chunk that
// keeps room for an RF64 header, a 16-byte fmt chunk, then the data chunk at a fixed offset.
constexpr int junkOffset = 12;
constexpr int plainJunkSize = 52;
constexpr int plainFmtOffset = junkOffset + 8 + plainJunkSize;
constexpr int dataOffset = plainFmtOffset + 8 + 16;

// The same bytes rewritten: the extended fmt chunk (the 16 bytes plus an extension size of 0),
// a fact chunk, and a shorter JUNK chunk in front of the unchanged data chunk.
constexpr int extendedFmtSize = 18;
constexpr int factOffset = junkOffset + 8 + extendedFmtSize;
constexpr int newJunkOffset = factOffset + 8 + 4;
constexpr int newJunkSize = dataOffset - newJunkOffset - 8;
static_assert (newJunkSize >= 0 && newJunkSize % 2 == 0, "the extended header must fit where the plain one was");

constexpr juce::uint16 formatIeeeFloat = 3;
constexpr juce::uint16 formatExtensible = 0xfffe;

bool tagIs (const juce::MemoryBlock& header, int offset, const char* tag)
{
    return std::memcmp (static_cast<const char*> (header.getData()) + offset, tag, 4) == 0;
}

juce::uint32 le32 (const juce::MemoryBlock& header, int offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (header.getData()) + offset);
}

juce::uint16 le16 (const juce::MemoryBlock& header, int offset)
{
    return juce::ByteOrder::littleEndianShort (static_cast<const char*> (header.getData()) + offset);
}
} // namespace

WavFileWriter::WavFileWriter (juce::File file) :
    target (std::move (file)), temp (target)
{
}

WavFileWriter::~WavFileWriter() = default;

juce::String WavFileWriter::open (double sampleRate, int numChannels, int bitsPerSample)
{
    bits = bitsPerSample;
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
    if (! stream->openedOk())
        return "cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
    writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return "cannot write a " + juce::String (bitsPerSample) + "-bit WAV at " + juce::String (sampleRate) + " Hz";
    stream.release(); // the writer owns it now
    return {};
}

bool WavFileWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    return writer != nullptr && writer->writeFromAudioSampleBuffer (block, 0, numSamples);
}

juce::String WavFileWriter::commit()
{
    if (writer == nullptr)
        return "nothing was written to " + target.getFullPathName();
    writer.reset(); // completes JUCE's header and closes the file

    if (bits == 32)
        if (auto error = completeFloatHeader (temp.getFile()); error.isNotEmpty())
            return error;
    if (! temp.overwriteTargetFileWithTemporary())
        return "cannot move the file into place at " + target.getFullPathName();
    return {};
}

juce::String WavFileWriter::completeFloatHeader (const juce::File& file)
{
    juce::MemoryBlock header;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || in.readIntoMemoryBlock (header, dataOffset + 8) != dataOffset + 8)
            return "cannot read back the header of " + file.getFullPathName();
    }

    if (! tagIs (header, 0, "RIFF") || ! tagIs (header, 8, "WAVE"))
    {
        // JUCE writes RF64 past 4 GiB, and there its format header is already the extensible one.
        if (tagIs (header, 0, "RF64"))
            return {};
        return file.getFullPathName() + " is not the WAV file this tool wrote";
    }
    if (tagIs (header, junkOffset, "fmt ") && (le16 (header, junkOffset + 8) == formatExtensible || le32 (header, junkOffset + 4) == extendedFmtSize))
        return {}; // complete already
    if (! tagIs (header, junkOffset, "JUNK") || le32 (header, junkOffset + 4) != plainJunkSize
        || ! tagIs (header, plainFmtOffset, "fmt ") || le32 (header, plainFmtOffset + 4) != 16
        || le16 (header, plainFmtOffset + 8) != formatIeeeFloat || ! tagIs (header, dataOffset, "data"))
        return "unexpected WAV header layout in " + file.getFullPathName() + "; cannot complete its float header";

    const auto fmt = plainFmtOffset + 8;
    const auto blockAlign = le16 (header, fmt + 12);
    const auto frames = blockAlign > 0 ? le32 (header, dataOffset + 4) / blockAlign : 0u;

    juce::MemoryOutputStream rewritten;
    rewritten.write ("fmt ", 4);
    rewritten.writeInt (extendedFmtSize);
    rewritten.write (static_cast<const char*> (header.getData()) + fmt, 16); // format ... bits per sample, unchanged
    rewritten.writeShort (0); // size of the extension: none for IEEE float
    rewritten.write ("fact", 4);
    rewritten.writeInt (4);
    rewritten.writeInt (static_cast<int> (frames));
    rewritten.write ("JUNK", 4);
    rewritten.writeInt (newJunkSize);
    rewritten.writeRepeatedByte (0, static_cast<size_t> (newJunkSize));
    jassert (static_cast<int> (rewritten.getDataSize()) == dataOffset - junkOffset);

    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.setPosition (junkOffset) || ! out.write (rewritten.getData(), rewritten.getDataSize()))
        return "cannot rewrite the header of " + file.getFullPathName();
    out.flush();
    if (out.getStatus().failed())
        return "cannot rewrite the header of " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage();
    return {};
}
