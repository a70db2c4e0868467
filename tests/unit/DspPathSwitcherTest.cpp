// The chain's path switching as decisions alone: what a switch starts afresh, how long the
// crossfade waits and ramps, a switch back that turns a running crossfade round, and a third path
// while a crossfade runs.

#include "dsp/chain/PathSwitcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int fadeLength = 100;
constexpr int wholePathFill = 40;
constexpr int limiterFill = 12;

const ChainPath directSoft { 0, 0, false };
const ChainPath directHard { 0, 1, false };
const ChainPath fourTimes { 2, 0, false };
const ChainPath fourTimesTruePeak { 2, 0, true };
const ChainPath eightTimes { 3, 0, false };

std::vector<float> gainsOf (const PathSwitcher& switcher, int numSamples)
{
    std::vector<float> gains (static_cast<size_t> (numSamples));
    switcher.fadeGains (gains.data(), numSamples);
    return gains;
}

struct SwitchCase
{
    const char* name;
    ChainPath from, to;
    PathSwitcher::Restart restart;
    int wait; // samples the ramp waits before it rises
};

class DspPathSwitcherRestartTest : public ::testing::TestWithParam<SwitchCase>
{
};
} // namespace

TEST_P (DspPathSwitcherRestartTest, StartsAfreshOnlyWhatWasIdleAndWaitsForItToFill)
{
    const auto& c = GetParam();
    PathSwitcher switcher;
    switcher.prepare (fadeLength, c.from);

    EXPECT_EQ (switcher.request (c.to, wholePathFill, limiterFill), c.restart);
    EXPECT_TRUE (switcher.isFading());
    EXPECT_EQ (switcher.active(), c.to);
    EXPECT_EQ (switcher.previous(), c.from);

    // Silent while the new path fills, then a ramp of fadeLength samples up to 1.
    const auto gains = gainsOf (switcher, c.wait + fadeLength + 5);
    for (int j = 0; j < c.wait; ++j)
        ASSERT_EQ (gains[static_cast<size_t> (j)], 0.0f) << "sample " << j;
    EXPECT_FLOAT_EQ (gains[static_cast<size_t> (c.wait)], 1.0f / fadeLength);
    EXPECT_FLOAT_EQ (gains[static_cast<size_t> (c.wait + fadeLength / 2 - 1)], 0.5f);
    EXPECT_EQ (gains[static_cast<size_t> (c.wait + fadeLength - 1)], 1.0f);
    EXPECT_EQ (gains.back(), 1.0f);

    // The crossfade ends exactly when its ramp has run.
    switcher.advance (c.wait + fadeLength - 1);
    EXPECT_TRUE (switcher.isFading());
    switcher.advance (1);
    EXPECT_FALSE (switcher.isFading());
    EXPECT_EQ (switcher.previous(), c.to);
}

INSTANTIATE_TEST_SUITE_P (Switches,
                          DspPathSwitcherRestartTest,
                          ::testing::Values (SwitchCase { "ModeOnly", directSoft, directHard, PathSwitcher::Restart::nothing, 0 },
                                             SwitchCase { "ToAnIdleOversampler", directSoft, fourTimes, PathSwitcher::Restart::wholePath, wholePathFill },
                                             SwitchCase { "BetweenOversamplers", fourTimes, eightTimes, PathSwitcher::Restart::wholePath, wholePathFill },
                                             SwitchCase { "BackToTheDirectPath", fourTimes, directSoft, PathSwitcher::Restart::limiterOnly, limiterFill },
                                             SwitchCase { "TruePeakOn", fourTimes, fourTimesTruePeak, PathSwitcher::Restart::limiterOnly, limiterFill },
                                             SwitchCase { "TruePeakOff", fourTimesTruePeak, fourTimes, PathSwitcher::Restart::limiterOnly, limiterFill }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (DspPathSwitcherTest, ASwitchBackTurnsTheRunningCrossfadeRoundWhereItIs)
{
    PathSwitcher switcher;
    switcher.prepare (fadeLength, directSoft);
    switcher.request (fourTimes, wholePathFill, limiterFill);
    switcher.advance (wholePathFill + 30); // 30 % of the way to the new path

    EXPECT_EQ (switcher.request (directSoft, wholePathFill, limiterFill), PathSwitcher::Restart::nothing);
    EXPECT_EQ (switcher.active(), directSoft);
    EXPECT_EQ (switcher.previous(), fourTimes);

    // The old path is back at 70 % at once and rises from there: no step, no wait.
    const auto gains = gainsOf (switcher, 31);
    EXPECT_FLOAT_EQ (gains[0], 0.71f);
    EXPECT_EQ (gains[29], 1.0f);
    switcher.advance (29);
    EXPECT_TRUE (switcher.isFading());
    switcher.advance (1);
    EXPECT_FALSE (switcher.isFading());
}

TEST (DspPathSwitcherTest, AThirdPathFadesInFromTheLouderOfTheTwo)
{
    // Early in a crossfade the old path is still the louder one: the third fades in from it.
    PathSwitcher early;
    early.prepare (fadeLength, directSoft);
    early.request (directHard, wholePathFill, limiterFill);
    early.advance (fadeLength / 2 - 1);
    early.request (fourTimes, wholePathFill, limiterFill);
    EXPECT_EQ (early.previous(), directSoft);
    EXPECT_EQ (early.active(), fourTimes);

    // Past half way the new path is: the third fades in from that.
    PathSwitcher late;
    late.prepare (fadeLength, directSoft);
    late.request (directHard, wholePathFill, limiterFill);
    late.advance (fadeLength / 2);
    late.request (fourTimes, wholePathFill, limiterFill);
    EXPECT_EQ (late.previous(), directHard);
    EXPECT_EQ (late.active(), fourTimes);
}

TEST (DspPathSwitcherTest, AnOversamplerStillFadingOutIsNotStartedAfresh)
{
    // 4x -> 8x, and back to 4x's oversampler (with the limiter switched) before 8x is heard fully:
    // 4x is still running, so only its limiter restarts.
    PathSwitcher switcher;
    switcher.prepare (fadeLength, fourTimes);
    switcher.request (eightTimes, wholePathFill, limiterFill);
    switcher.advance (wholePathFill + 10);
    EXPECT_EQ (switcher.request (fourTimesTruePeak, wholePathFill, limiterFill), PathSwitcher::Restart::limiterOnly);
}

TEST (DspPathSwitcherTest, ResetEndsTheCrossfadeOnTheActivePath)
{
    PathSwitcher switcher;
    switcher.prepare (fadeLength, directSoft);
    switcher.request (eightTimes, wholePathFill, limiterFill);
    switcher.reset();
    EXPECT_FALSE (switcher.isFading());
    EXPECT_EQ (switcher.previous(), eightTimes);
    EXPECT_EQ (switcher.active(), eightTimes);
}
