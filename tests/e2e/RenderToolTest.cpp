// brevalon-render's parts: latency-compensated offline rendering, BS.1770 figures, parameter
// settings and their errors, the command line, and whole renders that fail without leaving files.

#include "DemoSignal.h"
#include "LoudnessMeter.h"
#include "MessagePump.h"
#include "OfflineRenderer.h"
#include "ParameterSettings.h"
#include "RenderJob.h"
#include "RenderOptions.h"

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
    DelayProcessor (int delaySamples, bool reportAsynchronously) :
        juce::AudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
        delay (delaySamples),
        async (reportAsynchronously)
    {
    }

    const juce::String getName() const override { return "Delay"; }
    void prepareToPlay (double, int) override
    {
        line.assign (static_cast<size_t> (getTotalNumOutputChannels()), std::vector<float> (static_cast<size_t> (delay) + 1, 0.0f));
        writeIndex = 0;
        if (! async)
            setLatencySamples (delay);
    }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (async && getLatencySamples() != delay)
            juce::MessageManager::callAsync ([this]
                                             { setLatencySamples (delay); });

        const size_t size = static_cast<size_t> (delay) + 1;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                auto& l = line[static_cast<size_t> (ch)];
                l[writeIndex] = buffer.getSample (ch, i);
                buffer.setSample (ch, i, l[(writeIndex + 1) % size]);
            }
            writeIndex = (writeIndex + 1) % size;
        }
    }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto& out = layouts.getMainOutputChannelSet();
        return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo()) && layouts.getMainInputChannelSet() == out;
    }
    double getTailLengthSeconds() const override { return 0.0; }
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
    int delay;
    bool async;
    std::vector<std::vector<float>> line;
    size_t writeIndex = 0;
};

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
    const auto c = GetParam();
    DelayProcessor processor (c.latency, c.async);

    // Impulses at the first sample, at block edges and at the very last sample (which only
    // comes out while silence is fed after the end).
    const int length = 5000;
    juce::AudioBuffer<float> input (c.channels, length);
    input.clear();
    juce::Random random (3);
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < length; ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);
    input.setSample (0, 0, 1.0f);
    input.setSample (0, length - 1, -1.0f);

    int latency = -1;
    const auto output = OfflineRenderer::renderBuffer (processor, input, 48000.0, c.blockSize, &latency);
    EXPECT_EQ (latency, c.latency);
    ASSERT_EQ (output.getNumSamples(), length);
    ASSERT_EQ (output.getNumChannels(), c.channels);
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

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

TEST (OfflineRenderer, RefusesALayoutTheProcessorDoesNotTake)
{
    DelayProcessor processor (0, false);
    EXPECT_EQ (OfflineRenderer::prepare (processor, 3, 48000.0, 512), -1);
}

//==============================================================================
juce::AudioBuffer<float> sine (int channels, double frequency, double amplitude, double phase, double seconds, double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> buffer (channels, static_cast<int> (seconds * sampleRate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate + phase)));
    return buffer;
}

LoudnessMeter::Figures measure (const juce::AudioBuffer<float>& buffer, double sampleRate = 48000.0)
{
    LoudnessMeter meter (buffer.getNumChannels(), sampleRate);
    // Uneven pieces, as a render delivers them.
    juce::AudioBuffer<float> piece (buffer.getNumChannels(), 777);
    for (int start = 0; start < buffer.getNumSamples(); start += 777)
    {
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
    EXPECT_NEAR (stereo.integratedLufs, -20.0, 0.05);
    EXPECT_NEAR (stereo.samplePeakDb, -20.0, 0.01);

    const auto mono = measure (sine (1, 997.0, std::pow (10.0, -20.0 / 20.0), 0.0, 5.0));
    EXPECT_NEAR (mono.integratedLufs, -23.01, 0.05);
}

TEST (LoudnessMeter, TruePeakSeesBetweenTheSamples)
{
    // A quarter-rate sine sampled 45 degrees off its crests: every sample sits at 0.707, the
    // waveform itself reaches 1.0.
    const auto figures = measure (sine (2, 12000.0, 1.0, juce::MathConstants<double>::pi / 4.0, 2.0));
    EXPECT_NEAR (figures.samplePeakDb, -3.01, 0.01);
    EXPECT_GT (figures.truePeakDb, -0.6);
    EXPECT_LT (figures.truePeakDb, 0.3);
}

TEST (LoudnessMeter, SilenceHasNoLevel)
{
    juce::AudioBuffer<float> silence (2, 48000 * 3);
    silence.clear();
    const auto figures = measure (silence);
    EXPECT_TRUE (std::isinf (figures.integratedLufs) && figures.integratedLufs < 0.0);
    EXPECT_TRUE (std::isinf (figures.samplePeakDb) && figures.samplePeakDb < 0.0);
}

//==============================================================================
struct AssignmentCase
{
    const char* assignment;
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
        EXPECT_EQ (processor.getParameterTree().copyState().toXmlString(), before) << "a refused value changed the settings";
    }
}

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

    void write (const juce::String& text) { ASSERT_TRUE (file.getFile().replaceWithText (text)); }
};

