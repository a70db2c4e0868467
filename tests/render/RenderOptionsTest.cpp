// The render tool's command line: what parses, one-line errors for what does not, and the output
// names that follow the input.

#include "render/RenderOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Checks RenderOptions::parse against a table: each case feeds an argument list and expects either
// an empty error string or a one-line error containing a given fragment. A second test parses
// several command lines in turn into one RenderOptions object. After each parse it checks the
// output, plot and delta paths resolved against a base folder. These include the default names
// taken from the input's stem and the names placed inside folder targets.
struct CommandLineCase
{
    std::vector<const char*> args;
    const char* errorContains; // nullptr: must parse
};

// The fixture is empty and only carries the CommandLineCase parameter, so ParseOrFailWithOneLine
// runs once for each row given to INSTANTIATE_TEST_SUITE_P.
class CommandLines : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P (CommandLines, ParseOrFailWithOneLine)
{
    const auto c = GetParam();
    // parse takes a juce::StringArray, so the const char* list is copied into one; the first table
    // row, an empty list, must parse without error.
    juce::StringArray args;
    for (auto* a : c.args)
        args.add (a);
    RenderOptions options;
    // Only the returned string is checked here; the parsed fields in options are not inspected by
    // this test.
    const auto error = RenderOptions::parse (args, juce::File ("/tmp"), options);
    if (c.errorContains == nullptr)
        EXPECT_EQ (error, juce::String());
    else
    {
        // Streaming the error prints the actual message when the expected fragment is missing from
        // it.
        EXPECT_TRUE (error.contains (c.errorContains)) << error;
        // A message must be a single line: a newline anywhere fails the case even when the
        // fragment matches.
        EXPECT_FALSE (error.containsChar ('\n'));
    }
}

// Rows come in contrasting pairs: with two inputs, "-o out/" parses because the trailing slash
// names a folder, while "-o out.wav" fails. Range rows reject both a value outside the range ("3"
// against -60 to 0 LUFS) and text that is not a plain number ("-1dB", "12x").
INSTANTIATE_TEST_SUITE_P (Table,
                          CommandLines,
                          ::testing::Values (CommandLineCase { {}, nullptr },
                                             CommandLineCase { { "in.wav", "-o", "out.wav", "--format", "24", "--set", "mode=Hard", "--plot", "p.png", "--json" }, nullptr },
                                             CommandLineCase { { "--preset", "Loud Mix Bus", "--plugin", "x.vst3" }, nullptr },
                                             CommandLineCase { { "--format", "16" }, "valid: float, 24" },
                                             CommandLineCase { { "--set" }, "needs a value" },
                                             CommandLineCase { { "a.wav", "b.wav", "-o", "out/" }, nullptr },
                                             CommandLineCase { { "a.wav", "b.wav", "-o", "out.wav" }, "-o names a folder" },
                                             CommandLineCase { { "a.wav", "b.wav", "--plot", "p.png" }, "--plot names a folder" },
                                             CommandLineCase { { "a.wav", "b.wav", "--delta", "d.wav" }, "--delta names a folder" },
                                             CommandLineCase { { "a.wav", "a.wav" }, "given twice" },
                                             CommandLineCase { { "--target-lufs", "-14", "--max-true-peak", "-1", "--delta", "d.wav", "--no-tail" }, nullptr },
                                             CommandLineCase { { "--target-lufs", "loud" }, "from -60 to 0 LUFS" },
                                             CommandLineCase { { "--target-lufs", "3" }, "from -60 to 0 LUFS" },
                                             CommandLineCase { { "--max-true-peak", "-1dB" }, "from -30 to 6 dBTP" },
                                             CommandLineCase { { "--delta", "d.mp3" }, "--delta writes WAV" },
                                             CommandLineCase { { "-o", "same.wav", "--delta", "same.wav" }, "the same file" },
                                             CommandLineCase { { "--demo", "chords" }, nullptr },
                                             CommandLineCase { { "--demo", "piano" }, "valid: drums, chords" },
                                             CommandLineCase { { "--frobnicate" }, "unknown option" },
                                             CommandLineCase { { "-o", "out.flac" }, "name it .wav" },
                                             CommandLineCase { { "--plot", "p.jpg" }, "name it .png" },
                                             CommandLineCase { { "--preset", "A", "--preset-file", "b.xml" }, "either --preset or --preset-file" },
                                             CommandLineCase { { "--block-size", "8" }, "16 to 65536" },
                                             CommandLineCase { { "--block-size", "12x" }, "16 to 65536" }));

// One options object is reused across four parses, so each set of expectations assumes the new
// parse's values replace those of the previous one.
TEST (RenderOptionsDefaults, OutputNamesFollowTheInput)
{
    RenderOptions options;
    // The input is relative, so it resolves under /data; the default output keeps the input's
    // folder and stem "mix", adds the tool's suffix and ends in .wav.
    ASSERT_EQ (RenderOptions::parse ({ "music/mix.aiff" }, juce::File ("/data"), options), juce::String());
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/music/mix-brevalon.wav"));
    // Without --format the samples are written as 32-bit float, and without --no-tail the tail is
    // kept.
    EXPECT_EQ (options.format, RenderOptions::SampleFormat::float32);
    EXPECT_TRUE (options.tail);

    // With no input at all, the output takes the demo name in the base folder.
    ASSERT_EQ (RenderOptions::parse ({}, juce::File ("/data"), options), juce::String());
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/brevalon-demo.wav"));

    // A folder for the results: each input's own names inside it.
    ASSERT_EQ (RenderOptions::parse ({ "music/mix.aiff", "-o", "out/", "--plot", "pics/", "--delta", "deltas/" }, juce::File ("/data"), options), juce::String());
    // Trailing slashes make each option a folder, and each file inside it takes the input's stem:
    // the output ends in .wav, the plot in .png, and the delta adds "-delta" before .wav.
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/out/mix-brevalon.wav"));
    EXPECT_EQ (options.resolvedPlot().getFullPathName(), juce::String ("/data/pics/mix-brevalon.png"));
    EXPECT_EQ (options.resolvedDelta().getFullPathName(), juce::String ("/data/deltas/mix-brevalon-delta.wav"));

    // A demo kind is appended to the demo output name, while an explicit --delta file is used as
    // given, resolved against the base folder.
    ASSERT_EQ (RenderOptions::parse ({ "--demo", "chords", "--delta", "d.wav" }, juce::File ("/data"), options), juce::String());
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/brevalon-demo-chords.wav"));
    EXPECT_EQ (options.resolvedDelta().getFullPathName(), juce::String ("/data/d.wav"));
}
} // namespace
