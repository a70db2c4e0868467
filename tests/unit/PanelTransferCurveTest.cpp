#include "core/BrevalonAudioProcessor.h"
#include "core/ParameterIds.h"
#include "ui/panel/BrevalonGUI.h"
#include "ui/panel/TransferDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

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
    TransferDisplay::CurveInputs inputs;
    inputs.inputGain = TransferDisplay::decibelsToGain (c.inputDb);
    inputs.shape01 = c.shape * 0.01f;
    inputs.mode = c.mode;
    inputs.driveGain = TransferDisplay::decibelsToGain (c.driveDb);
    inputs.ceilingGain = TransferDisplay::decibelsToGain (c.ceilingDb);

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
    TransferDisplay::CurveInputs inputs;
    inputs.shape01 = 1.0f;
    inputs.mode = 1;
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
    BrevalonGUI panel { processor };
    auto& tree = processor.getParameterTree();

    const auto setPlain = [&tree] (const char* id, float value)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    setPlain (ParameterIds::input, 6.0f);
    setPlain (ParameterIds::shape, 40.0f);
    setPlain (ParameterIds::output, -6.0f);
    setPlain (ParameterIds::ceiling, -3.0f);
    setPlain (ParameterIds::mode, 1.0f);
    setPlain (ParameterIds::master, -20.0f); // not part of the curve

    const auto inputs = TransferDisplay::curveInputsOf (panel);
    EXPECT_NEAR (inputs.inputGain, std::pow (10.0f, 6.0f / 20.0f), 1e-5f);
    EXPECT_NEAR (inputs.shape01, 0.4f, 1e-6f);
    EXPECT_EQ (inputs.mode, 1);
    EXPECT_NEAR (inputs.driveGain, std::pow (10.0f, -6.0f / 20.0f), 1e-5f);
    EXPECT_NEAR (inputs.ceilingGain, std::pow (10.0f, -3.0f / 20.0f), 1e-5f);
}

} // namespace
