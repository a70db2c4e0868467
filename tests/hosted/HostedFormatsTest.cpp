// The built VST3 and LV2 bundles, loaded through JUCE's hosting as a third-party host would load
// them, checked against the in-process processor: identity, parameters, layouts, latency, audio,
// bypass and state.

#include "render/DemoSignal.h"
#include "render/MessagePump.h"
#include "render/OfflineRenderer.h"
#include "render/ParameterSettings.h"
#include "render/PluginLoader.h"
#include "render/RenderJob.h"

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "dsp/chain/ClipperChain.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
struct Bundle
{
    const char* format;
    const char* path;
};

std::ostream& operator<< (std::ostream& os, const Bundle& b) { return os << b.format; }

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class HostedFormatTest : public ::testing::TestWithParam<Bundle>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = loader.load (juce::File (GetParam().path), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
    {
        for (auto* p : processor.getParameters())
            if (p->getName (64) == name)
                return p;
        return nullptr;
    }

    // Applies the same "id=value" list to the in-process reference and to the hosted instance.
    static void applyBoth (BrevalonAudioProcessor& reference, juce::AudioProcessor& hosted, std::initializer_list<const char*> assignments)
    {
        ParameterSettings settings (reference);
        for (auto* assignment : assignments)
            ASSERT_EQ (settings.applyAssignment (assignment), juce::String()) << assignment;
        ASSERT_EQ (settings.applyTo (hosted), juce::String());
    }

    bool isVst3() const { return juce::String (GetParam().format) == "VST3"; }

    PluginLoader loader;
};

TEST_P (HostedFormatTest, IdentityBusesAndTail)
{
    juce::String error;
    auto description = loader.describe (juce::File (GetParam().path), error);
    ASSERT_NE (description, nullptr) << error;
    EXPECT_EQ (description->name, juce::String ("Brevalon"));
    EXPECT_EQ (description->manufacturerName, juce::String ("Ostrel Audio"));
    EXPECT_EQ (description->pluginFormatName, juce::String (GetParam().format));
    EXPECT_FALSE (description->isInstrument);
    if (isVst3())
    {
        // Only the VST3 module tells the host its version, category and tail.
        EXPECT_EQ (description->version, juce::String (BREVALON_VERSION_STRING));
        EXPECT_EQ (description->category, juce::String ("Fx|Dynamics"));
    }
    else
    {
        EXPECT_EQ (description->fileOrIdentifier, juce::String ("https://ostrel.audio/plugins/brevalon"));
    }

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), juce::String ("Brevalon"));
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_EQ (instance->getLatencySamples(), 0) << "nothing is reported before preparation";
    if (isVst3())
    {
        EXPECT_NEAR (instance->getTailLengthSeconds(), ClipperChain::tailSeconds, 1.0e-6);
    }
}

TEST_P (HostedFormatTest, AcceptsMatchingLayoutsOnly)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    auto layoutOf = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    // JUCE's LV2 wrapper offers stereo only; the render tool feeds it mono files as dual mono.
    if (isVst3())
    {
        EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    }
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
}

// Hosts list the plug-in's programs in their preset menus and validators reject an unnamed one:
// the single program carries the product's name, and a host's rename leaves it so.
TEST_P (HostedFormatTest, TheSingleProgramIsNamedAfterTheProduct)
{
    // JUCE's VST3 host reads program names through a program-change parameter, which JUCE's VST3
    // wrapper adds only for more than one program; the plug-in's own program list is checked in
    // the processor's tests.
    if (isVst3())
        GTEST_SKIP() << "JUCE's VST3 host lists no single program";

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumPrograms(), 1);
    EXPECT_EQ (instance->getProgramName (0), juce::String ("Brevalon"));

    instance->setCurrentProgram (0);
    EXPECT_EQ (instance->getCurrentProgram(), 0);
    EXPECT_EQ (instance->getProgramName (0), juce::String ("Brevalon"));
}

