/*
 * Checks that the processor exposes each parameter with the expected id, name, range, step,
 * default and type, in the order the host sees them. Float and choice parameters are checked from
 * tables through gtest value-parameterised suites, and each case builds its own processor. Power,
 * an unknown id and the bypass parameter each get a single test. Writes go through
 * setValueNotifyingHost with normalised values, and reads come back through the processor's own
 * accessors. So each case also shows that the processor sees what the parameter holds.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row of the float table. start and end are the plain range, and middle is the plain value
// expected at normalised 0.5, which with skew 1 is their midpoint: -12 to 0 gives -6.
struct FloatParameterCase
{
    const char* id;
    const char* name;
    float start, end, defaultValue, middle;
};

class FloatParameterTest : public ::testing::TestWithParam<FloatParameterCase>
{
protected:
    // gtest builds a new fixture for every test, so a value written in one case never carries into
    // the next.
    BrevalonAudioProcessor processor;
};

TEST_P (FloatParameterTest, RangeDefaultAndLinearMapping)
{
    const auto& c = GetParam();
    // The dynamic_cast gives null when the id is unknown or the parameter is not a float, and the
    // ASSERT stops the case there instead of dereferencing it.
    auto* param = dynamic_cast<juce::AudioParameterFloat*> (processor.getParameterTree().getParameter (c.id));
    ASSERT_NE (param, nullptr);

    EXPECT_EQ (param->getName (64), juce::String (c.name));
    EXPECT_EQ (param->getParameterID(), juce::String (c.id));
    EXPECT_EQ (param->getVersionHint(), 1);
    EXPECT_FLOAT_EQ (param->range.start, c.start);
    EXPECT_FLOAT_EQ (param->range.end, c.end);
    EXPECT_FLOAT_EQ (param->range.interval, 0.01f);
    EXPECT_FLOAT_EQ (param->range.skew, 1.0f);
    EXPECT_FLOAT_EQ (param->get(), c.defaultValue);
    // The processor's plain-value lookup must agree with the parameter object itself, not just
    // with the table.
    EXPECT_FLOAT_EQ (processor.getPlainParameterValue (c.id), c.defaultValue);
    EXPECT_FLOAT_EQ (param->convertFrom0to1 (0.5f), c.middle);
    EXPECT_EQ (param->getLabel(), juce::String());
    EXPECT_TRUE (param->isAutomatable());
    EXPECT_FALSE (param->isMetaParameter());

    // Steps of 0.01 in plain units: a value between steps snaps to the nearest one.
    param->setValueNotifyingHost (param->convertTo0to1 (c.start + 0.0149f));
    // Worked for "shape": 0 + 0.0149 lies nearer 0.01 than 0.02, so the stored plain value is
    // 0.01; the 1e-4 tolerance only absorbs float error from the round trip through 0..1.
    EXPECT_NEAR (param->get(), c.start + 0.01f, 1.0e-4f);
}

// The name generator returns the id, so each instance is reported as, for example,
// AllFloats/FloatParameterTest.RangeDefaultAndLinearMapping/input; ids must therefore stay valid
// gtest name characters.
INSTANTIATE_TEST_SUITE_P (
    AllFloats,
    FloatParameterTest,
    ::testing::Values (FloatParameterCase { "input", "Input", -24.0f, 24.0f, 0.0f, 0.0f },
                       FloatParameterCase { "shape", "Shape", 0.0f, 100.0f, 10.0f, 50.0f },
                       FloatParameterCase { "ceiling", "Ceiling", -12.0f, 0.0f, -1.0f, -6.0f },
                       FloatParameterCase { "output", "Output", -24.0f, 24.0f, -4.0f, 0.0f },
                       FloatParameterCase { "master", "Master", -24.0f, 24.0f, 0.0f, 0.0f },
                       FloatParameterCase { "mix", "Mix", 0.0f, 100.0f, 100.0f, 50.0f },
                       FloatParameterCase { "edge", "Edge", -100.0f, 100.0f, 0.0f, 0.0f },
                       FloatParameterCase { "lowProtect", "Low Protect", 0.0f, 100.0f, 50.0f, 50.0f }),
    [] (const auto& info)
    { return std::string (info.param.id); });

// The list the host sees must hold exactly ParameterIds::count entries, and entry i must carry
// ParameterIds::all[i], so any reordering fails here.
TEST (ParameterSet, HostOrderIsCreationOrder)
{
    BrevalonAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), ParameterIds::count);

    for (int i = 0; i < ParameterIds::count; ++i)
    {
        // Casting to the hosted base class gives access to the id; a parameter created without one
        // fails the ASSERT.
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), juce::String (ParameterIds::all[static_cast<size_t> (i)])) << "index " << i;
    }
}

TEST (ParameterSet, PowerIsABoolSwitchThatStartsOn)
{
    BrevalonAudioProcessor processor;
    auto* power = dynamic_cast<juce::AudioParameterBool*> (processor.getParameterTree().getParameter ("power"));
    ASSERT_NE (power, nullptr);
    EXPECT_EQ (power->getName (64), juce::String ("Power"));
    EXPECT_TRUE (power->get());
    EXPECT_TRUE (processor.isPowerOn());

    // Normalised 0 is off for a bool parameter, and isPowerOn reflects it straight away, with no
    // audio block processed in between.
    power->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (processor.isPowerOn());
}

struct ChoiceCase
{
    const char* id;
    const char* name;
    std::vector<const char*> choices;
    int defaultIndex;
};

class ChoiceParameterTest : public ::testing::TestWithParam<ChoiceCase>
{
protected:
    BrevalonAudioProcessor processor;

    // Reads the processor's own index for the choice; any id other than "mode" is read as
    // oversampling, so only those two ids may appear in the table.
    int indexOf (const char* id) const
    {
        return juce::String (id) == "mode" ? processor.getModeIndex() : processor.getOversamplingIndex();
    }
};

TEST_P (ChoiceParameterTest, ChoicesDefaultAndSnapping)
{
    const auto& c = GetParam();
    auto* param = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter (c.id));
    ASSERT_NE (param, nullptr);

    EXPECT_EQ (param->getName (64), juce::String (c.name));
    ASSERT_EQ (param->choices.size(), static_cast<int> (c.choices.size()));
    for (size_t i = 0; i < c.choices.size(); ++i)
        EXPECT_EQ (param->choices[static_cast<int> (i)], juce::String (c.choices[i]));

    EXPECT_EQ (param->getIndex(), c.defaultIndex);
    EXPECT_EQ (indexOf (c.id), c.defaultIndex);
    // Called through the base class; a choice parameter must report one step per choice, three for
    // Mode and four for Oversampling.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (param)->getNumSteps(), static_cast<int> (c.choices.size()));

    // Normalised values between two choices snap to the nearer one.
    const auto last = static_cast<float> (c.choices.size() - 1);
    for (int target = 0; target < static_cast<int> (c.choices.size()); ++target)
    {
        // Worked for Mode: last is 2, so target 1 gives (1 + 0.3) / 2 = 0.65, which must land on
        // index 1; for target 2 the value 1.15 is clamped to 1.0. For Oversampling, target 0 gives
        // 0.1, which lands on index 0.
        const auto normalised = juce::jlimit (0.0f, 1.0f, (static_cast<float> (target) + 0.3f) / last);
        param->setValueNotifyingHost (normalised);
        EXPECT_EQ (indexOf (c.id), std::min (target, static_cast<int> (last))) << "target " << target;
    }
}

// Both choice parameters start at index 2, which is Punch for Mode and 4x for Oversampling.
INSTANTIATE_TEST_SUITE_P (
    BothChoices,
    ChoiceParameterTest,
    ::testing::Values (ChoiceCase { "mode", "Mode", { "Soft", "Hard", "Punch" }, 2 },
                       ChoiceCase { "oversampling", "Oversampling", { "Off", "2x", "4x", "8x" }, 2 }),
    [] (const auto& info)
    { return std::string (info.param.id); });

TEST (ParameterSet, MissingIdReadsAsZero)
{
    BrevalonAudioProcessor processor;
    // An unknown id reads as 0 instead of failing or throwing.
    EXPECT_EQ (processor.getPlainParameterValue ("noSuchParameter"), 0.0f);
}

TEST (ParameterSet, NoParameterIsTheHostBypass)
{
    BrevalonAudioProcessor processor;
    // Null here means no parameter is offered to the host as the bypass switch.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}
} // namespace
