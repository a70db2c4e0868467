// brevalon-render's parts: latency-compensated offline rendering with the tail, BS.1770 figures,
// parameter settings and their errors, the command line, WAV headers, the loudness-target search,
// and whole renders (single and several inputs) that fail without leaving files.

#include "AudioInput.h"
#include "DemoSignal.h"
#include "LoudnessMeter.h"
#include "LoudnessTargetSearch.h"
#include "MessagePump.h"
#include "OfflineRenderer.h"
#include "ParameterSettings.h"
#include "RenderBatch.h"
#include "RenderJob.h"
#include "RenderOptions.h"
#include "RenderPlot.h"
#include "WavFileWriter.h"

#include "core/BrevalonAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
//==============================================================================
/** Delays every channel by a fixed number of samples and reports it as latency, either at once
    in prepareToPlay or, like a plug-in whose oversampling changed, later from the message thread. */
class DelayProcessor : public juce::AudioProcessor
{
public:
    // reported is the latency announced to the host; with reportsLatency false it stays 0 while
    // the audio is still delayed, which lets a test see audio that appears only in the tail.
    DelayProcessor (int delaySamples, bool reportAsynchronously, double tailSeconds = 0.0, bool reportsLatency = true) :
        juce::AudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
        delay (delaySamples),
        async (reportAsynchronously),
        tail (tailSeconds),
        reported (reportsLatency ? delaySamples : 0)
    {
    }

    const juce::String getName() const override { return "Delay"; }
    void prepareToPlay (double, int) override
    {
        // Each channel gets a ring of delay + 1 samples, all zero, so the first delay outputs are
        // silence.
        line.assign (static_cast<size_t> (getTotalNumOutputChannels()), std::vector<float> (static_cast<size_t> (delay) + 1, 0.0f));
        writeIndex = 0;
        // The synchronous variant announces latency during prepare, before any audio runs.
        if (! async)
            setLatencySamples (reported);
    }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // The asynchronous variant announces it only after audio has started, from the message
        // thread, so the renderer must notice a latency change after preparing; the check keeps it
        // from queuing once the value is already set.
        if (async && getLatencySamples() != reported)
            juce::MessageManager::callAsync ([this]
                                             { setLatencySamples (reported); });

        // Writing at writeIndex and then reading writeIndex + 1 returns the sample written delay
        // calls earlier. Example with delay 2: size 3, write slot 0, read slot 1, which was filled
        // two samples ago. With delay 0 the size is 1 and the sample just written comes straight
        // back.
        const size_t size = static_cast<size_t> (delay) + 1;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                auto& l = line[static_cast<size_t> (ch)];
                l[writeIndex] = buffer.getSample (ch, i);
                buffer.setSample (ch, i, l[(writeIndex + 1) % size]);
            }
            // The index advances once per sample frame, after every channel has used it, so all
            // channels stay in step.
            writeIndex = (writeIndex + 1) % size;
        }
    }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto& out = layouts.getMainOutputChannelSet();
        // Only mono or stereo is taken, with input and output alike, so a three-channel request is
        // refused.
        return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo()) && layouts.getMainInputChannelSet() == out;
    }
    double getTailLengthSeconds() const override { return tail; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    // delay is the true delay in samples; reported can differ from it when reportsLatency is
    // false.
    int delay;
    bool async;
    double tail;
    int reported;
    std::vector<std::vector<float>> line;
    size_t writeIndex = 0;
};

// One latency case: the reported delay, the render block size, whether latency arrives
// asynchronously, and the channel count.
struct LatencyCase
{
    int latency;
    int blockSize;
    bool async;
    int channels;
};

class OfflineRendererLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P (OfflineRendererLatency, OutputIsAlignedWithTheInputAndAsLong)
{
    // An exact match is required, so the renderer must drop exactly the reported latency from the
    // start and feed at least that much silence after the end.
    const auto c = GetParam();
    DelayProcessor processor (c.latency, c.async);

    // Impulses at the first sample, at block edges and at the very last sample (which only
    // comes out while silence is fed after the end).
    const int length = 5000;
    juce::AudioBuffer<float> input (c.channels, length);
    input.clear();
    // A fixed seed makes the noise the same on every run, so a failure can be reproduced.
    juce::Random random (3);
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < length; ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);
    input.setSample (0, 0, 1.0f);
    input.setSample (0, length - 1, -1.0f);

    int latency = -1;
    // renderBuffer reports the latency it compensated through the pointer; -1 only shows whether
    // it wrote anything.
    const auto output = OfflineRenderer::renderBuffer (processor, input, 48000.0, c.blockSize, &latency);
    EXPECT_EQ (latency, c.latency);
    ASSERT_EQ (output.getNumSamples(), length);
    ASSERT_EQ (output.getNumChannels(), c.channels);
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

// Latencies of 4999 and 6000 reach or pass the 5000-sample input, so almost all, or all, of the
// output comes from silence fed after the end; 511, 512 and 513 sit around one block.
INSTANTIATE_TEST_SUITE_P (Cases,
                          OfflineRendererLatency,
                          ::testing::Values (LatencyCase { 0, 512, false, 2 },
                                             LatencyCase { 1, 512, false, 2 },
                                             LatencyCase { 511, 512, false, 2 },
                                             LatencyCase { 512, 512, false, 1 },
                                             LatencyCase { 513, 64, false, 2 },
                                             LatencyCase { 4999, 512, false, 2 },
                                             LatencyCase { 6000, 1024, false, 2 },
                                             LatencyCase { 37, 512, true, 2 },
                                             LatencyCase { 700, 128, true, 1 }));

TEST (OfflineRenderer, TailFollowsTheInputAlignedAndAsLongAsAsked)
{
    // An 8-sample delay reporting no latency: its last 8 input samples come out only in the tail.
    const int delay = 8;
    // The tail is 10 samples at 48 kHz; reportsLatency false means prepare reports 0.
    DelayProcessor processor (delay, false, 10.0 / 48000.0, false);
    const int length = 1000;
    juce::AudioBuffer<float> input (1, length);
    for (int i = 0; i < length; ++i)
        input.setSample (0, i, static_cast<float> (i + 1));

    // prepare returns the latency the renderer will compensate, here 0 because none is reported.
    const int latency = OfflineRenderer::prepare (processor, 1, 48000.0, 64);
    ASSERT_EQ (latency, 0);
    const auto tail = OfflineRenderer::tailSamplesOf (processor, 48000.0);
    ASSERT_EQ (tail, 10);

    std::vector<float> output;
    // The first callback fills a block from the input starting at start; the second receives each
    // finished block and returns true so the render continues.
    const auto result = OfflineRenderer::render (
        processor, 1, length, tail, latency, 64, [&] (juce::AudioBuffer<float>& block, juce::int64 start, int n)
        { block.copyFrom (0, 0, input, 0, static_cast<int> (start), n); },
        [&] (const juce::AudioBuffer<float>& block, int n)
        {
            for (int i = 0; i < n; ++i)
                output.push_back (block.getSample (0, i));
            return true;
        });
    ASSERT_TRUE (result.completed);
    ASSERT_EQ (output.size(), static_cast<size_t> (length + tail));
    for (int i = 0; i < length + tail; ++i)
        ASSERT_EQ (output[static_cast<size_t> (i)], i >= delay && i - delay < length ? static_cast<float> (i - delay + 1) : 0.0f) << i;
}

