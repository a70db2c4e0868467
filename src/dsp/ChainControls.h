#pragma once

/** Plain (denormalised) values of the eleven parameters as one block reads them. A parameter
    that cannot be read stays 0: gain 1 for the decibel controls, power off, Soft, no oversampling. */
struct ChainControls
{
    float power = 0.0f;
    float mode = 0.0f;
    float input = 0.0f;
    float shape = 0.0f;
    float ceiling = 0.0f;
    float output = 0.0f;
    float master = 0.0f;
    float mix = 0.0f;
    float edge = 0.0f;
    float lowProtect = 0.0f;
    float oversampling = 0.0f;
};