TEST_F (PresetFiles, AppliesValuesByIdAndKeepsMaster)
{
    write ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PARAMETERS>\r\n"
           "  <PARAM id=\"mode\" value=\"0.0\"/>\r\n  <PARAM id=\"input\" value=\"7.5\"/>\r\n"
           "  <PARAM id=\"master\" value=\"-9.0\"/>\r\n  <PARAM id=\"oversampling\" value=\"3.0\"/>\r\n"
           "  <PARAM id=\"notOurs\" value=\"1.0\"/>\r\n</PARAMETERS>\r\n");
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    ASSERT_EQ (settings.applyAssignment ("master=2"), juce::String());

    EXPECT_EQ (settings.loadPresetFile (file.getFile()), juce::String());
    EXPECT_EQ (processor.getModeIndex(), 0);
    EXPECT_NEAR (processor.getPlainParameterValue ("input"), 7.5f, 1.0e-4f);
    EXPECT_EQ (processor.getOversamplingIndex(), 3);
    EXPECT_NEAR (processor.getPlainParameterValue ("master"), 2.0f, 1.0e-4f);
    EXPECT_NEAR (processor.getPlainParameterValue ("output"), -4.0f, 1.0e-4f) << "a parameter the file leaves out keeps its value";
}

TEST_F (PresetFiles, BadFilesAreRefusedWithoutChangingAnything)
{
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    const auto before = processor.getParameterTree().copyState().toXmlString();

    write ("<PARAMETERS><PARAM id=\"input\" value=\"3\"");
    EXPECT_TRUE (settings.loadPresetFile (file.getFile()).contains ("not an XML document"));
    write ("<SOMETHING><ITEM id=\"input\" value=\"3\"/></SOMETHING>");
    EXPECT_TRUE (settings.loadPresetFile (file.getFile()).contains ("holds no Brevalon parameters"));
    EXPECT_TRUE (settings.loadPresetFile (file.getFile().getSiblingFile ("missing-preset.xml")).contains ("no preset file"));
    EXPECT_EQ (processor.getParameterTree().copyState().toXmlString(), before);
}

TEST (FactoryPresets, UnknownNamesListTheValidOnes)
{
    BrevalonAudioProcessor processor;
    ParameterSettings settings (processor);
    const auto error = settings.loadFactoryPreset ("No Such Preset");
    EXPECT_TRUE (error.startsWith ("unknown factory preset 'No Such Preset'")) << error;
    for (const auto& name : processor.getFactoryPresetNames())
        EXPECT_TRUE (error.contains (name)) << name;

    for (const auto& name : processor.getFactoryPresetNames())
        EXPECT_EQ (settings.loadFactoryPreset (name), juce::String()) << name;
}

//==============================================================================
struct CommandLineCase
{
    std::vector<const char*> args;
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
    const auto error = RenderOptions::parse (args, juce::File ("/tmp"), options);
    if (c.errorContains == nullptr)
        EXPECT_EQ (error, juce::String());
    else
    {
        EXPECT_TRUE (error.contains (c.errorContains)) << error;
        EXPECT_FALSE (error.containsChar ('\n'));
    }
}

INSTANTIATE_TEST_SUITE_P (Table,
                          CommandLines,
                          ::testing::Values (CommandLineCase { {}, nullptr },
                                             CommandLineCase { { "in.wav", "-o", "out.wav", "--format", "24", "--set", "mode=Hard", "--plot", "p.png", "--json" }, nullptr },
                                             CommandLineCase { { "--preset", "Loud Mix Bus", "--plugin", "x.vst3" }, nullptr },
                                             CommandLineCase { { "--format", "16" }, "valid: float, 24" },
                                             CommandLineCase { { "--set" }, "needs a value" },
                                             CommandLineCase { { "a.wav", "b.wav" }, "more than one input" },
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
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/music/mix-brevalon.wav"));
    EXPECT_EQ (options.format, RenderOptions::SampleFormat::float32);

    ASSERT_EQ (RenderOptions::parse ({}, juce::File ("/data"), options), juce::String());
    EXPECT_EQ (options.resolvedOutput (juce::File ("/data")).getFullPathName(), juce::String ("/data/brevalon-demo.wav"));
}

//==============================================================================
TEST (DemoSignalContent, StereoSixSecondsJustUnderFullScaleAndRepeatable)
{
    const auto a = DemoSignal::create();
    const auto b = DemoSignal::create();
    ASSERT_EQ (a.getNumChannels(), 2);
    ASSERT_EQ (a.getNumSamples(), static_cast<int> (DemoSignal::sampleRate * DemoSignal::lengthSeconds));
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        peak = std::max (peak, a.getMagnitude (ch, 0, a.getNumSamples()));
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
    }
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak), -0.2f, 0.01f);
    // Dense enough to drive a clipper, not a test tone: loudness within 20 dB of the peak.
    EXPECT_GT (measure (a).integratedLufs, -20.0);
}

