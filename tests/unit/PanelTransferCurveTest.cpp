#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/ParameterTestSupport.h"
#include "ui/panel/ControlPanel.h"
#include "ui/panel/TransferDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Expected positions were worked out by hand (and double-checked with a calculator) from the curve
// definitions: u = (2x - 1) * input gain, b = 1 + 7 * shape / 100, k = 0.75 b + 1, then the mode's
// curve, the drive gain, the ceiling, and 0 at the top / 1 at the bottom of the graph.
struct CurveCase
{
    const char* label;
    float x;
    float inputDb;
    float shape;
    int mode;
    float driveDb;
    float ceilingDb;
    float expectedY;
};

class PanelTransferCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (PanelTransferCurve, MatchesTheHandComputedPosition)
{
    const auto& c = GetParam();
    ChainControls controls;
    controls[Parameter::input] = c.inputDb;
    controls[Parameter::shape] = c.shape;
    controls[Parameter::mode] = static_cast<float> (c.mode);
    controls[Parameter::output] = c.driveDb;
    controls[Parameter::ceiling] = c.ceilingDb;
    const auto inputs = TransferDisplay::curveInputsFor (controls);

    EXPECT_NEAR (TransferDisplay::transferCurveY (c.x, inputs), c.expectedY, 2e-5f);
}

INSTANTIATE_TEST_SUITE_P (
    Modes,
    PanelTransferCurve,
    ::testing::Values (
        // Soft, shape 0: k = 1.75; tanh(0.875) / tanh(1.75) = 0.74774.
        CurveCase { "SoftQuarterUp", 0.75f, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.126129f },
        CurveCase { "SoftQuarterDown", 0.25f, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.873871f },
        CurveCase { "SoftFullScaleIsExactlyOne", 1.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f },
        CurveCase { "SoftCentre", 0.5f, 0.0f, 37.0f, 0, 0.0f, 0.0f, 0.5f },
        // Input +6 dB scales the horizontal axis: u = 0.2 x 1.99526.
        CurveCase { "SoftWithInputGain", 0.6f, 6.0f, 0.0f, 0, 0.0f, 0.0f, 0.179557f },
        CurveCase { "SoftInputDownDriveDown", 0.9f, -6.0f, 50.0f, 0, -3.0f, 0.0f, 0.166506f },
        // Hard, shape 100: k = 7, T = tanh(7) / 7 = 0.142857; linear inside +-T, flat outside.
        CurveCase { "HardShape100Linear", 0.55f, 0.0f, 100.0f, 1, 0.0f, 0.0f, 0.15f },
        CurveCase { "HardShape100LinearBelow", 0.45f, 0.0f, 100.0f, 1, 0.0f, 0.0f, 0.85f },
        CurveCase { "HardShape100Clipped", 0.6f, 0.0f, 100.0f, 1, 0.0f, 0.0f, 0.0f },
        CurveCase { "HardShape10", 0.52f, 0.0f, 10.0f, 1, 0.0f, 0.0f, 0.453528f },
        // Punch at the defaults (shape 10, drive -4 dB, ceiling -1 dB): ends at 1.016 x 0.631.
        CurveCase { "PunchDefaultsTop", 1.0f, 0.0f, 10.0f, 2, -4.0f, -1.0f, 0.179474f },
        CurveCase { "PunchDefaultsBottom", 0.0f, 0.0f, 10.0f, 2, -4.0f, -1.0f, 0.820526f },
        CurveCase { "PunchDefaultsInside", 0.7f, 0.0f, 10.0f, 2, -4.0f, -1.0f, 0.276958f },
        // Punch at shape 100 reaches 1.16 and is held at 1.1 before the drive.
        CurveCase { "PunchLimitedTo1point1", 1.0f, 0.0f, 100.0f, 2, -6.0f, 0.0f, 0.224347f },
        // Mode values beyond 2 draw the Punch curve.
        CurveCase { "OutOfRangeModeIsPunch", 0.7f, 0.0f, 50.0f, 5, 0.0f, 0.0f, 0.061551f },
        // Ceiling -12 dB flattens at +-0.251 of the half-height.
        CurveCase { "CeilingFlattensSoft", 1.0f, 0.0f, 10.0f, 0, 0.0f, -12.0f, 0.374406f },
        CurveCase { "CeilingFlattensHard", 0.2f, 0.0f, 10.0f, 1, 0.0f, -12.0f, 0.625594f },
        // Drive +24 dB drives nearly the whole span into the ceiling.
        CurveCase { "DriveIntoCeiling", 0.6f, 0.0f, 10.0f, 2, 24.0f, 0.0f, 0.0f },
        CurveCase { "DriveCentreStays", 0.5f, 0.0f, 10.0f, 2, 24.0f, 0.0f, 0.5f },
        // At -100 dB a gain is exactly 0.
        CurveCase { "SilentInput", 0.3f, -100.0f, 50.0f, 0, 0.0f, 0.0f, 0.5f },
        CurveCase { "ZeroCeiling", 0.8f, 0.0f, 0.0f, 2, 0.0f, -100.0f, 0.5f }),
    [] (const auto& info)
    { return std::string (info.param.label); });

