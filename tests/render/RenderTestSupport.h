/*
 * Helpers for the render tests. They build sine tones, measure a buffer with LoudnessMeter in
 * uneven pieces, split WAV files into their chunks, read WAV audio back and find the largest
 * sample difference between buffers. RenderJobFiles gives each test a fresh scratch folder and
 * writes input WAVs into it. It parses arguments against that folder and runs a RenderJob there,
 * so relative paths land inside it; TearDown deletes the folder with everything written.
 */
#pragma once

// Shared by the render tool's tests: test signals, BS.1770 figures of a buffer, WAV files read back
// chunk by chunk, and a scratch folder in which whole renders run as the command line starts them.

#include "render/LoudnessMeter.h"
#include "render/RenderJob.h"
#include "render/RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the fixture is one type in every test file that uses it, as GoogleTest
// requires of one test suite.
namespace RenderTest
{
// The length is truncated: 0.5 s at 48000 Hz gives 24000 samples, and every channel gets the same
// samples.
inline juce::AudioBuffer<float> sine (int channels, double frequency, double amplitude, double phase, double seconds, double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> buffer (channels, static_cast<int> (seconds * sampleRate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate + phase)));
    return buffer;
}

inline LoudnessMeter::Figures measure (const juce::AudioBuffer<float>& buffer, double sampleRate = 48000.0)
{
    LoudnessMeter meter (buffer.getNumChannels(), sampleRate);
    // Uneven pieces, as a render delivers them.
    juce::AudioBuffer<float> piece (buffer.getNumChannels(), 777);
    // A one-second 48 kHz buffer gives 61 full pieces of 777 samples and a last one of 603; piece
    // keeps its 777-sample size and n tells the meter how many samples are valid.
    for (int start = 0; start < buffer.getNumSamples(); start += 777)
    {
        const int n = std::min (777, buffer.getNumSamples() - start);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            piece.copyFrom (ch, 0, buffer, ch, start, n);
        meter.add (piece, n);
    }
    return meter.getFigures();
}

/** The chunks of a RIFF/WAVE file by tag, for checking headers byte by byte. */
inline std::map<std::string, juce::MemoryBlock> wavChunks (const juce::File& file, std::vector<std::string>* order = nullptr)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    std::map<std::string, juce::MemoryBlock> chunks;
    const auto* bytes = static_cast<const char*> (data.getData());
    // Files shorter than 12 bytes or without the RIFF and WAVE tags give an empty map.
    if (data.getSize() < 12 || std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return chunks;
    for (size_t pos = 12; pos + 8 <= data.getSize();)
    {
        const std::string tag (bytes + pos, 4);
        // Each chunk header is a four-byte tag followed by a little-endian 32-bit size.
        const auto size = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + pos + 4));
        // A chunk claiming to run past the end of the file stops the walk, and the chunks found
        // before it are kept.
        if (pos + 8 + size > data.getSize())
            break;
        // Only the first 64 bytes of the data chunk are kept; a repeated tag overwrites the
        // earlier entry in the map, while order still lists both.
        chunks[tag] = juce::MemoryBlock (bytes + pos + 8, tag == "data" ? std::min<size_t> (size, 64) : size);
        if (order != nullptr)
            order->push_back (tag);
        // RIFF pads odd-sized chunks by one byte, so a 9-byte chunk advances pos by 8 + 9 + 1 =
        // 18.
        pos += 8 + size + (size & 1);
    }
    return chunks;
}

inline juce::AudioBuffer<float> readAudio (const juce::File& file, unsigned int* bits = nullptr)
{
    juce::AudioBuffer<float> audio;
    // The reader owns the stream; if the file is not a readable WAV, the buffer stays empty and
    // bits is left untouched.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    if (reader != nullptr)
    {
        audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        if (bits != nullptr)
            *bits = reader->bitsPerSample;
    }
    return audio;
}

inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int length)
{
    float worst = 0.0f;
    // Only channels both buffers have are compared, and length must not exceed either buffer's
    // sample count.
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < length; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

class RenderJobFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks an unused name, so each test starts with an empty folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brevalon-render-test", "");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate, int bits)
    {
        auto file = folder.getChildFile (name);
        file.deleteFile(); // FileOutputStream would append to an existing file
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
        if (writer != nullptr)
        {
            // The writer owns the stream only once it exists; when creation fails, the unique_ptr
            // deletes the stream and the returned file holds no audio.
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        return file;
    }

    juce::String run (juce::StringArray args, RenderReport& report)
    {
        RenderOptions options;
        // A parse error is returned unchanged and no render starts.
        if (auto error = RenderOptions::parse (args, folder, options); error.isNotEmpty())
            return error;
        return RenderJob (options, folder).run (report);
    }

    juce::StringArray filesInFolder (const juce::File& in = {}) const
    {
        juce::StringArray names;
        // A default-constructed File means the scratch folder; the search is not recursive, and
        // sorting gives a fixed order for comparisons.
        for (const auto& f : (in == juce::File() ? folder : in).findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());
        names.sort (true);
        return names;
    }

    juce::File folder;
};
} // namespace RenderTest
