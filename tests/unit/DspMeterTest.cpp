/*
 * Tests MeterValues, which turns per-block peak and clip measurements into meter readings from 0
 * to 1. It is tested first directly and then through the processor. The scale cases pin the level
 * mapping: their points lie on a straight line in decibels from -60 dB at 0 to full scale at 1,
 * and overloads, silence and NaN are clamped. A BlockMeasurements built by block() and published
 * shows a new peak at once. After that, levels fall by 0.87 and the clip amount by 0.86 per
 * published block, unless a larger value arrives. The processor tests check that the input meter
 * reads after the input gain and that heavy clipping, and only clipping, drives the clip amount.
 */
#include "support/DspTestSupport.h"

#include "dsp/MeterValues.h"

#include <cmath>

namespace
{
namespace P = ParameterIds;

struct ScaleCase
{
    const char* label;
    float peak;
    float expected;
};

class DspMeterScaleTest : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P (DspMeterScaleTest, ToMeterValue)
{
    EXPECT_NEAR (MeterValues::toMeterValue (GetParam().peak), GetParam().expected, 1.0e-5f);
}

// Decibels to linear gain: -30 dB gives about 0.0316, -12 dB about 0.251.
float fromDecibels (float db) { return std::pow (10.0f, db / 20.0f); }

// -30 dB maps to (60 - 30) / 60 = 0.5 and -12 dB to 48 / 60 = 0.8; -60 dB and anything below it
// read 0, and so does NaN.
INSTANTIATE_TEST_SUITE_P (Scale,
                          DspMeterScaleTest,
                          ::testing::Values (ScaleCase { "FullScale", 1.0f, 1.0f },
                                             ScaleCase { "AboveFullScale", 4.0f, 1.0f },
                                             ScaleCase { "Minus30dB", fromDecibels (-30.0f), 0.5f },
                                             ScaleCase { "Minus12dB", fromDecibels (-12.0f), 0.8f },
                                             ScaleCase { "Minus60dB", fromDecibels (-60.0f), 0.0f },
                                             ScaleCase { "Minus66dB", fromDecibels (-66.0f), 0.0f },
                                             ScaleCase { "BelowFloor", 0.0000009f, 0.0f },
                                             ScaleCase { "Zero", 0.0f, 0.0f },
                                             ScaleCase { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

//==============================================================================
BlockMeasurements block (float inPeak0, float inPeak1, float outPeak0, float outPeak1, float clipExcess, int n = 100, int channels = 2)
{
    // Channel 1 is always filled; numInputChannels, together with n, sets how clipExcess is
    // averaged, as the mono clip case shows.
    BlockMeasurements m;
    m.inputPeak[0] = inPeak0;
    m.inputPeak[1] = inPeak1;
    m.outputPeak[0] = outPeak0;
    m.outputPeak[1] = outPeak1;
    m.clipExcess = clipExcess;
    m.numSamples = n;
    m.numInputChannels = channels;
    return m;
}

TEST (DspMeterValues, NewPeaksShowAtOnceAndDecayGeometricallyPerBlock)
{
    MeterValues meters;
    // clipExcess 200/6 over 100 samples and 2 channels averages 1/6 per sample, and six times that
    // is exactly 1.
    meters.publish (block (1.0f, fromDecibels (-30.0f), 1.0f, 1.0f, 200.0f / 6.0f));
    EXPECT_FLOAT_EQ (meters.getInputLevel (0), 1.0f);
    // -30 dB reads 0.5 on the meter scale.
    EXPECT_NEAR (meters.getInputLevel (1), 0.5f, 1.0e-5f);
    EXPECT_FLOAT_EQ (meters.getClipAmount(), 1.0f);

    for (int k = 1; k <= 5; ++k)
    {
        // After each silent publish, input 0 reads 0.87^k, so 0.87^5 ≈ 0.498 after five blocks.
        meters.publish (block (0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_NEAR (meters.getInputLevel (0), std::pow (0.87f, (float) k), 1.0e-6f);
        EXPECT_NEAR (meters.getOutputLevel (1), std::pow (0.87f, (float) k), 1.0e-6f);
        EXPECT_NEAR (meters.getClipAmount(), std::pow (0.86f, (float) k), 1.0e-6f);
    }

    // A level below the decayed value does not pull it down; one above replaces it.
    const float decayed = meters.getInputLevel (0);
    // -59 dB reads 1/60 ≈ 0.017, far under the decayed 0.498, so channel 0 just decays once more;
    // channel 1's new 1.0 replaces its old value.
    meters.publish (block (fromDecibels (-59.0f), 1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR (meters.getInputLevel (0), decayed * 0.87f, 1.0e-6f);
    EXPECT_FLOAT_EQ (meters.getInputLevel (1), 1.0f);
}

struct ClipCase
{
    const char* label;
    float averageExcess; // per sample and channel
    int channels;
    float expected;
};

class DspClipAmountTest : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P (DspClipAmountTest, ScaledBySixAndClampedToOne)
{
    const auto& c = GetParam();
    MeterValues meters;
    // The total is rebuilt as average × 100 samples × channels, so the meter's average comes back
    // to averageExcess; for example 1/12 × 6 = 0.5, stereo or mono.
    meters.publish (block (0, 0, 0, 0, c.averageExcess * 100.0f * (float) c.channels, 100, c.channels));
    EXPECT_NEAR (meters.getClipAmount(), c.expected, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Excess,
                          DspClipAmountTest,
                          ::testing::Values (ClipCase { "None", 0.0f, 2, 0.0f },
                                             ClipCase { "TwelfthStereo", 1.0f / 12.0f, 2, 0.5f },
                                             ClipCase { "TwelfthMono", 1.0f / 12.0f, 1, 0.5f },
                                             ClipCase { "SixthSaturates", 1.0f / 6.0f, 2, 1.0f },
                                             ClipCase { "MoreStaysAtOne", 2.0f, 2, 1.0f }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

TEST (DspMeterValues, ChannelIndexesOutsideZeroAndOneReadTheNearest)
{
    MeterValues meters;
    // The two channels get different values, so reading the wrong side when clamping out-of-range
    // indexes would show.
    meters.publish (block (1.0f, fromDecibels (-30.0f), fromDecibels (-30.0f), 1.0f, 0.0f));
    EXPECT_EQ (meters.getInputLevel (-4), meters.getInputLevel (0));
    EXPECT_EQ (meters.getInputLevel (9), meters.getInputLevel (1));
    EXPECT_EQ (meters.getOutputLevel (-1), meters.getOutputLevel (0));
    EXPECT_EQ (meters.getOutputLevel (2), meters.getOutputLevel (1));
}

//==============================================================================
// The same rules seen through the processor.
TEST (DspMeterValues, ProcessorPublishesInputAfterGainOutputAndClip)
{
    DspHost host (48000.0, 256, 2);
    host.set (P::oversampling, 0.0f);
    // Oversampling off and -6 dB input gain, both set before prepare.
    host.set (P::input, -6.0f);
    host.prepare();

    EXPECT_EQ (host->getInputLevel (0), 0.0f) << "zero after construction and preparation";

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 5, 1.0f); // peak after the -6 dB input gain: -6 dB
    buffer.setSample (1, 9, -fromDecibels (6.0f)); // full scale after the input gain
    host.process (buffer);
    // -6 dB after the input gain reads (60 - 6) / 60 = 0.9.
    EXPECT_NEAR (host->getInputLevel (0), 0.9f, 1.0e-4f);
    // The negative sample reads 1.0, so the input meter takes magnitudes.
    EXPECT_FLOAT_EQ (host->getInputLevel (1), 1.0f);
    // The output meter must equal toMeterValue of the processed channel 1 peak, whatever the chain
    // did to the signal.
    EXPECT_NEAR (host->getOutputLevel (1), MeterValues::toMeterValue (buffer.getMagnitude (1, 0, 256)), 1.0e-6f);

    // Silence: every value falls by its factor per block.
    const float in0 = host->getInputLevel (0), out1 = host->getOutputLevel (1), clip = host->getClipAmount();
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    host.process (silence);
    host.process (silence);
    // Two silent blocks: each value is scaled by its factor twice.
    EXPECT_NEAR (host->getInputLevel (0), in0 * 0.87f * 0.87f, 1.0e-6f);
    EXPECT_NEAR (host->getOutputLevel (1), out1 * 0.87f * 0.87f, 1.0e-5f);
    EXPECT_NEAR (host->getClipAmount(), clip * 0.86f * 0.86f, 1.0e-6f);
}

TEST (DspMeterValues, HeavyClippingReadsOneAndNoClippingOnlyDecays)
{
    // The same checks run for every oversampling choice 0 to 3.
    for (int oversampling = 0; oversampling < 4; ++oversampling)
    {
        DspHost host (48000.0, 256, 2);
        host.set (P::oversampling, (float) oversampling);
        // Mode 1, +24 dB in and out and a -12 dB ceiling make the 0.9 sine clip hard enough to
        // saturate the clip amount at 1.
        host.set (P::mode, 1.0f);
        host.set (P::input, 24.0f);
        host.set (P::output, 24.0f);
        host.set (P::ceiling, -12.0f);
        host.prepare();

        juce::AudioBuffer<float> loud (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                loud.setSample (ch, i, std::sin ((float) i * 0.3f) * 0.9f);
        host.process (loud);
        EXPECT_FLOAT_EQ (host->getClipAmount(), 1.0f) << "oversampling " << oversampling;

        host.set (P::input, -24.0f);
        host.set (P::output, -24.0f);
        host.set (P::ceiling, 0.0f);
        // After everything is turned down, 30 silent blocks let the ramps settle, while the clip
        // amount falls to about 0.86^30 ≈ 0.011.
        for (int block = 0; block < 30; ++block) // let the ramps settle
        {
            juce::AudioBuffer<float> quiet (2, 256);
            quiet.clear();
            host.process (quiet);
        }
        const float before = host->getClipAmount();
        juce::AudioBuffer<float> soft (2, 256);
        // A -20 dB sine on channel 0 only, at -24 dB input gain under a 0 dB ceiling, clips
        // nothing, so the clip amount may only decay by 0.86.
        for (int i = 0; i < 256; ++i)
            soft.setSample (0, i, 0.1f * std::sin ((float) i * 0.3f));
        host.process (soft);
        EXPECT_NEAR (host->getClipAmount(), before * 0.86f, 1.0e-7f) << "oversampling " << oversampling;
    }
}
} // namespace
