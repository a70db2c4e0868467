// brevalon-render's --preset-file: read with the plug-in's own preset reader, so it accepts and
// refuses exactly what a preset load in the plug-in does, and hostile files fail quickly.

#include "render/ParameterSettings.h"

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"

#include <gtest/gtest.h>

#include <future>

#include <sys/stat.h>

namespace
{
// Each table case writes XML into a temporary .xml file and loads it through
// ParameterSettings::loadPresetFile into a freshly built processor. Accepted files must set the
// shape parameter to 61. Refused ones must return an error with one of two fixed prefixes and
// leave the parameter tree's XML exactly as before. Every load must finish within two seconds, and
// a named pipe with no writer must be refused rather than waited on.
class RenderPresetFile : public ::testing::Test
{
protected:
    // Members are built in declaration order, so processor exists before settings is bound to it.
    juce::TemporaryFile file { ".xml" };
    BrevalonAudioProcessor processor;
    ParameterSettings settings { processor };

    // An ASSERT inside a helper only returns from write, so the test body carries on after a
    // failed write, with the failure already recorded.
    void write (const juce::String& text) { ASSERT_TRUE (file.getFile().replaceWithText (text)); }

    // The whole parameter tree is serialised, so a string comparison catches any change a refused
    // file made to any parameter.
    juce::String stateText() { return processor.getParameterTree().copyState().toXmlString(); }
};

struct PresetCase
{
    const char* label;
    juce::String content;
    bool accepted;
};

class RenderPresetFileCases : public RenderPresetFile, public ::testing::WithParamInterface<PresetCase>
{
};

TEST_P (RenderPresetFileCases, AcceptsAndRefusesAsThePluginDoes)
{
    write (GetParam().content);
    const auto before = stateText();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto error = settings.loadPresetFile (file.getFile());
    // The two-second bound catches loads that parse hostile input slowly, such as 100000 nested
    // elements or more than a mebibyte of trailing spaces.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);

    EXPECT_EQ (error.isEmpty(), GetParam().accepted) << error;

    if (GetParam().accepted)
    {
        EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 61.0f, 1.0e-4f);
    }
    else
    {
        // Either prefix is accepted, and nothing in the parameter state may differ from the
        // snapshot taken before the load.
        EXPECT_TRUE (error.startsWith ("cannot read preset file ") || error.startsWith ("preset file ")) << error;
        EXPECT_EQ (stateText(), before);
    }
}

// The mebibyte case pads a valid document with 1 << 20 (1048576) spaces, so only its size sets it
// apart from the Plain case.
INSTANTIATE_TEST_SUITE_P (
    Table,
    RenderPresetFileCases,
    ::testing::Values (
        PresetCase { "Plain", R"(<PARAMETERS><PARAM id="shape" value="61"/></PARAMETERS>)", true },
        PresetCase { "OtherChildWithText", R"(<PARAMETERS><MIDILEARN value="cc7"/><PARAM id="shape" value="61"/></PARAMETERS>)", true },
        PresetCase { "Truncated", R"(<PARAMETERS><PARAM id="shape" value="61"/>)", false },
        PresetCase { "CutInsideTheRootTag", R"(<PARAMETERS uiCurrentPresetName="x)", false },
        PresetCase { "RepeatedAttribute", R"(<PARAMETERS><PARAM id="shape" value="61" value="2"/></PARAMETERS>)", false },
        PresetCase { "InfiniteValue", R"(<PARAMETERS><PARAM id="shape" value="inf"/></PARAMETERS>)", false },
        PresetCase { "ProcessingInstructionLoop", R"(<PARAMETERS><?pi x?>text<PARAM id="shape" value="61"/></PARAMETERS>)", false },
        PresetCase { "DeepNesting", "<PARAMETERS>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</PARAMETERS>", false },
        PresetCase { "BeyondOneMebibyte", R"(<PARAMETERS><PARAM id="shape" value="61"/></PARAMETERS>)" + juce::String::repeatedString (" ", 1 << 20), false }),
    [] (const auto& info)
    { return std::string (info.param.label); });

TEST_F (RenderPresetFile, FifoIsRefusedWithoutWaiting)
{
    // A UUID in the name keeps concurrent runs from colliding on the pipe, which sits next to the
    // temporary file.
    const auto pipe = file.getFile().getSiblingFile ("brevalon-render-pipe-" + juce::Uuid().toString() + ".xml");
    // Mode 0600 creates a FIFO readable and writable by the owner only; if it cannot be made, the
    // test stops here.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Should the read block, a writer comes along after a while, so the test ends either way.
    auto unblock = std::async (std::launch::async, [pipe]
                               {
                                   // Three seconds is past the two-second limit, so a read that
                                   // blocked until this writer opened still fails the timing
                                   // check.
                                   juce::Thread::sleep (3000);
                                   juce::FileOutputStream writer (pipe); });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto error = settings.loadPresetFile (pipe);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0) << "the read waited for a writer";
    EXPECT_TRUE (error.startsWith ("cannot read preset file ")) << error;
    // Waiting first means the helper thread has opened and closed its writer before the pipe is
    // deleted.
    unblock.wait();
    pipe.deleteFile();
}
} // namespace
