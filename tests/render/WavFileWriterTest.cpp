// WAV files as the render tool writes them: float with the extended header, 24-bit plain PCM, and
// nothing left behind by a file that was never committed.

#include "render/WavFileWriter.h"
#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace RenderTest;

// Each test runs once per channel count, with the value taken from GetParam; the channel counts
// are listed at the bottom of the file.
class WavFiles : public ::testing::TestWithParam<int>
{
};

TEST_P (WavFiles, FloatGetsTheExtendedHeaderAndReadsBackExactly)
{
    const int channels = GetParam();
    juce::TemporaryFile file (".wav");
    const auto audio = sine (channels, 440.0, 0.7, 0.3, 0.25);
    WavFileWriter writer (file.getFile());
    // An empty string from open or commit means success, so a failure shows its message in the
    // assertion output.
    ASSERT_EQ (writer.open (48000.0, channels, 32), juce::String());
    ASSERT_TRUE (writer.write (audio, audio.getNumSamples()));
    ASSERT_EQ (writer.commit(), juce::String());

    std::vector<std::string> order;
    auto chunks = wavChunks (file.getFile(), &order);
    ASSERT_EQ (chunks.count ("fmt "), 1u);
    const auto& fmt = chunks["fmt "];
    // The 18 bytes are the 16-byte base format block plus the 2-byte extension-size field, and
    // that field is checked to be zero below.
    ASSERT_EQ (fmt.getSize(), 18u);
    const auto* f = static_cast<const char*> (fmt.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f), 3); // WAVE_FORMAT_IEEE_FLOAT
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f + 2), channels);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (f + 4), 48000u);
    // The byte rate is the sample rate times 4 bytes times the channel count, e.g. 48000 * 4 * 2 =
    // 384000 for stereo.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (f + 8), static_cast<juce::uint32> (48000 * 4 * channels));
    // The block align is one frame of 32-bit samples: 4 bytes for mono, 8 for stereo.
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f + 12), 4 * channels);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f + 14), 32);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f + 16), 0); // extension size
    ASSERT_EQ (chunks.count ("fact"), 1u);
    // The fact chunk's first 32-bit word holds the frame count, which must equal the number of
    // samples written.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (chunks["fact"].getData()), static_cast<juce::uint32> (audio.getNumSamples()));
    // The layout is fmt first, fact second and data last.
    ASSERT_FALSE (order.empty());
    EXPECT_EQ (order.front(), "fmt ");
    EXPECT_EQ (order[1], "fact");
    EXPECT_EQ (order.back(), "data");

    unsigned int bits = 0;
    const auto back = readAudio (file.getFile(), &bits);
    EXPECT_EQ (bits, 32u);
    ASSERT_EQ (back.getNumChannels(), channels);
    ASSERT_EQ (back.getNumSamples(), audio.getNumSamples());
    // 32-bit float stores the samples without quantisation, so the round trip must be bit-exact.
    EXPECT_EQ (largestDifference (back, audio, audio.getNumSamples()), 0.0f);
}

TEST_P (WavFiles, TwentyFourBitStaysPlainPcmAndAnUncommittedFileLeavesNothing)
{
    const int channels = GetParam();
    // A fresh, nonexistent name keeps concurrent runs from sharing a folder, and the file count at
    // the end only works in an empty folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brevalon-wav-test", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto audio = sine (channels, 440.0, 0.5, 0.0, 0.1);
    {
        WavFileWriter writer (folder.getChildFile ("int.wav"));
        ASSERT_EQ (writer.open (44100.0, channels, 24), juce::String());
        ASSERT_TRUE (writer.write (audio, audio.getNumSamples()));
        ASSERT_EQ (writer.commit(), juce::String());
    }
    auto chunks = wavChunks (folder.getChildFile ("int.wav"));
    ASSERT_EQ (chunks.count ("fmt "), 1u);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (chunks["fmt "].getData()), 1); // WAVE_FORMAT_PCM
    // The tolerance leaves room for 24-bit rounding, whose step is 2^-23, about 1.2e-7.
    EXPECT_LT (largestDifference (readAudio (folder.getChildFile ("int.wav")), audio, audio.getNumSamples()), 1.0e-6f);
    {
        WavFileWriter abandoned (folder.getChildFile ("abandoned.wav"));
        ASSERT_EQ (abandoned.open (44100.0, channels, 32), juce::String());
        ASSERT_TRUE (abandoned.write (audio, audio.getNumSamples()));
    }
    // One entry, int.wav, shows that the writer that was never committed left no file, final or
    // temporary, behind.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Channels, WavFiles, ::testing::Values (1, 2));
} // namespace
