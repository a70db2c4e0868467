/*
 * Loads the freshly built VST3 bundle through JUCE's VST3 format and checks it as a host would see
 * it: its identity, parameter order and defaults, the channel layouts it accepts, bit-exact
 * pass-through with Power and Oversampling off, and delayed pass-through under host bypass.
 * SetUpTestSuite fills the static format and description once; each test then builds its own
 * instance at 48 kHz with 512-sample blocks through createInstance, so settings never leak between
 * tests. If the bundle yields no class, description stays null and createInstance returns null, so
 * each test's assertion on the instance reports the failure. A last test reads moduleinfo.json as
 * plain text, without loading the module.
 */
#include "common/Parameters.h"
#include "dsp/ClipperChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Loads the freshly built bundle the way a VST3 host does, once for the whole suite.
class HostedVst3Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        juce::OwnedArray<juce::PluginDescription> found;
        // Only the first class found is kept; an empty result leaves description null rather than
        // failing here.
        format->findAllTypesForFile (found, BREVALON_TEST_VST3_BUNDLE);
        if (! found.isEmpty())
            description = std::make_unique<juce::PluginDescription> (*found.getFirst());
    }

    static void TearDownTestSuite()
    {
        // Releases description before the format that produced it.
        description.reset();
        format.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        // Returns null without failing, so the caller's ASSERT_NE stops that test.
        if (description == nullptr)
            return {};
        juce::String error;
        auto instance = format->createInstanceFromDescription (*description, 48000.0, 512, error);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; the host's error text is streamed into the failure message.
        EXPECT_TRUE (instance != nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        // Compares names truncated to 64 characters; the first match wins, and null means no
        // parameter has that name.
        for (auto* p : instance.getParameters())
            if (p->getName (64) == name)
                return p;
        return nullptr;
    }

    // Static inline, so every test object of the suite shares the one loaded format and
    // description.
    static inline std::unique_ptr<juce::VST3PluginFormat> format;
    static inline std::unique_ptr<juce::PluginDescription> description;
};

TEST_F (HostedVst3Test, IdentityAsTheHostSeesIt)
{
    ASSERT_NE (description, nullptr) << "no plug-in class found in " << BREVALON_TEST_VST3_BUNDLE;
    // These fields come from the plug-in description, before any instance exists.
    EXPECT_EQ (description->name, juce::String ("Brevalon"));
    EXPECT_EQ (description->manufacturerName, juce::String ("Ostrel Audio"));
    EXPECT_EQ (description->version, juce::String ("1.1.0"));
    EXPECT_EQ (description->category, juce::String ("Fx|Dynamics"));
    EXPECT_FALSE (description->isInstrument);

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), juce::String ("Brevalon"));
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    // The reported tail must equal the DSP chain's own constant within 1e-6 seconds.
    EXPECT_NEAR (instance->getTailLengthSeconds(), ClipperChain::tailSeconds, 1.0e-6);
}

TEST_F (HostedVst3Test, ElevenParametersInOrderWithDefaults)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    struct Expected
    {
        const char* name;
        float defaultNormalised;
    };
    // Normalised defaults: plain default mapped linearly onto each range.
    const Expected expected[] = { { "Power", 1.0f },
                                  { "Mode", 1.0f },
                                  { "Input", 0.5f },
                                  { "Shape", 0.1f },
                                  { "Ceiling", 11.0f / 12.0f },
                                  { "Output", 20.0f / 48.0f },
                                  { "Master", 0.5f },
                                  { "Mix", 1.0f },
                                  { "Edge", 0.5f },
                                  { "Low Protect", 0.5f },
                                  { "Oversampling", 2.0f / 3.0f } };

    const auto& params = instance->getParameters();
    // The VST3 wrapper may add the host's own bypass switch after ours.
    ASSERT_GE (params.size(), ParameterIds::count);
    // Only the plug-in's own parameters are checked; anything at or past ParameterIds::count, such
    // as a wrapper-added bypass, is ignored. Both the current value and the default must sit
    // within 1e-4 of the listed normalised default.
    for (int i = 0; i < ParameterIds::count; ++i)
    {
        EXPECT_EQ (params[i]->getName (64), juce::String (expected[i].name)) << "index " << i;
        EXPECT_NEAR (params[i]->getValue(), expected[i].defaultNormalised, 1.0e-4f) << expected[i].name;
        EXPECT_NEAR (params[i]->getDefaultValue(), expected[i].defaultNormalised, 1.0e-4f) << expected[i].name;
    }
}

