#pragma once

/** What one processed block measured, handed from the chain to the meter values. Lives only for
    the duration of the block. */
struct BlockMeasurements
{
    float inputPeak[2] { 0.0f, 0.0f }; // largest |x * input gain|, 0 for a channel not processed
    float outputPeak[2] { 0.0f, 0.0f }; // largest |output sample| written to the host buffer
    float clipExcess = 0.0f; // sum of |y - z| over samples and channels, divided by the oversampling factor
    int numSamples = 0;
    int numInputChannels = 0;
};