TEST (OfflineRenderer, TailIsBoundedAndNeverNegative)
{
    // 0.05 s at 48 kHz gives 2400 samples, a negative tail counts as 0, and an infinite one is
    // capped at maxTailSeconds.
    EXPECT_EQ (OfflineRenderer::tailSamplesOf (DelayProcessor (0, false, 0.0), 48000.0), 0);
    EXPECT_EQ (OfflineRenderer::tailSamplesOf (DelayProcessor (0, false, -1.0), 48000.0), 0);
    EXPECT_EQ (OfflineRenderer::tailSamplesOf (DelayProcessor (0, false, 0.05), 48000.0), 2400);
    EXPECT_EQ (OfflineRenderer::tailSamplesOf (DelayProcessor (0, false, std::numeric_limits<double>::infinity()), 48000.0),
               static_cast<juce::int64> (OfflineRenderer::maxTailSeconds * 48000.0));
}

TEST (OfflineRenderer, RefusesALayoutTheProcessorDoesNotTake)
{
    DelayProcessor processor (0, false);
    // Three channels fail isBusesLayoutSupported, so prepare returns -1 as its refusal.
    EXPECT_EQ (OfflineRenderer::prepare (processor, 3, 48000.0, 512), -1);
}

//==============================================================================
juce::AudioBuffer<float> sine (int channels, double frequency, double amplitude, double phase, double seconds, double sampleRate = 48000.0)
{
    // The length is seconds times rate, truncated, and every channel carries the same signal.
    juce::AudioBuffer<float> buffer (channels, static_cast<int> (seconds * sampleRate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate + phase)));
    return buffer;
}

LoudnessMeter::Figures measure (const juce::AudioBuffer<float>& buffer, double sampleRate = 48000.0)
{
    // The meter is built for the buffer's channel count and rate, matching how a render would
    // measure it.
    LoudnessMeter meter (buffer.getNumChannels(), sampleRate);
    // Uneven pieces, as a render delivers them.
    juce::AudioBuffer<float> piece (buffer.getNumChannels(), 777);
    for (int start = 0; start < buffer.getNumSamples(); start += 777)
    {
        // The last piece can be shorter than 777; only its first n samples are passed to the
        // meter, so stale samples from the previous piece are not counted.
        const int n = std::min (777, buffer.getNumSamples() - start);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            piece.copyFrom (ch, 0, buffer, ch, start, n);
        meter.add (piece, n);
    }
    return meter.getFigures();
}

TEST (LoudnessMeter, SineLevelsFollowBs1770)
{
    // The recommendation's own calibration: a 997 Hz sine at -20 dBFS in both channels of a
    // stereo pair reads -20 LUFS; in one channel alone it reads 3.01 LU less.
    const auto stereo = measure (sine (2, 997.0, std::pow (10.0, -20.0 / 20.0), 0.0, 5.0));
    // 0.1 amplitude is -20 dBFS, which also sets the expected sample peak.
    EXPECT_NEAR (stereo.integratedLufs, -20.0, 0.05);
    EXPECT_NEAR (stereo.samplePeakDb, -20.0, 0.01);

    const auto mono = measure (sine (1, 997.0, std::pow (10.0, -20.0 / 20.0), 0.0, 5.0));
    // One channel carries half the power of two, so it reads 10·log10(2) ≈ 3.01 LU less.
    EXPECT_NEAR (mono.integratedLufs, -23.01, 0.05);
}

TEST (LoudnessMeter, TruePeakSeesBetweenTheSamples)
{
    // A quarter-rate sine sampled 45 degrees off its crests: every sample sits at 0.707, the
    // waveform itself reaches 1.0.
    const auto figures = measure (sine (2, 12000.0, 1.0, juce::MathConstants<double>::pi / 4.0, 2.0));
    // 12 kHz at 48 kHz is 4 samples per cycle; offset by π/4 every sample has magnitude sin(45°) ≈
    // 0.707, which is -3.01 dBFS.
    EXPECT_NEAR (figures.samplePeakDb, -3.01, 0.01);
    // The bounds check that the oversampled peak lands near the real 0 dB crest rather than at the
    // samples.
    EXPECT_GT (figures.truePeakDb, -0.6);
    EXPECT_LT (figures.truePeakDb, 0.3);
}

TEST (LoudnessMeter, LoudnessRangeSpansTheLoudAndTheQuietPart)
{
    // 20 s at -30 dBFS and 20 s at -20 dBFS: the short-term loudness sits at two levels 10 LU
    // apart, and the range between its 10th and 95th percentiles spans them.
    auto audio = sine (2, 997.0, std::pow (10.0, -30.0 / 20.0), 0.0, 40.0);
    // Gain of 10^(10/20) on the second half lifts it from -30 to -20 dBFS, a 10 LU step.
    audio.applyGain (audio.getNumSamples() / 2, audio.getNumSamples() / 2, std::pow (10.0f, 10.0f / 20.0f));
    const auto figures = measure (audio);
    EXPECT_NEAR (figures.loudnessRangeLu, 10.0, 0.5);

    const auto steady = measure (sine (2, 997.0, 0.1, 0.0, 10.0));
    // A steady tone has one short-term level throughout, so its range is near zero.
    EXPECT_NEAR (steady.loudnessRangeLu, 0.0, 0.1);
}

TEST (LoudnessMeter, SilenceHasNoLevel)
{
    juce::AudioBuffer<float> silence (2, 48000 * 3);
    silence.clear();
    const auto figures = measure (silence);
    // Silence gives -infinity for loudness and peak, and NaN for a range that has no blocks to
    // span.
    EXPECT_TRUE (std::isinf (figures.integratedLufs) && figures.integratedLufs < 0.0);
    EXPECT_TRUE (std::isinf (figures.samplePeakDb) && figures.samplePeakDb < 0.0);
    EXPECT_TRUE (std::isnan (figures.loudnessRangeLu));
}

//==============================================================================
struct AssignmentCase
{
    const char* assignment;
    // With id set the assignment must succeed; otherwise errorContains names text the error must
    // include.
    const char* id; // parameter that must hold `plain` afterwards; nullptr when an error is expected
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
    // The tree's XML before the assignment, so a refused assignment can be shown to change nothing
    // at all.
    const auto before = processor.getParameterTree().copyState().toXmlString();

