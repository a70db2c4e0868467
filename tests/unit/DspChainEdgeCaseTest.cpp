/*
 * Tests the clipper chain at its edges, mostly through DspHost and in places through ClipperChain
 * and TransferCurve directly. DspHost takes its parameter values before prepare() and then
 * processes blocks or whole signals. Inputs are seeded noise or fixed patterns, so every run sees
 * the same samples. Most comparisons are exact: a host against a twin or against a second setup
 * fed the same data, or meter readings taken before and after a call. Parameterised suites repeat
 * the cases over the oversampling choices 0 to 3, and over sample rates, shape values or power
 * state where the suite gives them.
 */
#include "support/DspTestSupport.h"

#include "dsp/TransferCurve.h"
#include "dsp/chain/ClipperChain.h"

#include <cmath>

namespace
{
namespace P = ParameterIds;

//==============================================================================
TEST (DspChain, DirectPathNeverExceedsTheCeiling)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        DspHost host (48000.0, 256, 2);
        host.set (P::oversampling, 0.0f);
        host.set (P::mode, static_cast<float> (mode));
        host.set (P::input, 18.0f);
        host.set (P::output, 12.0f);
        host.set (P::ceiling, -6.0f);
        host.prepare();
        // -6 dB as a linear gain: 10^(-6/20) ≈ 0.501.
        const float ceiling = std::pow (10.0f, -6.0f / 20.0f);

        juce::Random random (2);
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            auto buffer = DspSignals::noiseBlock (2, 256, 1.0f, random);
            host.process (buffer);
            // getMagnitude over the whole block takes the peak across both channels.
            peak = std::max (peak, buffer.getMagnitude (0, 256));
        }

        // Mix 100 and master 0 dB give out = ((z - x) + x): z up to one rounding of x.
        EXPECT_LE (peak, ceiling + 1.0e-6f) << "mode " << mode;
        // This lower bound shows that the noise really drove into the ceiling; without it, the
        // upper bound would also pass on a signal that never reached the limit.
        EXPECT_GT (peak, ceiling - 1.0e-3f) << "mode " << mode << ": the test must actually clip";
        // The chain's own clip meter must register the clipping as well.
        EXPECT_GT (host->getClipAmount(), 0.0f);
    }
}

TEST (DspChain, MonoMatchesChannelZeroOfStereoAndLeavesChannelOneMetersAtZero)
{
    DspHost stereo (48000.0, 256, 2), mono (48000.0, 256, 1);
    // Both hosts get the same settings, so the channel count is the only difference between them.
    for (auto* host : { &stereo, &mono })
    {
        host->set (P::oversampling, 2.0f);
        host->set (P::input, 6.0f);
        host->prepare();
    }

    juce::Random random (4);
    for (int block = 0; block < 10; ++block)
    {
        auto both = DspSignals::noiseBlock (2, 256, 0.8f, random);
        juce::AudioBuffer<float> single (1, 256);
        // The mono host gets a copy of stereo channel 0, so both hosts process identical samples
        // on that channel.
        single.copyFrom (0, 0, both, 0, 0, 256);
        stereo.process (both);
        mono.process (single);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (single.getSample (0, i), both.getSample (0, i)) << "block " << block << " sample " << i;
    }

    EXPECT_GT (mono->getInputLevel (0), 0.0f);
    // The mono host has no channel 1, so its meters for that channel must read exactly zero.
    EXPECT_EQ (mono->getInputLevel (1), 0.0f);
    EXPECT_EQ (mono->getOutputLevel (1), 0.0f);
}