TEST_P (HostedFormatTest, ElevenParametersInOrderWithTheProcessorsDefaultsAndTexts)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    BrevalonAudioProcessor reference;

    // VST3 hosts list parameters in the plug-in's order; JUCE's LV2 host lists them by symbol and
    // adds its own bypass, so there only names count.
    const bool ordered = isVst3();
    const auto& own = reference.getParameters();
    for (int i = 0; i < ParameterIds::count; ++i)
    {
        const auto name = own[i]->getName (64);
        auto* hosted = ordered ? instance->getParameters()[i] : parameterNamed (*instance, name);
        ASSERT_NE (hosted, nullptr) << name;
        EXPECT_EQ (hosted->getName (64), name) << "index " << i;
        EXPECT_NEAR (hosted->getValue(), own[i]->getValue(), 1.0e-5f) << name;
        EXPECT_NEAR (hosted->getDefaultValue(), own[i]->getDefaultValue(), 1.0e-5f) << name;
        EXPECT_EQ (hosted->getNumSteps(), own[i]->getNumSteps()) << name;
    }

    // A host that moves a choice sees the choice's own name come back.
    auto* mode = parameterNamed (*instance, "Mode");
    auto* oversampling = parameterNamed (*instance, "Oversampling");
    ASSERT_NE (mode, nullptr);
    ASSERT_NE (oversampling, nullptr);
    mode->setValueNotifyingHost (0.5f);
    oversampling->setValueNotifyingHost (1.0f);
    EXPECT_EQ (mode->getCurrentValueAsText(), juce::String ("Hard"));
    EXPECT_EQ (oversampling->getCurrentValueAsText(), juce::String ("8x"));
}

TEST_P (HostedFormatTest, LatencyPerOversamplingChoiceMatchesTheProcessor)
{
    for (const char* truePeak : { "Off", "On" })
        for (const char* choice : { "Off", "2x", "4x", "8x" })
        {
            SCOPED_TRACE (juce::String (choice) + ", True Peak " + truePeak);
            auto instance = load();
            ASSERT_NE (instance, nullptr);
            BrevalonAudioProcessor reference;
            const auto assignment = juce::String ("oversampling=") + choice;
            const auto truePeakAssignment = juce::String ("truePeak=") + truePeak;
            applyBoth (reference, *instance, { assignment.toRawUTF8(), truePeakAssignment.toRawUTF8() });

            const int own = OfflineRenderer::prepare (reference, 2, sampleRate, blockSize);
            const int hosted = OfflineRenderer::prepare (*instance, 2, sampleRate, blockSize);
            EXPECT_GE (own, 0);
            EXPECT_EQ (hosted, own);
            if (juce::String (choice) == "Off")
            {
                // True Peak's look-ahead is all the latency "Off" has.
                if (juce::String (truePeak) == "Off")
                    EXPECT_EQ (hosted, 0);
                else
                    EXPECT_GT (hosted, 0);
            }
        }
}

TEST_P (HostedFormatTest, LatencyChangeWhilePlayingReachesTheHost)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    BrevalonAudioProcessor reference;
    applyBoth (reference, *instance, { "oversampling=Off" });
    ASSERT_EQ (OfflineRenderer::prepare (*instance, 2, sampleRate, blockSize), 0);
    ASSERT_EQ (OfflineRenderer::prepare (reference, 2, sampleRate, blockSize), 0);

    // The change arrives while audio runs; the plug-in must tell the host on its own.
    applyBoth (reference, *instance, { "oversampling=8x" });
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
    {
        block.clear();
        instance->processBlock (block, midi);
        block.clear();
        reference.processBlock (block, midi);
        MessagePump::dispatchPending();
        juce::Thread::sleep (2); // an LV2 plug-in publishes from its own message thread
    }
    EXPECT_EQ (instance->getLatencySamples(), reference.getLatencySamples());
}

/** Random stereo blocks through the instance; returns channel 1's input and output, joined. */
std::pair<std::vector<float>, std::vector<float>> playNoise (juce::AudioProcessor& instance, int numBlocks, int seed)
{
    juce::Random random (seed);
    std::vector<float> in, out;
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 1.6f - 0.8f);
        in.insert (in.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
        instance.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }
    return { in, out };
}

TEST_P (HostedFormatTest, PowerOffWithoutOversamplingPassesAudioBitExactWithNoLatency)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    BrevalonAudioProcessor reference;
    applyBoth (reference, *instance, { "power=off", "oversampling=Off", "input=12" });
    ASSERT_EQ (OfflineRenderer::prepare (*instance, 2, sampleRate, blockSize), 0);

    const auto [in, out] = playNoise (*instance, 20, 7);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], in[i]) << "sample " << i;
    EXPECT_EQ (instance->getLatencySamples(), 0);
    instance->releaseResources();
}

