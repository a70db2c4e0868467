/*
 * Prepares the signal for one render and then serves blocks of it. open drops any earlier reader
 * and either builds the built-in signal in memory or opens a WAV or AIFF reader. For a file it
 * checks the channel count, sample rate and length, and for in-memory residence it decodes the
 * whole file once and drops the reader. read then copies from memory when no reader is left and
 * streams from the file otherwise, so open must succeed before read is called.
 */
#include "render/AudioInput.h"

#include <limits>

juce::String AudioInput::open (const juce::File& file, DemoSignal::Kind builtIn, Residence residence)
{
    // Clearing the old reader first leaves it null for the built-in signal, which sends read down
    // the memory path.
    reader.reset();
    if (file == juce::File())
    {
        memory = DemoSignal::create (builtIn);
        sampleRate = DemoSignal::sampleRate;
        channels = memory.getNumChannels();
        length = memory.getNumSamples();
        return {};
    }

    if (! file.existsAsFile())
        return "no input file at " + file.getFullPathName();

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    reader.reset (formats.createReaderFor (file));
    if (reader == nullptr)
        return "cannot read " + file.getFullPathName() + ": not a WAV or AIFF file this tool can decode";

    sampleRate = reader->sampleRate;
    channels = static_cast<int> (reader->numChannels);
    length = reader->lengthInSamples;
    if (channels < 1 || channels > 2)
        return file.getFullPathName() + " has " + juce::String (channels) + " channels; only mono and stereo are supported";
    if (sampleRate < 8000.0 || sampleRate > 768000.0)
        return file.getFullPathName() + " has an unsupported sample rate (" + juce::String (sampleRate) + " Hz)";
    if (length <= 0)
        return file.getFullPathName() + " holds no audio";

    if (residence == Residence::inMemory)
    {
        // AudioBuffer sizes are int, so longer files cannot be decoded into one buffer; streamed
        // residence has no such limit.
        if (length > std::numeric_limits<int>::max())
            return file.getFullPathName() + " is too long to hold in memory (" + juce::String (length) + " samples)";
        memory.setSize (channels, static_cast<int> (length));
        if (! reader->read (&memory, 0, static_cast<int> (length), 0, true, true))
            return "reading " + file.getFullPathName() + " failed part-way";
        // With the reader gone, every later read copies from the decoded buffer instead of
        // touching the file.
        reader.reset();
    }
    return {};
}

bool AudioInput::read (juce::AudioBuffer<float>& block, juce::int64 start, int numSamples)
{
    if (reader == nullptr)
    {
        // The int cast of start holds because in-memory audio was checked above to fit in an int;
        // the caller keeps start + numSamples within length.
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, memory, ch, static_cast<int> (start), numSamples);
        return true;
    }
    return reader->read (&block, 0, numSamples, start, true, true);
}
