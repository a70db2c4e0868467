#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Writes one WAV file through a temporary file beside the target, so the target changes only
    when commit() succeeds; a writer destroyed before that leaves nothing behind.
    32-bit files are IEEE float with the header the WAVE standard asks for with anything but
    integer PCM: the extended format chunk (WAVEFORMATEX, with its extension size) and a fact
    chunk holding the frame count, as sox and libsndfile write them; 24-bit files are integer PCM.
    One thread at a time. */
class WavFileWriter
{
public:
    explicit WavFileWriter (juce::File target);
    ~WavFileWriter();

    /** bitsPerSample is 32 (float) or 24 (integer). Empty on success, else a one-line error. */
    juce::String open (double sampleRate, int numChannels, int bitsPerSample);

    /** Appends the first numSamples frames of the first numChannels channels of block. */
    bool write (const juce::AudioBuffer<float>& block, int numSamples);

    /** Completes the header and moves the file into place. Empty on success, else a one-line error. */
    juce::String commit();

    const juce::File& getTarget() const noexcept { return target; }

    /** Rewrites the plain 16-byte float format chunk that JUCE's writer gives mono and stereo
        files into the extended one with a fact chunk, in the same bytes. Leaves a file whose
        format chunk is extensible already (JUCE's RF64 files past 4 GiB) as it is. Empty on
        success, else a one-line error. */
    static juce::String completeFloatHeader (const juce::File& file);

private:
    juce::File target;
    juce::TemporaryFile temp;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int bits = 0;
};
