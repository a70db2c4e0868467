/*
 * Looks each table parameter up in the tree once at construction, then copies the cached atomics
 * into a ChainControls snapshot, using 0 where a parameter is missing.
 */
#include "dsp/ChainParameterReader.h"

ChainParameterReader::ChainParameterReader (juce::AudioProcessorValueTreeState& tree)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = tree.getRawParameterValue (parameterTable[i].id);
}

ChainControls ChainParameterReader::read() const noexcept
{
    ChainControls controls;

    for (std::size_t i = 0; i < values.size(); ++i)
        controls.values[i] = values[i] != nullptr ? values[i]->load (std::memory_order_relaxed) : 0.0f;

    return controls;
}