TEST (PanelTransferCurve, HardAtShape100RisesWithinTheMiddle14Percent)
{
    ChainControls controls;
    controls[Parameter::shape] = 100.0f;
    controls[Parameter::mode] = 1.0f;
    const auto inputs = TransferDisplay::curveInputsFor (controls);
    const auto threshold = std::tanh (7.0f) / 7.0f;
    const auto halfSpan = threshold / 2.0f; // in x: u = 2x - 1 reaches +-T at 0.5 +- T/2

    EXPECT_NEAR (TransferDisplay::transferCurveY (0.5f + halfSpan + 0.001f, inputs), 0.0f, 1e-6f);
    EXPECT_NEAR (TransferDisplay::transferCurveY (0.5f - halfSpan - 0.001f, inputs), 1.0f, 1e-6f);
    EXPECT_GT (TransferDisplay::transferCurveY (0.5f + halfSpan - 0.01f, inputs), 0.0f);
    EXPECT_LT (TransferDisplay::transferCurveY (0.5f - halfSpan + 0.01f, inputs), 1.0f);
}

TEST (PanelTransferCurve, InputsComeFromTheKnobsAndTheMode)
{
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };

    setPlainValue (processor, ParameterIds::input, 6.0f);
    setPlainValue (processor, ParameterIds::shape, 40.0f);
    setPlainValue (processor, ParameterIds::output, -6.0f);
    setPlainValue (processor, ParameterIds::ceiling, -3.0f);
    setPlainValue (processor, ParameterIds::mode, 1.0f);
    setPlainValue (processor, ParameterIds::master, -20.0f); // not part of the curve

    const auto inputs = panel.getCurveInputs();
    EXPECT_NEAR (inputs.inputGain, std::pow (10.0f, 6.0f / 20.0f), 1e-5f);
    EXPECT_EQ (inputs.mode, 1);
    // Hard at shape 40: k = 0.75 (1 + 0.07 x 40) + 1 = 3.85, threshold tanh (k) / k.
    EXPECT_NEAR (inputs.curve.threshold, std::tanh (3.85f) / 3.85f, 1e-6f);
    EXPECT_NEAR (inputs.driveGain, std::pow (10.0f, -6.0f / 20.0f), 1e-5f);
    EXPECT_NEAR (inputs.ceilingGain, std::pow (10.0f, -3.0f / 20.0f), 1e-5f);
}

} // namespace

//==============================================================================
// The drawn curve against the chain itself. A slow sine sweep (a 100 Hz tone whose level rises
// from silence to just past full scale) goes through the processor's direct path with edge, low
// protect, mix and master neutral; every output sample must lie on the curve the panel draws for
// the same knob settings.
//
// The chain high-passes the input (a DC blocker) before the curve, so the curve's own input is
// not the sweep itself. It is recovered from a probe run of the same sweep scaled by 1/8 in Hard
// mode at shape 0, where the curve is the straight line u / T0 (T0 = tanh (1.75) / 1.75, the
// threshold, never reached at that level). Scaling by a power of two is exact in floating point,
// so the probe sees exactly an eighth of what the measured run's curve sees.
namespace
{
struct ChainCurveCase
{
    const char* label;
    int mode;
    float shape;
    float inputDb;
    float driveDb;
    float ceilingDb;
};

constexpr double sweepRate = 48000.0;
constexpr int sweepBlockSize = 512;
constexpr int sweepLength = 48000;
constexpr float probeScale = 1.0f / 8.0f;

std::vector<float> slowSineSweep()
{
    std::vector<float> sweep (static_cast<size_t> (sweepLength));

    for (size_t n = 0; n < sweep.size(); ++n)
    {
        const auto level = 1.05 * static_cast<double> (n) / static_cast<double> (sweepLength - 1);
        sweep[n] = static_cast<float> (level * std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * static_cast<double> (n) / sweepRate));
    }

    return sweep;
}

void configureDirectPath (BrevalonAudioProcessor& processor, int mode, float shape, float inputDb, float driveDb, float ceilingDb)
{
    setPlainValue (processor, ParameterIds::power, 1.0f);
    setPlainValue (processor, ParameterIds::oversampling, 0.0f);
    setPlainValue (processor, ParameterIds::mix, 100.0f);
    setPlainValue (processor, ParameterIds::master, 0.0f);
    setPlainValue (processor, ParameterIds::edge, 0.0f);
    setPlainValue (processor, ParameterIds::lowProtect, 0.0f);
    setPlainValue (processor, ParameterIds::mode, static_cast<float> (mode));
    setPlainValue (processor, ParameterIds::shape, shape);
    setPlainValue (processor, ParameterIds::input, inputDb);
    setPlainValue (processor, ParameterIds::output, driveDb);
    setPlainValue (processor, ParameterIds::ceiling, ceilingDb);
}

