#pragma once

#include "common/Parameters.h"

#include <array>

/** Plain (denormalised) values of the parameters as one block reads them. A parameter
    that cannot be read stays 0: gain 1 for the decibel controls, power off, Soft, no oversampling. */
struct ChainControls
{
    std::array<float, parameterCount> values {};

    constexpr float& operator[] (Parameter parameter) noexcept { return values[indexOf (parameter)]; }
    constexpr float operator[] (Parameter parameter) const noexcept { return values[indexOf (parameter)]; }
};
