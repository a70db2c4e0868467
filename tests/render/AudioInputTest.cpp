// Inputs read into memory once, as the loudness search's repeated renders read them.

#include "render/AudioInput.h"
#include "render/RenderTestSupport.h"
#include "render/WavFileWriter.h"

#include <gtest/gtest.h>

namespace
{
using namespace RenderTest;

TEST (AudioInputs, InMemoryDecodesOnceAndNoLongerNeedsTheFile)
{
    juce::TemporaryFile file (".wav");
    const auto audio = sine (2, 330.0, 0.5, 0.0, 0.5);
    {
        WavFileWriter writer (file.getFile());
        ASSERT_EQ (writer.open (48000.0, 2, 32), juce::String());
        ASSERT_TRUE (writer.write (audio, audio.getNumSamples()));
        ASSERT_EQ (writer.commit(), juce::String());
    }
    AudioInput input;
    ASSERT_EQ (input.open (file.getFile(), DemoSignal::Kind::drums, AudioInput::Residence::inMemory), juce::String());
    ASSERT_TRUE (file.getFile().deleteFile());

    // Read twice, as two renders of a search do: the same samples each time, from memory.
    for (int pass = 0; pass < 2; ++pass)
    {
        juce::AudioBuffer<float> block (2, 1000);
        ASSERT_TRUE (input.read (block, 12000, 1000));
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (block.getSample (1, i), audio.getSample (1, 12000 + i));
    }
}
} // namespace
