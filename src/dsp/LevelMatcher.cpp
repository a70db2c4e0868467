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
    inputHops.fill (0.0);
    outputHops.fill (0.0);
    position = 0;
    filled = 0;
    typicalInput = typicalOutput = 0.0;
    typicalHops = 0;
    hopsSinceOutlier = outlierAfterHops + 1;
    wasEnabled = false;
    restart();
    catchingUp = true;
}

void LevelMatcher::restart() noexcept
{
    hopsSinceChange = 0;
    catchingUp = false;
    inputSinceChange = outputSinceChange = matchedSinceChange = 0.0;
}

bool LevelMatcher::isOutlier (double inputEnergy, double outputEnergy) const noexcept
{
    // Only once the music has been heard long enough to know its level.
    return typicalHops >= shortestWindowHops && (inputEnergy > outlierRatio * typicalInput || outputEnergy > outlierRatio * typicalOutput);
}

void LevelMatcher::sumNewest (int hops, double& inputSum, double& outputSum) const noexcept
{
    inputSum = outputSum = 0.0;
    for (int k = 1; k <= hops; ++k)
    {
        const auto i = static_cast<size_t> ((position - k + capacity) % capacity);
        inputSum += inputHops[i];
        outputSum += outputHops[i];
    }
}

void LevelMatcher::addHop (double inputEnergy, double outputEnergy, bool enabled) noexcept
{
    const bool signal = inputEnergy > gateEnergy && outputEnergy > gateEnergy && std::isfinite (inputEnergy) && std::isfinite (outputEnergy);

    if (signal)
    {
        hopsSinceOutlier = isOutlier (inputEnergy, outputEnergy) ? 0 : std::min (hopsSinceOutlier + 1, outlierAfterHops + 1);
        const bool outlier = hopsSinceOutlier <= outlierAfterHops;

        // The music's level follows a louder passage within a few hops, but a hop or two of a
        // burst hardly moves it.
        typicalHops = std::min (typicalHops + 1, capacity);
        const bool known = typicalHops > shortestWindowHops;
        typicalInput += ((known ? std::min (inputEnergy, outlierRatio * typicalInput) : inputEnergy) - typicalInput) / typicalHops;
        typicalOutput += ((known ? std::min (outputEnergy, outlierRatio * typicalOutput) : outputEnergy) - typicalOutput) / typicalHops;

        if (! outlier)
        {
            const auto i = static_cast<size_t> (position);
            inputHops[i] = inputEnergy;
            outputHops[i] = outputEnergy;
            position = (position + 1) % capacity;
            filled = std::min (filled + 1, capacity);
            hopsSinceChange = std::min (hopsSinceChange + 1, capacity);

            // This hop was heard at the gain in force while it played.
            inputSinceChange += inputEnergy;
            outputSinceChange += outputEnergy;
            matchedSinceChange += std::pow (10.0, gainDecibels / 10.0) * outputEnergy;

            const bool settling = hopsSinceChange < capacity;
            const int span = std::min (filled, settling ? std::max (hopsSinceChange, shortestWindowHops) : capacity);
            if (span >= firstEstimateHops)
            {
                double inputSum = 0.0, outputSum = 0.0;
                sumNewest (span, inputSum, outputSum);
                const double ratio = inputSum / outputSum;
                double wanted = ratio;
                if (settling && hopsSinceChange >= firstEstimateHops)
                {
                    // What the hops since the change lacked (or had too much of), spread over the
                    // rest of the three seconds, but never over less than a second: the last hops
                    // must not jump.
                    const int remaining = std::max (capacity - hopsSinceChange, capacity / 3);
                    const double meanOutput = outputSinceChange / hopsSinceChange;
                    const double makeUp = (inputSinceChange - matchedSinceChange) / (remaining * meanOutput);
                    const double limit = std::pow (10.0, largestMakeUpDecibels / 10.0);
                    wanted = std::clamp (ratio + makeUp, ratio / limit, ratio * limit);
                }
                targetDecibels = std::clamp (10.0 * std::log10 (wanted), -largestCorrectionDecibels, largestCorrectionDecibels);
            }
        }
    }

    if (enabled && ! wasEnabled)
        catchingUp = true;
    wasEnabled = enabled;

    const bool settling = hopsSinceChange < capacity;
    const double rate = ! enabled ? offDecibelsPerSecond
                                  : (catchingUp ? startingDecibelsPerSecond
                                                : (settling ? settlingDecibelsPerSecond : settledDecibelsPerSecond));
    const double goal = enabled ? targetDecibels : 0.0;
    const double step = rate * hopSeconds;
    gainDecibels += std::clamp (goal - gainDecibels, -step, step);
    // Switched on, it follows the estimate and its make-up closely until settled, and meets it.
    if (catchingUp && ! settling && gainDecibels == goal)
        catchingUp = false;
}