    const auto error = settings.applyAssignment (c.assignment);
    if (c.id != nullptr)
    {
        EXPECT_EQ (error, juce::String());
        EXPECT_NEAR (processor.getPlainParameterValue (c.id), c.plain, 1.0e-4f);
    }
    else
    {
        EXPECT_TRUE (error.contains (c.errorContains)) << error;
        // A refusal must leave every parameter untouched, not just the one named.
        EXPECT_EQ (processor.getParameterTree().copyState().toXmlString(), before) << "a refused value changed the settings";
    }
}

// Choice values are checked as plain indices, e.g. mode Hard is 1 and oversampling 8x is 3; a unit
// that does not fit the parameter, such as dB on mix, is refused as not a number.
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
    juce::TemporaryFile file { ".xml" };

    // A failed write aborts this helper, not the test that called it.
    void write (const juce::String& text) { ASSERT_TRUE (file.getFile().replaceWithText (text)); }
};

TEST_F (PresetFiles, AppliesValuesByIdAndKeepsMaster)
{
    // The file holds master = -9 and an unknown id alongside real parameters, to check both are
    // left out.
    write ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PARAMETERS>\r\n"
           "  <PARAM id=\"mode\" value=\"0.0\"/>\r\n  <PARAM id=\"input\" value=\"7.5\"/>\r\n"
           "  <PARAM id=\"master\" value=\"-9.0\"/>\r\n  <PARAM id=\"oversampling\" value=\"3.0\"/>\r\n"
           "  <PARAM id=\"notOurs\" value=\"1.0\"/>\r\n</PARAMETERS>\r\n");
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    // Master is set to 2 first, so a later 2 shows the preset load left master alone.
    ASSERT_EQ (settings.applyAssignment ("master=2"), juce::String());

    EXPECT_EQ (settings.loadPresetFile (file.getFile()), juce::String());
    EXPECT_EQ (processor.getModeIndex(), 0);
    EXPECT_NEAR (processor.getPlainParameterValue ("input"), 7.5f, 1.0e-4f);
    EXPECT_EQ (processor.getOversamplingIndex(), 3);
    EXPECT_NEAR (processor.getPlainParameterValue ("master"), 2.0f, 1.0e-4f);
    // Output is missing from the file and keeps the value the fresh processor had.
    EXPECT_NEAR (processor.getPlainParameterValue ("output"), -4.0f, 1.0e-4f) << "a parameter the file leaves out keeps its value";
}

TEST_F (PresetFiles, BadFilesAreRefusedWithoutChangingAnything)
{
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    const auto before = processor.getParameterTree().copyState().toXmlString();

    // A truncated document, a wrong root and a missing file each give their own message.
    write ("<PARAMETERS><PARAM id=\"input\" value=\"3\"");
    EXPECT_TRUE (settings.loadPresetFile (file.getFile()).contains ("not an XML document"));
    write ("<SOMETHING><ITEM id=\"input\" value=\"3\"/></SOMETHING>");
    EXPECT_TRUE (settings.loadPresetFile (file.getFile()).contains ("holds no Brevalon parameters"));
    EXPECT_TRUE (settings.loadPresetFile (file.getFile().getSiblingFile ("missing-preset.xml")).contains ("no preset file"));
    // One snapshot covers all three refusals: none of them changed any parameter.
    EXPECT_EQ (processor.getParameterTree().copyState().toXmlString(), before);
}

TEST (FactoryPresets, UnknownNamesListTheValidOnes)
{
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    // The error starts with the quoted name and then lists every valid factory preset name.
    const auto error = settings.loadFactoryPreset ("No Such Preset");
    EXPECT_TRUE (error.startsWith ("unknown factory preset 'No Such Preset'")) << error;
    for (const auto& name : processor.getFactoryPresetNames())
        EXPECT_TRUE (error.contains (name)) << name;

    // Every listed name must load, so the list never offers a name that fails.
    for (const auto& name : processor.getFactoryPresetNames())
        EXPECT_EQ (settings.loadFactoryPreset (name), juce::String()) << name;
}

//==============================================================================
struct CommandLineCase
{
    std::vector<const char*> args;
    // nullptr means the arguments must parse; otherwise the error must contain this text.
    const char* errorContains; // nullptr: must parse
};

class CommandLines : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P (CommandLines, ParseOrFailWithOneLine)
{
    const auto c = GetParam();
    juce::StringArray args;
    for (auto* a : c.args)
        args.add (a);
    RenderOptions options;
    // The working folder is passed separately, so relative names resolve against it rather than
    // the process's current folder.
    const auto error = RenderOptions::parse (args, juce::File ("/tmp"), options);
    if (c.errorContains == nullptr)
        EXPECT_EQ (error, juce::String());
    else
    {
        EXPECT_TRUE (error.contains (c.errorContains)) << error;
        // Every error must be a single line.
        EXPECT_FALSE (error.containsChar ('\n'));
    }
}

// With several inputs, -o, --plot and --delta must name folders, marked by a trailing slash; an
// empty list parses and renders the demo.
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

TEST (RenderOptionsDefaults, OutputNamesFollowTheInput)
{
    RenderOptions options;
    ASSERT_EQ (RenderOptions::parse ({ "music/mix.aiff" }, juce::File ("/data"), options), juce::String());
    // The output name is the input's base name plus -brevalon.wav, in the input's folder, resolved
    // against the working folder.
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/music/mix-brevalon.wav"));
    EXPECT_EQ (options.format, RenderOptions::SampleFormat::float32);
    EXPECT_TRUE (options.tail);

    ASSERT_EQ (RenderOptions::parse ({}, juce::File ("/data"), options), juce::String());
    // Without an input the demo is rendered, and the name says so.
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/brevalon-demo.wav"));

    // A folder for the results: each input's own names inside it.
    ASSERT_EQ (RenderOptions::parse ({ "music/mix.aiff", "-o", "out/", "--plot", "pics/", "--delta", "deltas/" }, juce::File ("/data"), options), juce::String());
    // Folder options keep each input's base name inside the folder; the delta adds -delta.
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/out/mix-brevalon.wav"));
    EXPECT_EQ (options.resolvedPlot().getFullPathName(), juce::String ("/data/pics/mix-brevalon.png"));
    EXPECT_EQ (options.resolvedDelta().getFullPathName(), juce::String ("/data/deltas/mix-brevalon-delta.wav"));

    ASSERT_EQ (RenderOptions::parse ({ "--demo", "chords", "--delta", "d.wav" }, juce::File ("/data"), options), juce::String());
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/brevalon-demo-chords.wav"));
    // An explicit delta file name is used as given, resolved against the working folder, while the
    // output name carries the demo kind.
    EXPECT_EQ (options.resolvedDelta().getFullPathName(), juce::String ("/data/d.wav"));
}

