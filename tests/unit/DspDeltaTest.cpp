#include "support/DspTestSupport.h"

#include <cmath>

// The delta plays what the curve and the ceiling stages changed: the wet signal minus the same
// path with the curve replaced by its small-signal gain and no ceiling stage, at the same latency.

namespace
{
namespace P = ParameterIds;
using namespace DspSignals;

constexpr double rate = 48000.0;

struct DeltaCase
{
    int oversampling;
    bool truePeak;
    int mode;
};

std::string nameOf (const DeltaCase& c)
{
    static const char* modes[] = { "Soft", "Hard", "Punch" };
    return std::string (specOf (Parameter::oversampling).choices[static_cast<size_t> (c.oversampling)]) + (c.truePeak ? "_TruePeak_" : "_") + modes[c.mode];
}

void PrintTo (const DeltaCase& c, std::ostream* os) { *os << nameOf (c); }

std::vector<DeltaCase> deltaCases()
{
    std::vector<DeltaCase> cases;
    for (int oversampling = 0; oversampling < 4; ++oversampling)
        for (const bool truePeak : { false, true })
            for (int mode = 0; mode < 3; ++mode)
                cases.push_back ({ oversampling, truePeak, mode });
    return cases;
}

class DspDeltaTest : public ::testing::TestWithParam<DeltaCase>
{
protected:
    /** A host at this case's settings, driven into the curve, with the delta as given. */
    std::unique_ptr<DspHost> makeHost (bool delta, float inputDb = 9.0f) const
    {
        const auto& c = GetParam();
        auto host = std::make_unique<DspHost> (rate, 256, 2);
        host->set (P::oversampling, static_cast<float> (c.oversampling));
        host->set (P::truePeak, c.truePeak ? 1.0f : 0.0f);
        host->set (P::mode, static_cast<float> (c.mode));
        host->set (P::input, inputDb);
        host->set (P::edge, 35.0f);
        host->set (P::lowProtect, 60.0f);
        host->set (P::delta, delta ? 1.0f : 0.0f);
        host->prepare();
        return host;
    }

    /** Hard material: a low and a high sine over noise, up to about full scale. */
    static std::vector<float> material (size_t numSamples)
    {
        auto x = sine (numSamples, 97.0, 0.45, rate);
        const auto high = sine (numSamples, 6301.0, 0.25, rate);
        const auto noise = whiteNoise (numSamples, 0.2, 11);
        for (size_t i = 0; i < numSamples; ++i)
            x[i] += high[i] + noise[i];
        return x;
    }

    static std::vector<float> scaled (std::vector<float> x, float gain)
    {
        for (auto& v : x)
            v *= gain;
        return x;
    }
};

// Wet minus delta is the linear path, which is linear: scaled down far below the curve's bend,
// the plain output shows it, sample for sample and at the same latency.
TEST_P (DspDeltaTest, WetMinusDeltaIsTheLinearPathAtTheSameLatency)
{
    const auto input = material (24000);
    const auto wet = makeHost (false)->run (input);
    const auto delta = makeHost (true)->run (input);

    // 60 dB down: far below the bend, yet far above the filters' snapping of tiny states to zero.
    constexpr float down = 1.0e-3f;
    const auto small = makeHost (false)->run (scaled (input, down));

    float largestDelta = 0.0f, largestError = 0.0f, largestLinear = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        const float linear = small[i] / down;
        largestLinear = std::max (largestLinear, std::abs (linear));
        largestDelta = std::max (largestDelta, std::abs (delta[i]));
        largestError = std::max (largestError, std::abs (wet[i] - delta[i] - linear));
    }
    EXPECT_GT (largestDelta, 0.05f) << "the material must reach the curve";
    // Hard is exactly linear below its threshold; Soft and Punch bend a little everywhere (their
    // cubic terms, a few parts in 10^5 at -60 dB).
    const float tolerance = GetParam().mode == 1 ? 1.0e-5f : 5.0e-5f;
    EXPECT_LT (largestError, tolerance * largestLinear) << "largest linear sample " << largestLinear;
}

// Below the curve's bend there is nothing to hear.
TEST_P (DspDeltaTest, QuietPassageIsSilent)
{
    const auto input = sine (24000, 1003.0, std::pow (10.0, -50.0 / 20.0), rate);
    const auto delta = makeHost (true, 0.0f)->run (input);

    float largest = 0.0f;
    for (size_t i = 4800; i < delta.size(); ++i)
        largest = std::max (largest, std::abs (delta[i]));
    EXPECT_LE (juce::Decibels::gainToDecibels (largest, -200.0f), -100.0f);
}

// Switched on while audio plays, it fades in without a step and then plays what a delta that was
// on from the start plays.
TEST_P (DspDeltaTest, SwitchingOnFadesInAndThenMatchesADeltaOnFromTheStart)
{
    const auto input = material (36000);
    constexpr size_t switchAt = 9984;

    auto host = makeHost (false);
    auto output = host->run (slice (input, 0, switchAt));
    host->set (P::delta, 1.0f);
    const auto after = host->run (slice (input, switchAt, input.size()));
    output.insert (output.end(), after.begin(), after.end());

    const auto reference = makeHost (true)->run (input);
    const auto wet = makeHost (false)->run (input);

    // The switch region holds the reference's filling and the 20 ms ramp.
    const float own = std::max (largestStep (wet, 2000, switchAt), largestStep (reference, 2000, input.size()));
    EXPECT_LE (largestStep (output, switchAt, switchAt + 4800), 1.05f * own);

    float largestError = 0.0f;
    for (size_t i = switchAt + 4800; i < input.size(); ++i)
        largestError = std::max (largestError, std::abs (output[i] - reference[i]));
    EXPECT_LT (largestError, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Paths, DspDeltaTest, ::testing::ValuesIn (deltaCases()), [] (const auto& info)
                          { return nameOf (info.param); });

// Mix, master and power act on the delta as on the wet signal.
TEST (DspDeltaMix, MixMasterAndPowerActOnTheDelta)
{
    const auto input = DspSignals::sine (12000, 211.0, 0.9, rate);

    const auto run = [&input] (bool delta, float mix, float master, bool power)
    {
        DspHost host (rate, 256, 2);
        host.set (P::input, 9.0f);
        host.set (P::oversampling, 2.0f);
        host.set (P::delta, delta ? 1.0f : 0.0f);
        host.set (P::mix, mix);
        host.set (P::master, master);
        host.set (P::power, power ? 1.0f : 0.0f);
        host.prepare();
        return host.run (input);
    };

    const auto deltaOnly = run (true, 100.0f, 0.0f, true);
    const auto dryOnly = run (false, 0.0f, 0.0f, true);
    const auto half = run (true, 50.0f, -6.0f, true);
    const float masterGain = juce::Decibels::decibelsToGain (-6.0f);

    float largestError = 0.0f;
    for (size_t i = 2400; i < input.size(); ++i)
        largestError = std::max (largestError, std::abs (half[i] - masterGain * 0.5f * (deltaOnly[i] + dryOnly[i])));
    EXPECT_LT (largestError, 1.0e-5f);

    const auto bypassed = run (true, 100.0f, 0.0f, false);
    const auto plainBypassed = run (false, 100.0f, 0.0f, false);
    EXPECT_EQ (bypassed, plainBypassed);
}
} // namespace
