#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "state/StateBlob.h"
#include "support/ParameterTestSupport.h"
#include "support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

// States and presets that version 1.1.0 wrote, before "truePeak" existed (see the README beside
// them): projects and preset files made with it must keep loading to the same sound.

namespace
{
using namespace StateTestSupport;

// Looked up by its text rather than through ParameterIds, so that a build without it still
// compiles and these cases fail saying why.
constexpr const char* truePeakId = "truePeak";

/** The parameters of version 1.1.0 in its table order: all that the fixtures hold. */
constexpr std::array<const char*, 11> previousIds = { ParameterIds::power,
                                                      ParameterIds::mode,
                                                      ParameterIds::input,
                                                      ParameterIds::shape,
                                                      ParameterIds::ceiling,
                                                      ParameterIds::output,
                                                      ParameterIds::master,
                                                      ParameterIds::mix,
                                                      ParameterIds::edge,
                                                      ParameterIds::lowProtect,
                                                      ParameterIds::oversampling };

/** Plain values in previousIds order; choices as indices. */
using PreviousValues = std::array<float, previousIds.size()>;

// The values written into state-edited.bin and "Previous Version.xml".
constexpr PreviousValues editedValues = { 0.0f, 1.0f, 7.25f, 63.5f, -2.75f, -1.5f, 3.25f, 87.5f, -35.75f, 22.5f, 3.0f };

// A step is 0.01 in every continuous range: far below it means the very value that was saved.
constexpr float tolerance = 1.0e-4f;

juce::File previousVersionFile (const char* fileName)
{
    return juce::File (BREVALON_TEST_FIXTURES_DIR).getChildFile ("previous-version").getChildFile (fileName);
}

::testing::AssertionResult readFixture (const char* fileName, juce::MemoryBlock& contents)
{
    const auto file = previousVersionFile (fileName);

    if (! file.existsAsFile() || ! file.loadFileAsData (contents) || contents.isEmpty())
        return ::testing::AssertionFailure() << "cannot read " << file.getFullPathName();

    return ::testing::AssertionSuccess();
}

/** The XML text that a blob carries, without its header and closing zero byte. */
juce::String textOf (const juce::MemoryBlock& blob)
{
    if (blob.getSize() <= static_cast<size_t> (StateBlob::headerSize))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + StateBlob::headerSize,
                                   static_cast<int> (blob.getSize()) - StateBlob::headerSize - 1);
}

::testing::AssertionResult hasTruePeak (BrevalonAudioProcessor& processor)
{
    if (processor.getParameterTree().getParameter (truePeakId) == nullptr)
        return ::testing::AssertionFailure() << "the processor has no parameter \"" << truePeakId << "\" yet";

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult truePeakIs (BrevalonAudioProcessor& processor, float expected)
{
    if (auto present = hasTruePeak (processor); ! present)
        return present;

    const auto value = processor.getPlainParameterValue (truePeakId);

    if (value != expected)
        return ::testing::AssertionFailure() << "\"" << truePeakId << "\" is " << value << ", expected " << expected;

    return ::testing::AssertionSuccess();
}

/** Moves every old parameter to the end of its range farther from the given value, so that a
    load that left one alone would show. */
void moveAwayFrom (BrevalonAudioProcessor& processor, const PreviousValues& values)
{
    for (size_t i = 0; i < previousIds.size(); ++i)
    {
        auto* parameter = processor.getParameterTree().getParameter (previousIds[i]);
        ASSERT_NE (parameter, nullptr) << previousIds[i];
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i]) < 0.5f ? 1.0f : 0.0f);
    }
}

void expectValues (BrevalonAudioProcessor& processor, const PreviousValues& expected, const char* except = nullptr)
{
    for (size_t i = 0; i < previousIds.size(); ++i)
    {
        if (except == nullptr || juce::String (previousIds[i]) != except)
        {
            EXPECT_NEAR (processor.getPlainParameterValue (previousIds[i]), expected[i], tolerance) << previousIds[i];
        }
    }
}

//==============================================================================
struct PreviousState
{
    const char* label;
    const char* fileName;
    PreviousValues values;
    const char* presetName;
    bool presetIsUser;
    bool presetModified;
    bool windowSizeSet;
    float windowWidth, windowHeight; // when set
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo (const PreviousState& state, std::ostream* os) { *os << state.label; }

class PreviousVersionState : public ::testing::TestWithParam<PreviousState>
{
protected:
    void SetUp() override { ASSERT_TRUE (readFixture (GetParam().fileName, blob)); }

    juce::MemoryBlock blob;
};

TEST_P (PreviousVersionState, LoadsToTheWrittenValuesAndPresetInformation)
{
    const auto& c = GetParam();
    BrevalonAudioProcessor processor;
    moveAwayFrom (processor, c.values);
    processor.setCurrentPreset ("Elsewhere", ! c.presetIsUser, ! c.presetModified);
    processor.setSavedWindowSize (900.0f, 600.0f);

    restore (processor, blob);

    expectValues (processor, c.values);
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String (c.presetName));
    EXPECT_EQ (processor.isCurrentPresetUser(), c.presetIsUser);
    EXPECT_EQ (processor.isCurrentPresetModified(), c.presetModified);
    EXPECT_EQ (processor.isSavedWindowSizeSet(), c.windowSizeSet);

