// Latency-compensated offline rendering: output aligned with the input and as long, whether the
// latency is reported at once or later, and the tail after the input, bounded.

#include "render/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <vector>

namespace
{
/** Delays every channel by a fixed number of samples and reports it as latency, either at once
    in prepareToPlay or, like a plug-in whose oversampling changed, later from the message thread.
    Base is juce::AudioProcessor for an in-process processor, juce::AudioPluginInstance for one
    that stands in for a hosted plug-in. */
template <typename Base>
class DelayProcessorOn : public Base
{
public:
    DelayProcessorOn (int delaySamples, bool reportAsynchronously, double tailSeconds = 0.0, bool reportsLatency = true) :
        Base (juce::AudioProcessor::BusesProperties()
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
        line.assign (static_cast<size_t> (this->getTotalNumOutputChannels()), std::vector<float> (static_cast<size_t> (delay) + 1, 0.0f));
        writeIndex = 0;
        if (! async)
            this->setLatencySamples (reported);
        firstBlock.reset();
    }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (! firstBlock)
            firstBlock = now;
        if (async && this->getLatencySamples() != reported && now - *firstBlock >= messageDelay)
            juce::MessageManager::callAsync ([this]
                                             { this->setLatencySamples (reported); });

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
    bool isBusesLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts) const override
    {
        const auto& out = layouts.getMainOutputChannelSet();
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

    /** Wall-clock time after the first block before the latency message is sent: a message thread
        that answers late. */
    std::chrono::milliseconds messageDelay { 0 };

private:
    int delay;
    bool async;
    double tail;
    int reported;
    std::vector<std::vector<float>> line;
    size_t writeIndex = 0;
    std::optional<std::chrono::steady_clock::time_point> firstBlock;
};

using DelayProcessor = DelayProcessorOn<juce::AudioProcessor>;

class HostedDelay : public DelayProcessorOn<juce::AudioPluginInstance>
{
public:
    using DelayProcessorOn::DelayProcessorOn;
    void fillInPluginDescription (juce::PluginDescription& description) const override { description.name = "Delay"; }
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

TEST (OfflineRenderer, TailFollowsTheInputAlignedAndAsLongAsAsked)
{
    // An 8-sample delay reporting no latency: its last 8 input samples come out only in the tail.
    const int delay = 8;
    DelayProcessor processor (delay, false, 10.0 / 48000.0, false);
    const int length = 1000;
    juce::AudioBuffer<float> input (1, length);
    for (int i = 0; i < length; ++i)
        input.setSample (0, i, static_cast<float> (i + 1));

    const int latency = OfflineRenderer::prepare (processor, 1, 48000.0, 64);
    ASSERT_EQ (latency, 0);
    const auto tail = OfflineRenderer::tailSamplesOf (processor, 48000.0);
    ASSERT_EQ (tail, 10);

    std::vector<float> output;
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
    EXPECT_EQ (OfflineRenderer::tailSamplesOf (DelayProcessor (0, false, 0.0), 48000.0), 0);
    EXPECT_EQ (OfflineRenderer::tailSamplesOf (DelayProcessor (0, false, -1.0), 48000.0), 0);
    EXPECT_EQ (OfflineRenderer::tailSamplesOf (DelayProcessor (0, false, 0.05), 48000.0), 2400);
    EXPECT_EQ (OfflineRenderer::tailSamplesOf (DelayProcessor (0, false, std::numeric_limits<double>::infinity()), 48000.0),
               static_cast<juce::int64> (OfflineRenderer::maxTailSeconds * 48000.0));
}

TEST (OfflineRenderer, WaitsForAHostedPluginsLatencyThatArrivesLate)
{
    // The plug-in's message thread answers 150 ms after the first block, long after half a
    // second's worth of blocks has gone through (1 ms apart, 24 of 1024 samples at 48 kHz).
    HostedDelay plugin (300, true);
    plugin.messageDelay = std::chrono::milliseconds (150);
    EXPECT_EQ (OfflineRenderer::prepare (plugin, 2, 48000.0, 1024), 300);
}

TEST (OfflineRenderer, RefusesALayoutTheProcessorDoesNotTake)
{
    DelayProcessor processor (0, false);
    EXPECT_EQ (OfflineRenderer::prepare (processor, 3, 48000.0, 512), -1);
}
} // namespace