TEST_P (HostedFormatTest, HostBypassPlaysTheInputDelayedByTheReportedLatency)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    // The default oversampling carries latency; the host compensates for it, bypassed or not.
    const int latency = OfflineRenderer::prepare (*instance, 2, sampleRate, blockSize);
    ASSERT_GT (latency, 0);

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "the wrapper offers the host a bypass switch";
    bypass->setValueNotifyingHost (1.0f);

    // Bit exact once the 20 ms ramp into bypass has passed.
    const auto [in, out] = playNoise (*instance, 16, 9);
    const auto delay = static_cast<size_t> (latency);
    for (size_t i = 960 + delay; i < out.size(); ++i)
        ASSERT_EQ (out[i], in[i - delay]) << "sample " << i;
    instance->releaseResources();
}

struct AudioCase
{
    const char* label;
    std::vector<const char*> assignments;
};

TEST_P (HostedFormatTest, AudioEqualsTheInProcessProcessor)
{
    const std::vector<AudioCase> cases = { { "defaults", {} },
                                           { "hard 8x hot", { "mode=Hard", "oversampling=8x", "input=9", "ceiling=-3" } },
                                           { "soft off parallel", { "mode=Soft", "oversampling=Off", "mix=40", "edge=-60", "lowProtect=90" } },
                                           { "punch 2x", { "oversampling=2x", "shape=80", "output=3", "master=-2" } },
                                           { "power off", { "power=off", "input=12" } } };
    const auto input = DemoSignal::create();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        BrevalonAudioProcessor reference;
        ParameterSettings settings (reference);
        for (auto* assignment : c.assignments)
            ASSERT_EQ (settings.applyAssignment (assignment), juce::String());
        ASSERT_EQ (settings.applyTo (*instance), juce::String());

        int ownLatency = -1, hostedLatency = -1;
        const auto own = OfflineRenderer::renderBuffer (reference, input, DemoSignal::sampleRate, blockSize, &ownLatency);
        const auto hosted = OfflineRenderer::renderBuffer (*instance, input, DemoSignal::sampleRate, blockSize, &hostedLatency);
        ASSERT_EQ (hostedLatency, ownLatency);
        ASSERT_EQ (hosted.getNumSamples(), input.getNumSamples());

        float worst = 0.0f;
        int worstIndex = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                if (const float d = std::abs (hosted.getSample (ch, i) - own.getSample (ch, i)); d > worst)
                {
                    worst = d;
                    worstIndex = i;
                }
        EXPECT_EQ (worst, 0.0f) << "largest difference at sample " << worstIndex;
    }
}

// A host that prepares one block size and then sends longer blocks breaks its contract, but
// the plug-in must neither pass such blocks through unprocessed nor damage memory: it processes
// them in slices of the prepared size, so the result equals that of prepared-size blocks. In the
// VST3 module that holds for JUCE's wrapper too, which copies each block into buffers of the
// prepared size before the processor sees it (patches/juce); the sanitiser build runs this case
// under AddressSanitizer.
TEST_P (HostedFormatTest, BlocksLongerThanPreparedGiveWhatPreparedSizeBlocksGive)
{
    constexpr int prepared = 256;
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    BrevalonAudioProcessor reference;
    applyBoth (reference, *instance, { "mode=Hard", "input=6", "oversampling=4x" });
    const int latency = OfflineRenderer::prepare (*instance, 2, sampleRate, prepared);
    ASSERT_EQ (latency, OfflineRenderer::prepare (reference, 2, sampleRate, prepared));

    const auto input = DemoSignal::create();
    const int total = std::min (input.getNumSamples(), 48000);
    juce::AudioBuffer<float> own (2, total), hosted (2, total);
    for (int ch = 0; ch < 2; ++ch)
    {
        own.copyFrom (ch, 0, input, std::min (ch, input.getNumChannels() - 1), 0, total);
        hosted.copyFrom (ch, 0, input, std::min (ch, input.getNumChannels() - 1), 0, total);
    }

    juce::MidiBuffer midi;
    auto runInBlocks = [&] (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
    {
        for (int start = 0; start < total; start += blockSize)
        {
            juce::AudioBuffer<float> block (2, std::min (blockSize, total - start));
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, audio, ch, start, block.getNumSamples());
            processor.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, start, block, ch, 0, block.getNumSamples());
        }
    };
    runInBlocks (reference, own, prepared);
    runInBlocks (*instance, hosted, 4 * prepared);

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            worst = std::max (worst, std::abs (hosted.getSample (ch, i) - own.getSample (ch, i)));
    EXPECT_EQ (worst, 0.0f);
    instance->releaseResources();
    instance.reset();
}