//==============================================================================
class RenderJobFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brevalon-render-test", "");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate, int bits)
    {
        auto file = folder.getChildFile (name);
        file.deleteFile(); // FileOutputStream would append to an existing file
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        return file;
    }

    juce::String run (juce::StringArray args, RenderReport& report)
    {
        RenderOptions options;
        if (auto error = RenderOptions::parse (args, folder, options); error.isNotEmpty())
            return error;
        return RenderJob (options, folder).run (report);
    }

    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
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
    const auto before = filesInFolder();

    struct Case
    {
        juce::StringArray args;
        const char* errorContains;
    };
    const Case cases[] = { { { "junk.wav", "-o", "out.wav" }, "not a WAV or AIFF" },
                           { { "missing.wav", "-o", "out.wav" }, "no input file" },
                           { { "surround.wav", "-o", "out.wav" }, "only mono and stereo" },
                           { { "empty.wav", "-o", "out.wav" }, "holds no audio" },
                           { { "-o", "out.wav", "--set", "input=99" }, "-24 ... 24 dB" },
                           { { "-o", "out.wav", "--preset", "Nope" }, "unknown factory preset" },
                           { { "-o", "out.wav", "--preset-file", "none.xml" }, "no preset file" },
                           { { "-o", "out.wav", "--plugin", "nowhere.vst3" }, "no plug-in bundle" },
                           { { "-o", "nofolder/out.wav" }, "no such folder" },
                           { { "junk.wav", "-o", "junk.wav" }, "overwrite the input" } };

    for (const auto& c : cases)
    {
        RenderReport report;
        const auto error = run (c.args, report);
        EXPECT_TRUE (error.contains (c.errorContains)) << c.args.joinIntoString (" ") << " -> " << error;
        EXPECT_FALSE (error.containsChar ('\n'));
        EXPECT_EQ (filesInFolder(), before) << c.args.joinIntoString (" ");
    }
}

TEST_F (RenderJobFiles, MonoAndStereoFilesKeepLengthRateAndChannels)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const auto input = sine (channels, 220.0, 0.5, 0.0, 1.3, 44100.0);
        writeWav ("in.wav", input, 44100.0, 24);

        RenderReport report;
        ASSERT_EQ (run ({ "in.wav", "-o", "out.wav", "--format", "24", "--plot", "out.png" }, report), juce::String());

        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (folder.getChildFile ("out.wav")), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (static_cast<int> (reader->numChannels), channels);
        EXPECT_EQ (reader->lengthInSamples, input.getNumSamples());
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_TRUE (folder.getChildFile ("out.png").existsAsFile());
        EXPECT_EQ (report.lengthInSamples, input.getNumSamples());

        // The report's input figures are those of the file itself.
        const auto expected = measure (input, 44100.0);
        EXPECT_NEAR (report.in.samplePeakDb, expected.samplePeakDb, 0.01);
        EXPECT_NEAR (report.in.integratedLufs, expected.integratedLufs, 0.01);
        EXPECT_EQ (filesInFolder(), juce::StringArray ({ "in.wav", "out.png", "out.wav" }));
    }
}

TEST_F (RenderJobFiles, ReportCarriesSettingsAndParsesAsJson)
{
    RenderReport report;
    ASSERT_EQ (run ({ "-o", "demo.wav", "--set", "mode=Hard", "--set", "oversampling=8x", "--set", "input=4.5" }, report), juce::String());
    EXPECT_EQ (report.oversampling, juce::String ("8x"));

    const auto json = juce::JSON::parse (report.toJson());
    ASSERT_TRUE (json.isObject());
    EXPECT_EQ (json["settings"]["mode"].toString(), juce::String ("Hard"));
    EXPECT_NEAR (static_cast<double> (json["settings"]["input"]), 4.5, 1.0e-6);
    EXPECT_EQ (static_cast<int> (json["lengthSamples"]), static_cast<int> (DemoSignal::sampleRate * DemoSignal::lengthSeconds));
    EXPECT_EQ (json["hostParameters"].size(), 11);
    EXPECT_GT (static_cast<double> (json["renderSpeed"]), 0.0);
    EXPECT_TRUE (report.toText().contains ("Loudness gained"));
}
} // namespace
