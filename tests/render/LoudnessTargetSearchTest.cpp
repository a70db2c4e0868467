// The loudness-target search: few renders, on the parameter's grid, and the right verdict for
// targets within and out of reach.

#include "render/LoudnessTargetSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace
{
// One curve for the search to chase: a target, the output loudness as a function of input gain,
// the verdict the search must reach and a bound on its renders.
struct SearchCase
{
    const char* name;
    double target;
    double (*loudnessAt) (double gainDb); // the output's loudness at an input gain
    LoudnessTargetSearch::State expected;
    int maxRenders; // the search must end within this many renders
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<< (std::ostream& os, const SearchCase& c) { return os << c.name; }

class LoudnessSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P (LoudnessSearch, EndsInFewRendersWithTheRightVerdict)
{
    const auto c = GetParam();
    LoudnessTargetSearch::Settings settings;
    settings.targetLufs = c.target;
    LoudnessTargetSearch search (settings);
    // Drives the search the way a renderer would: ask for a gain, render it (here, evaluate the
    // curve), report the loudness, and repeat until the state leaves searching.
    while (search.getState() == LoudnessTargetSearch::State::searching)
    {
        const double gain = search.nextGainDb();
        ASSERT_GE (gain, settings.minGainDb);
        ASSERT_LE (gain, settings.maxGainDb);
        // Gain times 100 must be a whole number (1.23 gives 123), so every requested gain can be
        // set on the parameter as it is.
        ASSERT_NEAR (gain * 100.0, std::round (gain * 100.0), 1.0e-6) << "not on the parameter's 0.01 dB grid";
        search.addResult (gain, c.loudnessAt (gain));
        ASSERT_LE (search.getNumRenders(), settings.maxRenders);
    }
    EXPECT_EQ (search.getState(), c.expected);
    EXPECT_LE (search.getNumRenders(), c.maxRenders);
    if (c.expected == LoudnessTargetSearch::State::reached)
    {
        EXPECT_LE (std::abs (search.getBest().lufs - c.target), settings.toleranceLu);
    }
    if (c.expected == LoudnessTargetSearch::State::tooQuiet)
    {
        // For a target louder than reachable, the search must have tried the highest gain last, so
        // the verdict rests on the loudest output possible.
        EXPECT_EQ (search.getPoints().back().gainDb, settings.maxGainDb);
    }
    if (c.expected == LoudnessTargetSearch::State::tooLoud)
    {
        EXPECT_EQ (search.getPoints().back().gainDb, settings.minGainDb);
    }
}

// Loudness of a clipper's output: linear at first, ever flatter as it clips harder, capped.
double clipping (double gainDb) { return -20.0 + 12.0 * std::tanh ((gainDb + 4.0) / 12.0); }

// Worked through the curves: the linear case needs +6 dB to reach -14, and the clipper never
// passes -8 LUFS, so -7 is out of reach and -8.6 sits close to the cap. The -30+g curve needs -30
// dB to reach -60, and the staircase only takes values 0.5 LU apart, which leaves -14.25 0.25 LU
// from both neighbours.
INSTANTIATE_TEST_SUITE_P (
    Curves,
    LoudnessSearch,
    ::testing::Values (
        SearchCase { "linear", -14.0, [] (double g)
                     { return -20.0 + g; },
                     LoudnessTargetSearch::State::reached,
                     2 },
        SearchCase { "clippingMild", -18.0, clipping, LoudnessTargetSearch::State::reached, 5 },
        SearchCase { "clippingHard", -8.6, clipping, LoudnessTargetSearch::State::reached, 7 },
        SearchCase { "clippingQuieter", -27.0, clipping, LoudnessTargetSearch::State::reached, 5 },
        SearchCase { "outOfReachAbove", -7.0, clipping, LoudnessTargetSearch::State::tooQuiet, 7 },
        SearchCase { "outOfReachBelow", -60.0, [] (double g)
                     { return -30.0 + g; },
                     LoudnessTargetSearch::State::tooLoud,
                     3 },
        SearchCase { "silent", -14.0, [] (double)
                     { return -std::numeric_limits<double>::infinity(); },
                     LoudnessTargetSearch::State::tooQuiet,
                     2 },
        SearchCase { "staircase", -14.25, [] (double g) // jumps 0.5 LU at a time: no gain lands within 0.1 LU
                     { return -20.0 + 0.5 * std::floor (g * 2.0); },
                     LoudnessTargetSearch::State::gaveUp,
                     12 }),
    [] (const auto& info)
    { return std::string (info.param.name); });
} // namespace