//==============================================================================
struct DemoCase
{
    // The demo kind and the sample peak in dBFS it must reach.
    DemoSignal::Kind kind;
    float peakDb;
};

class DemoSignalContent : public ::testing::TestWithParam<DemoCase>
{
};

TEST_P (DemoSignalContent, StereoSixSecondsAtItsPeakAndRepeatable)
{
    const auto a = DemoSignal::create (GetParam().kind);
    const auto b = DemoSignal::create (GetParam().kind);
    ASSERT_EQ (a.getNumChannels(), 2);
    // Two independent creates must match sample for sample, so the demo carries no random seed
    // that changes between runs.
    ASSERT_EQ (a.getNumSamples(), static_cast<int> (DemoSignal::sampleRate * DemoSignal::lengthSeconds));
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        peak = std::max (peak, a.getMagnitude (ch, 0, a.getNumSamples()));
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
    }
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak), GetParam().peakDb, 0.01f);
    // Material to drive a clipper, not a test tone: loudness within 22 dB of the peak.
    EXPECT_GT (measure (a).integratedLufs, GetParam().peakDb - 22.0);
    // The name of each kind must parse back to the same kind.
    EXPECT_EQ (DemoSignal::fromName (DemoSignal::nameOf (GetParam().kind)), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P (Kinds,
                          DemoSignalContent,
                          ::testing::Values (DemoCase { DemoSignal::Kind::drums, -0.2f }, DemoCase { DemoSignal::Kind::chords, -1.0f }));

TEST (DemoSignals, ChordsHaveAQuietAndALoudHalfWhereDrumsAreEven)
{
    // The second signal is there to test on different material: its loudness moves, so a
    // loudness target meets the gating and a clipper that works on one half only.
    auto halves = [] (DemoSignal::Kind kind)
    {
        const auto audio = DemoSignal::create (kind);
        const int half = audio.getNumSamples() / 2;
        juce::AudioBuffer<float> first (2, half), second (2, half);
        for (int ch = 0; ch < 2; ++ch)
        {
            first.copyFrom (ch, 0, audio, ch, 0, half);
            second.copyFrom (ch, 0, audio, ch, half, half);
        }
        // The difference of the halves' integrated loudness: positive when the second half is
        // louder.
        return measure (second).integratedLufs - measure (first).integratedLufs;
    };
    // Chords must be more than 6 LU louder in the second half, drums within 3 LU either way, and
    // an unknown name gives no kind.
    EXPECT_GT (halves (DemoSignal::Kind::chords), 6.0);
    EXPECT_LT (std::abs (halves (DemoSignal::Kind::drums)), 3.0);
    EXPECT_FALSE (DemoSignal::fromName ("piano").has_value());
}

//==============================================================================
/** The chunks of a RIFF/WAVE file by tag, for checking headers byte by byte. */
std::map<std::string, juce::MemoryBlock> wavChunks (const juce::File& file, std::vector<std::string>* order = nullptr)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    std::map<std::string, juce::MemoryBlock> chunks;
    const auto* bytes = static_cast<const char*> (data.getData());
    // Anything shorter than the 12-byte RIFF/WAVE header, or with other magic, gives no chunks.
    if (data.getSize() < 12 || std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return chunks;
    // Each chunk is an 8-byte header (4-byte tag, 4-byte little-endian size) and its body; the
    // loop stops at the first chunk that runs past the end of the file.
    for (size_t pos = 12; pos + 8 <= data.getSize();)
    {
        const std::string tag (bytes + pos, 4);
        const auto size = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + pos + 4));
        if (pos + 8 + size > data.getSize())
            break;
        // Only the first 64 bytes of data are kept, since the tests check headers, not audio; a
        // repeated tag keeps the later body while order lists both.
        chunks[tag] = juce::MemoryBlock (bytes + pos + 8, tag == "data" ? std::min<size_t> (size, 64) : size);
        if (order != nullptr)
            order->push_back (tag);
        // Odd-sized bodies are followed by one pad byte, so the next header starts at an even
        // offset.
        pos += 8 + size + (size & 1);
    }
    return chunks;
}

juce::AudioBuffer<float> readAudio (const juce::File& file, unsigned int* bits = nullptr)
{
    juce::AudioBuffer<float> audio;
    // The reader takes ownership of the stream; if no reader is made the buffer stays empty with 0
    // channels.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    if (reader != nullptr)
    {
        // bitsPerSample is reported so a test can check the format the writer chose.
        audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        if (bits != nullptr)
            *bits = reader->bitsPerSample;
    }
    return audio;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int length)
{
    float worst = 0.0f;
    // Only channels both buffers have are compared, over the first length samples of each, so both
    // need at least length samples.
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < length; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

class WavFiles : public ::testing::TestWithParam<int>
{
};

TEST_P (WavFiles, FloatGetsTheExtendedHeaderAndReadsBackExactly)
{
    // The channel count is 1 or 2, from the instantiation.
    const int channels = GetParam();
    juce::TemporaryFile file (".wav");
    const auto audio = sine (channels, 440.0, 0.7, 0.3, 0.25);
    WavFileWriter writer (file.getFile());
    ASSERT_EQ (writer.open (48000.0, channels, 32), juce::String());
    ASSERT_TRUE (writer.write (audio, audio.getNumSamples()));
    ASSERT_EQ (writer.commit(), juce::String());

    std::vector<std::string> order;
    auto chunks = wavChunks (file.getFile(), &order);
    ASSERT_EQ (chunks.count ("fmt "), 1u);
    const auto& fmt = chunks["fmt "];
    // 18 bytes is the 16-byte PCM layout plus a 2-byte extension size of 0, which IEEE float files
    // carry.
    ASSERT_EQ (fmt.getSize(), 18u);
    const auto* f = static_cast<const char*> (fmt.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f), 3); // WAVE_FORMAT_IEEE_FLOAT
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f + 2), channels);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (f + 4), 48000u);
    // Byte rate is rate × 4 bytes × channels, e.g. 384000 for stereo.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (f + 8), static_cast<juce::uint32> (48000 * 4 * channels));
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f + 12), 4 * channels);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f + 14), 32);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (f + 16), 0); // extension size
    ASSERT_EQ (chunks.count ("fact"), 1u);
    // fact holds the frame count, here 12000 for 0.25 s at 48 kHz.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (chunks["fact"].getData()), static_cast<juce::uint32> (audio.getNumSamples()));
    ASSERT_FALSE (order.empty());
    EXPECT_EQ (order.front(), "fmt ");
    // The order expected is fmt, then fact, with data as the last chunk.
    EXPECT_EQ (order[1], "fact");
    EXPECT_EQ (order.back(), "data");

    unsigned int bits = 0;
    const auto back = readAudio (file.getFile(), &bits);
    EXPECT_EQ (bits, 32u);
    ASSERT_EQ (back.getNumChannels(), channels);
    ASSERT_EQ (back.getNumSamples(), audio.getNumSamples());
    // 32-bit float stores the samples unchanged, so the read-back must be bit-identical.
    EXPECT_EQ (largestDifference (back, audio, audio.getNumSamples()), 0.0f);
}