TEST_P (HostedFormatTest, StateRoundTripsByteForByteAndRestoresTheParameters)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    BrevalonAudioProcessor reference;
    applyBoth (reference, *first, { "mode=Soft", "input=7.25", "edge=-33", "oversampling=8x", "power=off" });
    OfflineRenderer::prepare (*first, 2, sampleRate, blockSize);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    // LV2 hosts learn the restored values from the plug-in's next audio block.
    OfflineRenderer::prepare (*second, 2, sampleRate, blockSize);

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (restored, saved) << "sizes " << saved.getSize() << " and " << restored.getSize();

    for (auto* parameter : reference.getParameters())
    {
        const auto name = parameter->getName (64);
        auto* before = parameterNamed (*first, name);
        auto* after = parameterNamed (*second, name);
        ASSERT_NE (before, nullptr) << name;
        ASSERT_NE (after, nullptr) << name;
        EXPECT_NEAR (after->getValue(), before->getValue(), 1.0e-6f) << name;
        EXPECT_NEAR (after->getValue(), parameter->getValue(), 1.0e-6f) << name;
    }
}

TEST_P (HostedFormatTest, MonoFileThroughTheRenderToolMatchesTheBuiltInProcessor)
{
    // A stereo-only bundle (JUCE's LV2) gets the mono file as dual mono; the result must still
    // be the built-in processor's mono render.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brevalon-hosted-mono", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto demo = DemoSignal::create();
    {
        auto stream = std::make_unique<juce::FileOutputStream> (folder.getChildFile ("mono.wav"));
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), DemoSignal::sampleRate, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (demo, 0, demo.getNumSamples());
    }

    auto renderWith = [&] (juce::StringArray args, const juce::String& output)
    {
        args.addArray ({ "mono.wav", "-o", output, "--set", "oversampling=2x", "--set", "input=8", "--no-progress", "--no-tail" });
        RenderOptions options;
        EXPECT_EQ (RenderOptions::parse (args, folder, options), juce::String());
        RenderReport report;
        EXPECT_EQ (RenderJob (options, folder).run (report), juce::String());
        juce::AudioBuffer<float> audio;
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (folder.getChildFile (output)), true));
        if (reader != nullptr)
        {
            audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
        }
        return audio;
    };

    const auto own = renderWith ({}, "own.wav");
    const auto hosted = renderWith ({ "--plugin", GetParam().path }, "hosted.wav");
    folder.deleteRecursively();

    ASSERT_EQ (own.getNumChannels(), 1);
    ASSERT_EQ (hosted.getNumChannels(), 1);
    ASSERT_EQ (hosted.getNumSamples(), demo.getNumSamples());
    float worst = 0.0f;
    for (int i = 0; i < demo.getNumSamples(); ++i)
        worst = std::max (worst, std::abs (hosted.getSample (0, i) - own.getSample (0, i)));
    EXPECT_EQ (worst, 0.0f);
}

// The sanitiser build hosts the VST3 module only.
const Bundle bundles[] = {
    { "VST3", BREVALON_TEST_VST3_BUNDLE },
#ifdef BREVALON_TEST_LV2_BUNDLE
    { "LV2", BREVALON_TEST_LV2_BUNDLE },
#endif
};

INSTANTIATE_TEST_SUITE_P (Bundles,
                          HostedFormatTest,
                          ::testing::ValuesIn (bundles),
                          [] (const auto& info)
                          { return std::string (info.param.format); });

// The factory information a host reads from the VST3 bundle without loading the module.
TEST (Vst3ModuleInfo, FactoryClassesAndSdkVersion)
{
    const auto info = juce::File (BREVALON_TEST_VST3_BUNDLE).getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString();
    ASSERT_TRUE (info.isNotEmpty());

    EXPECT_TRUE (info.contains ("\"Name\": \"Brevalon\""));
    EXPECT_TRUE (info.contains ("\"Vendor\": \"Ostrel Audio\""));
    EXPECT_TRUE (info.contains ("\"Version\": \"" BREVALON_VERSION_STRING "\""));
    EXPECT_TRUE (info.contains ("\"Unicode\": true"));
    EXPECT_TRUE (info.contains ("\"SDKVersion\": \"VST 3.7.12\""));
    EXPECT_TRUE (info.contains ("\"Category\": \"Audio Module Class\""));
    EXPECT_TRUE (info.contains ("\"Category\": \"Component Controller Class\""));
    EXPECT_TRUE (info.contains ("\"Category\": \"Plugin Compatibility Class\""));
    // kManyInstances
    EXPECT_TRUE (info.contains ("\"Cardinality\": 2147483647"));
}
} // namespace