/** The left channel of a stereo run of `input` (scaled) through a processor prepared after its
    parameters were set, so that every control starts settled. */
std::vector<float> runThrough (BrevalonAudioProcessor& processor, const std::vector<float>& input, float scale)
{
    processor.prepareToPlay (sweepRate, sweepBlockSize);

    std::vector<float> output;
    output.reserve (input.size());
    juce::AudioBuffer<float> buffer (2, sweepBlockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < input.size(); start += sweepBlockSize)
    {
        const auto count = static_cast<int> (std::min (input.size() - start, static_cast<size_t> (sweepBlockSize)));
        buffer.setSize (2, count, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < count; ++i)
                buffer.setSample (ch, i, input[start + static_cast<size_t> (i)] * scale);

        processor.processBlock (buffer, midi);

        for (int i = 0; i < count; ++i)
            output.push_back (buffer.getSample (0, i));
    }

    return output;
}

class PanelTransferCurveAgainstChain : public ::testing::TestWithParam<ChainCurveCase>
{
};

TEST_P (PanelTransferCurveAgainstChain, DrawnCurveHoldsEveryOutputSampleOfASlowSineSweep)
{
    const auto& c = GetParam();
    const auto sweep = slowSineSweep();

    BrevalonAudioProcessor probe;
    configureDirectPath (probe, 1, 0.0f, c.inputDb, 0.0f, 0.0f);
    const auto probed = runThrough (probe, sweep, probeScale);
    const auto probeThreshold = std::tanh (1.75f) / 1.75f;

    BrevalonAudioProcessor processor;
    configureDirectPath (processor, c.mode, c.shape, c.inputDb, c.driveDb, c.ceilingDb);
    ControlPanel panel { processor };
    const auto output = runThrough (processor, sweep, 1.0f);
    const auto inputs = panel.getCurveInputs();

    float worst = 0.0f;
    size_t worstAt = 0;
    float lowestX = 1.0f;
    float highestX = 0.0f;

    for (size_t n = 0; n < output.size(); ++n)
    {
        // The curve's input in this sample, and where it lies across the graph.
        const auto u = probed[n] * probeThreshold / probeScale;
        const auto x = (u / inputs.inputGain + 1.0f) / 2.0f;

        if (x < 0.0f || x > 1.0f)
            continue;

        lowestX = std::min (lowestX, x);
        highestX = std::max (highestX, x);

        const auto drawn = 1.0f - 2.0f * TransferDisplay::transferCurveY (x, inputs);
        const auto heard = juce::jlimit (-1.0f, 1.0f, output[n]);

        if (std::abs (drawn - heard) > worst)
        {
            worst = std::abs (drawn - heard);
            worstAt = n;
        }
    }

    // The sweep crosses the whole graph, and no sample leaves the drawn curve by more than float
    // rounding (1e-4 of the graph's half-height).
    EXPECT_LT (lowestX, 0.02f);
    EXPECT_GT (highestX, 0.98f);
    EXPECT_LT (worst, 1.0e-4f) << "at sample " << worstAt;
}

INSTANTIATE_TEST_SUITE_P (
    ModesAndShapes,
    PanelTransferCurveAgainstChain,
    ::testing::Values (ChainCurveCase { "SoftShape0", 0, 0.0f, 0.0f, 0.0f, 0.0f },
                       ChainCurveCase { "SoftShape10Defaults", 0, 10.0f, 0.0f, -4.0f, -1.0f },
                       ChainCurveCase { "SoftShape100Hot", 0, 100.0f, 6.0f, 3.0f, -3.0f },
                       ChainCurveCase { "HardShape0", 1, 0.0f, 0.0f, 0.0f, 0.0f },
                       ChainCurveCase { "HardShape55", 1, 55.0f, -6.0f, 6.0f, -1.0f },
                       ChainCurveCase { "HardShape100", 1, 100.0f, 0.0f, 0.0f, 0.0f },
                       ChainCurveCase { "PunchShape0", 2, 0.0f, 0.0f, 0.0f, 0.0f },
                       ChainCurveCase { "PunchDefaults", 2, 10.0f, 0.0f, -4.0f, -1.0f },
                       ChainCurveCase { "PunchShape100", 2, 100.0f, 3.0f, -6.0f, 0.0f },
                       ChainCurveCase { "PunchCeilingLow", 2, 55.0f, 0.0f, 12.0f, -12.0f }),
    [] (const auto& info)
    { return std::string (info.param.label); });
} // namespace