TEST_P (WavFiles, TwentyFourBitStaysPlainPcmAndAnUncommittedFileLeavesNothing)
{
    const int channels = GetParam();
    // A fresh folder, so the file count below sees only what this test wrote.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brevalon-wav-test", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto audio = sine (channels, 440.0, 0.5, 0.0, 0.1);
    {
        WavFileWriter writer (folder.getChildFile ("int.wav"));
        ASSERT_EQ (writer.open (44100.0, channels, 24), juce::String());
        ASSERT_TRUE (writer.write (audio, audio.getNumSamples()));
        ASSERT_EQ (writer.commit(), juce::String());
    }
    auto chunks = wavChunks (folder.getChildFile ("int.wav"));
    ASSERT_EQ (chunks.count ("fmt "), 1u);
    // 24-bit output keeps format tag 1, plain PCM, not the extended float header.
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (chunks["fmt "].getData()), 1); // WAVE_FORMAT_PCM
    // A 24-bit step is 2^-23 ≈ 1.2e-7, well inside the 1e-6 allowed.
    EXPECT_LT (largestDifference (readAudio (folder.getChildFile ("int.wav")), audio, audio.getNumSamples()), 1.0e-6f);
    {
        // The writer is destroyed without commit, which must leave no file behind.
        WavFileWriter abandoned (folder.getChildFile ("abandoned.wav"));
        ASSERT_EQ (abandoned.open (44100.0, channels, 32), juce::String());
        ASSERT_TRUE (abandoned.write (audio, audio.getNumSamples()));
    }
    // Only int.wav may remain; the abandoned file must not exist even under another name.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Channels, WavFiles, ::testing::Values (1, 2));

TEST (AudioInputs, InMemoryDecodesOnceAndNoLongerNeedsTheFile)
{
    juce::TemporaryFile file (".wav");
    const auto audio = sine (2, 330.0, 0.5, 0.0, 0.5);
    {
        WavFileWriter writer (file.getFile());
        ASSERT_EQ (writer.open (48000.0, 2, 32), juce::String());
        ASSERT_TRUE (writer.write (audio, audio.getNumSamples()));
        ASSERT_EQ (writer.commit(), juce::String());
    }
    AudioInput input;
    // inMemory decodes the whole file during open, so the delete that follows must not disturb
    // later reads.
    ASSERT_EQ (input.open (file.getFile(), DemoSignal::Kind::drums, AudioInput::Residence::inMemory), juce::String());
    ASSERT_TRUE (file.getFile().deleteFile());

    // Read twice, as two renders of a search do: the same samples each time, from memory.
    for (int pass = 0; pass < 2; ++pass)
    {
        juce::AudioBuffer<float> block (2, 1000);
        // Reading 1000 samples from frame 12000 must match the source there on both passes.
        ASSERT_TRUE (input.read (block, 12000, 1000));
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (block.getSample (1, i), audio.getSample (1, 12000 + i));
    }
}

//==============================================================================
struct SearchCase
{
    const char* name;
    double target;
    // A function pointer, so each case can pass a plain function or a lambda without captures.
    double (*loudnessAt) (double gainDb); // the output's loudness at an input gain
    LoudnessTargetSearch::State expected;
    // maxRenders bounds the renders this case may take, separately from the search's own limit.
    int maxRenders; // the search must end within this many renders
};

// Prints the case name, so failures name the curve.
std::ostream& operator<< (std::ostream& os, const SearchCase& c) { return os << c.name; }

class LoudnessSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P (LoudnessSearch, EndsInFewRendersWithTheRightVerdict)
{
    const auto c = GetParam();
    LoudnessTargetSearch::Settings settings;
    settings.targetLufs = c.target;
    LoudnessTargetSearch search (settings);
    // The loop plays the role of a render: it asks for a gain, evaluates the curve there and feeds
    // the loudness back until the search settles.
    while (search.getState() == LoudnessTargetSearch::State::searching)
    {
        const double gain = search.nextGainDb();
        ASSERT_GE (gain, settings.minGainDb);
        ASSERT_LE (gain, settings.maxGainDb);
        // Gains must sit on whole hundredths of a dB, so the value the search chose can be set on
        // the input parameter exactly.
        ASSERT_NEAR (gain * 100.0, std::round (gain * 100.0), 1.0e-6) << "not on the parameter's 0.01 dB grid";
        search.addResult (gain, c.loudnessAt (gain));
        ASSERT_LE (search.getNumRenders(), settings.maxRenders);
    }
    EXPECT_EQ (search.getState(), c.expected);
    EXPECT_LE (search.getNumRenders(), c.maxRenders);
    if (c.expected == LoudnessTargetSearch::State::reached)
    {
        EXPECT_LE (std::abs (search.getBest().lufs - c.target), settings.toleranceLu);
    }
    if (c.expected == LoudnessTargetSearch::State::tooQuiet)
    {
        // A target out of reach above must end with a render at the largest gain, showing it was
        // tried.
        EXPECT_EQ (search.getPoints().back().gainDb, settings.maxGainDb);
    }
    if (c.expected == LoudnessTargetSearch::State::tooLoud)
    {
        EXPECT_EQ (search.getPoints().back().gainDb, settings.minGainDb);
    }
}

// Loudness of a clipper's output: linear at first, ever flatter as it clips harder, capped.
double clipping (double gainDb) { return -20.0 + 12.0 * std::tanh ((gainDb + 4.0) / 12.0); }

