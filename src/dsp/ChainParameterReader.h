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
    // In table order; null where the tree lacks the parameter.
    std::array<const std::atomic<float>*, parameterCount> values {};
};
