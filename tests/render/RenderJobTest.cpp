// Whole renders of one input as the command line starts them: errors that leave no files behind,
// rate, channels and the tail, the delta, WAV headers and loudness targets.

#include "render/DemoSignal.h"
#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <ostream>

namespace
{
using namespace RenderTest;

// Each case must fail with one line and leave the folder exactly as it was: no output, delta, plot
// or partial file.
TEST_F (RenderJobFiles, BadInputsFailWithOneLineAndLeaveNothingBehind)
{
    ASSERT_TRUE (folder.getChildFile ("junk.wav").replaceWithText ("RIFF but not really"));
    juce::AudioBuffer<float> threeChannels (3, 1000);
    threeChannels.clear();
    writeWav ("surround.wav", threeChannels, 48000.0, 24);
    juce::AudioBuffer<float> empty (2, 0);
    writeWav ("empty.wav", empty, 48000.0, 24);
    // Names of the prepared files, compared after every case.
    const auto before = filesInFolder();

    struct Case
    {
        juce::StringArray args;
        const char* errorContains;
    };
    // Cases without an input file render the demo signal. Their refusals come from options,
    // presets, the plug-in, output paths or an unreachable target, not from reading input.
    const Case cases[] = { { { "junk.wav", "-o", "out.wav" }, "not a WAV or AIFF" },
                           { { "missing.wav", "-o", "out.wav" }, "no input file" },
                           { { "surround.wav", "-o", "out.wav" }, "only mono and stereo" },
                           { { "empty.wav", "-o", "out.wav" }, "holds no audio" },
                           { { "-o", "out.wav", "--set", "input=99" }, "-24 ... 24 dB" },
                           { { "-o", "out.wav", "--preset", "Nope" }, "unknown factory preset" },
                           { { "-o", "out.wav", "--preset-file", "none.xml" }, "no preset file" },
                           { { "-o", "out.wav", "--plugin", "nowhere.vst3" }, "no plug-in bundle" },
                           { { "-o", "nofolder/out.wav" }, "no such folder" },
                           { { "-o", "out.wav", "--delta", "nofolder/d.wav" }, "no such folder" },
                           { { "junk.wav", "-o", "junk.wav" }, "overwrite the input" },
                           { { "junk.wav", "-o", "out.wav", "--delta", "junk.wav" }, "overwrite the input" },
                           // Out of reach: the loudest the demo gets under a -12 dB ceiling, and
                           // quieter than the lowest input gain can make it.
                           { { "-o", "out.wav", "--delta", "d.wav", "--target-lufs", "-3", "--set", "ceiling=-12" }, "raise the ceiling, output or master" },
                           { { "-o", "out.wav", "--target-lufs", "-60" }, "lower output or master" } };

    for (const auto& c : cases)
    {
        RenderReport report;
        const auto error = run (c.args, report);
        EXPECT_TRUE (error.contains (c.errorContains)) << c.args.joinIntoString (" ") << " -> " << error;
        EXPECT_FALSE (error.containsChar ('\n'));
        EXPECT_EQ (filesInFolder(), before) << c.args.joinIntoString (" ");
    }
}

TEST_F (RenderJobFiles, MonoAndStereoFilesKeepRateAndChannelsAndGainTheTail)
{
    // Once as mono and once as stereo; the channel count must come through unchanged.
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        // Written at 44.1 kHz to check that the file's own rate is kept.
        const auto input = sine (channels, 220.0, 0.5, 0.0, 1.3, 44100.0);
        writeWav ("in.wav", input, 44100.0, 24);

        RenderReport report;
        ASSERT_EQ (run ({ "in.wav", "-o", "out.wav", "--format", "24", "--plot", "out.png" }, report), juce::String());

        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (folder.getChildFile ("out.wav")), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (static_cast<int> (reader->numChannels), channels);
        EXPECT_GT (report.tailSamples, 0);
        // With the tail on by default, the file is the input's length plus the tail, while
        // report.lengthInSamples stays the input's length.
        EXPECT_EQ (reader->lengthInSamples, input.getNumSamples() + report.tailSamples);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_TRUE (folder.getChildFile ("out.png").existsAsFile());
        EXPECT_EQ (report.lengthInSamples, input.getNumSamples());
        EXPECT_TRUE (report.toText().contains ("appended after the input"));

        // The report's input figures are those of the file itself.
        const auto expected = measure (input, 44100.0);
        // Input figures measured by the test's own meter on the same buffer must match the
        // report's within 0.01.
        EXPECT_NEAR (report.in.samplePeakDb, expected.samplePeakDb, 0.01);
        EXPECT_NEAR (report.in.integratedLufs, expected.integratedLufs, 0.01);
        // The same names serve both passes, as the second run overwrites the first run's files.
        EXPECT_EQ (filesInFolder(), juce::StringArray ({ "in.wav", "out.png", "out.wav" }));
    }
}