// -7 LUFS lies above the curve's -8 LUFS ceiling, so no gain reaches it; silence stays at
// -infinity whatever the gain.
INSTANTIATE_TEST_SUITE_P (
    Curves,
    LoudnessSearch,
    ::testing::Values (
        SearchCase { "linear", -14.0, [] (double g)
                     { return -20.0 + g; },
                     LoudnessTargetSearch::State::reached,
                     2 },
        SearchCase { "clippingMild", -18.0, clipping, LoudnessTargetSearch::State::reached, 5 },
        SearchCase { "clippingHard", -8.6, clipping, LoudnessTargetSearch::State::reached, 7 },
        SearchCase { "clippingQuieter", -27.0, clipping, LoudnessTargetSearch::State::reached, 5 },
        SearchCase { "outOfReachAbove", -7.0, clipping, LoudnessTargetSearch::State::tooQuiet, 7 },
        SearchCase { "outOfReachBelow", -60.0, [] (double g)
                     { return -30.0 + g; },
                     LoudnessTargetSearch::State::tooLoud,
                     3 },
        SearchCase { "silent", -14.0, [] (double)
                     { return -std::numeric_limits<double>::infinity(); },
                     LoudnessTargetSearch::State::tooQuiet,
                     2 },
        SearchCase { "staircase", -14.25, [] (double g) // jumps 0.5 LU at a time: no gain lands within 0.1 LU
                     { return -20.0 + 0.5 * std::floor (g * 2.0); },
                     LoudnessTargetSearch::State::gaveUp,
                     12 }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST (RenderPlotCaption, NamesTargetAchievedAndGain)
{
    // The three values are target, achieved loudness and gain; the caption shows the target to one
    // decimal, the achieved loudness to two and the gain signed with two.
    const auto caption = RenderPlot::loudnessCaption ({ -14.0, -14.03, 5.21 });
    EXPECT_TRUE (caption.contains ("-14.0 LUFS")) << caption;
    EXPECT_TRUE (caption.contains ("-14.03 LUFS")) << caption;
    EXPECT_TRUE (caption.contains ("+5.21 dB")) << caption;

    // And the picture carries it: the same plot with and without a target differs.
    RenderPlot::Envelope in (100, 10), out (100, 10);
    // The same envelopes drawn with and without a loudness argument; at least one differing pixel
    // shows the caption is drawn.
    const auto without = RenderPlot::draw (in, out, {}, "t", "s", 1.0);
    const auto with = RenderPlot::draw (in, out, {}, "t", "s", 1.0, RenderPlot::Loudness { -14.0, -14.03, 5.21 });
    bool differs = false;
    for (int y = 0; y < with.getHeight() && ! differs; ++y)
        for (int x = 0; x < with.getWidth() && ! differs; ++x)
            differs = with.getPixelAt (x, y) != without.getPixelAt (x, y);
    EXPECT_TRUE (differs);
}

//==============================================================================
class RenderJobFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh, uniquely named folder per test, removed in TearDown, serves as the working
        // folder for every run.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brevalon-render-test", "");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate, int bits)
    {
        auto file = folder.getChildFile (name);
        file.deleteFile(); // FileOutputStream would append to an existing file
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        // 0 as the last argument sets no quality option; the writer takes the stream only when it
        // is created.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
        if (writer != nullptr)
        {
            // Ownership passes to the writer only on success; otherwise unique_ptr deletes the
            // stream.
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        return file;
    }

    // A parse error is returned as is, without building a RenderJob, so no file can appear.
    juce::String run (juce::StringArray args, RenderReport& report)
    {
        RenderOptions options;
        if (auto error = RenderOptions::parse (args, folder, options); error.isNotEmpty())
            return error;
        return RenderJob (options, folder).run (report);
    }

    // Lists file names only, not subfolders, sorted so comparisons are independent of directory
    // order.
    juce::StringArray filesInFolder (const juce::File& in = {}) const
    {
        juce::StringArray names;
        for (const auto& f : (in == juce::File() ? folder : in).findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());
        names.sort (true);
        return names;
    }

    juce::File folder;
};

TEST_F (RenderJobFiles, BadInputsFailWithOneLineAndLeaveNothingBehind)
{
    ASSERT_TRUE (folder.getChildFile ("junk.wav").replaceWithText ("RIFF but not really"));
    juce::AudioBuffer<float> threeChannels (3, 1000);
    threeChannels.clear();
    writeWav ("surround.wav", threeChannels, 48000.0, 24);
    juce::AudioBuffer<float> empty (2, 0);
    writeWav ("empty.wav", empty, 48000.0, 24);
    // The listing before the runs includes the three prepared files, so any file a failed run
    // leaves shows up against it.
    const auto before = filesInFolder();

    struct Case
    {
        juce::StringArray args;
        const char* errorContains;
    };
    // Cases without an input render the demo, so those errors come from settings, presets,
    // plug-ins, paths or the loudness search.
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
        // A failed run must leave the folder exactly as it was, with no partial output, delta or
        // plot.
        EXPECT_EQ (filesInFolder(), before) << c.args.joinIntoString (" ");
    }
}

TEST_F (RenderJobFiles, MonoAndStereoFilesKeepRateAndChannelsAndGainTheTail)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        // 1.3 s at 44.1 kHz is 57330 samples, not a multiple of any common block size.
        const auto input = sine (channels, 220.0, 0.5, 0.0, 1.3, 44100.0);
        writeWav ("in.wav", input, 44100.0, 24);

        RenderReport report;
        ASSERT_EQ (run ({ "in.wav", "-o", "out.wav", "--format", "24", "--plot", "out.png" }, report), juce::String());

        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (folder.getChildFile ("out.wav")), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (static_cast<int> (reader->numChannels), channels);
        EXPECT_GT (report.tailSamples, 0);
        // The output length is the input's plus the reported tail.
        EXPECT_EQ (reader->lengthInSamples, input.getNumSamples() + report.tailSamples);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_TRUE (folder.getChildFile ("out.png").existsAsFile());
        EXPECT_EQ (report.lengthInSamples, input.getNumSamples());
        EXPECT_TRUE (report.toText().contains ("appended after the input"));

        // The report's input figures are those of the file itself.
        const auto expected = measure (input, 44100.0);
        EXPECT_NEAR (report.in.samplePeakDb, expected.samplePeakDb, 0.01);
        EXPECT_NEAR (report.in.integratedLufs, expected.integratedLufs, 0.01);
        // Each pass rewrites in.wav and out.wav, so three files remain after either pass.
        EXPECT_EQ (filesInFolder(), juce::StringArray ({ "in.wav", "out.png", "out.wav" }));
    }
}

TEST_F (RenderJobFiles, TheTailIsWhatTheProcessorPlaysAfterTheInput)
{
    // The appended tail must be exactly what the processor gives when the input is followed by
    // silence, and --no-tail must give back the input's length.
    RenderReport withTail;
    // 8x oversampling and Hard mode give the filters latency and ringing, so a tail exists.
    ASSERT_EQ (run ({ "-o", "tail.wav", "--set", "oversampling=8x", "--set", "mode=Hard" }, withTail), juce::String());
    const auto tail = withTail.tailSamples;
    ASSERT_GT (tail, 0);

    const auto demo = DemoSignal::create();
    // The demo padded with exactly the tail's length of silence.
    juce::AudioBuffer<float> padded (2, demo.getNumSamples() + static_cast<int> (tail));
    padded.clear();
    for (int ch = 0; ch < 2; ++ch)
        padded.copyFrom (ch, 0, demo, ch, 0, demo.getNumSamples());
    writeWav ("padded.wav", padded, DemoSignal::sampleRate, 32);
    RenderReport noTail;
    // --no-tail on the padded file must produce the same samples the first run produced with its
    // tail.
    ASSERT_EQ (run ({ "padded.wav", "-o", "padded-out.wav", "--no-tail", "--set", "oversampling=8x", "--set", "mode=Hard" }, noTail), juce::String());
    EXPECT_EQ (noTail.tailSamples, 0);
    EXPECT_TRUE (noTail.toText().contains ("--no-tail"));

    const auto rendered = readAudio (folder.getChildFile ("tail.wav"));
    const auto reference = readAudio (folder.getChildFile ("padded-out.wav"));
    ASSERT_EQ (rendered.getNumSamples(), demo.getNumSamples() + tail);
    ASSERT_EQ (reference.getNumSamples(), rendered.getNumSamples());
    // Exact equality: the tail is the processor's real output for silence, not a fade or a copy.
    EXPECT_EQ (largestDifference (rendered, reference, rendered.getNumSamples()), 0.0f);
    // The tail is not silence: the filters still ring after the input's last sample.
    EXPECT_GT (rendered.getMagnitude (demo.getNumSamples(), static_cast<int> (tail)), 0.0f);
}