TEST (DspChain, EmptyBlocksAreUntouchedAndLeaveMetersAlone)
{
    DspHost host (48000.0, 128, 2);
    host.prepare();
    juce::Random random (6);
    // One block of noise goes through first, so the meters hold non-zero readings to compare
    // against.
    auto warm = DspSignals::noiseBlock (2, 128, 0.5f, random);
    host.process (warm);
    const float levels[] = { host->getInputLevel (0), host->getOutputLevel (1), host->getClipAmount() };

    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length block; afterwards all three readings must equal, bit for bit, the values taken
    // before it.
    host.process (empty);

    EXPECT_EQ (host->getInputLevel (0), levels[0]);
    EXPECT_EQ (host->getOutputLevel (1), levels[1]);
    EXPECT_EQ (host->getClipAmount(), levels[2]);
}

// The tail the host is told must cover the ring after a loud signal stops, at the most
// extreme settings, down to -100 dBFS.
class DspTailTest : public ::testing::TestWithParam<int>
{
};

TEST_P (DspTailTest, OutputIsBelowMinus100DbfsOnceTheReportedTailHasPassed)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        DspHost host (48000.0, 512, 2);
        host.set (P::oversampling, static_cast<float> (GetParam()));
        host.set (P::mode, static_cast<float> (mode));
        // Every setting is at the extreme the test picks, so the ring it measures comes from the
        // most demanding case.
        const std::pair<const char*, float> fullSettings[] = { { P::input, 24.0f }, { P::shape, 100.0f }, { P::output, 24.0f }, { P::master, 24.0f }, { P::ceiling, 0.0f }, { P::lowProtect, 100.0f }, { P::edge, 100.0f } };
        for (const auto& [id, value] : fullSettings)
            host.set (id, value);
        host.prepare();

        auto input = DspSignals::whiteNoise (48000, 1.0, 4);
        // One second of noise followed by one second of zeros, in which the ring is measured.
        input.resize (48000 * 2, 0.0f);
        const auto output = host.run (input);

        // The measurement starts where the input stops (sample 48000), shifted by the latency,
        // plus the reported tail rounded up to whole samples; for example, a 0.05 s tail at 48 kHz
        // adds 2400 samples.
        const auto tailEnd = static_cast<size_t> (48000 + host->getLatencySamples() + static_cast<int> (std::ceil (host->getTailLengthSeconds() * 48000.0)));
        float after = 0.0f;
        for (size_t i = tailEnd; i < output.size(); ++i)
            after = std::max (after, std::abs (output[i]));
        // 1e-5 is -100 dBFS, since 20·log10(1e-5) = -100.
        EXPECT_LT (after, 1.0e-5f) << "mode " << mode << ": " << juce::Decibels::gainToDecibels (after) << " dBFS after the tail";
    }
}

INSTANTIATE_TEST_SUITE_P (EveryChoice, DspTailTest, ::testing::Values (0, 1, 2, 3));

TEST (DspChain, BeforePreparationAudioPassesThrough)
{
    // prepareToPlay is not called, so processBlock runs on an unprepared processor.
    BrevalonAudioProcessor processor;
    juce::Random random (1);
    auto buffer = DspSignals::noiseBlock (2, 64, 0.9f, random);
    const juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
}

TEST (DspChain, OutputChannelsBeyondTheInputsAreCleared)
{
    ClipperChain chain;
    ChainControls controls;
    controls[Parameter::power] = 1.0f;
    controls[Parameter::mix] = 100.0f;
    // The chain is prepared for one channel while the buffer it gets holds two.
    chain.prepare (48000.0, 64, 1, controls);

    juce::Random random (9);
    auto buffer = DspSignals::noiseBlock (2, 64, 0.5f, random);
    // The second argument states one input channel, so buffer channel 1 is an output beyond the
    // inputs and must come back silent.
    const auto report = chain.process (buffer, 1, controls);
    EXPECT_TRUE (report.processed);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 64), 0.0f);
    EXPECT_GT (buffer.getMagnitude (0, 0, 64), 0.0f);
}

//==============================================================================
struct RampCase
{
    double sampleRate;
    // Expected ramp lengths in samples for 20, 30 and 40 ms ramps; for example, 0.02 × 44100 = 882
    // and 0.03 × 48000 = 1440.
    int ramp20, ramp30, ramp40;
};

