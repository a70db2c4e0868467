#include "dsp/ChainParameterReader.h"

#include "core/ParameterIds.h"

ChainParameterReader::ChainParameterReader (juce::AudioProcessorValueTreeState& tree) :
    power (tree.getRawParameterValue (ParameterIds::power)),
    mode (tree.getRawParameterValue (ParameterIds::mode)),
    input (tree.getRawParameterValue (ParameterIds::input)),
    shape (tree.getRawParameterValue (ParameterIds::shape)),
    ceiling (tree.getRawParameterValue (ParameterIds::ceiling)),
    output (tree.getRawParameterValue (ParameterIds::output)),
    master (tree.getRawParameterValue (ParameterIds::master)),
    mix (tree.getRawParameterValue (ParameterIds::mix)),
    edge (tree.getRawParameterValue (ParameterIds::edge)),
    lowProtect (tree.getRawParameterValue (ParameterIds::lowProtect)),
    oversampling (tree.getRawParameterValue (ParameterIds::oversampling))
{
}

ChainControls ChainParameterReader::read() const noexcept
{
    ChainControls c;
    c.power = load (power);
    c.mode = load (mode);
    c.input = load (input);
    c.shape = load (shape);
    c.ceiling = load (ceiling);
    c.output = load (output);
    c.master = load (master);
    c.mix = load (mix);
    c.edge = load (edge);
    c.lowProtect = load (lowProtect);
    c.oversampling = load (oversampling);
    return c;
}