    if (c.windowSizeSet)
    {
        EXPECT_FLOAT_EQ (processor.getSavedWindowWidth(), c.windowWidth);
        EXPECT_FLOAT_EQ (processor.getSavedWindowHeight(), c.windowHeight);
    }
}

// An old state means the sound it was saved with, which had no true-peak stage.
TEST_P (PreviousVersionState, TurnsTruePeakOffEvenWhenItWasOn)
{
    BrevalonAudioProcessor processor;
    ASSERT_TRUE (hasTruePeak (processor));
    setPlainValue (processor, truePeakId, 1.0f);

    restore (processor, blob);

    EXPECT_TRUE (truePeakIs (processor, 0.0f));
    expectValues (processor, GetParam().values);
}

// Saving an old project again keeps every value's text; the parameters added since are only
// appended, Off.
TEST_P (PreviousVersionState, ResavesAsWrittenApartFromNewParametersOff)
{
    BrevalonAudioProcessor processor;
    restore (processor, blob);

    auto resaved = textOf (blobOf (processor));
    for (const auto* added : { "truePeak", "delta", "levelMatch" })
    {
        const auto written = "<PARAM id=\"" + juce::String (added) + "\" value=\"0.0\"/>";
        EXPECT_TRUE (resaved.contains (written)) << added;
        resaved = resaved.replace (written, "");
    }
    EXPECT_EQ (resaved, textOf (blob));
}

TEST_P (PreviousVersionState, ResavedStateRoundTripsByteForByte)
{
    BrevalonAudioProcessor first;
    restore (first, blob);
    const auto resaved = blobOf (first);

    BrevalonAudioProcessor second;
    restore (second, resaved);

    EXPECT_EQ (blobOf (second), resaved);
}

INSTANTIATE_TEST_SUITE_P (
    Fixtures,
    PreviousVersionState,
    ::testing::Values (
        PreviousState { "EditedByHand", "state-edited.bin", editedValues, "Presets", false, true, false, 0.0f, 0.0f },
        PreviousState { "UserPresetModified", "state-user-preset-modified.bin", { 1.0f, 0.0f, -11.5f, 4.75f, -9.5f, 12.25f, -18.5f, 15.25f, 66.5f, 91.75f, 0.0f }, "Previous Version", true, true, true, 1000.0f, 700.0f },
        PreviousState { "FactoryPreset", "state-factory-preset.bin", { 1.0f, 2.0f, 4.0f, 28.0f, -1.5f, -5.0f, -6.75f, 80.0f, 22.0f, 42.0f, 1.0f }, "Snare Forward", false, false, false, 0.0f, 0.0f }),
    [] (const auto& info)
    { return std::string (info.param.label); });

TEST (TruePeakState, OnRoundTripsByteForByte)
{
    BrevalonAudioProcessor source;
    ASSERT_TRUE (hasTruePeak (source));
    setNonDefaults (source);
    setPlainValue (source, truePeakId, 1.0f);
    const auto blob = blobOf (source);

    BrevalonAudioProcessor target;
    restore (target, blob);

    EXPECT_TRUE (truePeakIs (target, 1.0f));
    EXPECT_EQ (blobOf (target), blob);
}

//==============================================================================
/** The presets folder holding the previous version's "Previous Version.xml", as its user left it. */
class PreviousVersionPreset : public PresetsFolderTest
{
protected:
    void SetUp() override
    {
        PresetsFolderTest::SetUp();
        ASSERT_TRUE (presetsFolder().createDirectory().wasOk());
        ASSERT_TRUE (previousVersionFile ("Previous Version.xml").copyFileTo (fileNamed ("Previous Version.xml")));
    }
};

// A user preset load keeps master as it is, whatever the file holds.
TEST_F (PreviousVersionPreset, LoadsToTheWrittenValuesKeepingMaster)
{
    moveAwayFrom (processor, editedValues);
    const auto master = processor.getPlainParameterValue (ParameterIds::master);

    ASSERT_TRUE (processor.loadUserPreset ("Previous Version")) << processor.getLastPresetError();

    expectValues (processor, editedValues, ParameterIds::master);
    EXPECT_EQ (processor.getPlainParameterValue (ParameterIds::master), master);
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Previous Version"));
    EXPECT_TRUE (processor.isCurrentPresetUser());
}

TEST_F (PreviousVersionPreset, TurnsTruePeakOffEvenWhenItWasOn)
{
    ASSERT_TRUE (hasTruePeak (processor));
    setPlainValue (processor, truePeakId, 1.0f);

    ASSERT_TRUE (processor.loadUserPreset ("Previous Version")) << processor.getLastPresetError();

    EXPECT_TRUE (truePeakIs (processor, 0.0f));
}

using TruePeakPreset = PresetsFolderTest;

TEST_F (TruePeakPreset, SavesAndLoadsBothSettings)
{
    ASSERT_TRUE (hasTruePeak (processor));

    for (const auto value : { 1.0f, 0.0f })
    {
        setPlainValue (processor, truePeakId, value);
        ASSERT_TRUE (processor.saveUserPreset ("True Peak")) << processor.getLastPresetError();
        setPlainValue (processor, truePeakId, 1.0f - value);

        ASSERT_TRUE (processor.loadUserPreset ("True Peak")) << processor.getLastPresetError();
        EXPECT_TRUE (truePeakIs (processor, value));
    }
}
} // namespace
