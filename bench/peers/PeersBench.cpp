// One instance each of our LV2 plug-in and of oversampling loudness processors that Debian users
// already have, hosted through JUCE's LV2 hosting and measured in one run on the same stereo noise
// at 48 kHz in 512-sample blocks. These are other products with other algorithms: the figures
// show what one instance of each costs, nothing more. The "xRealTime" counter is how many times
// faster than real time the instance runs.
//
// Usage: brevalon_peers_bench PATH/TO/Brevalon.lv2 [benchmark options]

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

/** A control port to set before preparing: its LV2 name and plain value in the port's range. */
struct Setting
{
    const char* parameterName;
    float plain;
    float minimum;
    float maximum;
};

/** One row of the table: which plug-in, how it is set up and the name the benchmark reports. */
struct Peer
{
    const char* name; // benchmark name, also the table's row label
    juce::String uriOrBundle; // an installed plug-in's URI or the path of a bundle
    std::vector<Setting> settings;
};

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (3);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.7f);
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (128) == name)
            return parameter;
    return nullptr;
}

/** Loads and prepares one instance; prints why on failure. */
std::unique_ptr<juce::AudioPluginInstance> loadPeer (juce::LV2PluginFormat& format, const Peer& peer)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, peer.uriOrBundle);
    if (found.isEmpty())
    {
        std::cerr << peer.name << ": no LV2 plug-in " << peer.uriOrBundle << " (is its package installed?)" << std::endl;
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        std::cerr << peer.name << ": could not create an instance: " << error << std::endl;
        return {};
    }

    instance->enableAllBuses();
    instance->setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    // A hosted LV2 plug-in takes parameter changes with its next blocks. Some publish their
    // control values in their first blocks, so the settings come after those.
    juce::AudioBuffer<float> silence (numChannels, blockSize);
    juce::MidiBuffer midi;
    const auto runSilence = [&]
    {
        for (int block = 0; block < 8; ++block)
        {
            silence.clear();
            instance->processBlock (silence, midi);
            midi.clear();
        }
    };

    runSilence();
    for (const auto& setting : peer.settings)
    {
        auto* parameter = parameterNamed (*instance, setting.parameterName);
        if (parameter == nullptr)
        {
            std::cerr << peer.name << ": no parameter named " << setting.parameterName << std::endl;
            return {};
        }
        parameter->setValueNotifyingHost ((setting.plain - setting.minimum) / (setting.maximum - setting.minimum));
    }

    runSilence();

    std::cerr << peer.name << ": " << found.getFirst()->name;
    for (const auto& setting : peer.settings)
        std::cerr << ", " << setting.parameterName << " = " << parameterNamed (*instance, setting.parameterName)->getCurrentValueAsText();
    std::cerr << std::endl;
    return instance;
}

void runInstance (benchmark::State& state, juce::AudioPluginInstance* instance)
{
    juce::AudioBuffer<float> source (numChannels, blockSize), buffer (numChannels, blockSize);
    fillNoise (source);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        instance->processBlock (buffer, midi);
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["xRealTime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

std::vector<Peer> peersFor (const juce::String& ownBundle)
{
    const juce::String lspLimiter = "http://lsp-plug.in/plugins/lv2/limiter_stereo";
    // "Full xN(3L)": the whole signal oversampled N times with 3-lobe Lanczos filters.
    const auto lsp = [&] (const char* name, float index)
    { return Peer { name, lspLimiter, { { "Oversampling", index, 0.0f, 20.0f } } }; };
    const auto own = [&] (const char* name, float index)
    { return Peer { name, ownBundle, { { "Oversampling", index, 0.0f, 3.0f } } }; };

    return {
        own ("peer/brevalon/oversampling:Off", 0.0f),
        own ("peer/brevalon/oversampling:2x", 1.0f),
        own ("peer/brevalon/oversampling:4x", 2.0f),
        own ("peer/brevalon/oversampling:8x", 3.0f),
        lsp ("peer/lspLimiterStereo/oversampling:2x", 12.0f),
        lsp ("peer/lspLimiterStereo/oversampling:4x", 16.0f),
        lsp ("peer/lspLimiterStereo/oversampling:8x", 20.0f),
        Peer { "peer/x42DigitalPeakLimiter/truePeak:off", "http://gareus.org/oss/lv2/dpl#stereo", { { "True Peak", 0.0f, 0.0f, 1.0f } } },
        Peer { "peer/x42DigitalPeakLimiter/truePeak:on", "http://gareus.org/oss/lv2/dpl#stereo", { { "True Peak", 1.0f, 0.0f, 1.0f } } },
        Peer { "peer/zamMaximX2", "urn:zamaudio:ZaMaximX2", {} },
    };
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || juce::String (argv[1]).startsWith ("--"))
    {
        std::cerr << "usage: brevalon_peers_bench PATH/TO/Brevalon.lv2 [benchmark options]" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto ownBundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName();

    juce::LV2PluginFormat format;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    bool allLoaded = true;

    for (const auto& peer : peersFor (ownBundle))
    {
        auto instance = loadPeer (format, peer);
        if (instance == nullptr)
        {
            allLoaded = false;
            continue;
        }
        benchmark::RegisterBenchmark (peer.name, runInstance, instance.get())->Unit (benchmark::kMicrosecond);
        instances.push_back (std::move (instance));
    }

    int benchmarkArgc = argc - 1;
    std::vector<char*> benchmarkArgv (argv, argv + argc);
    benchmarkArgv.erase (benchmarkArgv.begin() + 1);
    benchmark::Initialize (&benchmarkArgc, benchmarkArgv.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (auto& instance : instances)
        instance->releaseResources();
    instances.clear();
    return allLoaded ? 0 : 1;
}