class DspRampLengthTest : public ::testing::TestWithParam<RampCase>
{
};

// Counts the steps a smoother takes to reach a new target: its ramp length in samples.
int rampLengthOf (const ClipperChain::Smoother& prepared)
{
    // Works on a copy, so the chain's own smoother, passed by const reference, is left as it was.
    auto smoother = prepared;
    // Moving the target by 1 gives the smoother somewhere to ramp to, and the loop counts the
    // steps it takes.
    smoother.setTargetValue (smoother.getTargetValue() + 1.0f);
    int steps = 0;
    while (smoother.isSmoothing())
    {
        smoother.getNextValue();
        ++steps;
    }
    return steps;
}

TEST_P (DspRampLengthTest, PreparingAgainRecomputesRampLengths)
{
    const auto& c = GetParam();
    ClipperChain chain;
    ChainControls controls;
    // The first prepare uses a different rate, so a chain that kept that rate's ramp lengths fails
    // the check below.
    chain.prepare (c.sampleRate == 44100.0 ? 96000.0 : 44100.0, 512, 2, controls); // a different rate first
    chain.prepare (c.sampleRate, 512, 2, controls);

    using S = ClipperChain::SmootherIndex;
    // Input gain, ceiling and power ramp over 20 ms; shape, output, master and mix over 30 ms;
    // edge and low protect over 40 ms.
    const std::pair<S, int> expected[] = { { S::inputGainSmoother, c.ramp20 }, { S::shapeSmoother, c.ramp30 }, { S::outputGainSmoother, c.ramp30 }, { S::masterGainSmoother, c.ramp30 }, { S::mixSmoother, c.ramp30 }, { S::edgeSmoother, c.ramp40 }, { S::lowProtectSmoother, c.ramp40 }, { S::ceilingSmoother, c.ramp20 }, { S::powerSmoother, c.ramp20 } };
    for (const auto& [index, length] : expected)
    {
        EXPECT_EQ (rampLengthOf (chain.getSmoother (index)), length) << "smoother " << index;
        // After preparing, every smoother must already sit at its target.
        EXPECT_FALSE (chain.getSmoother (index).isSmoothing()) << "playback starts without a ramp";
    }
}

// Each case is named by its rate, for example 44100.
INSTANTIATE_TEST_SUITE_P (Rates,
                          DspRampLengthTest,
                          ::testing::Values (RampCase { 44100.0, 882, 1323, 1764 }, RampCase { 48000.0, 960, 1440, 1920 }),
                          [] (const auto& info)
                          { return std::to_string (static_cast<int> (info.param.sampleRate)); });

TEST (DspChain, PreparedForNoBlockOrNoChannelsStillHoldsOneOfEach)
{
    ClipperChain chain;
    // Zero block size and zero channels; the chain is expected to raise each of them to one.
    chain.prepare (48000.0, 0, 0, {});
    EXPECT_EQ (chain.getMaximumBlockSize(), 1);
    EXPECT_EQ (chain.getNumChannels(), 1);
}

//==============================================================================
struct CurveCase
{
    float shape;
    float softDrive, hardThreshold, punchDrive, punchSineBlend;
};

class DspCurveParamsTest : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (DspCurveParamsTest, ReferenceValues)
{
    const auto& c = GetParam();
    // Maps shape 0…100 onto s 1…8; shape 0 gives 1, shape 10 gives 1.7 and shape 100 gives 8.
    const float s = 1.0f + 0.07f * c.shape;
    EXPECT_NEAR (TransferCurve::computeCurveParams (s, 0).drive, c.softDrive, 1.0e-4f);
    EXPECT_NEAR (TransferCurve::computeCurveParams (s, 1).threshold, c.hardThreshold, 1.0e-4f);
    EXPECT_NEAR (TransferCurve::computeCurveParams (s, 2).drive, c.punchDrive, 1.0e-4f);
    EXPECT_NEAR (TransferCurve::computeCurveParams (s, 2).sineBlend, c.punchSineBlend, 1.0e-4f);