TEST_F (HostedVst3Test, AcceptsMonoAndStereoLayoutsOnly)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto layoutOf = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    // Mono in with stereo out must be refused: only matching input and output layouts pass.
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
}

TEST_F (HostedVst3Test, PowerOffWithoutOversamplingPassesAudioBitExactWithNoLatency)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto* power = findParameter (*instance, "Power");
    auto* oversampling = findParameter (*instance, "Oversampling");
    ASSERT_NE (power, nullptr);
    ASSERT_NE (oversampling, nullptr);
    // Normalised 0 selects the lowest value of each parameter.
    power->setValueNotifyingHost (0.0f);
    oversampling->setValueNotifyingHost (0.0f);

    constexpr int blockSize = 256;
    // Declares two inputs and two outputs before prepareToPlay, so the instance is prepared for
    // the stereo buffers used below.
    instance->setPlayConfigDetails (2, 2, 48000.0, blockSize);
    instance->prepareToPlay (48000.0, blockSize);

    // A fixed seed makes the noise, and any failure, repeatable.
    juce::Random random (7);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        // processBlock works in place, so the input is copied before it is overwritten.
        const juce::AudioBuffer<float> original (buffer);

        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i)) << "block " << block << " ch " << ch << " i " << i;
    }

    EXPECT_EQ (instance->getLatencySamples(), 0);
    instance->releaseResources();
}
TEST_F (HostedVst3Test, HostBypassPlaysTheInputDelayedByTheReportedLatency)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // The default oversampling carries latency; the host compensates for it, bypassed or not.
    constexpr int blockSize = 256;
    instance->setPlayConfigDetails (2, 2, 48000.0, blockSize);
    instance->prepareToPlay (48000.0, blockSize);
    // Read after prepareToPlay, where the default oversampling has set the latency.
    const int latency = instance->getLatencySamples();
    ASSERT_GT (latency, 0);

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "the VST3 wrapper offers the host a bypass switch";
    // Normalised 1 engages the host bypass.
    bypass->setValueNotifyingHost (1.0f);

    juce::Random random (9);
    std::vector<float> in, out;
    juce::MidiBuffer midi;
    for (int block = 0; block < 30; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 1.6f - 0.8f);
        // Only channel 1 is recorded, so in and out stay the same length and share indices.
        for (int i = 0; i < blockSize; ++i)
            in.push_back (buffer.getSample (1, i));
        instance->processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back (buffer.getSample (1, i));
    }

    // Bit exact once the 20 ms ramp into bypass has passed.
    const auto delay = static_cast<size_t> (latency);
    // 960 samples is 20 ms at 48 kHz. With a latency of, say, 40, the check starts at out[1000]
    // against in[960] and runs to the end of the 7680 samples gathered over 30 blocks.
    for (size_t i = 960 + delay; i < out.size(); ++i)
        ASSERT_EQ (out[i], in[i - delay]) << "sample " << i;
    instance->releaseResources();
}
} // namespace

namespace
{
// The factory information a host reads from the bundle without loading the module.
TEST (Vst3ModuleInfo, FactoryClassesAndSdkVersion)
{
    const auto info = juce::File (BREVALON_TEST_VST3_BUNDLE).getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString();
    ASSERT_TRUE (info.isNotEmpty());

    EXPECT_TRUE (info.contains ("\"Name\": \"Brevalon\""));
    EXPECT_TRUE (info.contains ("\"Vendor\": \"Ostrel Audio\""));
    EXPECT_TRUE (info.contains ("\"Version\": \"1.1.0\""));
    EXPECT_TRUE (info.contains ("\"Unicode\": true"));
    EXPECT_TRUE (info.contains ("\"SDKVersion\": \"VST 3.7.12\""));
    EXPECT_TRUE (info.contains ("\"Category\": \"Audio Module Class\""));
    EXPECT_TRUE (info.contains ("\"Category\": \"Component Controller Class\""));
    EXPECT_TRUE (info.contains ("\"Category\": \"Plugin Compatibility Class\""));
    // kManyInstances
    EXPECT_TRUE (info.contains ("\"Cardinality\": 2147483647"));
}
} // namespace
