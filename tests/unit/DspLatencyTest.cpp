/*
 * Checks the latency the processor reports and that audio really comes out that late, for every
 * oversampling choice at three sample rates, with and without the "truePeak" look-ahead. Each case
 * builds a DspHost through makeHostFor and prepares it. The table tests compare getLatencySamples
 * with bareOversamplerLatency plus a separately measured look-ahead, and find where an impulse
 * peaks. The dry-path tests cross three bypass settings with every latency case and expect exact
 * or near-exact delayed copies of the input. The last fixture changes oversampling by processing
 * blocks, then runs the message-thread update and records what a listener is told.
 */
#include "support/DspTestSupport.h"

#include <cmath>
#include <tuple>

namespace
{
namespace P = ParameterIds;

// One table case; oversampling is the choice index 0 to 3 and indexes the names table in
// latencyCaseName, so it must stay in that range.
struct LatencyCase
{
    int oversampling;
    double sampleRate;
    bool truePeak = false; // "truePeak" on: its look-ahead adds to the latency
};

// Every table host and buffer uses this size, and bareOversamplerLatency is asked for the same
// one.
constexpr int blockSize = 256;

// Runs a unit impulse at sample 10 through enough blocks to cover the latency and returns
// channel 0 of the whole output.
std::vector<float> impulseResponse (DspHost& host, float amplitude)
{
    std::vector<float> out;
    // Four blocks give 1024 samples, so an impulse at 10 is caught only while the latency stays
    // below 1014.
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        // The impulse goes into both channels in the first block only; the later silent blocks
        // carry the delayed output out.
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

DspHost makeHostFor (const LatencyCase& c)
{
    // Parameters are set before the caller prepares the host, so preparation sees the chosen
    // oversampling and look-ahead.
    DspHost host (c.sampleRate, blockSize, 2);
    host.set (P::oversampling, static_cast<float> (c.oversampling));
    if (c.truePeak)
        host.set ("truePeak", 1.0f);
    return host;
}

/** The true-peak look-ahead at the case's rate, in samples: what "Off" reports with it on, since
    "Off" has no oversampler latency. 0 for cases without it. */
int lookAheadFor (const LatencyCase& c)
{
    if (! c.truePeak)
        return 0;

    // Choice 0 at the case's own rate leaves the look-ahead as the only latency.
    auto host = makeHostFor ({ 0, c.sampleRate, true });
    host.prepare();
    return host->getLatencySamples();
}

class DspLatencyTableTest : public ::testing::TestWithParam<LatencyCase>
{
protected:
    DspHost makeHost() { return makeHostFor (GetParam()); }
};

// With "truePeak" on, one fixed look-ahead comes on top of every choice's latency, "Off" included.
TEST_P (DspLatencyTableTest, ReportedLatencyIsTheOversamplers)
{
    auto host = makeHost();
    host.prepare();
    const int lookAhead = lookAheadFor (GetParam());
    // The look-ahead is measured rather than fixed here, so this checks that it adds the same
    // amount whatever the oversampling choice.
    EXPECT_EQ (host->getLatencySamples(), bareOversamplerLatency (GetParam().oversampling, blockSize) + lookAhead);
    if (GetParam().truePeak)
    {
        // Without this, a look-ahead of 0 would let the true-peak suite merely repeat the plain
        // one.
        EXPECT_GT (lookAhead, 0);
    }
    if (GetParam().oversampling > 0)
    {
        EXPECT_GT (host->getLatencySamples(), 0);
    }
}

TEST_P (DspLatencyTableTest, WetImpulsePeakLandsAtTheLatency)
{
    auto host = makeHost();
    // The wet-path settings are applied before prepare, so the latency is computed with them in
    // place.
    host.setNearlyLinearWetPath();
    host.prepare();

    const int latency = host->getLatencySamples();
    const auto out = impulseResponse (host, 0.05f);
    // Index of the largest magnitude; on ties max_element keeps the first, so an equally large
    // earlier sample would count as the peak.
    const auto peakAt = std::distance (out.begin(), std::max_element (out.begin(), out.end(), [] (float a, float b)
                                                                      { return std::abs (a) < std::abs (b); }));
    EXPECT_EQ (peakAt, 10 + latency);
    // The peak must also be positive and above the 0.05 input, so an inverted or attenuated
    // impulse fails too.
    EXPECT_GT (out[static_cast<size_t> (peakAt)], 0.05f);
}

std::vector<LatencyCase> latencyCases()
{
    std::vector<LatencyCase> cases;
    // 4 choices times 3 rates: 12 cases, all with truePeak off.
    for (int os = 0; os < 4; ++os)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            cases.push_back ({ os, rate });
    return cases;
}

std::vector<LatencyCase> truePeakLatencyCases()
{
    // The same 12 cases with truePeak on; each table test runs 24 times across the two suites.
    auto cases = latencyCases();
    for (auto& c : cases)
        c.truePeak = true;
    return cases;
}

std::string latencyCaseName (const ::testing::TestParamInfo<LatencyCase>& info)
{
    static const char* names[] = { "Off", "x2", "x4", "x8" };
    // For example {2, 48000.0} gives "x4_48000"; the rate is cut to an int.
    return std::string (names[info.param.oversampling]) + "_" + std::to_string (static_cast<int> (info.param.sampleRate));
}

INSTANTIATE_TEST_SUITE_P (ChoicesAndRates, DspLatencyTableTest, ::testing::ValuesIn (latencyCases()), latencyCaseName);
INSTANTIATE_TEST_SUITE_P (TruePeakChoicesAndRates, DspLatencyTableTest, ::testing::ValuesIn (truePeakLatencyCases()), latencyCaseName);

//==============================================================================
// The dry paths: with power off the input comes back untouched, with mix 0 it comes back times the
// master gain; either way exactly the reported latency late, whatever the drive would have done.
struct DryCase
{
    const char* label;
    std::vector<std::pair<const char*, float>> settings;
    float gain; // applied to the aligned input
    float tolerance; // 0: bit exact
};

// PowerOff also raises input and output, which must not reach the bypassed signal; the master case
// expects 10^(-6/20) ≈ 0.501, with a small tolerance for float rounding of that gain.
const DryCase dryCases[] = {
    { "PowerOff", { { P::power, 0.0f }, { P::input, 18.0f }, { P::output, 12.0f } }, 1.0f, 0.0f },
    { "MixZero", { { P::mix, 0.0f } }, 1.0f, 0.0f },
    { "MixZeroMasterDown6", { { P::mix, 0.0f }, { P::master, -6.0f } }, std::pow (10.0f, -6.0f / 20.0f), 2.0e-7f },
};

class DspDryPathTest : public ::testing::TestWithParam<std::tuple<DryCase, LatencyCase>>
{
protected:
    const DryCase& dry() const { return std::get<0> (GetParam()); }

    DspHost makePreparedHost()
    {
        auto host = makeHostFor (std::get<1> (GetParam()));
        // The dry settings go on after the case's oversampling and truePeak, and only then is the
        // host prepared.
        for (const auto& [id, value] : dry().settings)
            host.set (id, value);
        host.prepare();
        return host;
    }
};

TEST_P (DspDryPathTest, ImpulseArrivesExactlyAtTheLatency)
{
    auto host = makePreparedHost();
    const auto arrival = static_cast<size_t> (10 + host->getLatencySamples());

    const auto out = impulseResponse (host, 1.0f);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], i == arrival ? dry().gain : 0.0f, dry().tolerance) << "sample " << i;
}

