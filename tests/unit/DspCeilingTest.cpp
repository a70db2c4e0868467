#include "support/DspTestSupport.h"

namespace
{
namespace P = ParameterIds;
using namespace DspSignals;

// With mix 100 % and master 0 dB the ceiling is the absolute limit of the output, whatever the
// oversampling: the down-sampling filters ring over a ceiling held only at the oversampled rate.
struct CeilingCase
{
    const char* material;
    int oversampling;
    int mode;
};

std::ostream& operator<< (std::ostream& os, const CeilingCase& c) { return os << c.material << " os" << c.oversampling << " mode" << c.mode; }

class DspCeilingTest : public ::testing::TestWithParam<CeilingCase>
{
};

TEST_P (DspCeilingTest, NoOutputSampleExceedsTheCeiling)
{
    const auto& c = GetParam();
    DspHost host (48000.0, 512, 2);
    host.set (P::mode, static_cast<float> (c.mode));
    host.set (P::oversampling, static_cast<float> (c.oversampling));
    host.set (P::input, 6.0f);
    host.set (P::output, 0.0f); // every curve then drives into the ceiling
    host.prepare();
    const float ceiling = std::pow (10.0f, -1.0f / 20.0f);

    constexpr size_t length = 24000;
    const auto material = juce::String (c.material);
    const auto input = material == "white" ? whiteNoise (length, 1.0, 31) : (material == "pink" ? pinkNoise (length, 1.0, 32) : sawtooth (length, 110.0, 1.0, 48000.0));
    const auto output = host.run (input);

    float peak = 0.0f;
    for (float x : output)
        peak = std::max (peak, std::abs (x));

    // out = ((s - d) + d) with s held at the ceiling: up to one rounding of the dry sample above it.
    EXPECT_LE (peak, ceiling + 1.0e-6f);
    EXPECT_GT (peak, ceiling - 0.05f) << "the material must reach the ceiling";
}

std::vector<CeilingCase> ceilingCases()
{
    std::vector<CeilingCase> cases;
    for (const char* material : { "white", "pink", "saw" })
        for (int oversampling = 0; oversampling < 4; ++oversampling)
            for (int mode = 0; mode < 3; ++mode)
                cases.push_back ({ material, oversampling, mode });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (MaterialsChoicesAndModes,
                          DspCeilingTest,
                          ::testing::ValuesIn (ceilingCases()),
                          [] (const auto& info)
                          { return std::string (info.param.material) + "_os" + std::to_string (info.param.oversampling) + "_mode" + std::to_string (info.param.mode); });
} // namespace
