#include "dsp/SamplePeakLimiter.h"

#include "dsp/LimiterRest.h"

#include <algorithm>
#include <cmath>

using LimiterRest::restingGain;

namespace
{
// A peak that needs a gain within this ratio of the held one renews the hold instead of letting
// the gain recover and drop again on the next crest (0.05 dB).
constexpr float renewRatio = 1.0058f;

bool anyAbove (const float* data, const float* ceiling, int numSamples) noexcept
{
    int found = 0;
    for (int i = 0; i < numSamples; ++i)
        found |= static_cast<int> (std::abs (data[i]) > ceiling[i]);
    return found != 0;
}
} // namespace

void SamplePeakLimiter::prepare (double sampleRate) noexcept
{
    holdSamples = std::max (1, static_cast<int> (std::lround (holdSeconds * sampleRate)));
    releaseDecay = std::exp (-1.0 / (releaseSeconds * sampleRate));
    reset();
}

void SamplePeakLimiter::reset() noexcept
{
    reduction.fill (0.0);
    holdLeft.fill (0);
}

void SamplePeakLimiter::process (float* const* channels, int numChannels, int numSamples, const float* ceiling) noexcept
{
    numChannels = std::clamp (numChannels, 0, maxChannels);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* data = channels[ch];
        const auto c = static_cast<size_t> (ch);
        double u = reduction[c];

        if (u == 0.0 && ! anyAbove (data, ceiling, numSamples))
            continue;

        int hold = holdLeft[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const float limit = ceiling[i];
            const float peak = std::abs (data[i]);
            const float need = peak > limit ? limit / peak : 1.0f;

            if (hold > 0)
            {
                --hold;
            }
            else if (u > 0.0)
            {
                u *= releaseDecay;
                u = 1.0 - u >= restingGain ? 0.0 : u;
            }

            float g = static_cast<float> (1.0 - u);
            if (need < 1.0f)
            {
                if (need <= g)
                {
                    u = 1.0 - static_cast<double> (need);
                    g = need;
                    hold = holdSamples;
                }
                else if (need < g * renewRatio)
                {
                    hold = holdSamples;
                }
            }

            // The product can round a hair above the ceiling; clamping that last bit is no
            // audible waveshaping.
            data[i] = std::clamp (data[i] * g, -limit, limit);
        }

        reduction[c] = u;
        holdLeft[c] = hold;
    }
}
