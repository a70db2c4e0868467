#include "render/OfflineRenderer.h"

#include "render/MessagePump.h"

#include <chrono>
#include <cmath>

namespace
{
juce::AudioProcessor::BusesLayout layoutFor (int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}
} // namespace

int OfflineRenderer::prepare (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    if (numChannels != 1 && numChannels != 2)
        return -1;

    processor.releaseResources();
    if (! (processor.getBusesLayout() == layoutFor (numChannels)) && ! processor.setBusesLayout (layoutFor (numChannels)))
        return -1;

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Silent blocks carry the parameter values into a hosted plug-in's audio side. The latency
    // that follows reaches the host through messages (the plug-in's own message thread for LV2,
    // this one for VST3) and, for LV2, through a port read after each block. JUCE's LV2 host
    // also creates a new plug-in instance on every preparation, which meets the parameter values
    // only in its first blocks, so the processor is not prepared again afterwards: half a second
    // of silence lets every smoothed value settle, and silence leaves the signal state clear.
    juce::AudioBuffer<float> silence (numChannels, blockSize);
    juce::MidiBuffer midi;
    const int minimumRounds = static_cast<int> (std::ceil (0.5 * sampleRate / blockSize));

    // A hosted plug-in's message thread answers in wall-clock time, late on a loaded machine: its
    // latency counts as settled only once it has held for hostedSettleTime as well as five blocks.
    // An in-process processor's messages are dispatched here, after every block.
    using Clock = std::chrono::steady_clock;
    const bool hosted = dynamic_cast<juce::AudioPluginInstance*> (&processor) != nullptr;
    const auto settleTime = hosted ? hostedSettleTime : std::chrono::milliseconds (0);
    const auto deadline = Clock::now() + (hosted ? hostedSettleLimit : std::chrono::milliseconds (0));
    const int maximumRounds = minimumRounds * 4;
    int lastLatency = processor.getLatencySamples();
    auto lastChange = Clock::now();

    for (int round = 0, steady = 0;; ++round)
    {
        const auto now = Clock::now();
        const bool settled = round >= minimumRounds && steady >= 5 && now - lastChange >= settleTime;
        if (settled || (round >= maximumRounds && now >= deadline))
            break;

        silence.clear();
        midi.clear();
        processor.processBlock (silence, midi);
        MessagePump::dispatchPending();
        juce::Thread::sleep (1);

        const int latency = processor.getLatencySamples();
        steady = latency == lastLatency ? steady + 1 : 0;
        if (latency != lastLatency)
            lastChange = Clock::now();
        lastLatency = latency;
    }
    return lastLatency;
}

OfflineRenderer::Result OfflineRenderer::render (juce::AudioProcessor& processor,
                                                 int numChannels,
                                                 juce::int64 lengthInSamples,
                                                 juce::int64 tailSamples,
                                                 int latencySamples,
                                                 int blockSize,
                                                 const Source& source,
                                                 const Sink& sink,
                                                 const Progress& progress)
{
    using Clock = std::chrono::steady_clock;
    Result result;
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::AudioBuffer<float> aligned (numChannels, blockSize);
    juce::MidiBuffer midi;

    const juce::int64 latency = std::max (0, latencySamples);
    const juce::int64 total = lengthInSamples + std::max<juce::int64> (0, tailSamples) + latency;
    Clock::duration processing {};
    double lastReported = -1.0;

    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        const int n = static_cast<int> (std::min<juce::int64> (blockSize, total - position));
        block.setSize (numChannels, n, false, false, true);
        block.clear();

        const juce::int64 inputCount = std::clamp<juce::int64> (lengthInSamples - position, 0, n);
        if (inputCount > 0)
            source (block, position, static_cast<int> (inputCount));

        midi.clear();
        const auto start = Clock::now();
        processor.processBlock (block, midi);
        processing += Clock::now() - start;

        // Output sample k of this block belongs to input position (position + k - latency).
        const juce::int64 first = std::max<juce::int64> (position, latency);
        const juce::int64 last = std::min<juce::int64> (position + n, total);
        if (last > first)
        {
            const int count = static_cast<int> (last - first);
            const int offset = static_cast<int> (first - position);
            aligned.setSize (numChannels, count, false, false, true);
            for (int ch = 0; ch < numChannels; ++ch)
                aligned.copyFrom (ch, 0, block, ch, offset, count);
            if (! sink (aligned, count))
                return result;
        }

        if (progress)
        {
            const double done = static_cast<double> (position + n) / static_cast<double> (std::max<juce::int64> (1, total));
            if (done - lastReported >= 0.005 || position + n >= total)
            {
                progress (done);
                lastReported = done;
            }
        }
    }

    result.completed = true;
    result.processSeconds = std::chrono::duration<double> (processing).count();
    return result;
}

juce::int64 OfflineRenderer::tailSamplesOf (const juce::AudioProcessor& processor, double sampleRate)
{
    const double seconds = processor.getTailLengthSeconds();
    if (! (seconds > 0.0)) // also NaN
        return 0;
    return static_cast<juce::int64> (std::ceil (std::min (seconds, maxTailSeconds) * sampleRate - 1.0e-6));
}

juce::AudioBuffer<float> OfflineRenderer::renderBuffer (juce::AudioProcessor& processor,
                                                        const juce::AudioBuffer<float>& input,
                                                        double sampleRate,
                                                        int blockSize,
                                                        int* latencyOut)
{
    const int channels = input.getNumChannels();
    const int latency = prepare (processor, channels, sampleRate, blockSize);
    if (latencyOut != nullptr)
        *latencyOut = latency;

    juce::AudioBuffer<float> output (channels, input.getNumSamples());
    output.clear();
    if (latency < 0)
        return output;

    int written = 0;
    render (
        processor,
        channels,
        input.getNumSamples(),
        0,
        latency,
        blockSize,
        [&] (juce::AudioBuffer<float>& block, juce::int64 start, int n)
        {
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, input, ch, static_cast<int> (start), n);
        },
        [&] (const juce::AudioBuffer<float>& block, int n)
        {
            for (int ch = 0; ch < channels; ++ch)
                output.copyFrom (ch, written, block, ch, 0, n);
            written += n;
            return true;
        });
    return output;
}