TEST_F (RenderJobFiles, TheTailIsWhatTheProcessorPlaysAfterTheInput)
{
    // The appended tail must be exactly what the processor gives when the input is followed by
    // silence, and --no-tail must give back the input's length.
    RenderReport withTail;
    // No input file, so the demo signal is rendered with 8x oversampling and Hard mode, and the
    // tail is appended.
    ASSERT_EQ (run ({ "-o", "tail.wav", "--set", "oversampling=8x", "--set", "mode=Hard" }, withTail), juce::String());
    const auto tail = withTail.tailSamples;
    ASSERT_GT (tail, 0);

    const auto demo = DemoSignal::create();
    // The demo followed by exactly tail samples of silence, rendered without a tail, must match
    // the first render in length and, sample for sample, in content.
    juce::AudioBuffer<float> padded (2, demo.getNumSamples() + static_cast<int> (tail));
    padded.clear();
    for (int ch = 0; ch < 2; ++ch)
        padded.copyFrom (ch, 0, demo, ch, 0, demo.getNumSamples());
    writeWav ("padded.wav", padded, DemoSignal::sampleRate, 32);
    RenderReport noTail;
    ASSERT_EQ (run ({ "padded.wav", "-o", "padded-out.wav", "--no-tail", "--set", "oversampling=8x", "--set", "mode=Hard" }, noTail), juce::String());
    EXPECT_EQ (noTail.tailSamples, 0);
    EXPECT_TRUE (noTail.toText().contains ("--no-tail"));

    const auto rendered = readAudio (folder.getChildFile ("tail.wav"));
    const auto reference = readAudio (folder.getChildFile ("padded-out.wav"));
    ASSERT_EQ (rendered.getNumSamples(), demo.getNumSamples() + tail);
    ASSERT_EQ (reference.getNumSamples(), rendered.getNumSamples());
    // Exactly zero: the tail must come out bit for bit as the processor plays silence after the
    // input.
    EXPECT_EQ (largestDifference (rendered, reference, rendered.getNumSamples()), 0.0f);
    // The tail is not silence: the filters still ring after the input's last sample.
    EXPECT_GT (rendered.getMagnitude (demo.getNumSamples(), static_cast<int> (tail)), 0.0f);
}

// No --format is given here, so the output is float. For a non-PCM WAV the fmt chunk carries the
// 2-byte extension size, making it 18 bytes, and a fact chunk is required.
TEST_F (RenderJobFiles, FloatOutputCarriesTheExtendedHeader)
{
    RenderReport report;
    ASSERT_EQ (run ({ "-o", "out.wav", "--delta", "delta.wav" }, report), juce::String());
    for (const auto* name : { "out.wav", "delta.wav" })
    {
        auto chunks = wavChunks (folder.getChildFile (name));
        ASSERT_EQ (chunks.count ("fmt "), 1u) << name;
        EXPECT_EQ (chunks["fmt "].getSize(), 18u) << name;
        ASSERT_EQ (chunks.count ("fact"), 1u) << name;
        // The fact chunk's first little-endian 32-bit field is the number of sample frames, which
        // must equal the input plus the tail.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (chunks["fact"].getData()), static_cast<juce::uint32> (report.outputLengthInSamples())) << name;
    }
}

TEST_F (RenderJobFiles, DeltaSumsBackToTheOutput)
{
    // 8x oversampling: a latency to align, and the delta must still add up sample by sample.
    for (const char* channels : { "mono", "stereo" })
    {
        SCOPED_TRACE (channels);
        auto input = DemoSignal::create (DemoSignal::Kind::chords);
        // setSize with keepExisting true drops the second channel but keeps the first channel's
        // samples.
        if (juce::String (channels) == "mono")
            input.setSize (1, input.getNumSamples(), true);
        writeWav ("in.wav", input, DemoSignal::sampleRate, 32);

        RenderReport report;
        // Input at +9 dB drives the clipper hard, so the delta has something to hold; 8x
        // oversampling adds a latency the render must compensate.
        ASSERT_EQ (run ({ "in.wav", "-o", "out.wav", "--delta", "delta.wav", "--set", "oversampling=8x", "--set", "input=9" }, report), juce::String());
        EXPECT_GT (report.latencySamples, 0);
        // The report gives the delta's full path, resolved against the folder.
        EXPECT_EQ (report.deltaPath, folder.getChildFile ("delta.wav").getFullPathName());

        const auto output = readAudio (folder.getChildFile ("out.wav"));
        const auto delta = readAudio (folder.getChildFile ("delta.wav"));
        ASSERT_EQ (delta.getNumChannels(), input.getNumChannels());
        ASSERT_EQ (delta.getNumSamples(), output.getNumSamples());
        float worst = 0.0f, removed = 0.0f;
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // Past the input's end, in the tail, the dry signal is zero, so there the delta
                // must equal the output.
                const float dry = i < input.getNumSamples() ? input.getSample (ch, i) : 0.0f;
                // Dry plus delta must rebuild the output: e.g. dry 0.6 and output 0.5 need a delta
                // of -0.1.
                worst = std::max (worst, std::abs (dry + delta.getSample (ch, i) - output.getSample (ch, i)));
                removed = std::max (removed, std::abs (delta.getSample (ch, i)));
            }
        EXPECT_LT (worst, 1.0e-6f);
        EXPECT_GT (removed, 0.05f) << "at +9 dB into the clipper the delta must hold what was removed";
    }
}

