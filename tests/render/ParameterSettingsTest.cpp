// Settings from the command line in each parameter's own units, preset files and factory presets,
// and the errors that say what is valid.

#include "render/ParameterSettings.h"

#include "core/BrevalonAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One assignment as typed, and either the parameter and plain value it must produce or, when id is
// nullptr, a fragment the error must contain.
struct AssignmentCase
{
    const char* assignment;
    const char* id; // parameter that must hold `plain` afterwards; nullptr when an error is expected
    // In the parameter's own units; for choices it is the index, e.g. mode=Hard gives 1,
    // oversampling=8x gives 3 and power=off gives 0.
    float plain;
    const char* errorContains;
};

class ParameterAssignments : public ::testing::TestWithParam<AssignmentCase>
{
};

TEST_P (ParameterAssignments, SetInOwnUnitsOrExplainWhatIsValid)
{
    const auto c = GetParam();
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    // Snapshot of the whole tree as XML, so a refusal is checked to leave every parameter
    // untouched, not only the one named.
    const auto before = processor.getParameterTree().copyState().toXmlString();

    const auto error = settings.applyAssignment (c.assignment);
    if (c.id != nullptr)
    {
        EXPECT_EQ (error, juce::String());
        // Compared in plain units, with a small tolerance for float rounding.
        EXPECT_NEAR (processor.getPlainParameterValue (c.id), c.plain, 1.0e-4f);
    }
    else
    {
        EXPECT_TRUE (error.contains (c.errorContains)) << error;
        EXPECT_EQ (processor.getParameterTree().copyState().toXmlString(), before) << "a refused value changed the settings";
    }
}

// Covers unit suffixes with and without spaces, choice names in either case and values at the
// range ends. It also covers refusals that must name the valid range, the valid choices or ids, or
// the expected id=value form.
INSTANTIATE_TEST_SUITE_P (Table,
                          ParameterAssignments,
                          ::testing::Values (AssignmentCase { "input=3", "input", 3.0f, nullptr },
                                             AssignmentCase { "input=-24", "input", -24.0f, nullptr },
                                             AssignmentCase { "ceiling=-1.5dB", "ceiling", -1.5f, nullptr },
                                             AssignmentCase { "output= -6 dB", "output", -6.0f, nullptr },
                                             AssignmentCase { "mix=40%", "mix", 40.0f, nullptr },
                                             AssignmentCase { "edge=-100", "edge", -100.0f, nullptr },
                                             AssignmentCase { "mode=Hard", "mode", 1.0f, nullptr },
                                             AssignmentCase { "mode=soft", "mode", 0.0f, nullptr },
                                             AssignmentCase { "oversampling=8x", "oversampling", 3.0f, nullptr },
                                             AssignmentCase { "oversampling=Off", "oversampling", 0.0f, nullptr },
                                             AssignmentCase { "power=off", "power", 0.0f, nullptr },
                                             AssignmentCase { "lowProtect=0", "lowProtect", 0.0f, nullptr },
                                             AssignmentCase { "input=24.5", nullptr, 0.0f, "-24 ... 24 dB" },
                                             AssignmentCase { "ceiling=1", nullptr, 0.0f, "-12 ... 0 dB" },
                                             AssignmentCase { "shape=abc", nullptr, 0.0f, "expects a number" },
                                             AssignmentCase { "shape=nan", nullptr, 0.0f, "expects a number" },
                                             AssignmentCase { "mix=50dB", nullptr, 0.0f, "expects a number" },
                                             AssignmentCase { "mode=Brutal", nullptr, 0.0f, "valid: Soft, Hard, Punch" },
                                             AssignmentCase { "oversampling=16x", nullptr, 0.0f, "valid: Off, 2x, 4x, 8x" },
                                             AssignmentCase { "power=maybe", nullptr, 0.0f, "valid: on, off" },
                                             AssignmentCase { "gain=3", nullptr, 0.0f, "valid: power, mode, input" },
                                             AssignmentCase { "input", nullptr, 0.0f, "id=value" },
                                             AssignmentCase { "input=", nullptr, 0.0f, "needs a value" }));

class PresetFiles : public ::testing::Test
{
protected:
    // The suffix gives the file an .xml name; the temporary file is removed when the fixture goes
    // away.
    juce::TemporaryFile file { ".xml" };

    // A failed write stops only this helper, since a gtest ASSERT returns from the enclosing void
    // function; the test itself carries on.
    void write (const juce::String& text) { ASSERT_TRUE (file.getFile().replaceWithText (text)); }
};

TEST_F (PresetFiles, AppliesValuesByIdAndKeepsMaster)
{
    // CRLF line endings, a master value and an id that is no parameter: the load must still
    // succeed and ignore the unknown id.
    write ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PARAMETERS>\r\n"
           "  <PARAM id=\"mode\" value=\"0.0\"/>\r\n  <PARAM id=\"input\" value=\"7.5\"/>\r\n"
           "  <PARAM id=\"master\" value=\"-9.0\"/>\r\n  <PARAM id=\"oversampling\" value=\"3.0\"/>\r\n"
           "  <PARAM id=\"notOurs\" value=\"1.0\"/>\r\n</PARAMETERS>\r\n");
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    // Master is set to 2 first, so the file's -9 can be seen not to apply.
    ASSERT_EQ (settings.applyAssignment ("master=2"), juce::String());

    EXPECT_EQ (settings.loadPresetFile (file.getFile()), juce::String());
    EXPECT_EQ (processor.getModeIndex(), 0);
    EXPECT_NEAR (processor.getPlainParameterValue ("input"), 7.5f, 1.0e-4f);
    EXPECT_EQ (processor.getOversamplingIndex(), 3);
    EXPECT_NEAR (processor.getPlainParameterValue ("master"), 2.0f, 1.0e-4f);
    // The test never sets output, so -4 is what a new processor holds.
    EXPECT_NEAR (processor.getPlainParameterValue ("output"), -4.0f, 1.0e-4f) << "a parameter the file leaves out keeps its value";
}

TEST_F (PresetFiles, BadFilesAreRefusedWithoutChangingAnything)
{
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    const auto before = processor.getParameterTree().copyState().toXmlString();

    // Three refusals in turn: XML cut off mid-tag, a document with the wrong root, and a file that
    // does not exist.
    write ("<PARAMETERS><PARAM id=\"input\" value=\"3\"");
    EXPECT_TRUE (settings.loadPresetFile (file.getFile()).contains ("not an XML document"));
    write ("<SOMETHING><ITEM id=\"input\" value=\"3\"/></SOMETHING>");
    EXPECT_TRUE (settings.loadPresetFile (file.getFile()).contains ("holds no Brevalon parameters"));
    EXPECT_TRUE (settings.loadPresetFile (file.getFile().getSiblingFile ("missing-preset.xml")).contains ("no preset file"));
    // One snapshot after all three shows that none of them changed a parameter.
    EXPECT_EQ (processor.getParameterTree().copyState().toXmlString(), before);
}

TEST (FactoryPresets, UnknownNamesListTheValidOnes)
{
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    // The error must start with the name given and list every factory preset name.
    const auto error = settings.loadFactoryPreset ("No Such Preset");
    EXPECT_TRUE (error.startsWith ("unknown factory preset 'No Such Preset'")) << error;
    for (const auto& name : processor.getFactoryPresetNames())
        EXPECT_TRUE (error.contains (name)) << name;

    // Every listed name must load, so the list and the loader agree.
    for (const auto& name : processor.getFactoryPresetNames())
        EXPECT_EQ (settings.loadFactoryPreset (name), juce::String()) << name;
}
} // namespace