    // Out-of-range modes clamp: below Soft is Soft, above Punch is Punch.
    EXPECT_EQ (TransferCurve::computeCurveParams (s, -3).drive, TransferCurve::computeCurveParams (s, 0).drive);
    EXPECT_EQ (TransferCurve::computeCurveParams (s, 7).sineBlend, TransferCurve::computeCurveParams (s, 2).sineBlend);

    // Soft maps +-1 onto +-1 (to within the one rounding of the reciprocal normalisation).
    const auto soft = TransferCurve::computeCurveParams (s, 0);
    // 1.2e-7 is about one float epsilon (1.19e-7) at unit scale.
    EXPECT_NEAR (TransferCurve::applyCurve (1.0f, soft, 0), 1.0f, 1.2e-7f);
    EXPECT_NEAR (TransferCurve::applyCurve (-1.0f, soft, 0), -1.0f, 1.2e-7f);
}

// The expected values follow from the exact formulas in the next test; at shape 10, s = 1.7, so
// the soft drive is 0.75·1.7 + 1 = 2.275, the punch drive is 1.7 + 1.25 = 2.95 and the sine blend
// is 0.16·0.7/7 = 0.016.
INSTANTIATE_TEST_SUITE_P (ShapeDefaultAndExtremes,
                          DspCurveParamsTest,
                          ::testing::Values (CurveCase { 0.0f, 1.75f, 0.5379f, 2.25f, 0.0f },
                                             CurveCase { 10.0f, 2.275f, 0.4304f, 2.95f, 0.016f },
                                             CurveCase { 100.0f, 7.0f, 0.1429f, 9.25f, 0.16f }));

TEST (DspCurve, FastCurvesStayWithinFloatPrecisionOfTheExactFunctions)
{
    for (int mode = 0; mode < 3; ++mode)
        for (float shape : { 0.0f, 37.0f, 100.0f })
        {
            // s is computed in double for the reference functions, while the curve under test gets
            // it as a float.
            const double s = 1.0 + 0.07 * shape;
            const auto params = TransferCurve::computeCurveParams (static_cast<float> (s), mode);
            double worst = 0.0;
            // A step of 0.000731 over ±40 gives about 109 000 points, reaching far past ±1, so the
            // saturated regions are checked too.
            for (float x = -40.0f; x <= 40.0f; x += 0.000731f)
            {
                // Reference per mode, in double: soft is a normalised tanh, hard is a scaled clip,
                // and punch is a normalised arctangent plus a blended sine, bounded at ±1.1.
                double exact;
                if (mode == 0)
                    exact = std::tanh (x * (0.75 * s + 1.0)) / std::tanh (0.75 * s + 1.0);
                else if (mode == 1)
                {
                    // The hard threshold is tanh(k)/k held within [0.05, 1]; x is clipped to ±t
                    // and then divided by t, so the clip point lands on ±1.
                    const double k = 0.75 * s + 1.0, t = std::clamp (std::tanh (k) / k, 0.05, 1.0);
                    exact = std::clamp ((double) x, -t, t) / t;
                }
                else
                    exact = std::clamp (std::atan (x * (s + 1.25)) / std::atan (s + 1.25) + std::sin (x * juce::MathConstants<double>::pi * 0.5) * 0.16 * std::clamp ((s - 1.0) / 7.0, 0.0, 1.0),
                                        -1.1,
                                        1.1);
                worst = std::max (worst, std::abs (TransferCurve::applyCurve (x, params, mode) - exact));
            }
            // A few float ulps at unit scale.
            EXPECT_LT (worst, 1.0e-6) << "mode " << mode << " shape " << shape;
        }
}