// One loudness-target run: a demo signal, the LUFS to reach and an optional extra setting.
struct TargetCase
{
    DemoSignal::Kind signal;
    double target;
    const char* settings; // extra --set, or empty
};

// Names each case in gtest output by signal, target and setting.
std::ostream& operator<< (std::ostream& os, const TargetCase& c) { return os << DemoSignal::nameOf (c.signal) << " " << c.target << " " << c.settings; }

class LoudnessTargets : public RenderJobFiles, public ::testing::WithParamInterface<TargetCase>
{
};

// The searched render must land within 0.1 LU of the target, and its file must match a plain
// render at the gain found.
TEST_P (LoudnessTargets, ReachedWithinATenthInAtMostEightRenders)
{
    const auto c = GetParam();
    juce::StringArray args { "--demo", DemoSignal::nameOf (c.signal), "-o", "target.wav", "--target-lufs", juce::String (c.target), "--plot", "target.png" };
    if (juce::String (c.settings).isNotEmpty())
        args.addArray ({ "--set", c.settings });
    RenderReport report;
    ASSERT_EQ (run (args, report), juce::String());
    ASSERT_TRUE (report.target.has_value());
    // Each probed gain costs one render; eight is the bound this test allows.
    EXPECT_LE (report.target->renders, 8);
    EXPECT_LE (std::abs (report.out.integratedLufs - c.target), 0.1);
    // Prints the result for information only; it checks nothing.
    std::cout << "[ target   ] " << DemoSignal::nameOf (c.signal) << " " << c.target << " LUFS " << c.settings << ": " << report.out.integratedLufs
              << " LUFS at input " << report.target->inputGainDb << " dB in " << report.target->renders << " renders\n";

    // The file holds what the report says, and is exactly the render a user gets by setting the
    // gain found by hand: the search's renders leave nothing behind in the processor.
    const auto written = readAudio (folder.getChildFile ("target.wav"));
    // Measuring the written file again must agree with the report's output figure.
    EXPECT_NEAR (measure (written).integratedLufs, report.out.integratedLufs, 0.01);
    RenderReport byHand;
    // When the case has no extra setting, power=on fills the --set slot. The gain is written with
    // two decimals, the grid the search works on, so this run sets the very gain the search chose.
    ASSERT_EQ (run ({ "--demo", DemoSignal::nameOf (c.signal), "-o", "by-hand.wav", "--set", c.settings[0] != 0 ? juce::String (c.settings) : juce::String ("power=on"), "--set", "input=" + juce::String (report.target->inputGainDb, 2) }, byHand), juce::String());
    // A zero difference shows that the search's earlier renders left no state in the processor
    // that changed the final one.
    EXPECT_EQ (largestDifference (written, readAudio (folder.getChildFile ("by-hand.wav")), written.getNumSamples()), 0.0f);
    EXPECT_TRUE (report.toText().contains ("reached"));
    EXPECT_TRUE (folder.getChildFile ("target.png").existsAsFile());
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "by-hand.wav", "target.png", "target.wav" })) << "no temporary file of the search may stay";
}

// Targets from -23 to -9 LUFS on both demo signals, some with 8x oversampling or Hard mode
// changing the curve the search must follow.
INSTANTIATE_TEST_SUITE_P (DemoSignals,
                          LoudnessTargets,
                          ::testing::Values (TargetCase { DemoSignal::Kind::drums, -14.0, "" },
                                             TargetCase { DemoSignal::Kind::drums, -9.0, "" },
                                             TargetCase { DemoSignal::Kind::drums, -20.0, "oversampling=8x" },
                                             TargetCase { DemoSignal::Kind::chords, -14.0, "" },
                                             TargetCase { DemoSignal::Kind::chords, -10.0, "mode=Hard" },
                                             TargetCase { DemoSignal::Kind::chords, -23.0, "" }));
} // namespace
