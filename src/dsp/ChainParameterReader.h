#pragma once

#include "dsp/ChainControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Reads the parameters the chain needs without looking IDs up on the audio thread: the
    parameter tree's value atomics are found once, on construction (message thread). */
class ChainParameterReader
{
public:
    explicit ChainParameterReader (juce::AudioProcessorValueTreeState& tree);

    /** Audio thread safe: atomic loads only. */
    ChainControls read() const noexcept;

private:
    static float load (const std::atomic<float>* value) noexcept { return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f; }

    const std::atomic<float>* power;
    const std::atomic<float>* mode;
    const std::atomic<float>* input;
    const std::atomic<float>* shape;
    const std::atomic<float>* ceiling;
    const std::atomic<float>* output;
    const std::atomic<float>* master;
    const std::atomic<float>* mix;
    const std::atomic<float>* edge;
    const std::atomic<float>* lowProtect;
    const std::atomic<float>* oversampling;
};
