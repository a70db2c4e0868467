/*
 * Tests the processor's host-facing behaviour: it accepts only matching mono or stereo bus
 * layouts, starts with one stereo input bus and one stereo output bus, returns fixed host answers
 * and ignores program calls. It also tests preset-modified tracking, which each non-monitoring
 * parameter move sets, a scoped suppression holds off, and a move from another thread still sets.
 * Each test builds its own processor, so no state carries from one case to the next.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using Set = juce::AudioChannelSet;

// One row of the layout table; label becomes the test's name suffix and accepted is what
// checkBusesLayoutSupported must return.
struct LayoutCase
{
    const char* label;
    Set input, output;
    bool accepted;
};

class BusLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (BusLayoutTest, OnlyMatchingMonoOrStereo)
{
    const auto& c = GetParam();
    BrevalonAudioProcessor processor;
    // Exactly one input and one output bus, matching the single bus each way that the default-bus
    // test checks.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input);
    layout.outputBuses.add (c.output);
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
}

// The name generator turns each label into the test suffix, so labels must be unique and use only
// letters, digits or underscores for gtest to accept them.
INSTANTIATE_TEST_SUITE_P (
    Layouts,
    BusLayoutTest,
    ::testing::Values (LayoutCase { "MonoMono", Set::mono(), Set::mono(), true },
                       LayoutCase { "StereoStereo", Set::stereo(), Set::stereo(), true },
                       LayoutCase { "MonoStereo", Set::mono(), Set::stereo(), false },
                       LayoutCase { "StereoMono", Set::stereo(), Set::mono(), false },
                       LayoutCase { "LcrLcr", Set::createLCR(), Set::createLCR(), false },
                       LayoutCase { "QuadQuad", Set::quadraphonic(), Set::quadraphonic(), false },
                       LayoutCase { "SurroundStereo", Set::create5point1(), Set::stereo(), false },
                       LayoutCase { "DisabledInput", Set::disabled(), Set::stereo(), false }),
    [] (const auto& info)
    { return std::string (info.param.label); });

TEST (ProcessorCore, BusesAreNamedAndStereoByDefault)
{
    BrevalonAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (processor.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
}

TEST (ProcessorCore, HostFacingAnswers)
{
    BrevalonAudioProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("Brevalon"));
    // Compared exactly with the clipper chain's own constant, so the reported tail follows any
    // change to it.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), ClipperChain::tailSeconds);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (ProcessorCore, ProgramCallsAreInert)
{
    BrevalonAudioProcessor processor;
    juce::MemoryBlock before;
    // Saved state taken before the program calls so the final comparison proves they changed no
    // stored parameter.
    processor.getStateInformation (before);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String ("Brevalon"));

    // Index 3 is past the single program, and the rename targets the only one; both must leave
    // everything as it was.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String ("Brevalon"));
    EXPECT_FALSE (processor.isCurrentPresetModified());

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (before, after);
}

//==============================================================================
class ModifiedTrackingTest : public ::testing::TestWithParam<const char*>
{
protected:
    BrevalonAudioProcessor processor;

    // Sends the parameter to the far end of its normalised range: above 0.5 goes to 0, anything
    // else (0.5 included) to 1, so the value always changes whatever its default.
    void nudge (const char* id)
    {
        // The id must exist in the tree; an unknown id would give a null pointer here.
        auto* param = processor.getParameterTree().getParameter (id);
        param->setValueNotifyingHost (param->getValue() > 0.5f ? 0.0f : 1.0f);
    }
};

TEST_P (ModifiedTrackingTest, AnyParameterMoveMarksModified)
{
    EXPECT_FALSE (processor.isCurrentPresetModified());
    // The display name gains " *" once the preset is marked modified, as the next test shows.
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Presets"));
    nudge (GetParam());
    EXPECT_TRUE (processor.isCurrentPresetModified());
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Presets *"));
}

TEST_P (ModifiedTrackingTest, SuppressedMovesDoNotMark)
{
    {
        // The suppression lasts only for this scope, and the check after the brace shows the inner
        // move is not marked late when it ends.
        BrevalonAudioProcessor::ScopedModifiedTrackingSuppression suppression (processor);
        nudge (GetParam());
    }
    EXPECT_FALSE (processor.isCurrentPresetModified());
}

// Every parameter of the sound; the listening choices leave the preset unmodified (their own test).
std::vector<const char*> soundParameterIds()
{
    std::vector<const char*> ids;
    // Monitoring entries are skipped, so only parameters that shape the sound are tested here.
    for (const auto& spec : parameterTable)
        if (! spec.monitoring)
            ids.push_back (spec.id);
    return ids;
}

// The id list is built once at registration and each id becomes a test name, so ids must be valid
// gtest names.
INSTANTIATE_TEST_SUITE_P (EveryParameter,
                          ModifiedTrackingTest,
                          ::testing::ValuesIn (soundParameterIds()),
                          [] (const auto& info)
                          { return std::string (info.param); });

TEST (ProcessorCore, MoveFromAnotherThreadMarksModified)
{
    BrevalonAudioProcessor processor;
    auto* param = processor.getParameterTree().getParameter ("shape");
    // An automation-style move from a thread other than the test's; joining before the check
    // ensures the write has finished.
    std::thread automation ([param]
                            { param->setValueNotifyingHost (0.9f); });
    automation.join();
    EXPECT_TRUE (processor.isCurrentPresetModified());
}
} // namespace
