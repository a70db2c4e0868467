#pragma once

/** Where the peak limiters' release counts as back at unity. Both limiters release 1 - gain in
    double and snap it to 0 once the gain reaches this, so that after the last peak the gain is
    exactly 1 and the limiter's cheap at-rest path takes over again. */
namespace LimiterRest
{
inline constexpr double restingGain = 0.99999;
} // namespace LimiterRest
