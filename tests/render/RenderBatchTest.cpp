// Several inputs in one run: each rendered despite a bad one, and the status, table and JSON that
// say which failed.

#include "render/RenderBatch.h"
#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace RenderTest;

// The folder holds two readable tones, a text file named b.wav and a non-WAV file. Giving the
// folder, or the three files by name, must behave alike.
TEST_F (RenderJobFiles, SeveralInputsRenderDespiteABadOneAndTheStatusSaysSo)
{
    const auto inputs = folder.getChildFile ("in");
    ASSERT_TRUE (inputs.createDirectory());
    const auto tone = sine (2, 110.0, 0.9, 0.0, 1.0);
    writeWav ("in/a.wav", tone, 48000.0, 24);
    writeWav ("in/c.wav", tone, 48000.0, 32);
    ASSERT_TRUE (inputs.getChildFile ("b.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (inputs.getChildFile ("notes.txt").replaceWithText ("not an input"));

    for (const auto& args : { juce::StringArray { "in", "-o", "out/", "--target-lufs", "-12" },
                              juce::StringArray { "in/a.wav", "in/b.wav", "in/c.wav", "-o", "out/", "--target-lufs", "-12" } })
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        // Clears the previous pass's outputs, so the file list below belongs to this pass alone.
        folder.getChildFile ("out").deleteRecursively();
        RenderOptions options;
        ASSERT_EQ (RenderOptions::parse (args, folder, options), juce::String());
        RenderBatch batch (options, folder);
        EXPECT_TRUE (batch.isBatch());
        juce::StringArray failures;
        batch.run ([&] (const juce::String& message)
                   { failures.add (message); });

        // notes.txt is not counted when the folder is given, and b.wav still gets an outcome of
        // its own.
        ASSERT_EQ (batch.getOutcomes().size(), 3u);
        // A single failed input is enough to make the whole run's status failed.
        EXPECT_EQ (batch.exitStatus(), RenderBatch::statusFailed);
        ASSERT_EQ (failures.size(), 1);
        EXPECT_TRUE (failures[0].startsWith ("in/b.wav: cannot read")) << failures[0];
        // Outputs take the input's name plus -brevalon; the unreadable b.wav leaves none.
        EXPECT_EQ (filesInFolder (folder.getChildFile ("out")), juce::StringArray ({ "a-brevalon.wav", "c-brevalon.wav" }));

        const auto table = batch.summaryTable();
        EXPECT_TRUE (table.contains ("FAILED: cannot read")) << table;
        EXPECT_TRUE (table.contains ("2 of 3 rendered, 1 failed")) << table;
        const auto json = juce::JSON::parse (batch.toJson());
        // In both passes the inputs are listed a, b, c, so index 1 is b.wav.
        ASSERT_EQ (json["renders"].size(), 3);
        EXPECT_EQ (static_cast<int> (json["failed"]), 1);
        EXPECT_TRUE (json["renders"][1]["error"].toString().contains ("cannot read"));
        for (int i : { 0, 2 })
        {
            EXPECT_TRUE (json["renders"][i]["error"].isVoid());
            // Each readable file is driven to the -12 LUFS target within 0.1 LU.
            EXPECT_NEAR (static_cast<double> (json["renders"][i]["outputLevels"]["integratedLufs"]), -12.0, 0.1);
        }
    }
}

TEST_F (RenderJobFiles, SeveralInputsThatAllRenderExitCleanly)
{
    writeWav ("a.wav", sine (1, 110.0, 0.5, 0.0, 0.5), 48000.0, 24);
    writeWav ("b.wav", sine (2, 220.0, 0.5, 0.0, 0.5), 48000.0, 24);
    RenderOptions options;
    // Without -o the outputs go beside their inputs, and --delta given a folder gets one delta
    // file per input.
    ASSERT_EQ (RenderOptions::parse ({ "a.wav", "b.wav", "--delta", "deltas/", "--no-tail" }, folder, options), juce::String());
    RenderBatch batch (options, folder);
    // Any failure message fails the test.
    batch.run ([] (const juce::String& message)
               { FAIL() << message; });
    EXPECT_EQ (batch.exitStatus(), 0);
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "a-brevalon.wav", "a.wav", "b-brevalon.wav", "b.wav" }));
    EXPECT_EQ (filesInFolder (folder.getChildFile ("deltas")), juce::StringArray ({ "a-brevalon-delta.wav", "b-brevalon-delta.wav" }));
}
} // namespace