TEST_F (RenderJobFiles, FloatOutputCarriesTheExtendedHeader)
{
    RenderReport report;
    // No --format is given, so both files are written as 32-bit float.
    ASSERT_EQ (run ({ "-o", "out.wav", "--delta", "delta.wav" }, report), juce::String());
    for (const auto* name : { "out.wav", "delta.wav" })
    {
        auto chunks = wavChunks (folder.getChildFile (name));
        ASSERT_EQ (chunks.count ("fmt "), 1u) << name;
        EXPECT_EQ (chunks["fmt "].getSize(), 18u) << name;
        ASSERT_EQ (chunks.count ("fact"), 1u) << name;
        // Output and delta must both carry fact = outputLengthInSamples, the input length plus the
        // tail.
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
        if (juce::String (channels) == "mono")
            input.setSize (1, input.getNumSamples(), true);
        writeWav ("in.wav", input, DemoSignal::sampleRate, 32);

        RenderReport report;
        // input=9 drives the clipper hard, so the delta holds a clearly audible difference.
        ASSERT_EQ (run ({ "in.wav", "-o", "out.wav", "--delta", "delta.wav", "--set", "oversampling=8x", "--set", "input=9" }, report), juce::String());
        EXPECT_GT (report.latencySamples, 0);
        EXPECT_EQ (report.deltaPath, folder.getChildFile ("delta.wav").getFullPathName());

        const auto output = readAudio (folder.getChildFile ("out.wav"));
        const auto delta = readAudio (folder.getChildFile ("delta.wav"));
        ASSERT_EQ (delta.getNumChannels(), input.getNumChannels());
        ASSERT_EQ (delta.getNumSamples(), output.getNumSamples());
        float worst = 0.0f, removed = 0.0f;
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // Past the input's end the dry signal is zero, so there the delta must equal the
                // tail on its own.
                const float dry = i < input.getNumSamples() ? input.getSample (ch, i) : 0.0f;
                worst = std::max (worst, std::abs (dry + delta.getSample (ch, i) - output.getSample (ch, i)));
                removed = std::max (removed, std::abs (delta.getSample (ch, i)));
            }
        EXPECT_LT (worst, 1.0e-6f);
        EXPECT_GT (removed, 0.05f) << "at +9 dB into the clipper the delta must hold what was removed";
    }
}

struct TargetCase
{
    DemoSignal::Kind signal;
    double target;
    // An extra --set assignment for the run, or an empty string.
    const char* settings; // extra --set, or empty
};

// Prints kind, target and settings so each instance is easy to spot in failures.
std::ostream& operator<< (std::ostream& os, const TargetCase& c) { return os << DemoSignal::nameOf (c.signal) << " " << c.target << " " << c.settings; }

// Uses the file fixture's folder and helpers, with a TargetCase parameter.
class LoudnessTargets : public RenderJobFiles, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P (LoudnessTargets, ReachedWithinATenthInAtMostEightRenders)
{
    const auto c = GetParam();
    juce::StringArray args { "--demo", DemoSignal::nameOf (c.signal), "-o", "target.wav", "--target-lufs", juce::String (c.target), "--plot", "target.png" };
    if (juce::String (c.settings).isNotEmpty())
        args.addArray ({ "--set", c.settings });
    RenderReport report;
    ASSERT_EQ (run (args, report), juce::String());
    ASSERT_TRUE (report.target.has_value());
    EXPECT_LE (report.target->renders, 8);
    EXPECT_LE (std::abs (report.out.integratedLufs - c.target), 0.1);
    // Written to standard output so each run shows what loudness was reached, at which gain, in
    // how many renders.
    std::cout << "[ target   ] " << DemoSignal::nameOf (c.signal) << " " << c.target << " LUFS " << c.settings << ": " << report.out.integratedLufs
              << " LUFS at input " << report.target->inputGainDb << " dB in " << report.target->renders << " renders\n";

    // The file holds what the report says, and is exactly the render a user gets by setting the
    // gain found by hand: the search's renders leave nothing behind in the processor.
    const auto written = readAudio (folder.getChildFile ("target.wav"));
    EXPECT_NEAR (measure (written).integratedLufs, report.out.integratedLufs, 0.01);
    RenderReport byHand;
    // power=on is a harmless --set filler, since an empty --set value would be refused; the gain
    // is printed with two decimals, which matches the 0.01 dB grid exactly.
    ASSERT_EQ (run ({ "--demo", DemoSignal::nameOf (c.signal), "-o", "by-hand.wav", "--set", c.settings[0] != 0 ? juce::String (c.settings) : juce::String ("power=on"), "--set", "input=" + juce::String (report.target->inputGainDb, 2) }, byHand), juce::String());
    // Exact equality shows the search's trial renders left no state in the processor that changes
    // the final render.
    EXPECT_EQ (largestDifference (written, readAudio (folder.getChildFile ("by-hand.wav")), written.getNumSamples()), 0.0f);
    EXPECT_TRUE (report.toText().contains ("reached"));
    EXPECT_TRUE (folder.getChildFile ("target.png").existsAsFile());
    // Only the two outputs and the plot may remain; the search's temporary renders must be gone.
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "by-hand.wav", "target.png", "target.wav" })) << "no temporary file of the search may stay";
}

// Targets from -23 to -9 LUFS on both demos, with and without oversampling or Hard mode.
INSTANTIATE_TEST_SUITE_P (DemoSignals,
                          LoudnessTargets,
                          ::testing::Values (TargetCase { DemoSignal::Kind::drums, -14.0, "" },
                                             TargetCase { DemoSignal::Kind::drums, -9.0, "" },
                                             TargetCase { DemoSignal::Kind::drums, -20.0, "oversampling=8x" },
                                             TargetCase { DemoSignal::Kind::chords, -14.0, "" },
                                             TargetCase { DemoSignal::Kind::chords, -10.0, "mode=Hard" },
                                             TargetCase { DemoSignal::Kind::chords, -23.0, "" }));