//==============================================================================
// A NaN or infinity from the host must not poison the chain's memory.
class DspNonFiniteTest : public ::testing::TestWithParam<std::tuple<int, bool>>
{
protected:
    /** Prepares the host under test and its twin alike, at this case's choice and power. */
    void prepareBoth (float inputDb)
    {
        // The case's parameter is the oversampling choice paired with whether power is on.
        const auto [oversampling, powerOn] = GetParam();
        for (auto* h : { &host, &twin })
        {
            h->set (P::oversampling, static_cast<float> (oversampling));
            h->set (P::power, powerOn ? 1.0f : 0.0f);
            h->set (P::input, inputDb);
            h->prepare();
        }
    }

    // The host takes the bad data, and the twin takes the same stream with zeros in those places.
    DspHost host { 48000.0, 256, 2 }, twin { 48000.0, 256, 2 };
};

TEST_P (DspNonFiniteTest, BadSamplesActAsSilenceAndLaterBlocksStayFinite)
{
    prepareBoth (0.0f);

    juce::Random random (12);
    for (int block = 0; block < 6; ++block)
    {
        auto buffer = DspSignals::noiseBlock (2, 256, 0.7f, random);
        auto silenced = buffer;
        if (block == 1)
        {
            // Places NaN, +inf and -inf at samples 40, 90 and 140 on channels 0, 1 and 0 of the
            // second block.
            const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
            for (int k = 0; k < 3; ++k)
            {
                buffer.setSample (k % 2, 40 + 50 * k, bad[k]);
                silenced.setSample (k % 2, 40 + 50 * k, 0.0f);
            }
        }

        host.process (buffer);
        // Comparing with the twin on every block, including the later ones, checks that the bad
        // samples left nothing behind in the chain's memory.
        twin.process (silenced);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << " ch " << ch << " sample " << i;
                ASSERT_EQ (buffer.getSample (ch, i), silenced.getSample (ch, i)) << "block " << block << " ch " << ch << " sample " << i;
            }
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (std::isfinite (host->getInputLevel (ch)));
        EXPECT_TRUE (std::isfinite (host->getOutputLevel (ch)));
    }
    EXPECT_TRUE (std::isfinite (host->getClipAmount()));
}

TEST_P (DspNonFiniteTest, OverflowInsideTheChainIsContainedToItsBlock)
{
    // +24 dB of input gain (about ×15.8) on samples of ±3e38, close to the float maximum of about
    // 3.4e38, makes values inside the chain overflow to infinity.
    prepareBoth (24.0f);

    juce::AudioBuffer<float> huge (2, 256);
    // Alternates the sign on every sample, so the signal swings between the two extremes.
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            huge.setSample (ch, i, (i % 2 == 0 ? 1.0f : -1.0f) * 3.0e38f);
    host.process (huge);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (huge.getSample (ch, i)));

    // Recovery must not depend on how the CPU happens to treat NaN: from the next block on, the
    // output is exactly that of a twin that was fed silence instead.
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    twin.process (silence);

    juce::Random random (13);
    for (int block = 0; block < 3; ++block)
    {
        auto buffer = DspSignals::noiseBlock (2, 256, 0.7f, random);
        auto twinBuffer = buffer;
        host.process (buffer);
        twin.process (twinBuffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), twinBuffer.getSample (ch, i)) << "block " << block << " ch " << ch << " sample " << i;
    }
}

// Eight cases, one for each oversampling choice and power state, named for example os2_powerOff.
INSTANTIATE_TEST_SUITE_P (ChoicesAndPower,
                          DspNonFiniteTest,
                          ::testing::Combine (::testing::Values (0, 1, 2, 3), ::testing::Bool()),
                          [] (const auto& info)
                          { return std::string ("os") + std::to_string (std::get<0> (info.param)) + (std::get<1> (info.param) ? "_powerOn" : "_powerOff"); });
} // namespace
