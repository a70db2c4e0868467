#include "dsp/LevelMatcher.h"

#include <algorithm>
#include <cmath>

void LevelMatcher::prepare (double newHopSeconds) noexcept
{
    hopSeconds = newHopSeconds;
    reset();
}

void LevelMatcher::reset() noexcept
{
    gainDecibels = 0.0;
    targetDecibels = 0.0;
    restart();
}

void LevelMatcher::restart() noexcept
{
    input.clear();
    output.clear();
    hopsSinceRestart = 0;
    inputSinceRestart = outputSinceRestart = matchedSinceRestart = 0.0;
}

void LevelMatcher::addHop (double inputEnergy, double outputEnergy, bool enabled) noexcept
{
    input.push (inputEnergy);
    output.push (outputEnergy);
    hopsSinceRestart = std::min (hopsSinceRestart + 1, EnergyWindow::capacity);

    // This hop was heard at the gain in force while it played.
    const double applied = std::pow (10.0, gainDecibels / 10.0);
    inputSinceRestart += inputEnergy;
    outputSinceRestart += outputEnergy;
    matchedSinceRestart += applied * outputEnergy;

    const int hops = input.count();
    const bool measurable = hops >= firstEstimateHops && input.sum() > gateEnergy * hops && output.sum() > gateEnergy * hops;
    const bool settling = hopsSinceRestart < EnergyWindow::capacity;

    if (measurable)
    {
        const double ratio = input.sum() / output.sum();
        double wanted = ratio;
        if (settling)
        {
            // What the hops so far lacked (or had too much of), spread over the rest of the three
            // seconds, but never over less than a second: the last hops must not jump.
            const int remaining = std::max (EnergyWindow::capacity - hopsSinceRestart, EnergyWindow::capacity / 3);
            const double meanOutput = outputSinceRestart / hopsSinceRestart;
            const double makeUp = (inputSinceRestart - matchedSinceRestart) / (remaining * meanOutput);
            const double limit = std::pow (10.0, largestMakeUpDecibels / 10.0);
            wanted = std::clamp (ratio + makeUp, ratio / limit, ratio * limit);
        }
        targetDecibels = std::clamp (10.0 * std::log10 (wanted), -largestCorrectionDecibels, largestCorrectionDecibels);
    }

    const double goal = enabled ? targetDecibels : 0.0;
    const double rate = ! enabled ? offDecibelsPerSecond : (settling ? settlingDecibelsPerSecond : settledDecibelsPerSecond);
    const double step = rate * hopSeconds;
    gainDecibels += std::clamp (goal - gainDecibels, -step, step);
}
