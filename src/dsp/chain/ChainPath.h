#pragma once

/** The switches that change the chain's signal path: an oversampling choice (0 = direct), a mode
    and the true-peak limiter. Any other control moves within a path. */
struct ChainPath
{
    int oversampling = 0;
    int mode = 0;
    bool truePeak = false;

    bool operator== (const ChainPath& other) const noexcept { return oversampling == other.oversampling && mode == other.mode && truePeak == other.truePeak; }
    bool operator!= (const ChainPath& other) const noexcept { return ! operator== (other); }
};
