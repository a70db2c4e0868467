#include "support/DspTestSupport.h"

namespace
{
namespace P = ParameterIds;
using namespace DspSignals;

// Switching the oversampling choice or the mode while audio plays: no click and no stale audio.
// The largest sample-to-sample step across a switch may be at most 1.5 times the signal's own
// largest step, and the output never drops out to a run of zeros.
struct SwitchCase
{
    const char* parameter; // the one that switches: P::oversampling or P::mode
    int from, to;
    int other; // the value of the other of the two
    bool powerOn;
    bool fullMix; // mix 100 %, else 0 %
};

std::string nameOf (const SwitchCase& c)
{
    return std::string (c.parameter) + "_" + std::to_string (c.from) + "to" + std::to_string (c.to) + "_at" + std::to_string (c.other) + (c.powerOn ? "_on" : "_off") + (c.fullMix ? "_mix100" : "_mix0");
}

std::ostream& operator<< (std::ostream& os, const SwitchCase& c) { return os << nameOf (c); }

class DspSwitchingTest : public ::testing::TestWithParam<SwitchCase>
{
};

// The switches happen at a block boundary, on a crest of a low sine at -7 dBFS: its own steps are
// small, so a jump shows; at that level the curves differ by about 2 dB, and the latencies by a
// sizeable part of its period.
constexpr size_t switchAt = 12032;

std::vector<float> switchingSine()
{
    constexpr double frequency = (50.25 * 48000.0) / static_cast<double> (switchAt);
    return sine (24000, frequency, 0.45, 48000.0);
}

TEST_P (DspSwitchingTest, SwitchStepsNoMoreThanTheSignalAndNeverDropsOut)
{
    const auto& c = GetParam();
    const bool switchesOversampling = juce::String (c.parameter) == P::oversampling;

    DspHost host (48000.0, 256, 2);
    host.set (switchesOversampling ? P::mode : P::oversampling, static_cast<float> (c.other));
    host.set (c.parameter, static_cast<float> (c.from));
    host.set (P::power, c.powerOn ? 1.0f : 0.0f);
    host.set (P::mix, c.fullMix ? 100.0f : 0.0f);
    host.prepare();

    const auto input = switchingSine();
    std::vector<float> output = host.run (slice (input, 0, switchAt));
    host.set (c.parameter, static_cast<float> (c.to));
    const auto after = host.run (slice (input, switchAt, input.size()));
    output.insert (output.end(), after.begin(), after.end());

    // Own steps, settled, before and after; the switch region includes the old and new latency,
    // the new oversampler filling up and the crossfade.
    const float own = std::max (largestStep (output, 4000, switchAt), largestStep (output, switchAt + 6000, output.size()));
    const float across = largestStep (output, switchAt, switchAt + 6000);
    EXPECT_LE (across, 1.5f * own) << "own step " << own;

    size_t run = 0, longest = 0;
    for (size_t i = 2000; i < output.size(); ++i)
    {
        run = output[i] == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    EXPECT_LT (longest, 2u) << "a run of zeros in the output";
}

std::vector<SwitchCase> switchCases()
{
    std::vector<SwitchCase> cases;
    for (const bool powerOn : { true, false })
        for (const bool fullMix : { true, false })
        {
            for (int from = 0; from < 4; ++from)
                for (int to = 0; to < 4; ++to)
                    if (from != to)
                        cases.push_back ({ P::oversampling, from, to, 2, powerOn, fullMix });

            for (int oversampling = 0; oversampling < 4; ++oversampling)
                for (int from = 0; from < 3; ++from)
                    for (int to = 0; to < 3; ++to)
                        if (from != to)
                            cases.push_back ({ P::mode, from, to, oversampling, powerOn, fullMix });
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (EveryPair,
                          DspSwitchingTest,
                          ::testing::ValuesIn (switchCases()),
                          [] (const auto& info)
                          { return nameOf (info.param); });

// A switch undone before its crossfade has ended turns the crossfade round, without a step.
TEST (DspSwitching, SwitchingBackDuringTheCrossfadeStepsNoMoreThanTheSignal)
{
    const auto input = switchingSine();

    for (int from = 0; from < 4; ++from)
        for (int to = 0; to < 4; ++to)
            for (const size_t backAfter : { size_t (256), size_t (768) })
            {
                if (from == to)
                    continue;
                DspHost host (48000.0, 256, 2);
                host.set (P::oversampling, static_cast<float> (from));
                host.prepare();

                auto output = host.run (slice (input, 0, switchAt));
                host.set (P::oversampling, static_cast<float> (to));
                const auto during = host.run (slice (input, switchAt, switchAt + backAfter));
                host.set (P::oversampling, static_cast<float> (from));
                const auto after = host.run (slice (input, switchAt + backAfter, input.size()));
                output.insert (output.end(), during.begin(), during.end());
                output.insert (output.end(), after.begin(), after.end());

                const float own = std::max (largestStep (output, 4000, switchAt), largestStep (output, switchAt + 6000, output.size()));
                EXPECT_LE (largestStep (output, switchAt, switchAt + 6000), 1.5f * own) << from << " to " << to << " and back after " << backAfter;
            }
}

//==============================================================================
// An oversampler switched back to must not replay what it held when it was left.
class DspStaleAudioTest : public ::testing::TestWithParam<int>
{
};

TEST_P (DspStaleAudioTest, ReturningToAnOversamplerOnSilenceGivesSilence)
{
    const int choice = GetParam();
    DspHost host (48000.0, 256, 2);
    host.set (P::oversampling, static_cast<float> (choice));
    host.prepare();

    host.run (whiteNoise (24000, 0.9, 41));
    host.set (P::oversampling, static_cast<float> (choice == 1 ? 2 : 1));
    host.run (std::vector<float> (24000, 0.0f));
    host.set (P::oversampling, static_cast<float> (choice));
    const auto output = host.run (std::vector<float> (4800, 0.0f));

    float peak = 0.0f;
    for (float x : output)
        peak = std::max (peak, std::abs (x));
    EXPECT_LT (peak, 1.0e-6f) << juce::Decibels::gainToDecibels (peak) << " dBFS";
}

INSTANTIATE_TEST_SUITE_P (EveryOversampler, DspStaleAudioTest, ::testing::Values (1, 2, 3));

TEST (DspSwitching, LatencyFollowsEveryChoiceAtOnceEvenDuringACrossfade)
{
    DspHost host (48000.0, 256, 2);
    host.set (P::oversampling, 0.0f);
    host.prepare();
    const auto input = whiteNoise (256, 0.5, 5);

    for (int choice : { 2, 3, 1, 1, 0, 2 })
    {
        host.set (P::oversampling, static_cast<float> (choice));
        host.run (input);
        host->handleUpdateNowIfNeeded();
        EXPECT_EQ (host->getLatencySamples(), bareOversamplerLatency (choice, 256)) << "choice " << choice;
    }
}
} // namespace
