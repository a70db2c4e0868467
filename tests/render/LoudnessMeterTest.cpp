// The render tool's BS.1770 figures: integrated loudness, sample and true peak, loudness range.

#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace RenderTest;

TEST (LoudnessMeter, SineLevelsFollowBs1770)
{
    // The recommendation's own calibration: a 997 Hz sine at -20 dBFS in both channels of a
    // stereo pair reads -20 LUFS; in one channel alone it reads 3.01 LU less.
    const auto stereo = measure (sine (2, 997.0, std::pow (10.0, -20.0 / 20.0), 0.0, 5.0));
    EXPECT_NEAR (stereo.integratedLufs, -20.0, 0.05);
    EXPECT_NEAR (stereo.samplePeakDb, -20.0, 0.01);

    const auto mono = measure (sine (1, 997.0, std::pow (10.0, -20.0 / 20.0), 0.0, 5.0));
    EXPECT_NEAR (mono.integratedLufs, -23.01, 0.05);
}

TEST (LoudnessMeter, TruePeakSeesBetweenTheSamples)
{
    // A quarter-rate sine sampled 45 degrees off its crests: every sample sits at 0.707, the
    // waveform itself reaches 1.0.
    const auto figures = measure (sine (2, 12000.0, 1.0, juce::MathConstants<double>::pi / 4.0, 2.0));
    EXPECT_NEAR (figures.samplePeakDb, -3.01, 0.01);
    EXPECT_GT (figures.truePeakDb, -0.6);
    EXPECT_LT (figures.truePeakDb, 0.3);
}

TEST (LoudnessMeter, LoudnessRangeSpansTheLoudAndTheQuietPart)
{
    // 20 s at -30 dBFS and 20 s at -20 dBFS: the short-term loudness sits at two levels 10 LU
    // apart, and the range between its 10th and 95th percentiles spans them.
    auto audio = sine (2, 997.0, std::pow (10.0, -30.0 / 20.0), 0.0, 40.0);
    audio.applyGain (audio.getNumSamples() / 2, audio.getNumSamples() / 2, std::pow (10.0f, 10.0f / 20.0f));
    const auto figures = measure (audio);
    EXPECT_NEAR (figures.loudnessRangeLu, 10.0, 0.5);

    const auto steady = measure (sine (2, 997.0, 0.1, 0.0, 10.0));
    EXPECT_NEAR (steady.loudnessRangeLu, 0.0, 0.1);
}

TEST (LoudnessMeter, SilenceHasNoLevel)
{
    juce::AudioBuffer<float> silence (2, 48000 * 3);
    silence.clear();
    const auto figures = measure (silence);
    EXPECT_TRUE (std::isinf (figures.integratedLufs) && figures.integratedLufs < 0.0);
    EXPECT_TRUE (std::isinf (figures.samplePeakDb) && figures.samplePeakDb < 0.0);
    EXPECT_TRUE (std::isnan (figures.loudnessRangeLu));
}
} // namespace