TEST_F (RenderJobFiles, TruePeakLimitIsReportedNotHidden)
{
    RenderReport within, over;
    // A 0 dBTP limit sits above anything the default -1 dB ceiling produces, so it is not exceeded
    // but is still reported.
    ASSERT_EQ (run ({ "-o", "within.wav", "--max-true-peak", "0" }, within), juce::String());
    EXPECT_FALSE (within.truePeakExceeded());
    EXPECT_TRUE (within.toText().contains ("True-peak limit")) << within.toText();

    // The default ceiling is -1 dB: the true peak between the samples lies near it, above -3.
    ASSERT_EQ (run ({ "-o", "over.wav", "--max-true-peak", "-3" }, over), juce::String());
    EXPECT_TRUE (over.truePeakExceeded());
    EXPECT_TRUE (over.truePeakComplaint().contains ("exceeds --max-true-peak -3.00 dBTP")) << over.truePeakComplaint();
    // The JSON carries the same verdict, so scripts can detect it without parsing the text.
    EXPECT_TRUE (static_cast<bool> (juce::JSON::parse (over.toJson())["truePeakExceeded"]));
}

TEST_F (RenderJobFiles, SeveralInputsRenderDespiteABadOneAndTheStatusSaysSo)
{
    const auto inputs = folder.getChildFile ("in");
    ASSERT_TRUE (inputs.createDirectory());
    const auto tone = sine (2, 110.0, 0.9, 0.0, 1.0);
    // Two good inputs around one unreadable input and a text file; the text file does not count as
    // an input.
    writeWav ("in/a.wav", tone, 48000.0, 24);
    writeWav ("in/c.wav", tone, 48000.0, 32);
    ASSERT_TRUE (inputs.getChildFile ("b.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (inputs.getChildFile ("notes.txt").replaceWithText ("not an input"));

    // The folder and the explicit file list must give the same three outcomes, in name order.
    for (const auto& args : { juce::StringArray { "in", "-o", "out/", "--target-lufs", "-12" },
                              juce::StringArray { "in/a.wav", "in/b.wav", "in/c.wav", "-o", "out/", "--target-lufs", "-12" } })
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        // out is cleared before each pass, so the listing sees only that pass's files.
        folder.getChildFile ("out").deleteRecursively();
        RenderOptions options;
        ASSERT_EQ (RenderOptions::parse (args, folder, options), juce::String());
        RenderBatch batch (options, folder);
        EXPECT_TRUE (batch.isBatch());
        juce::StringArray failures;
        batch.run ([&] (const juce::String& message)
                   { failures.add (message); });

        ASSERT_EQ (batch.getOutcomes().size(), 3u);
        EXPECT_EQ (batch.exitStatus(), RenderBatch::statusFailed);
        ASSERT_EQ (failures.size(), 1);
        // Only b.wav fails, once, and its message starts with the path as given.
        EXPECT_TRUE (failures[0].startsWith ("in/b.wav: cannot read")) << failures[0];
        EXPECT_EQ (filesInFolder (folder.getChildFile ("out")), juce::StringArray ({ "a-brevalon.wav", "c-brevalon.wav" }));

        const auto table = batch.summaryTable();
        EXPECT_TRUE (table.contains ("FAILED: cannot read")) << table;
        EXPECT_TRUE (table.contains ("2 of 3 rendered, 1 failed")) << table;
        const auto json = juce::JSON::parse (batch.toJson());
        ASSERT_EQ (json["renders"].size(), 3);
        EXPECT_EQ (static_cast<int> (json["failed"]), 1);
        // The failed input is entry 1, between a and c, and it is the only one with an error.
        EXPECT_TRUE (json["renders"][1]["error"].toString().contains ("cannot read"));
        for (int i : { 0, 2 })
        {
            EXPECT_TRUE (json["renders"][i]["error"].isVoid());
            // Both rendered inputs must reach the -12 LUFS target within 0.1 LU.
            EXPECT_NEAR (static_cast<double> (json["renders"][i]["outputLevels"]["integratedLufs"]), -12.0, 0.1);
        }
    }
}

TEST_F (RenderJobFiles, SeveralInputsThatAllRenderExitCleanly)
{
    writeWav ("a.wav", sine (1, 110.0, 0.5, 0.0, 0.5), 48000.0, 24);
    writeWav ("b.wav", sine (2, 220.0, 0.5, 0.0, 0.5), 48000.0, 24);
    RenderOptions options;
    // Without -o the outputs land next to their inputs; the deltas go into a folder the batch must
    // create.
    ASSERT_EQ (RenderOptions::parse ({ "a.wav", "b.wav", "--delta", "deltas/", "--no-tail" }, folder, options), juce::String());
    RenderBatch batch (options, folder);
    batch.run ([] (const juce::String& message)
               { FAIL() << message; });
    EXPECT_EQ (batch.exitStatus(), 0);
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "a-brevalon.wav", "a.wav", "b-brevalon.wav", "b.wav" }));
    EXPECT_EQ (filesInFolder (folder.getChildFile ("deltas")), juce::StringArray ({ "a-brevalon-delta.wav", "b-brevalon-delta.wav" }));
}

TEST_F (RenderJobFiles, ReportCarriesSettingsAndParsesAsJson)
{
    RenderReport report;
    ASSERT_EQ (run ({ "-o", "demo.wav", "--set", "mode=Hard", "--set", "oversampling=8x", "--set", "input=4.5" }, report), juce::String());
    // The report shows choice parameters by their text, e.g. 8x rather than 3.
    EXPECT_EQ (report.oversampling, juce::String ("8x"));

    const auto json = juce::JSON::parse (report.toJson());
    ASSERT_TRUE (json.isObject());
    EXPECT_EQ (json["settings"]["mode"].toString(), juce::String ("Hard"));
    EXPECT_NEAR (static_cast<double> (json["settings"]["input"]), 4.5, 1.0e-6);
    EXPECT_EQ (static_cast<int> (json["lengthSamples"]), static_cast<int> (DemoSignal::sampleRate * DemoSignal::lengthSeconds));
    // outputLengthSamples must equal lengthSamples plus tailSamples.
    EXPECT_EQ (static_cast<int> (json["outputLengthSamples"]), static_cast<int> (json["lengthSamples"]) + static_cast<int> (json["tailSamples"]));
    // The JSON lists one entry for each host parameter.
    EXPECT_EQ (json["hostParameters"].size(), parameterCount);
    EXPECT_GT (static_cast<double> (json["renderSpeed"]), 0.0);
    // Without --target-lufs the JSON holds no loudnessTarget object.
    EXPECT_TRUE (json["loudnessTarget"].isVoid());
    EXPECT_TRUE (report.toText().contains ("Loudness gained"));
}
} // namespace
