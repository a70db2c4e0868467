#include "support/DspTestSupport.h"

namespace
{
namespace P = ParameterIds;

struct LatencyCase
{
    int oversampling;
    double sampleRate;
};

class DspLatencyTableTest : public ::testing::TestWithParam<LatencyCase>
{
protected:
    static constexpr int blockSize = 256;

    // Runs a unit impulse at sample 10 through enough blocks to cover the latency and returns
    // channel 0 of the whole output.
    static std::vector<float> impulseResponse (DspHost& host, float amplitude)
    {
        std::vector<float> out;
        for (int block = 0; block < 4; ++block)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            if (block == 0)
            {
                buffer.setSample (0, 10, amplitude);
                buffer.setSample (1, 10, amplitude);
            }
            host.process (buffer);
            for (int i = 0; i < blockSize; ++i)
                out.push_back (buffer.getSample (0, i));
        }
        return out;
    }

    DspHost makeHost()
    {
        DspHost host (GetParam().sampleRate, blockSize, 2);
        host.set (P::oversampling, static_cast<float> (GetParam().oversampling));
        return host;
    }
};

TEST_P (DspLatencyTableTest, ReportedLatencyIsTheOversamplers)
{
    auto host = makeHost();
    host.prepare();
    EXPECT_EQ (host->getLatencySamples(), bareOversamplerLatency (GetParam().oversampling, blockSize));
    if (GetParam().oversampling > 0)
    {
        EXPECT_GT (host->getLatencySamples(), 0);
    }
}

TEST_P (DspLatencyTableTest, DryImpulseArrivesExactlyAtTheLatencyWithPowerOffAndWithMixZero)
{
    for (const bool powerOff : { true, false })
    {
        auto host = makeHost();
        if (powerOff)
            host.set (P::power, 0.0f);
        else
            host.set (P::mix, 0.0f);
        host.prepare();

        const int latency = host->getLatencySamples();
        const auto out = impulseResponse (host, 1.0f);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], i == static_cast<size_t> (10 + latency) ? 1.0f : 0.0f) << (powerOff ? "power off" : "mix 0") << ", sample " << i;
    }
}

TEST_P (DspLatencyTableTest, WetImpulsePeakLandsAtTheLatency)
{
    auto host = makeHost();
    // A nearly linear wet path: Hard curve below its threshold, no band shaping, no ceiling hit.
    host.set (P::mode, 1.0f);
    host.set (P::edge, 0.0f);
    host.set (P::lowProtect, 0.0f);
    host.set (P::output, 0.0f);
    host.set (P::ceiling, 0.0f);
    host.prepare();

    const int latency = host->getLatencySamples();
    const auto out = impulseResponse (host, 0.05f);
    const auto peakAt = std::distance (out.begin(), std::max_element (out.begin(), out.end(), [] (float a, float b)
                                                                      { return std::abs (a) < std::abs (b); }));
    EXPECT_EQ (peakAt, 10 + latency);
    EXPECT_GT (out[static_cast<size_t> (peakAt)], 0.05f);
}

std::vector<LatencyCase> latencyCases()
{
    std::vector<LatencyCase> cases;
    for (int os = 0; os < 4; ++os)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            cases.push_back ({ os, rate });
    return cases;
}

std::string latencyCaseName (const ::testing::TestParamInfo<LatencyCase>& info)
{
    static const char* names[] = { "Off", "x2", "x4", "x8" };
    return std::string (names[info.param.oversampling]) + "_" + std::to_string (static_cast<int> (info.param.sampleRate));
}

INSTANTIATE_TEST_SUITE_P (ChoicesAndRates, DspLatencyTableTest, ::testing::ValuesIn (latencyCases()), latencyCaseName);

//==============================================================================
// Counts what the host hears about latency.
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            reported.push_back (p->getLatencySamples());
    }
    std::vector<int> reported;
};

class DspLatencyChangeTest : public ::testing::Test
{
protected:
    DspLatencyChangeTest() :
        host (48000.0, 256, 2)
    {
        host.set (P::oversampling, 2.0f);
        host.prepare();
        latency4x = host->getLatencySamples();
        host->addListener (&listener);
    }

    ~DspLatencyChangeTest() override { host->removeListener (&listener); }

    void playBlockWith (float oversampling)
    {
        host.set (P::oversampling, oversampling);
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        host.process (buffer);
    }

    // What the message thread does when it gets round to the update.
    void runMessageThread() { host->handleUpdateNowIfNeeded(); }

    DspHost host;
    LatencyListener listener;
    int latency4x = 0;
};

TEST_F (DspLatencyChangeTest, SwitchingOffAndBackReachesTheHostThroughTheAsyncUpdate)
{
    playBlockWith (0.0f);
    EXPECT_EQ (host->getLatencySamples(), latency4x) << "reported only from the message thread";
    EXPECT_TRUE (host->isUpdatePending());
    runMessageThread();
    EXPECT_EQ (host->getLatencySamples(), 0);

    playBlockWith (2.0f);
    runMessageThread();
    EXPECT_EQ (host->getLatencySamples(), latency4x);
    EXPECT_EQ (listener.reported, (std::vector<int> { 0, latency4x }));
}

TEST_F (DspLatencyChangeTest, TwoChangesBeforeTheMessageThreadRunsReportOnlyTheLast)
{
    playBlockWith (1.0f);
    playBlockWith (3.0f);
    runMessageThread();
    EXPECT_EQ (listener.reported, (std::vector<int> { bareOversamplerLatency (3, 256) }));
}

TEST_F (DspLatencyChangeTest, ChangeBackBeforeTheMessageThreadRunsReportsNothing)
{
    playBlockWith (0.0f);
    playBlockWith (2.0f);
    runMessageThread();
    EXPECT_TRUE (listener.reported.empty());
    EXPECT_EQ (host->getLatencySamples(), latency4x);
}

TEST_F (DspLatencyChangeTest, PreparationCancelsAPendingChange)
{
    playBlockWith (0.0f); // pending: 0
    host.set (P::oversampling, 2.0f);
    host.prepare(); // reports the 4x latency itself; the stale 0 must not follow
    runMessageThread();
    EXPECT_FALSE (host->isUpdatePending());
    EXPECT_EQ (host->getLatencySamples(), latency4x);
    EXPECT_TRUE (listener.reported.empty());
}
} // namespace
