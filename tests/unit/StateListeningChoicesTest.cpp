/*
 * Runs every case twice through a parameterised fixture on a presets folder: once for delta and
 * once for levelMatch. Each case gets the parameter's id through specOf and reads its plain value
 * from the fixture's processor. Between them, the cases check the default, the project-state round
 * trip, saving and loading a user preset, a preset file edited by hand, every factory preset, and
 * the preset's modified flag.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "state/FactoryPresets.h"
#include "support/ParameterTestSupport.h"
#include "support/StateTestSupport.h"

#include <gtest/gtest.h>

// Delta and level match are listening choices: the host's project keeps them, presets neither
// store nor change them, and moving them leaves the preset unmodified.

namespace
{
using namespace StateTestSupport;

// Wraps the Parameter so that gtest can print it through PrintTo and name each case by the
// parameter's id.
struct ListeningChoice
{
    Parameter parameter;
};

void PrintTo (const ListeningChoice& choice, std::ostream* os) { *os << specOf (choice.parameter).id; }

class ListeningChoiceState : public PresetsFolderTest,
                             public ::testing::WithParamInterface<ListeningChoice>
{
protected:
    const char* id() const { return specOf (GetParam().parameter).id; }
    float valueIn (BrevalonAudioProcessor& p) const { return p.getPlainParameterValue (id()); }
};

TEST_P (ListeningChoiceState, IsAMonitoringParameterOffByDefault)
{
    EXPECT_TRUE (isMonitoring (GetParam().parameter));
    EXPECT_EQ (valueIn (processor), 0.0f);
}

TEST_P (ListeningChoiceState, ProjectStateKeepsItByteForByte)
{
    setNonDefaults (processor);
    setPlainValue (processor, id(), 1.0f);
    const auto blob = blobOf (processor);

    BrevalonAudioProcessor restored;
    restore (restored, blob);

    EXPECT_EQ (valueIn (restored), 1.0f);
    EXPECT_EQ (blobOf (restored), blob);
}

TEST_P (ListeningChoiceState, UserPresetNeitherStoresNorChangesIt)
{
    setPlainValue (processor, id(), 1.0f);
    ASSERT_TRUE (processor.saveUserPreset ("Listening")) << processor.getLastPresetError();
    // The saved file must not contain the id in quotes, so no attribute in it carries this
    // parameter.
    EXPECT_FALSE (fileNamed ("Listening.xml").loadFileAsString().contains ("\"" + juce::String (id()) + "\""));

    // The load is tried with the choice at both 0 and 1. A load that reset the choice or forced it
    // on would fail one of the two.
    for (const auto current : { 0.0f, 1.0f })
    {
        setPlainValue (processor, id(), current);
        ASSERT_TRUE (processor.loadUserPreset ("Listening")) << processor.getLastPresetError();
        EXPECT_EQ (valueIn (processor), current);
    }
}

// A preset file edited by hand to hold the choice still leaves it as it is.
TEST_P (ListeningChoiceState, UserPresetFileThatHoldsItDoesNotChangeIt)
{
    // The file also sets input to 3, so the checks below can show that the file was applied while
    // the choice stayed at its default of 0.
    writeFile ("Edited.xml", "<PARAMETERS><PARAM id=\"input\" value=\"3.0\"/><PARAM id=\"" + juce::String (id()) + "\" value=\"1.0\"/></PARAMETERS>");

    ASSERT_TRUE (processor.loadUserPreset ("Edited")) << processor.getLastPresetError();

    EXPECT_EQ (valueIn (processor), 0.0f);
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::input), 3.0f, 1.0e-4f);
}

TEST_P (ListeningChoiceState, FactoryPresetLeavesIt)
{
    setPlainValue (processor, id(), 1.0f);

    // The choice is checked after each factory preset in turn, so any single preset that moves it
    // fails by name.
    for (const auto& name : FactoryPresets::getNames())
    {
        processor.loadFactoryPreset (name);
        EXPECT_EQ (valueIn (processor), 1.0f) << name;
    }
}

TEST_P (ListeningChoiceState, MovingItLeavesThePresetUnmodified)
{
    // The first factory preset gives an unmodified starting point. The later edit to input shows
    // that the modified flag still reacts to ordinary parameters.
    processor.loadFactoryPreset (FactoryPresets::getNames()[0]);
    ASSERT_FALSE (processor.isCurrentPresetModified());

    setPlainValue (processor, id(), 1.0f);
    EXPECT_FALSE (processor.isCurrentPresetModified());

    setPlainValue (processor, ParameterIds::input, 5.0f);
    EXPECT_TRUE (processor.isCurrentPresetModified());
}

INSTANTIATE_TEST_SUITE_P (Choices,
                          ListeningChoiceState,
                          ::testing::Values (ListeningChoice { Parameter::delta }, ListeningChoice { Parameter::levelMatch }),
                          [] (const auto& info)
                          { return std::string (specOf (info.param.parameter).id); });
} // namespace