TEST_P (DspDryPathTest, NoiseOnEachChannelComesBackAlignedInBlocksOfAnySize)
{
    auto host = makePreparedHost();
    const auto latency = static_cast<size_t> (host->getLatencySamples());

    // A fixed seed gives the same noise on every run.
    juce::Random random (5);
    std::vector<float> in[2], out[2];
    for (int block = 0; block < 8; ++block)
    {
        // 200-sample blocks do not divide the prepared 256, so the delay has to carry across block
        // edges that fall anywhere.
        auto buffer = DspSignals::noiseBlock (2, 200, 1.0f, random);
        for (int ch = 0; ch < 2; ++ch)
            in[ch].insert (in[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 200);
        host.process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            out[ch].insert (out[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 200);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < out[ch].size(); ++i)
            ASSERT_NEAR (out[ch][i], i >= latency ? in[ch][i - latency] * dry().gain : 0.0f, dry().tolerance) << "channel " << ch << ", sample " << i;
}

std::string dryCaseName (const ::testing::TestParamInfo<std::tuple<DryCase, LatencyCase>>& info)
{
    // Wraps the latency half in its own TestParamInfo to reuse latencyCaseName, giving names such
    // as "MixZero_x2_44100".
    const ::testing::TestParamInfo<LatencyCase> latency (std::get<1> (info.param), info.index);
    return std::string (std::get<0> (info.param).label) + "_" + latencyCaseName (latency);
}

// 3 dry cases times 12 latency cases: 36 runs per test body, and 36 more with truePeak below.
INSTANTIATE_TEST_SUITE_P (PathsChoicesAndRates,
                          DspDryPathTest,
                          ::testing::Combine (::testing::ValuesIn (dryCases), ::testing::ValuesIn (latencyCases())),
                          dryCaseName);

INSTANTIATE_TEST_SUITE_P (TruePeakPathsChoicesAndRates,
                          DspDryPathTest,
                          ::testing::Combine (::testing::ValuesIn (dryCases), ::testing::ValuesIn (truePeakLatencyCases())),
                          dryCaseName);

//==============================================================================
// Counts what the host hears about latency.
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Only notifications flagged latencyChanged are recorded, each with the latency read at that
    // moment, so reported is the sequence a host would see.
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
    // The listener is added after preparation, so the preparation's report is not recorded and
    // each test starts with an empty list at the x4 latency.
    DspLatencyChangeTest() :
        host (48000.0, 256, 2)
    {
        host.set (P::oversampling, 2.0f);
        host.prepare();
        latency4x = host->getLatencySamples();
        host->addListener (&listener);
    }

    // The destructor body runs before the members are destroyed, and listener, declared after
    // host, is destroyed first; it has to be unregistered here.
    ~DspLatencyChangeTest() override { host->removeListener (&listener); }

    // The new value is set and then a silent block is processed, which is when the tests expect
    // the latency change to become pending.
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
    // Processing alone leaves the reported latency unchanged and only marks an update pending; the
    // report follows in runMessageThread.
    EXPECT_EQ (host->getLatencySamples(), latency4x) << "reported only from the message thread";
    EXPECT_TRUE (host->isUpdatePending());
    runMessageThread();
    EXPECT_EQ (host->getLatencySamples(), 0);

    playBlockWith (2.0f);
    runMessageThread();
    EXPECT_EQ (host->getLatencySamples(), latency4x);
    // Exactly two notifications: one for each switch.
    EXPECT_EQ (listener.reported, (std::vector<int> { 0, latency4x }));
}

TEST_F (DspLatencyChangeTest, TwoChangesBeforeTheMessageThreadRunsReportOnlyTheLast)
{
    // x2 then x8 before the update runs: only the x8 latency is reported, so a pending value is
    // overwritten, not queued.
    playBlockWith (1.0f);
    playBlockWith (3.0f);
    runMessageThread();
    EXPECT_EQ (listener.reported, (std::vector<int> { bareOversamplerLatency (3, 256) }));
}

TEST_F (DspLatencyChangeTest, ChangeBackBeforeTheMessageThreadRunsReportsNothing)
{
    // Off and back to x4 before the update runs: the pending value equals what was already
    // reported, so no notification is expected.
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
    // No update is left pending, and the listener hears nothing because the reported latency never
    // leaves latency4x.
    EXPECT_FALSE (host->isUpdatePending());
    EXPECT_EQ (host->getLatencySamples(), latency4x);
    EXPECT_TRUE (listener.reported.empty());
}
} // namespace
