// The built-in demo signals: stereo, six seconds, at their peak, repeatable, and material to drive a
// clipper.

#include "render/DemoSignal.h"
#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace RenderTest;

struct DemoCase
{
    DemoSignal::Kind kind;
    float peakDb;
};

class DemoSignalContent : public ::testing::TestWithParam<DemoCase>
{
};

TEST_P (DemoSignalContent, StereoSixSecondsAtItsPeakAndRepeatable)
{
    const auto a = DemoSignal::create (GetParam().kind);
    const auto b = DemoSignal::create (GetParam().kind);
    ASSERT_EQ (a.getNumChannels(), 2);
    ASSERT_EQ (a.getNumSamples(), static_cast<int> (DemoSignal::sampleRate * DemoSignal::lengthSeconds));
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        peak = std::max (peak, a.getMagnitude (ch, 0, a.getNumSamples()));
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
    }
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak), GetParam().peakDb, 0.01f);
    // Material to drive a clipper, not a test tone: loudness within 22 dB of the peak.
    EXPECT_GT (measure (a).integratedLufs, GetParam().peakDb - 22.0);
    EXPECT_EQ (DemoSignal::fromName (DemoSignal::nameOf (GetParam().kind)), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P (Kinds,
                          DemoSignalContent,
                          ::testing::Values (DemoCase { DemoSignal::Kind::drums, -0.2f }, DemoCase { DemoSignal::Kind::chords, -1.0f }));

TEST (DemoSignals, ChordsHaveAQuietAndALoudHalfWhereDrumsAreEven)
{
    // The second signal is there to test on different material: its loudness moves, so a
    // loudness target meets the gating and a clipper that works on one half only.
    auto halves = [] (DemoSignal::Kind kind)
    {
        const auto audio = DemoSignal::create (kind);
        const int half = audio.getNumSamples() / 2;
        juce::AudioBuffer<float> first (2, half), second (2, half);
        for (int ch = 0; ch < 2; ++ch)
        {
            first.copyFrom (ch, 0, audio, ch, 0, half);
            second.copyFrom (ch, 0, audio, ch, half, half);
        }
        return measure (second).integratedLufs - measure (first).integratedLufs;
    };
    EXPECT_GT (halves (DemoSignal::Kind::chords), 6.0);
    EXPECT_LT (std::abs (halves (DemoSignal::Kind::drums)), 3.0);
    EXPECT_FALSE (DemoSignal::fromName ("piano").has_value());
}
} // namespace
