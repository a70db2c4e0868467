#pragma once

#include "dsp/DspChannels.h"

#include <array>
#include <vector>

/** The low band that Low Protect adds back after the curve, held over an oversampled path's
    sub-samples and delayed as long as the up-sampling filters delay the signal it joins. The
    holding itself delays it by (factor - 1) / 2 highest-rate samples, which the delay leaves out.

    prepare() allocates; the rest runs on the audio thread without allocating. */
class AddBackDelay
{
public:
    static constexpr int maxChannels = DspChannels::maximum;

    /** `upLatency`: the up-sampler's delay in highest-rate samples, for `factor` (1 for the direct
        path, which holds nothing). */
    void prepare (int upLatency, int factor);
    void reset() noexcept;

    /** Highest-rate samples the add-back waits. */
    int getDelay() const noexcept { return delay; }

    /** Into `held` (getDelay() + numSamples x factor values): the channel's last getDelay() held
        values, then each of the block's `addBack` values `factor` times; keeps the newest
        getDelay() for the next block. The aligned add-back starts at held[0]. */
    void hold (int channel, const float* addBack, int numSamples, int factor, float* held) noexcept;

private:
    int delay = 0;
    std::array<std::vector<float>, maxChannels> history;
};
